#include "app/mxtdis.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/altsef.h"
#include "app/appcommon.h"
#include "app/defdialog.h"
#include "app/definitions.h"
#include "app/resins.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "reports/dgsetup.h"
#include "reports/disspc.h"
#include "reports/disthi.h"
#include "reports/evsdia.h"
#include "reports/frcdia.h"
#include "reports/trfdia.h"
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
  rep::plot_size_chosen();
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

constexpr int kResponseType = 54;
constexpr int kRealImaginary = 2;
constexpr int kMaxTransferFunctions = 6;

// One name or the single alternative of prompt PROMPT: 1 a name in NAME (its first 8
// characters), 0 the alternative, -1 when the command was given up.
int ask_name(int prompt, std::string_view alternative, std::string& name) {
  cmd::ALWTXT();
  int answer = 1;
  const std::string alts[1] = {std::string(alternative)};
  if (!AskAlternative(answer, 1, PromptText(prompt), alts)) return -1;
  if (answer != 0) return 0;
  std::string typed(kKeyNameLength, ' ');
  int length = 0;
  cmd::GETATX(typed, length);
  name = std::string(trimmed(typed.substr(0, std::min<std::size_t>(typed.size(), 8))));
  return 1;
}

// Message NUMBER (its field filled with NAME when it has one) with severity 2.
void refuse_name(int number, std::string_view name) {
  MXPMSG(number);
  if (number == -51) svc::MSGTXT(name);
  svc::MSGUSE(2);
}

// The transfer functions of one diagram, the first and up to five more; false at END or when
// the command was given up.
bool transfer_function_names(std::vector<std::string>& names) {
  names.clear();
  for (;;) {
    std::string name;
    const int r = ask_name(-4111, "END", name);
    if (r <= 0) return false;
    const DefinitionEntry e = FindDefinition(name);
    if (!e.exists()) {
      refuse_name(-22, name);
      continue;
    }
    if (e.type != kResponseType) {
      refuse_name(-51, name);
      continue;
    }
    names.push_back(name);
    break;
  }
  // Real and imaginary parts are drawn for one transfer function only.
  if (integer_parameter(param::kComplexDisplay) == kRealImaginary) return true;
  while (static_cast<int>(names.size()) < kMaxTransferFunctions) {
    std::string name;
    const int r = ask_name(-4112, "NO", name);
    if (r < 0) return false;
    if (r == 0) break;
    const DefinitionEntry e = FindDefinition(name);
    if (!e.exists()) {
      RefuseWithMessage(-22);
      continue;
    }
    if (e.type != kResponseType) {
      refuse_name(-51, name);
      continue;
    }
    names.push_back(name);
  }
  return true;
}

void transfer_function_diagrams(int mode, int menu) {
  std::vector<std::string> names;
  const float dirs[1] = {0.0F};
  while (transfer_function_names(names)) {
    int size = 1;
    if (mode == rep::kModePlot && !ask_size(size)) return;
    rep::DISRVA(names, static_cast<int>(names.size()), dirs, 1, mode, size);
    if (mode == rep::kModePlot && menu != 0)
      rep::DISRVA(names, static_cast<int>(names.size()), dirs, 1, rep::kModeDisplay, size);
    if (cmd::CHKBRK()) return;
  }
}

// The fit questions of the extreme values; false when the command was given up.
bool fit_questions(int& distribution, int& peak_kind, float& window, float& q0) {
  distribution = 1;
  if (!AskSet(distribution, -4301)) return false;
  peak_kind = 2;
  if (!AskSet(peak_kind, -4302)) return false;
  window = 0.0F;
  if (!AskReal(window, 0.0F, true, PromptText(-4303))) return false;
  float p = 0.2F;
  if (!AskReal(p, 0.2F, true, PromptText(-4304))) return false;
  q0 = 1.0F - p;
  return true;
}

void extreme_value_diagrams(int mode, int size, int menu) {
  Selection s;
  while (select(s)) {
    int distribution = 1, peak_kind = 2;
    float window = 0, q0 = 0.8F;
    if (!fit_questions(distribution, peak_kind, window, q0)) return;
    // The diagram takes the mean (and drift) out of the series in place: the screen copy starts
    // again from the series as selected.
    std::vector<float>& values = ResultWork().rdata;
    const auto from = static_cast<std::size_t>(std::max(s.istart, 1) - 1);
    const auto to = std::min(static_cast<std::size_t>(std::max(s.istop, 0)), values.size());
    const bool copy = mode == rep::kModePlot && menu != 0 && from < to;
    std::vector<float> raw;
    if (copy) raw.assign(values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(to));
    float plotted_window = window;
    rep::DISEVS(s.ntot, s.title, s.istart, s.istop, distribution, peak_kind, plotted_window, q0,
                mode, size);
    if (copy) {
      std::copy(raw.begin(), raw.end(), values.begin() + static_cast<std::ptrdiff_t>(from));
      plotted_window = window;
      rep::DISEVS(s.ntot, s.title, s.istart, s.istop, distribution, peak_kind, plotted_window,
                  q0, rep::kModeDisplay, size);
    }
    if (cmd::CHKBRK()) return;
  }
}

// FORCE-DIAGRAM (set 4409) or SHAPE (set 6302): one diagram a component or plane until END.
void structure_diagrams(int index, int mode, int size) {
  const int set = index == distype::kForceDiagram ? -4409 : -6302;
  int deflt = 0, count = 0;
  std::string prompt;
  std::vector<std::string> alts;
  ALTSET(set, 10, deflt, prompt, alts, count);
  for (;;) {
    int answer = deflt;
    if (!AskSet(answer, set)) return;
    if (answer < 1 || answer >= count) return;   // END is the last alternative
    std::string keyword = alts[static_cast<std::size_t>(answer - 1)];
    keyword.resize(50, ' ');
    if (index == distype::kForceDiagram) {
      rep::DISFOR(keyword, mode, size);
    } else {
      rep::DISSHA(keyword, mode, size);
    }
    if (cmd::CHKBRK()) return;
  }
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
    case distype::kTransferFunction:
      transfer_function_diagrams(mode, menu);
      break;
    case distype::kExtremeValueStatistics:
      if (mode == rep::kModePlot && !ask_size(size)) break;
      extreme_value_diagrams(mode, size, menu);
      break;
    case distype::kForceDiagram:
    case distype::kShape:
      // They draw their own screen copy.
      if (mode == rep::kModePlot && !ask_size(size)) break;
      structure_diagrams(index, mode, size);
      break;

  }
  cmd::WRILOG();
}

}  // namespace app
