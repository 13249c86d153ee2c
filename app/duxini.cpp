// Parameter defaults and the module start-up.
#include "app/duxini.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/appcommon.h"
#include "app/dbase.h"
#include "app/mxtpri.h"
#include "app/partab.h"
#include "app/reportcalls.h"
#include "app/resins.h"
#include "cmdinput/cmdinput.h"
#include "devices/drivers.h"
#include "graphics/gfxkernel.h"
#include "pictures/vemo.h"
#include "results/duxtol.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "services/wikora.h"
#include "store/bruvik.h"
#include "store/ludra.h"

namespace app {

namespace {

// Width of a switch value and of the names it is compared with; find_name pads both sides to it,
// and DEVLST gets it as the name length.
constexpr int kSwitchLength = 30;
// Room offered to the picture module's name lists: at most 8 devices, sizes or orientations.
constexpr int kListRoom = 8;

// The switch NAME in upper case (30 characters); false when it was not given.
bool plot_switch(std::string_view name, std::string& value) {
  value.assign(kSwitchLength, ' ');
  int status = 0;
  svc::SWTCHR(name, value, status);
  svc::CNVCAS(value, "Upper");
  // A switch given with a blank value counts as not given, so the callers leave the set-up as it
  // was.
  return status == 0 && svc::LENTXT(value) > 0;
}

void illegal_value(std::string_view line, std::string_view value) {
  svc::MSGPUT(line);
  svc::MSGTXT(trimmed(value));
  svc::MSGUSE(1);
}

// The position (from 1) of VALUE in NAMES by full 30-character equality; 0 when absent.
int find_name(const std::vector<std::string>& names, int n, const std::string& value) {
  // Bounded by the vector's size as well as by N, so a count larger than the list is harmless.
  // VALUE is in upper case already and the list's names are compared as they stand.
  for (int k = 0; k < n && k < static_cast<int>(names.size()); ++k) {
    std::string name(kSwitchLength, ' ');
    // Padding makes the comparison one of whole names: "A4" matches only "A4" followed by 28
    // blanks, not a longer name that begins with it.
    svc::fill_fixed(name, names[k]);
    if (name == value) return k + 1;
  }
  return 0;
}

// NAMES and NUMBERS run in parallel, so the position found in one picks the device number in the
// other. An unknown name gets a message and leaves the default device in force.
void apply_plot_format() {
  std::string value;
  if (!plot_switch("PLOT-FORMAT", value)) return;
  std::vector<std::string> names;
  std::vector<std::int32_t> numbers;
  int n = 0;
  int status = 0;
  pic::DEVLST("HARDCOPY-LIST", names, numbers, kListRoom, n, status, kSwitchLength);
  const int k = find_name(names, n, value);
  if (k == 0) {
    illegal_value("Illegal plot device specified $$$$$$$$$$$$", value);
    return;
  }
  // The chosen device goes back as one-entry lists to become the picture module's default; PUTI
  // below stores the same number for PLOT, which opens its device from that parameter. The two
  // must stay equal.
  std::vector<std::string> name = {names[k - 1]};
  std::vector<std::int32_t> number = {numbers[k - 1]};
  pic::DEVLST("HARDCOPY-DEFAULT", name, number, 1, n, status, kSwitchLength);
  PUTI(param::kHardcopyDevice, numbers[k - 1]);
}

void apply_plot_colour() {
  std::string value;
  (void)plot_switch("PLOT-COLOUR", value);
  // Any word but ON and OFF, a blank one included, leaves the colour option alone and gives no
  // message.
  const std::string_view word = trimmed(value);
  if (word == "ON") pic::GPIOPT(1);
  if (word == "OFF") pic::GPIOPT(0);
}

// PLOT-PAGE-SIZE (SIZE true) or PLOT-ORIENTATION against the picture module's lists.
void apply_paper(bool size) {
  std::string value;
  if (!plot_switch(size ? "PLOT-PAGE-SIZE" : "PLOT-ORIENTATION", value)) return;
  std::vector<std::string> names;
  int n = 0;
  int current = 0;
  if (size) {
    pic::GPISIZ(names, n, current, kListRoom);
  } else {
    pic::GPIORI(names, n, current, kListRoom);
  }
  const int k = find_name(names, n, value);
  if (k == 0) {
    illegal_value(size ? "Illegal plot size specified $$$$$$$$$$$$"
                       : "Illegal plot orientation specified $$$$$$$$$$$$",
                  value);
    return;
  }
  if (size) {
    // GPIPAP takes the orientation first and the size second. Each call passes a blank for the one
    // it does not choose, so the two switches can be applied one after the other.
    pic::GPIPAP(" ", names[k - 1]);
  } else {
    pic::GPIPAP(names[k - 1], " ");
  }
}

}  // namespace

void DEFPAR() {
  // The device table keeps only devices whose driver is in the dispatch table, and it is
  // pruned at its first question below.
  dev::install_drivers();
  // The constants go first because the values found out at run time below replace some of them.
  WriteConstantDefaults();
  std::string version(7, ' ');
  std::string date(11, ' ');
  svc::GETVRS("VERSION_0", "VERSION", version);
  svc::GETVRS("VERSION_0", "DATE", date);
  PUTC(param::kVersion, version);
  PUTC(param::kDate, date);
  // The parameter holds a device before the table is asked, and the same number goes in as the
  // proposal; the number DEVLST leaves in NUMBERS then replaces it.
  PUTI(param::kDisplayDevice, 72);
  std::vector<std::string> names(1, std::string(15, ' '));
  std::vector<std::int32_t> numbers(1, 72);
  int n = 0;
  int status = 0;
  pic::DEVLST("DISPLAY-DEFAULT", names, numbers, 1, n, status, 15);
  PUTI(param::kDisplayDevice, numbers[0]);
  std::int32_t page = 0;
  svc::SETZER(page);
  // A page length of 0 or less means that none was found: 0 becomes 24, while 50 stays 50.
  if (page <= 0) page = 24;
  PUTI(param::kScreenPageLength, page);
}

// Nearly every call here takes its arguments from the parameter table, so DEFPAR must have run
// before. Modules below the application reach back into it through hooks set on the way: WINDUP,
// DEFTYP and the parameter writer.
void DUXINI() {
  svc::FLGCLR();
  svc::SetWindupHook(&WINDUP);
  svc::TELUMA(integer_parameter(param::kOutputUnit), integer_parameter(param::kMessageNstars), integer_parameter(param::kMessageMstaru));
  svc::MSGOPT(1, -1);
  svc::MSGDSU(integer_parameter(param::kMessageLstaru));
  svc::PRTINI();
  ConnectReportFrame();
  cmd::CIRINI(integer_parameter(param::kInputStart), integer_parameter(param::kLargestInteger), integer_parameter(param::kInputUnit),
              integer_parameter(param::kOutputUnit));
  cmd::CIRMOD(4);
  store::BRUVIK(integer_parameter(param::kBytesInteger), integer_parameter(param::kBytesInteger2), integer_parameter(param::kBytesInteger4),
                integer_parameter(param::kBytesReal), integer_parameter(param::kBytesReal4), integer_parameter(param::kBytesReal8));
  // The same identification, words per real and put/get length go to NITPGA, SetResultLayout and
  // NCMNAM. A change for one of them has to be made for all three.
  const std::string ident = text_parameter(param::kIdentCode, 6);
  store::NITPGA(ident, integer_parameter(param::kDataBaseFormat), 20, 20, integer_parameter(param::kWordsPerReal),
                integer_parameter(param::kPutGetLength), integer_parameter(param::kBytesInteger));
  store::SetDefineTypesHook(&DEFTYP);
  ConnectReports();
  SetResultLayout(ident, integer_parameter(param::kWordsPerReal), integer_parameter(param::kPutGetLength));
  store::NCMNAM(ident, integer_parameter(param::kWordsPerReal), integer_parameter(param::kPutGetLength));
  // The drivers join the graphics dispatch table before the first device opens.
  dev::install_drivers();
  gfx::QELD();

  // One view from the eye (0.5, -1.0, 0.5) with z up; character height 4 mm and axis-triad
  // length 10 mm among the real picture options.
  pic::SetParameterHook([](int number, std::int32_t value) { PUTI(number, value); });
  // The other 23 real options and all 25 integer options are passed as zero.
  const float eye[] = {0.5F, -1.0F, 0.5F};
  const std::vector<std::int32_t> iopts(25, 0);
  const std::vector<std::int32_t> ones10(10, 1);
  const int up_axis[] = {3};
  std::vector<float> ropts(25, 0.0F);
  ropts[4] = 4.0F;
  ropts[5] = 10.0F;
  pic::GPIHCP(integer_parameter(param::kDisplayDevice), eye, iopts, ones10, up_axis, ropts, 1);
  // The switches come after GPIHCP so that they act on a picture set-up that exists.
  apply_plot_format();
  apply_plot_colour();
  apply_paper(true);
  apply_paper(false);
  pic::GPIPRG(text_parameter(param::kProgramName, 10), text_parameter(param::kVersion, 10));

  int cd_arrays = 10;
  const std::int32_t cd_units[] = {integer_parameter(param::kToolkitPairFirst), integer_parameter(param::kToolkitPairSecond)};
  const std::int32_t md_units[] = {integer_parameter(param::kToolkitSixth)};
  int status = 0;
  res::DUXTOL(integer_parameter(param::kOutputUnit), integer_parameter(param::kToolkitSecond), cd_arrays, cd_units, 1, md_units,
              status);
  if (status != 0) svc::MSGSYS("DUXINI");
}

}  // namespace app
