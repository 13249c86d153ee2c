// Edit descriptors: the one place where numbers become fixed-width texts and texts become
// numbers, in the manner of run-time formats (Iw, Fw.d, Ew.d with a scale factor, Gw.d, A).
// A value that does not fit its width gives a field of "*".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Iw: right-justified integer; Iw.m with at least m digits.
std::string edit_i(std::int64_t value, int width, int min_digits = 0);
// Fw.d
std::string edit_f(double value, int width, int decimals);
// Ew.d (exp_digits 0 = the usual two or three), with a scale factor k as in kPEw.d:
// k = 0 gives 0.ddddE+xx, k = 1 gives d.dddE+xx.
std::string edit_e(double value, int width, int decimals, int scale = 0, int exp_digits = 0,
                   char letter = 'E');
// Gw.d: F form when the magnitude suits, otherwise E form.
std::string edit_g(double value, int width, int decimals, int scale = 0);
// Aw: left part of the text, blank-padded on the right (a shorter text counts as blank-padded to
// its declared length); width 0 = the text as it stands.
std::string edit_a(std::string_view text, int width = 0);

// A run-time format such as "(I5)", "(1PE12.2)", "(F9.2)", "(2A, 2X, A)" applied to values.
struct EditValue {
  enum class Kind { Int, Real, Text } kind;
  std::int64_t i = 0;
  double r = 0;
  std::string t;
};
// Records are separated by "\n" ("/" or values left over at the end of the format, which then
// starts again at its last top-level group). Output stops at the first data edit without a
// value. G takes integers (as I) and texts (as A) as well.
// Returns nothing when the format is malformed or an item's kind does not match the value.
std::optional<std::string> edit_format(std::string_view format, const std::vector<EditValue>& values);

// Input conversion: Iw / Fw.d style reading of a field (blanks ignored, D or E exponent,
// implied decimals from d when the field has no point). Nothing on a bad character.
std::optional<std::int64_t> read_int(std::string_view field);
std::optional<double> read_real(std::string_view field, int implied_decimals = 0);
// List-directed input of reals: values separated by blanks or commas, r*v repeat counts,
// "/" ends the list. Nothing when an item is not a number; a null value (",,") is not a number.
std::optional<std::vector<double>> read_list_reals(std::string_view text);

}  // namespace plat
