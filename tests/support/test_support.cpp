// The shared test support.
#include "tests/support/test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/dbase.h"
#include "app/partab.h"
#include "app/resins.h"
#include "app/start.h"
#include "app/tsrtab.h"
#include "app/divo.h"
#include "app/mxtpri.h"
#include "app/cmdset.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/menu_hooks.h"
#include "devices/cgm/drvcgm.h"
#include "devices/postscript/drveps.h"
#include "devices/hpgl/drvhg2.h"
#include "devices/hpgl/drvhpl.h"
#include "devices/memory/drvmem.h"
#include "devices/drvmisc.h"
#include "devices/plotfile/drvplf.h"
#include "devices/plotfile/drvrec.h"
#include "devices/printer/wprside.h"
#include "devices/screen/drvwsc.h"
#include "devices/screen/wscside.h"
#include "devices/plotfile/pltcal.h"
#include "devices/frontend/frontend.h"
#include "devices/frontend/witextw.h"
#include "platform/screen.h"
#include "dov/dovopen.h"
#include "dov/dovalloc.h"
#include "dov/dovarea.h"
#include "dov/dovcat.h"
#include "dov/dovcda.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "dov/dovmdf.h"
#include "dov/dovpar.h"
#include "dov/dovpool.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/veskal.h"
#include "pictures/vemo.h"
#include "platform/dovfile.h"
#include "platform/gfxfile.h"
#include "platform/ini.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
#include "reports/evsrep.h"
#include "reports/frame.h"
#include "reports/serstat.h"
#include "results/duxtol.h"
#include "results/resfile.h"
#include "results/reslayer.h"
#include "results/records.h"
#include "results/reslist.h"
#include "results/resrel.h"
#include "services/files.h"
#include "services/frontend_hooks.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/host.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "app/heading.h"
#include "app/hotspot.h"
#include "app/reportcalls.h"
#include "reports/apphooks.h"
#include "reports/evsdia.h"
#include "reports/dgsetup.h"
#include "reports/disspc.h"
#include "reports/seltsr.h"
#include "services/wikora.h"
#include "stats/peaks.h"
#include "stats/spectra.h"
#include "stats/transfer.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/memarea.h"

namespace mxtest {

// Gives tests a clean start and simple file handling: a fresh scratch folder, one reset of the
// program's global state, and whole-file reads and writes. A fixture calls the reset before the
// code under test runs, because the modules keep their state in the process from one test to the
// next. The reset ends by connecting the modules again, so a test begins with a wired program and
// not a bare one. The file helpers keep no state and work on any path, inside a scratch folder or
// elsewhere. Scratch folders are not removed here, so their files stay until something else
// deletes them.
std::filesystem::path make_scratch_dir(std::string_view stem) {
  // The names of parameterised tests hold "/" (Suite/Test.Case/Value): one folder still.
  std::string leaf(stem);
  // A stem of "Suite/Test.Case/3" becomes "Suite_Test.Case_3". With the slashes left in, the path
  // would name parent folders that do not exist, and mkdtemp creates only the last level.
  std::replace(leaf.begin(), leaf.end(), '/', '_');
  // mkdtemp needs the six X characters at the very end of the name, so nothing may be appended
  // after them.
  std::string name = (std::filesystem::temp_directory_path() / (leaf + "_XXXXXX")).string();
  // mkdtemp overwrites the X characters in the string's own buffer, so after success the name
  // already holds the real folder. On failure it throws, so a test never goes on with a folder
  // that was not created.
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("no scratch folder " + name);
  return name;
}

// Runs once per test, so each call in it has to bear being repeated. A module with run-wide state
// that is left out would carry values from one test into the next.
void reset_all_modules() {
  // Platform layer.
  plat::ru_reset_for_tests();
  plat::gf_reset_for_tests();
  plat::dov_reset_for_tests();
  plat::ini_reset_for_tests();
  plat::clear_faults();
  // Program services.
  svc::teluma_reset_for_tests();
  svc::tovrik_reset_for_tests();
  svc::grenot_reset_for_tests();
  svc::grenot_util_reset_for_tests();
  svc::files_reset_for_tests();
  svc::switches_reset_for_tests();
  svc::wikora_reset_for_tests();
  svc::host_reset_for_tests();
  svc::frontend_hooks_reset_for_tests();
  // Command input, store, statistics, data handling system.
  cmd::cmdinput_reset_for_tests();
  cmd::menu_hooks_reset_for_tests();
  store::bruvik_reset_for_tests();
  store::memarea_reset_for_tests();
  store::ludra_reset_for_tests();
  stats::peaks_reset_for_tests();
  stats::spectra_reset_for_tests();
  rep::frame_reset_for_tests();
  rep::serstat_reset_for_tests();
  rep::evsrep_reset_for_tests();
  app::mxtpri_reset_for_tests();
  stats::transfer_reset_for_tests();
  dov::dov_reset_all_for_tests();
  // Graphics, drivers, front end, pictures, results.
  gfx::gfx_reset_for_tests();
  // A null handler replaces one that an earlier test may have set, so it cannot be called after
  // that test has ended.
  gfx::set_fatal_exit(nullptr);
  dev::drvcgm_reset_for_tests();
  dev::drveps_reset_for_tests();
  dev::drvhg2_reset_for_tests();
  dev::drvhpl_reset_for_tests();
  dev::drvmem_reset_for_tests();
  dev::drvmisc_reset_for_tests();
  dev::drvplf_reset_for_tests();
  dev::drvrec_reset_for_tests();
  dev::drvwsc_reset_for_tests();
  dev::wpr::wprside_reset_for_tests();
  // The screen of a test is always the headless one, whatever DISPLAY says.
  plat::screen_force_headless(true);
  // Comes after the headless setting, which is therefore already in force when this reset runs.
  dev::wsc::wscside_reset_for_tests();
  dev::pltcal_reset_for_tests();
  fe::frontend_reset_for_tests();
  fe::textw_reset_for_tests();
  pic::menu_handover_reset_for_tests();
  pic::picture_reset_for_tests();
  pic::veskal_reset_for_tests();
  res::duxtol_reset_for_tests();
  res::reslayer_reset_for_tests();
  // The reports' table of application routines and the selection state.
  rep::apphooks_reset_for_tests();
  rep::seltsr_reset_for_tests();
  rep::evsdia_reset_for_tests();
  rep::disspc_reset_for_tests();
  rep::dgsetup_reset_for_tests();
  res::resfile_reset_for_tests();
  res::resrel_reset_for_tests();
  res::reslist_reset_for_tests();
  res::rescopy_reset_for_tests();
  // The application.
  app::partab_reset_for_tests();
  app::resins_reset_for_tests();
  app::dbase_reset_for_tests();
  app::tsrtab_reset_for_tests();
  app::divo_reset_for_tests();
  app::hotspot_reset_for_tests();
  app::heading_reset_for_tests();
  app::cmdset_reset_for_tests();
  // The two connecting calls stay last, so that no reset above can undo what they set up. The
  // reset of a new module belongs before them.
  app::ConnectModules();
  app::ConnectReports();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A file that did not open yields no characters and the stream stays empty, so the result is the
  // same as for an empty file. A test that must tell them apart has to check existence itself.
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  // Opening truncates an existing file and creates a missing one, but not missing folders. The
  // data is flushed and the file closed on return, so a read straight afterwards sees the whole
  // text.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace mxtest
