// The display and hardcopy device table, the plot file of the hardcopy device and the two
// fixed hardcopy colours.
//
// The table is pruned once, at the first DEVLST of the run: only devices whose driver is in
// the program are kept, and the first kept entry of each list becomes its default.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "platform/edit.h"
#include "services/files.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"

namespace pic {
namespace {

// Answers queries about the available display and hardcopy devices, and opens the plot file a
// hardcopy device writes to. DEVLST prunes the constant tables into two lists in the shared
// picture state, then lists them, changes or reports a default, or looks up a name there. HCPDEV
// does not consult those lists, so it needs no earlier DEVLST: it maps the device number through
// plot_file, opens the file by one of two routes, and leaves the result under the device key and
// in the hardcopy fields of the state.
const std::array<DeviceEntry, 2> kDisplayTable = {{{72, "WINDOWS"}, {1, "DUMMY"}}};
// Order matters: the first entry whose driver is present becomes the default. Entries with an
// empty name are never listed, yet plot_file still accepts their numbers.
const std::array<DeviceEntry, 9> kHardcopyTable = {{{13, "TALVO-NEUTRAL"},
                                                    {90, "POSTSCRIPT"},
                                                    {80, "HPGL-7550"},
                                                    {6, "WINDOWS-PRINTER"},
                                                    {93, "HPGL-2"},
                                                    {87, "LN03-PLUS"},
                                                    {235, ""},
                                                    {335, "CGM-BINARY"},
                                                    {435, ""}}};

// The longest plot-file name.
constexpr std::size_t kFileNameLength = 512;
constexpr std::string_view kDeviceKey = "HCPY-DEVICE";

// Library passes a complete file name to PLFNAM and gets a handle back; FileLayer opens the file
// on the caller's unit through OPNFIL; None opens nothing.
enum class Opener { Library, FileLayer, None };

// HCPDEV reads form and status only for FileLayer entries; a Library entry is opened by its name
// alone.
struct PlotFile {
  std::string_view suffix;
  std::string_view form;
  std::string_view status;
  Opener opener;
};

// The plot file of device number DEVNO; nullptr outside the table.
const PlotFile* plot_file(std::int32_t devno) {
  // Static, because the caller receives a pointer to one of these after the function has returned.
  static constexpr PlotFile kPlo{".PLO", "UNFORMATTED", "NEW", Opener::FileLayer};
  static constexpr PlotFile kPs{".PS", "FORMATTED", "NEW", Opener::Library};
  static constexpr PlotFile kHp70{".HP70", "FORMATTED", "PRINT", Opener::Library};
  static constexpr PlotFile kHp74{".HP74", "FORMATTED", "PRINT", Opener::Library};
  static constexpr PlotFile kLn03{".LN03", "FORMATTED", "PRINT", Opener::Library};
  static constexpr PlotFile kHpg2{".HPG2", "FORMATTED", "PRINT", Opener::Library};
  static constexpr PlotFile kCgmc{".CGMC", "UNFORMATTED", "NEW", Opener::Library};
  static constexpr PlotFile kCgm{".CGM", "UNFORMATTED", "NEW", Opener::Library};
  static constexpr PlotFile kCgmt{".CGMT", "FORMATTED", "NEW", Opener::FileLayer};
  static constexpr PlotFile kPrinter{"", "", "", Opener::None};
  // The hundreds select the variant of device 35, with 2 as the floor: 35 and 235 both give 2
  // (.CGMC), 335 gives 3 (.CGM), 435 gives 4 (.CGMT), and 535 has no plot file.
  const int variant = std::max(devno / 100, 2);
  switch (devno % 100) {
    case 13: return &kPlo;
    case 90: return &kPs;
    case 80: return &kHp70;
    case 9: return &kHp74;
    case 87: return &kLn03;
    case 93: return &kHpg2;
    case 6: return &kPrinter;
    case 35:
      if (variant == 2) return &kCgmc;
      if (variant == 3) return &kCgm;
      if (variant == 4) return &kCgmt;
      return nullptr;
    default: return nullptr;
  }
}

// Kind N carries nine blanks instead of a number, so NUMBER is ignored for it.
void put_device_value(char kind, int number) {
  std::string value(1, kind);
  value += kind == 'N' ? std::string(9, ' ') : plat::edit_i(number, 9);
  svc::NAMVAL("PUT", kDeviceKey, value);
}

// A negative LENGTH counts as zero, which keeps the cast to an unsigned size from becoming huge.
std::string fixed(std::string_view text, int length) {
  std::string out(static_cast<std::size_t>(std::max(length, 0)), ' ');
  svc::fill_fixed(out, text);
  return out;
}

std::string_view without_trailing_blanks(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTXT(text)));
}

template <std::size_t N>
void keep_present(const std::array<DeviceEntry, N>& table, bool by_driver_number,
                  std::vector<DeviceEntry>& kept) {
  kept.clear();
  for (const DeviceEntry& e : table) {
    if (e.name.empty()) continue;
    int status = 0;
    // Hardcopy drivers are asked for by the last two digits, so 335 is kept when driver 35 is
    // present; the entry itself keeps its full number.
    gfx::INQDRV(by_driver_number ? e.number % 100 : e.number, status);
    if (status == 1) kept.push_back(e);
  }
}

void prune_once() {
  PictureState& s = state();
  if (s.pruned) return;
  keep_present(kDisplayTable, false, s.display_list);
  keep_present(kHardcopyTable, true, s.hardcopy_list);
  // Zero means no default: no table entry has that number, so a later find for it fails.
  s.display_default = s.display_list.empty() ? 0 : s.display_list.front().number;
  s.hardcopy_default = s.hardcopy_list.empty() ? 0 : s.hardcopy_list.front().number;
  s.pruned = true;
}

// The pointer refers into LIST itself and holds only while that list is unchanged.
const DeviceEntry* find(const std::vector<DeviceEntry>& list, std::int32_t number) {
  for (const DeviceEntry& e : list) {
    if (e.number == number) return &e;
  }
  return nullptr;
}

// STATUS is the 1-based position of the default among the returned entries, or 1 when it is not
// among them. A list longer than MAX overrides this with -1: three devices with MAX 2 return two
// entries and -1.
void list_devices(const std::vector<DeviceEntry>& list, std::int32_t deflt,
                  std::vector<std::string>& names, std::vector<std::int32_t>& numbers, int max,
                  int& n, int& status, int name_length) {
  const int count = static_cast<int>(list.size());
  n = std::min(count, std::max(max, 0));
  names.assign(static_cast<std::size_t>(n), std::string());
  numbers.assign(static_cast<std::size_t>(n), 0);
  status = 1;
  for (int k = 0; k < n; ++k) {
    names[k] = fixed(list[k].name, name_length);
    numbers[k] = list[k].number;
    if (list[k].number == deflt) status = k + 1;
  }
  if (count > n) status = -1;
}

// A number not in the list does not become the default: a default without a driver would
// send the diagrams to a device that cannot be opened.
void set_default(const std::vector<DeviceEntry>& list, std::int32_t& deflt,
                 std::vector<std::string>& names, std::vector<std::int32_t>& numbers,
                 int& status, int name_length) {
  if (numbers.empty()) numbers.assign(1, 0);
  if (names.empty()) names.assign(1, std::string(static_cast<std::size_t>(name_length), ' '));
  // A number of zero or less changes nothing and only asks for the current default.
  if (numbers[0] > 0 && find(list, numbers[0]) != nullptr) deflt = numbers[0];
  if (numbers[0] > 0 && find(list, numbers[0]) == nullptr) {
    names[0] = fixed("UNKNOWN", name_length);
    // The caller gets the unchanged default's number back, beside the name UNKNOWN and status -2.
    numbers[0] = deflt;
    status = -2;
    return;
  }
  if (const DeviceEntry* d = find(list, deflt)) {
    numbers[0] = d->number;
    names[0] = fixed(d->name, name_length);
    status = 0;
  } else {
    names[0] = fixed("UNKNOWN", name_length);
    status = -2;
  }
}

}  // namespace

void DEVLST(std::string_view key, std::vector<std::string>& names,
            std::vector<std::int32_t>& numbers, int max, int& n, int& status, int name_length) {
  prune_once();
  PictureState& s = state();
  // Keys may come padded with blanks to a fixed length, so the comparison ignores trailing ones.
  const std::string_view k = without_trailing_blanks(key);
  if (k == "DISPLAY-LIST") {
    list_devices(s.display_list, s.display_default, names, numbers, max, n, status, name_length);
  } else if (k == "HARDCOPY-LIST") {
    list_devices(s.hardcopy_list, s.hardcopy_default, names, numbers, max, n, status,
                 name_length);
  } else if (k == "DISPLAY-DEFAULT") {
    set_default(s.display_list, s.display_default, names, numbers, status, name_length);
  } else if (k == "HARDCOPY-DEFAULT") {
    set_default(s.hardcopy_list, s.hardcopy_default, names, numbers, status, name_length);
  } else if (k == "DEVICE-NAME") {
    if (numbers.empty()) numbers.assign(1, 0);
    if (names.empty()) names.assign(1, std::string());
    // The display list is searched first; status 1 or 2 tells which list held the number. A device
    // dropped by the pruning is UNKNOWN here too.
    if (const DeviceEntry* d = find(s.display_list, numbers[0])) {
      names[0] = fixed(d->name, name_length);
      status = 1;
    } else if (const DeviceEntry* h = find(s.hardcopy_list, numbers[0])) {
      names[0] = fixed(h->name, name_length);
      status = 2;
    } else {
      names[0] = fixed("UNKNOWN", name_length);
      status = -3;
    }
  } else {
    // An unrecognised key leaves the names, the numbers and N as the caller passed them.
    status = -99;
  }
}

void HCPDEV(std::string_view /*text*/, std::int32_t devno, int& unit, std::string_view prefix,
            std::string_view name, std::string& suffix, int& status) {
  status = 0;
  const PlotFile* file = plot_file(devno);
  // Stored before anything can fail, so every early return below leaves the key saying N rather
  // than naming an earlier file.
  put_device_value('N', 0);
  if (file == nullptr) {
    status = -3;
    return;
  }
  // A printer needs no file: status stays 0, while the unit, the suffix and the recorded hardcopy
  // device are untouched.
  if (file->opener == Opener::None) return;
  if (suffix.empty()) {
    suffix = std::string(file->suffix);
  } else {
    svc::fill_fixed(suffix, file->suffix);
  }
  const std::size_t length = without_trailing_blanks(prefix).size() +
                             without_trailing_blanks(name).size() + file->suffix.size();
  // Checked before the name is built in its 512-character buffer; exactly 512 still passes.
  if (length > kFileNameLength) {
    status = -1;
    return;
  }
  int handle = 0;
  if (file->opener == Opener::Library) {
    std::string full(kFileNameLength, ' ');
    svc::FILNAM(prefix, name, file->suffix, full);
    handle = gfx::PLFNAM(devno % 100, full);
    if (handle < 0) {
      status = -1;
      return;
    }
    // The caller's unit is replaced only after a successful open; a negative handle has already
    // returned with status -1.
    unit = handle;
    put_device_value('C', handle);
  } else {
    int ios = 0;
    svc::OPNFIL(unit, prefix, name, file->suffix, file->status, file->form, ios);
    // An open error goes back to the caller unchanged as the status, and the state keeps its
    // previous device and options.
    status = ios;
    if (ios != 0) return;
    handle = unit;
    put_device_value('F', unit);
  }
  PictureState& s = state();
  s.hardcopy_device = devno;
  if (devno % 100 == 35) {
    // Device 35 takes three options, the last being the same variant that plot_file derives: 335
    // gives {handle, 1, 3}. The two must stay in step, or the option would not match the opened
    // file.
    s.hardcopy_options = {handle, 1, std::max(devno / 100, 2)};
    s.hardcopy_option_count = 3;
  } else {
    s.hardcopy_options = {handle, 0, 0};
    s.hardcopy_option_count = 1;
  }
  gfx::NITOPT(s.hardcopy_options, s.hardcopy_option_count);
}

// Loads two fixed colours at the caller's indices, each as a one-element RGB array with a count of
// 1.
void HCPCOL(int i1, int i2) {
  const std::array<float, 1> r1 = {0.048F}, g1 = {0.254F}, b1 = {0.603F};
  const std::array<float, 1> r2 = {0.273F}, g2 = {0.605F}, b2 = {0.137F};
  gfx::COTRGB(i1, r1, g1, b1, 1);
  gfx::COTRGB(i2, r2, g2, b2, 1);
}

}  // namespace pic
