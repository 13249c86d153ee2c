#include "app/mxtdis.h"

#include <string>
#include <vector>

#include "app/altsef.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "reports/dgsetup.h"
#include "reports/disspc.h"
#include "reports/disthi.h"
#include "reports/seltsr.h"
#include "services/teluma.h"

namespace app {

namespace {

constexpr int kSizeSet = 1304;
constexpr int kSizeAlternatives = 5;

// What the series selection returned, kept between the selections of one data type.
struct Selection {
  int mode = rep::sel::kSingle;
  int kind = rep::sel::kNone;
  int number = 0, station = 0, rtype = 0, comp = 0, hcode = 0, series = 0, ntot = 0;
  rep::SeriesTitle title{std::string(rep::kTitleLength, ' '), std::string(rep::kTitleLength, ' ')};
  int istart = 1, istop = 0;
};

// The paper size question of PLOT; false when the command was interrupted.
bool ask_size(int& size) {
  int deflt = 0, count = 0;
  std::string prompt;
  std::vector<std::string> sizes;
  ALTSEF(-kSizeSet, kSizeAlternatives, deflt, prompt, sizes, count);
  int answer = deflt;
  cmd::NXTALT(answer, deflt, prompt, std::span<const std::string>(sizes).first(count));
  if (cmd::CHKBRK()) return false;
  size = answer >= 1 && answer <= kSizeAlternatives ? answer : 4;
  return true;
}

// One series selection; false when the command was interrupted, nothing was selected or the
// selection failed (it has reported why).
bool select(Selection& s) {
  s.mode = rep::sel::kSingle;
  s.kind = rep::sel::kNone;
  int status = 0;
  rep::SELTSR(s.mode, s.kind, s.number, s.station, s.rtype, s.comp, s.hcode, s.series, s.ntot,
              s.title, s.istart, s.istop, status);
  if (cmd::CHKBRK()) return false;
  return status == 0 && s.kind != rep::sel::kNone;
}

// The selections of TIME-SERIES or SPECTRUM, one diagram each, until the selection ends.
void series_diagrams(int index, int mode, int size, int menu) {
  Selection s;
  while (select(s)) {
    if (index == distype::kTimeSeries) {
      rep::DISTHI(s.ntot, s.title, s.istart, s.istop, mode, size);
      if (mode == rep::kModePlot && menu != 0)
        rep::DISTHI(s.ntot, s.title, s.istart, s.istop, rep::kModeDisplay, size);
    } else {
      // The spectrum draws its own screen copy.
      rep::DISSPC(s.ntot, s.title, s.istart, s.istop, mode, size);
    }
    if (cmd::CHKBRK()) return;
  }
}

void not_available_yet(int index) {
  static const char* const kNames[] = {"TRANSFER-FUNCTION", "TIME-SERIES", "SPECTRUM",
                                       "EXTREME-VALUE-STATISTICS", "FORCE-DIAGRAM", "SHAPE"};
  svc::MSGPUT(std::string(kNames[index - 1]) + " IS NOT AVAILABLE YET");
  svc::MSGUSE(2);
  cmd::CLRALV();
  cmd::TRMSTA();
}

}  // namespace

void MXTDIS(int index, int mode) {
  int menu = 0;
  cmd::GETPST(menu);
  if (index < distype::kTransferFunction || index > distype::kShape) {
    MXPMSG(-53);
    svc::MSGTXT("MXTDIS");
    svc::MSGINT(index);
    svc::MSGUSE(2);
    cmd::WRILOG();
    return;
  }
  int size = 1;
  switch (index) {
    case distype::kTimeSeries:
    case distype::kSpectrum:
      if (mode == rep::kModePlot && !ask_size(size)) break;
      series_diagrams(index, mode, size, menu);
      break;
    default:
      not_available_yet(index);
      break;
  }
  cmd::WRILOG();
}

}  // namespace app
