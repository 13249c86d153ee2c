// The HP-GL pen-plotter driver: one set of routines behind five driver codes (5, 10, 18, 44,
// 47 for the devices 4, 9, 18, 80 "HPGL-7550" and 83), the device number choosing the plotter
// model. Output is device option 1: a plot file (offline: commands only, no reply is read and
// no wait is made) or an open terminal or character device with a live plotter behind it
// (online: each output burst is framed by plotter on and off, and the driver reads status,
// limits and digitised points from the plotter, every wait bounded by the reply time limit).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dev {

// The driver entries: 2 draws the instruction in DRVCOM, 3 ends the plot, 4 control request.
void DRVH05(int function_code);
void DRVH10(int function_code);
void DRVH18(int function_code);
void DRVH44(int function_code);
void DRVH47(int function_code);

// A plotter's reply line read as numbers: COUNT is 1 + the characters that ended a number;
// the first four numbers are kept, each of at most nine digits (further digits are dropped).
// An empty line or one that begins with an acknowledgement (code 6) has COUNT 0.
struct PlotterReply {
  int count = 0;
  std::array<std::int32_t, 4> numbers{};
};
[[nodiscard]] PlotterReply parse_plotter_reply(std::string_view line);

// The reply time limit in seconds: [Plotter] ReplySeconds of talvo.ini, else 30.
[[nodiscard]] int plotter_reply_seconds();

// Resets the driver state without closing anything (tests).
void drvhpl_reset_for_tests();
// The hard-clip corners and the digitised point (x, y, pen state) as the driver holds them
// (tests).
[[nodiscard]] std::array<std::int32_t, 4> drvhpl_clip_for_tests();
[[nodiscard]] std::array<std::int32_t, 3> drvhpl_digitised_for_tests();

}  // namespace dev
