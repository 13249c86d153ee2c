// Test fixture of the program's own modules: a fresh temporary folder as the current folder,
// every module back to its start state, the output unit on a file, and the start-up of a run up
// to an open data base (switches, defaults, module start-up, OPNDBF) with one selection.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../services/frame_fixture.h"
#include "app/dbase.h"
#include "app/duxini.h"
#include "app/hotspot.h"
#include "app/partab.h"
#include "app/reportcalls.h"
#include "app/resins.h"
#include "app/start.h"
#include "cmdinput/cmdinput.h"
#include "devices/drivers.h"
#include "devices/frontend/frontend.h"
#include "graphics/gfxkernel.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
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
#include "platform/dovfile.h"
#include "results/duxtol.h"
#include "results/reslayer.h"
#include "reports/apphooks.h"
#include "reports/seltsr.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "services/wikora.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/memarea.h"
#include "store/names.h"

class AppTest : public FrameTest {
 protected:
  // A named instance of TYPE stored as DEFINE stores it.
  static void store_definition(const std::string& name, int type, const std::string& text,
                               const std::vector<std::int32_t>& idata, const std::vector<float>& pdata,
                               const std::vector<float>& rdata) {
    std::int32_t p = -1, entry = -1, second = 0;
    int status = 0;
    app::NEWRES(0, name, text, type, static_cast<int>(idata.size()), static_cast<int>(pdata.size()),
                static_cast<int>(rdata.size()), idata, pdata, rdata, p, status);
    ASSERT_EQ(status, 0);
    std::string key = name;
    key.resize(8, ' ');
    store::NEWNAM(key, 8, entry, second, status);
    store::PNAMP(entry, type, p);
  }
  void SetUp() override {
    FrameTest::SetUp();
    restart();
  }

  static void reset_all() {
    // The data handling system's files of the run before are closed, then the system and the
    // toolkit start afresh.
    if (dov::Params().is_open) {
      dov::Params().IERR = 0;
      dov::MACL02(0);
    }
    reset_services();
    svc::wikora_reset_for_tests();
    cmd::cmdinput_reset_for_tests();
    app::partab_reset_for_tests();
    app::resins_reset_for_tests();
    app::dbase_reset_for_tests();
    store::bruvik_reset_for_tests();
    store::ludra_reset_for_tests();
    store::memarea_reset_for_tests();
    pic::picture_reset_for_tests();
    pic::menu_handover_reset_for_tests();
    dov::dov_reset_all_for_tests();
    plat::clear_faults();
    res::duxtol_reset_for_tests();
    res::reslayer_reset_for_tests();
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    app::hotspot_reset_for_tests();
    rep::apphooks_reset_for_tests();
    rep::seltsr_reset_for_tests();
    app::ConnectReports();
  }

  // Every module back to its start state, as at the start of another run; the output unit on
  // a new file.
  void restart() {
    reset_all();
    out_name_ = "out" + std::to_string(++runs_) + ".txt";
    plat::OpenSpec spec;
    spec.file = (dir_ / out_name_).string();
    spec.status = plat::OpenStatus::Unknown;
    ASSERT_EQ(plat::ru_open(6, spec), 0);
  }

  // The start-up of a run with the command-line SWITCHES, up to the module start-up.
  static void start(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {"marlinex"};
    args.insert(args.end(), switches.begin(), switches.end());
    (void)svc::ParseArgs("MARLINEX", args);
    svc::REGVRS(app::MARVRS);
    app::DEFPAR();
    app::DUXINI();
  }
  // OPNDBF as the main routine calls it; returns its status.
  static int open_data_base(std::string& dbstat) {
    int formatted = 0, status = 0, domain = -1;
    dbstat = "   ";
    app::OPNDBF(1, 0, formatted, status, domain, dbstat);
    return status;
  }
  // A new data base NAME with the selection (1, 0) current.
  static void new_data_base_with_selection(const std::string& name) {
    start({"/NAME=" + name, "/STATUS=NEW"});
    std::string dbstat;
    ASSERT_EQ(open_data_base(dbstat), 0);
    int status = 0;
    store::NEWSEL(1, 0, status);
    ASSERT_EQ(status, 0);
    store::CURSEL(1, 0, status);
    ASSERT_EQ(status, 0);
  }

  // The output unit's text so far.
  std::string output() {
    (void)plat::ru_flush(6);
    return text_of(out_name_);
  }
  std::string out_name_;
  int runs_ = 0;
};
