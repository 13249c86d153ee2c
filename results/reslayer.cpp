// The results layer's state, status texts and report lines (see reslayer.h).
#include "results/reslayer.h"

#include <cmath>
#include <span>

#include "dov/dovtext.h"

namespace res {
namespace {

// EMSG73 writes the status over the nine $ signs, which start at character index 27; the text and
// that index must change together.
constexpr std::string_view kUndefined = "ERROR MESSAGE NOT DEFINED, $$$$$$$$$";

// Texts 1..56; an empty text stands for text 0.
constexpr std::array<std::string_view, 57> kTexts = {
    kUndefined,
    "End of result file.",
    "End of superelement.",
    "End of data group type.",
    "Data group longer than buffer.",
    "Reference outside pointer table.",
    "Record is empty or not established.",
    "Record is already established with same reference.",
    "Impossible file type for operation.",
    "Pointer table is not established.",
    "Pointer table already exists.",
    "Scratch array not located.",
    "Failure to create pointer table.",
    "Error in allocation of pointer table.",
    "Error writing to pointer table.",
    "Error writing to addressable results file.",
    "Error writing to formatted results file.",
    "Error writing to unformatted results file.",
    "Error in allocation of result file record.",
    "Writing is not allowed on this file.",
    "",
    "Pointer table is temporary and not completed.",
    "Failure to release pointer table.",
    "",
    "Error reading pointer table.",
    "Error reading addressable result file.",
    "Error reading from formatted results file.",
    "Error reading from unformatted results file.",
    "Failure to release record.",
    "",
    "",
    "Unknown data group type.",
    "Pointer is outside record size.",
    "Attempt to reduce pointer table size is ignored.",
    "Maximum number of pointer table headers exceeded.",
    "Maximum reference value exceeded.",
    "Reference value is zero or negative.",
    "Pointer table is empty or corrupted.",
    "Wrong number of Reference values.",
    "Unsupported data group type.",
    "",
    "File does not contain result data base.",
    "Result data with same reference already exists.",
    "",
    "Impossible to update file key table.",
    "Specified Reference not found.",
    "Result data not found.",
    "Result data with same reference already exists.",
    "",
    "Error closing direct access results file.",
    "",
    "More records with same identification.",
    "Last record with this identification.",
    "Record type 5 cannot be extended by PREM73.",
    "Data precision has changed.",
    "",
    "Record is empty or destroyed.",
};

}  // namespace

LayerState& layer() {
  static LayerState s;
  return s;
}

void reslayer_reset_for_tests() { layer() = LayerState{}; }

// An index of 0 (no slot) or outside 1..10 gives 0, so slot[0] is not looked at. The type is
// compared over all 11 characters, trailing blanks included.
static i64 slot_md(i64 index) {
  if (index < 1 || index > kSlotCount) return 0;
  const FileSlot& s = layer().slot[static_cast<std::size_t>(index)];
  return s.type == kAddressable ? s.unit : 0;
}

i64 input_md() { return slot_md(layer().input); }
i64 output_md() { return slot_md(layer().output); }
bool output_addressable() { return output_md() != 0; }

std::string name8(std::string_view name) {
  std::string s(name.substr(0, std::min<std::size_t>(name.size(), 8)));
  s.resize(8, ' ');
  return s;
}

// Compares over the longer length, a missing character counting as blank, so "ABC" equals "ABC  ".
// Nothing is cut at 8 characters: a difference further on still counts.
bool same_name(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    const char ca = k < a.size() ? a[k] : ' ';
    const char cb = k < b.size() ? b[k] : ' ';
    if (ca != cb) return false;
  }
  return true;
}

void line(std::string_view text) { dov::PrintLine(text); }

void error_return(std::string_view routine, int status) {
  line(" *** ERROR RETURN FROM " + std::string(routine) + ", ERROR FLAG =" + dov::I(status, 6));
}

void EMSG73(int status, std::string& text) {
  // Widened before the sign is dropped, since the lowest int has no positive counterpart in int.
  // Errors and conditions of the same number share a text: -7305 and 7305 both give n = 5.
  const i64 a = status < 0 ? -static_cast<i64>(status) : status;
  const i64 n = a % 100;
  std::string_view t = kUndefined;
  // Only the 7300 group has texts: 0, 7357 and a number whose text is empty, such as 7320, keep
  // the undefined text.
  if (a - n == 7300 && n >= 1 && n <= 56 && !kTexts[static_cast<std::size_t>(n)].empty())
    t = kTexts[static_cast<std::size_t>(n)];
  const std::size_t len = text.size();
  text.assign(t.substr(0, std::min(t.size(), len)));
  text.resize(len, ' ');
  // Only the undefined text has $ signs. The number needs the full 36 characters (27 + 9); a
  // shorter TEXT keeps the cut message without it.
  if (t.find('$') != std::string_view::npos && len >= 36) text.replace(27, 9, dov::I(status, 9));
}

int pack_name(std::string_view name, std::vector<std::int32_t>& words) {
  std::string t(name);
  // Gives the packing 21 words of room; NWORD then trims the item to its used length. Mode 1
  // packs, and mode 2 in unpack_name goes back.
  words.assign(21, 0);
  i64 nchar = 0, nword = 0;
  dov::CHRINT(t, nchar, std::span<std::int32_t>(words), nword, 1);
  words.resize(static_cast<std::size_t>(nword));
  return static_cast<int>(nword);
}

// WORDS is taken by value because CHRINT gets a writable view of it; the caller's item stays as it
// was.
std::string unpack_name(std::vector<std::int32_t> words) {
  std::string t(8, ' ');
  i64 nchar = 0, nword = 0;
  if (words.empty()) return t;
  dov::CHRINT(t, nchar, std::span<std::int32_t>(words), nword, 2);
  return t;
}

bool real_to_int(float value, i64& out) {
  if (!std::isfinite(value)) return false;
  // Rounds to nearest, ties to even in the default rounding mode: 2.5 gives 2.
  const double r = std::nearbyint(static_cast<double>(value));
  // The limits are compared as double because float has no 2147483647 and would round it up to
  // 2147483648. OUT is left alone on failure.
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<i64>(r);
  return true;
}

}  // namespace res
