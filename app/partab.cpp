// Parameter store. Each accessor maps a parameter number to its slot through one table per
// kind; the tables also hold the text widths, the defaults and the write masks. Slots start as
// blanks and zeroes until the defaults are written.
#include "app/partab.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/tables.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace app {

namespace {

// Keeps the settings in one global store whose layout follows the constant tables: a text or real
// number is searched for in its table, and the position found there is also its position in the
// store, while an integer number becomes an index by subtracting 101. Getters and putters check
// the number first and hand an unaccepted one to refuse, which does not return.
// WriteConstantDefaults has to run before the getters can give anything but blanks and zeroes, and
// it writes the slots directly, so the write masks do not hold it back.
struct TextSpec {
  int number;
  int width;
  const char* deflt;
  bool writable;
};

// Has no write flag, unlike the texts: PUTR refuses a number only when it is missing from the
// table.
struct RealSpec {
  int number;
  float deflt;
};

// Texts 25 and 26 (version and date) come from the version registry at start-up.
constexpr std::array kTexts = {
    TextSpec{1, 8, "MARLINEX", true},   TextSpec{2, 20, "VAX/VMS", true},
    TextSpec{3, 40, "", false},         TextSpec{4, 40, "", true},
    TextSpec{5, 40, "MARLINEX", true},  TextSpec{6, 40, "", true},
    TextSpec{7, 40, "G", true},         TextSpec{8, 40, "MARLINEX", true},
    TextSpec{9, 40, "MARLINEX", true},  TextSpec{12, 11, "FORMATTED", true},
    TextSpec{13, 10, ".LIS", true},     TextSpec{14, 10, ".FEM", true},
    TextSpec{15, 10, ".MOD", true},     TextSpec{16, 10, "****", true},
    TextSpec{17, 10, ".JNL", true},     TextSpec{18, 10, "****", false},
    TextSpec{19, 10, ".MSG", false},    TextSpec{20, 40, "R1", true},
    TextSpec{21, 40, "KAVRIN", true},   TextSpec{22, 10, ".DUV", true},
    TextSpec{25, 7, "", true},          TextSpec{26, 11, "", true},
    TextSpec{27, 11, "31-DEC-94", true}, TextSpec{28, 1, "F", true},
    TextSpec{31, 24, "", true},         TextSpec{32, 24, "", true},
    TextSpec{33, 24, "", true},         TextSpec{34, 24, "", true},
    TextSpec{35, 40, "MARLINEX", true}, TextSpec{36, 10, ".PLO", true},
    TextSpec{37, 10, ".DAT", false},    TextSpec{38, 11, "FORMATTED", false},
    TextSpec{91, 8, "TALVO", true},     TextSpec{92, 6, "RB3320", true},
};

bool int_writable(int n) {
  return n == 108 || n == 110 || n == 111 || n == 121 || (n >= 137 && n <= 154) ||
         (n >= 160 && n <= 167);
}

// Integers 112, 116, 135, 136 and 155-159 do not exist.
constexpr std::pair<int, std::int32_t> kIntDefaults[] = {
    {101, 5},   {102, 6},   {103, 4},        {104, 8},   {105, 9},   {106, 10},  {107, 11},
    {108, 12},  {109, -1},  {110, 72},       {111, 13},  {113, 5},   {114, 4},   {115, 2},
    {117, 10},  {118, 10000000}, {119, -1},  {120, -1},  {121, 13},  {122, 15},  {123, 16},
    {124, 33},  {125, 4},   {126, 4},        {127, 4},   {128, 4},   {129, 4},   {130, 8},
    {131, 1},   {132, 1},   {133, 16384},    {134, 0},   {137, 24},  {138, 79},  {139, 60},
    {140, 131}, {141, 0},   {142, 1},        {143, 1},   {144, 5},   {145, 1},   {146, 0},
    {147, 0},   {148, 0},   {149, 0},        {150, 1},   {151, 1},   {152, 0},   {153, -33},
    {154, -44}, {160, 1},   {161, 1},        {162, 1},   {163, 1},   {164, 1},   {165, 1},
    {166, 0},   {167, 0},
};

constexpr std::array kReals = {
    RealSpec{201, 0.1F},   RealSpec{202, 0.001F}, RealSpec{203, 0.001F}, RealSpec{204, 0.001F},
    RealSpec{209, 1.0F},   RealSpec{210, 1.0F},   RealSpec{211, 2.5F},   RealSpec{212, 2.5F},
    RealSpec{213, 10.0F},  RealSpec{214, 10.0F},  RealSpec{215, 20.0F},  RealSpec{216, 2.5F},
    RealSpec{217, 2.5F},   RealSpec{218, 2.5F},   RealSpec{219, 10.0F},  RealSpec{220, 5.0F},
    RealSpec{221, 0.0F},   RealSpec{222, 0.0F},   RealSpec{223, 0.0F},   RealSpec{224, 0.0F},
};

constexpr int kPathLength = 260;

// texts[k] belongs to kTexts[k] and reals[k] to kReals[k], so a new table row gives the store its
// slot without a change here.
struct ParameterStore {
  std::array<std::string, kTexts.size()> texts;
  // Number 101 is index 0 and 167 is index 66. The gap numbers own a slot too, but int_exists
  // keeps the accessors away from it.
  std::array<std::int32_t, 168 - 101> ints{};   // slots 101..167 (gaps unused)
  std::array<float, kReals.size()> reals{};
  std::string path = std::string(kPathLength, ' ');
  ParameterStore() {
    // From here on the length of the string is the parameter's width: store_text reads it from the
    // slot, so a slot must not be assigned a text of another length.
    for (std::size_t k = 0; k < kTexts.size(); ++k) texts[k] = std::string(kTexts[k].width, ' ');
  }
};

ParameterStore g_store;

bool int_exists(int n) {
  if (n < 101 || n > 167) return false;
  return n != 112 && n != 116 && n != 135 && n != 136 && !(n >= 155 && n <= 159);
}

// Gives the position in kTexts, or -1 for an unknown number. Because of the gaps it differs from
// number - 1: text 12 is at 9 and text 25 at 20.
int text_slot(int n) {
  for (std::size_t k = 0; k < kTexts.size(); ++k)
    if (kTexts[k].number == n) return static_cast<int>(k);
  return -1;
}

int real_slot(int n) {
  for (std::size_t k = 0; k < kReals.size(); ++k)
    if (kReals[k].number == n) return static_cast<int>(k);
  return -1;
}

// Message -1 with the number, then the system error naming the accessor.
[[noreturn]] void refuse(int number, std::string_view accessor) {
  MXPMSG(-1);
  svc::MSGINT(number);
  svc::MSGSYS(accessor);
}

// Cuts first, then pads, so the slot keeps its length. For a width of 10, ".LISTING.TXT" becomes
// ".LISTING.T" and ".LIS" gets six blanks.
void store_text(std::string& slot, std::string_view value) {
  std::string v(value.substr(0, std::min(value.size(), slot.size())));
  v.resize(slot.size(), ' ');
  slot = v;
}

}  // namespace

void GETC(int number, std::string& text) {
  int k = text_slot(number);
  if (k < 0) refuse(number, "GETC");
  const std::string& slot = g_store.texts[k];
  // A string that still holds characters from an earlier use takes the fixed-length path below;
  // the caller must clear it to get the trimmed value.
  if (text.empty()) {
    text = slot.substr(0, static_cast<std::size_t>(svc::LENTXT(slot)));
    return;
  }
  svc::fill_fixed(text, slot);
}

void PUTC(int number, std::string_view text) {
  int k = text_slot(number);
  // The test for -1 stands first because k then indexes kTexts in the second half of the
  // condition.
  if (k < 0 || !kTexts[k].writable) refuse(number, "PUTC");
  store_text(g_store.texts[k], text);
}

void GETI(int number, std::int32_t& value) {
  if (!int_exists(number)) refuse(number, "GETI");
  value = g_store.ints[number - 101];
}

void PUTI(int number, std::int32_t value) {
  if (!int_exists(number) || !int_writable(number)) refuse(number, "PUTI");
  g_store.ints[number - 101] = value;
}

void GETR(int number, float& value) {
  int k = real_slot(number);
  if (k < 0) refuse(number, "GETR");
  value = g_store.reals[k];
}

void PUTR(int number, float value) {
  int k = real_slot(number);
  if (k < 0) refuse(number, "PUTR");
  g_store.reals[k] = value;
}

void GETPTH(std::string& text) {
  if (text.empty()) {
    text = g_store.path.substr(0, static_cast<std::size_t>(svc::LENTXT(g_store.path)));
    return;
  }
  svc::fill_fixed(text, g_store.path);
}

void WriteConstantDefaults() {
  // Overwrites whatever was put before, so a value that must last has to be put after this call.
  for (std::size_t k = 0; k < kTexts.size(); ++k) store_text(g_store.texts[k], kTexts[k].deflt);
  // The check keeps a table row with a gap number or one outside 101-167 from writing to an unused
  // slot or past the array.
  for (const auto& [number, value] : kIntDefaults)
    if (int_exists(number)) g_store.ints[number - 101] = value;
  for (std::size_t k = 0; k < kReals.size(); ++k) g_store.reals[k] = kReals[k].deflt;
}

// Assigning a fresh store also restores the text widths and the blank path, since the constructor
// sets them.
void partab_reset_for_tests() { g_store = ParameterStore{}; }

}  // namespace app
