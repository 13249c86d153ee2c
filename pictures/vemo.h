// Minimal stand-in of the picture module's start-up, device table and hardcopy set-up, as far as
// the program frame calls it before the picture module itself is built: the start and set-up
// calls record what they are told, DEVLST answers from the fixed device table (every named entry
// kept: no driver is asked), and no device is ever opened.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pic {

// Start of the module with its title (the main routine passes "TALVO " + the program name).
void NITP3(std::string_view title);
// The learn-mode set-up (no learned command sequences yet).
void NITLRN();
// Program name and version for picture titles (the first 10 characters of each are kept).
void GPIPRG(std::string_view name, std::string_view version);
// Hardcopy set-up: the display device and the picture options of the start-up; recorded only.
void GPIHCP(std::int32_t display_device, std::span<const float> colours,
            std::span<const float> reals15, std::span<const std::int32_t> integers10,
            int words_per_colour, std::span<const float> reals10, int colour_entries);
// The colour table of the program's pictures (recorded only).
void GPICOL(std::span<const float> colours, int words_per_colour, int entries);
// Colour hardcopies on (1) or off (0).
void GPIOPT(int option);
// The page sizes and orientations the hardcopy default device offers: NAMES resized to N
// entries of 30 characters, CURRENT the position of the current one. MAX the caller's room.
void GPISIZ(std::vector<std::string>& names, int& n, int& current, int max);
void GPIORI(std::vector<std::string>& names, int& n, int& current, int max);
// ORIENT (first letter "P" or "L") and/or PAPER (a size name); a blank text leaves that setting.
void GPIPAP(std::string_view orient, std::string_view paper);
// The device table. KEY "DISPLAY-LIST"/"HARDCOPY-LIST": NAMES and NUMBERS (resized to N, names
// cut or padded to NAME_LENGTH) of at most MAX devices, STATUS the default's position (-1 when
// the list is longer than MAX). "DISPLAY-DEFAULT"/"HARDCOPY-DEFAULT": NUMBERS[0] above 0
// becomes the default; NAMES[0] and NUMBERS[0] the default's name and number with STATUS 0, or
// "UNKNOWN" and STATUS -2 when it is not in the list. "DEVICE-NAME": NAMES[0] for NUMBERS[0],
// STATUS 1 display, 2 hardcopy, -3 unknown. Any other KEY: STATUS -99.
void DEVLST(std::string_view key, std::vector<std::string>& names,
            std::vector<std::int32_t>& numbers, int max, int& n, int& status,
            int name_length = 30);
// The device number of the current device slot (the display default: nothing is opened).
[[nodiscard]] std::int32_t IGDEV();
// Releases the open devices (IDEV 0: all); none is ever open here.
void GPIRLS(std::int32_t idev);

// What the stand-in was told (tests).
struct PictureStandinState {
  std::string title;
  std::string program_name;
  std::string program_version;
  int learn_started = 0;
  int colour_option = 0;
  std::string paper = "A4";
  int portrait = 1;
  std::int32_t display_default = 72;
  std::int32_t hardcopy_default = 13;
  int releases = 0;
};
[[nodiscard]] const PictureStandinState& PictureStandin();
void picture_standin_reset_for_tests();

}  // namespace pic
