// Test driver of the command input library: a fresh folder, the library started on a file
// "terminal" (input unit 15, output unit 16 which also carries the messages) and the command
// log on unit 19, plus a small command loop that records the answers it was given.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../services/frame_fixture.h"
#include "cmdinput/cmdinput.h"
#include "devices/frontend/frontend.h"
#include "pictures/menu_handover.h"
#include "platform/recio.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/wikora.h"

inline constexpr int kIn = 15;
inline constexpr int kOut = 16;
inline constexpr int kLog = 19;
inline constexpr int kCif = 18;

class CmdSession : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    svc::wikora_reset_for_tests();
    pic::menu_handover_reset_for_tests();
    cmd::cmdinput_reset_for_tests();
    open(kOut, "out.txt", plat::OpenStatus::Unknown);
    svc::TELUMA(kOut, 5, 4);
    svc::MSGOPT(1, -1);
    svc::MSGDSU(2);
  }
  void TearDown() override {
    FrameTest::TearDown();
    svc::teluma_reset_for_tests();
  }

  void open(int unit, const std::string& name, plat::OpenStatus status) {
    plat::OpenSpec spec;
    spec.file = (dir_ / name).string();
    spec.status = status;
    ASSERT_EQ(plat::ru_open(unit, spec), 0) << name;
  }
  void write_file(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(dir_ / name);
    for (const auto& l : lines) out << l << "\n";
  }
  // The terminal types LINES; the command log is opened when WITH_LOG.
  void start(const std::vector<std::string>& lines, bool with_log = true) {
    write_file("terminal.txt", lines);
    open(kIn, "terminal.txt", plat::OpenStatus::Old);
    cmd::CIRINI(10, 10000000, kIn, kOut);
    if (with_log) {
      open(kLog, "log.jnl", plat::OpenStatus::Unknown);
      cmd::SETLOG(kLog);
    }
  }
  std::vector<std::string> lines_of(const std::string& name) {
    (void)plat::ru_flush(kOut);
    (void)plat::ru_flush(kLog);
    std::vector<std::string> lines;
    std::ifstream in(dir_ / name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string text_of(const std::string& name) {
    std::string all;
    for (const auto& l : lines_of(name)) all += l + "\n";
    return all;
  }
  std::string out() { return text_of("out.txt"); }
  std::vector<std::string> log() { return lines_of("log.jnl"); }
  bool out_has(const std::string& text) { return out().find(text) != std::string::npos; }

  // A small command loop in the manner of the program's: DEFINE asks a type (alternatives),
  // a text, an integer and a real; EXIT ends. Every answer is recorded as text.
  struct Result {
    std::vector<std::string> answers;
    int last_command = 0;
  };
  Result run_loop() {
    const std::vector<std::string> commands = {"DEFINE", "DELETE", "DISPLAY", "DIVO", "EXIT"};
    const std::vector<std::string> types = {"SN-CURVE", "TIME-RANGE", "TRANSFER-FUNCTION", "END"};
    Result r;
    for (int guard = 0; guard < 100; ++guard) {
      int icom = 0;
      cmd::NXTCOM(icom, "# ", commands);
      if (cmd::CHKBRK()) continue;
      cmd::SETLFL();
      r.last_command = icom;
      if (icom == -1 || icom == 5) {
        cmd::WRILOG();
        return r;
      }
      r.answers.push_back("COMMAND " + commands[icom - 1]);
      if (icom == 4) {
        svc::MSGPUT("DIVO DONE");
        svc::MSGUSE(0);
      }
      if (icom != 1) continue;
      int type = 0;
      cmd::NXTALT(type, 4, "Type of data", types);
      if (cmd::CHKBRK()) continue;
      r.answers.push_back("TYPE " + std::to_string(type));
      std::string name(40, ' ');
      int length = 0;
      cmd::NXTTXT(name, length, "NONAME", "Name");
      if (cmd::CHKBRK()) continue;
      r.answers.push_back("NAME [" + name.substr(0, length) + "]");
      std::int32_t count = 0;
      cmd::NXTINT(count, 10, "Count");
      if (cmd::CHKBRK()) continue;
      r.answers.push_back("COUNT " + std::to_string(count));
      float factor = 0;
      cmd::NXTREA(factor, 5.0F, "Factor");
      if (cmd::CHKBRK()) continue;
      r.answers.push_back("FACTOR " + std::to_string(factor));
    }
    return r;
  }

  // A second session that reads this session's command log as its command input file.
  Result replay_log() {
    (void)plat::ru_close(kLog);
    std::filesystem::rename(dir_ / "log.jnl", dir_ / "replay.jnl");
    cmd::cmdinput_reset_for_tests();
    (void)plat::ru_close(kIn);
    start({}, false);
    open(kCif, "replay.jnl", plat::OpenStatus::Old);
    cmd::SETINP(kCif, 100);
    return run_loop();
  }
};
