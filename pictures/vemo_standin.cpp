// Minimal stand-in of the picture module for the program frame: fixed device table, recorded
// set-up calls, no devices opened.
#include "pictures/vemo.h"

#include <algorithm>
#include <array>

#include "graphics/gfxtext.h"
#include "services/pemrud.h"

namespace pic {

namespace {

// The name is a view, not a copy, so it must refer to text that outlives the entry; the tables
// below use string literals, which live for the whole run.
struct Device {
  std::int32_t number;
  std::string_view name;
};

// The application's device numbers and names; the entries without a name (CGM variants 235
// and 435) are never offered and are left out.
constexpr std::array<Device, 2> kDisplayDevices = {{{72, "WINDOWS"}, {1, "DUMMY"}}};
// The order here is the order the lists offer, and a list's status is a 1-based position in it:
// with 90 as default and room for all seven, HARDCOPY-LIST gives status 2.
constexpr std::array<Device, 7> kHardcopyDevices = {{{13, "TALVO-NEUTRAL"},
                                                     {90, "POSTSCRIPT"},
                                                     {80, "HPGL-7550"},
                                                     {6, "WINDOWS-PRINTER"},
                                                     {93, "HPGL-2"},
                                                     {87, "LN03-PLUS"},
                                                     {335, "CGM-BINARY"}}};

// The module's one shared state: the set-up calls write it, and the device, paper and orientation
// queries answer from it.
PictureStandinState g_pic;

std::string_view without_trailing_blanks(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTXT(text)));
}

// A length of zero or below gives an empty string, since the cast to an unsigned size would turn a
// negative one into a huge allocation.
std::string fixed(std::string_view text, int length) {
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), ' ');
  svc::fill_fixed(out, text);
  return out;
}

// The pointer refers into the constant table, so it stays valid after the call; nullptr means the
// number is not listed.
template <std::size_t N>
const Device* find(const std::array<Device, N>& list, std::int32_t number) {
  for (const Device& d : list) {
    if (d.number == number) return &d;
  }
  return nullptr;
}

template <std::size_t N>
void list_devices(const std::array<Device, N>& list, std::int32_t deflt,
                  std::vector<std::string>& names, std::vector<std::int32_t>& numbers, int max,
                  int& n, int& status, int name_length) {
  // A negative max counts as 0, which leaves both vectors empty.
  n = std::min(static_cast<int>(N), std::max(max, 0));
  names.assign(static_cast<std::size_t>(n), std::string());
  numbers.assign(static_cast<std::size_t>(n), 0);
  status = 1;
  for (int k = 0; k < n; ++k) {
    names[k] = fixed(list[k].name, name_length);
    numbers[k] = list[k].number;
    if (list[k].number == deflt) status = k + 1;
  }
  // Runs last so that it overrides a position found in the loop: seven hardcopies with max 3 and
  // default 90 fill three entries, and status is -1 rather than 2.
  if (static_cast<int>(N) > n) status = -1;
}

template <std::size_t N>
void set_default(const std::array<Device, N>& list, std::int32_t& deflt,
                 std::vector<std::string>& names, std::vector<std::int32_t>& numbers,
                 int& status, int name_length) {
  // Empty vectors get one element so that index 0 can be read and written; the 0 put in numbers
  // makes the call a plain query, as only a number above 0 replaces the default.
  if (numbers.empty()) numbers.assign(1, 0);
  if (names.empty()) names.assign(1, std::string());
  if (numbers[0] > 0) deflt = numbers[0];
  if (const Device* d = find(list, deflt)) {
    numbers[0] = d->number;
    names[0] = fixed(d->name, name_length);
    status = 0;
  } else {
    names[0] = fixed("UNKNOWN", name_length);
    status = -2;
  }
}

}  // namespace

void NITP3(std::string_view title) {
  g_pic.title = std::string(without_trailing_blanks(title));
  // Every picture of the program labels in font 1 with the escape character "@".
  gfx::CFONT(1);
  gfx::CESCAP('@');
}

void NITLRN() { g_pic.learn_started = 1; }

void GPIPRG(std::string_view name, std::string_view version) {
  g_pic.program_name = fixed(name, 10);
  g_pic.program_version = fixed(version, 10);
}

void GPIHCP(std::int32_t display_device, std::span<const float>, std::span<const float>,
            std::span<const std::int32_t>, int, std::span<const float>, int) {
  g_pic.display_default = display_device;
}

void GPICOL(std::span<const float>, int, int) {}

void GPIOPT(int option) { g_pic.colour_option = option; }

void GPISIZ(std::vector<std::string>& names, int& n, int& current, int max) {
  static constexpr std::array<std::string_view, 5> kSizes = {"A1", "A2", "A3", "A4", "A5"};
  if (g_pic.hardcopy_default == 90 && max >= 5) {
    names.assign(kSizes.begin(), kSizes.end());
    n = 5;
    // Position 4 is A4, which stays current when the stored paper matches none of the five; a
    // stored "A3" moves it to 3.
    current = 4;
    for (int k = 0; k < n; ++k) {
      if (names[k] == g_pic.paper) current = k + 1;
    }
  } else {
    names.assign(1, "A4");
    n = 1;
    current = 1;
  }
  // Padding comes after the search because the stored paper has no trailing blanks and would not
  // equal a name padded to 30 characters.
  for (std::string& name : names) name = fixed(name, 30);
}

void GPIORI(std::vector<std::string>& names, int& n, int& current, int max) {
  const bool both = g_pic.hardcopy_default == 90 || g_pic.hardcopy_default == 93;
  if (both && max >= 2) {
    names = {fixed("LANDSCAPE", 30), fixed("PORTRAIT", 30)};
    n = 2;
    // The flag is 0 for landscape and 1 for portrait, so adding 1 gives the position in the list
    // above; the two names must keep this order.
    current = g_pic.portrait + 1;
  } else {
    names = {fixed("PORTRAIT", 30)};
    n = 1;
    current = 1;
  }
}

void GPIPAP(std::string_view orient, std::string_view paper) {
  std::string_view p = without_trailing_blanks(paper);
  if (!p.empty()) g_pic.paper = std::string(p);
  std::string_view o = without_trailing_blanks(orient);
  // Only the first letter counts, and the emptiness test must come before it is read; a blank text
  // leaves the orientation alone.
  if (!o.empty() && o[0] == 'P') g_pic.portrait = 1;
  if (!o.empty() && o[0] == 'L') g_pic.portrait = 0;
}

void DEVLST(std::string_view key, std::vector<std::string>& names,
            std::vector<std::int32_t>& numbers, int max, int& n, int& status, int name_length) {
  // Keys match with trailing blanks ignored but otherwise exactly, including case. Only the two
  // list keys set n; the others leave it as the caller had it.
  std::string_view k = without_trailing_blanks(key);
  if (k == "DISPLAY-LIST") {
    list_devices(kDisplayDevices, g_pic.display_default, names, numbers, max, n, status,
                 name_length);
  } else if (k == "HARDCOPY-LIST") {
    list_devices(kHardcopyDevices, g_pic.hardcopy_default, names, numbers, max, n, status,
                 name_length);
  } else if (k == "DISPLAY-DEFAULT") {
    set_default(kDisplayDevices, g_pic.display_default, names, numbers, status, name_length);
  } else if (k == "HARDCOPY-DEFAULT") {
    set_default(kHardcopyDevices, g_pic.hardcopy_default, names, numbers, status, name_length);
  } else if (k == "DEVICE-NAME") {
    // The 0 supplied for an empty vector is in neither table, so such a call ends with "UNKNOWN"
    // and status -3.
    if (numbers.empty()) numbers.assign(1, 0);
    if (names.empty()) names.assign(1, std::string());
    if (const Device* d = find(kDisplayDevices, numbers[0])) {
      names[0] = fixed(d->name, name_length);
      status = 1;
    } else if (const Device* h = find(kHardcopyDevices, numbers[0])) {
      names[0] = fixed(h->name, name_length);
      status = 2;
    } else {
      names[0] = fixed("UNKNOWN", name_length);
      status = -3;
    }
  } else {
    // An unknown key changes nothing but the status.
    status = -99;
  }
}

// The answer follows both GPIHCP and a later DISPLAY-DEFAULT call, as they write the same field.
std::int32_t IGDEV() { return g_pic.display_default; }

void GPIRLS(std::int32_t) { ++g_pic.releases; }

// The reference is to the live state, so a caller that keeps it sees later changes, including a
// reset.
const PictureStandinState& PictureStandin() { return g_pic; }

void picture_standin_reset_for_tests() { g_pic = PictureStandinState{}; }

}  // namespace pic
