// Edit descriptors: output fields, run-time formats and input conversion.
#include "platform/edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using plat::EditValue;

// One row of the output table. The kind picks the function that is called, so k has an effect in E
// and G rows only; a scale factor on F is checked through a whole format such as (2PF8.2).
struct RealCase {
  char kind;  // F, E or G
  // Field width, digits asked for, and the scale factor that a format writes as kP.
  int w, d, k;
  double value;
  const char* expected;
};

TEST(EditOutput, RealFields) {
  const double inf = std::numeric_limits<double>::infinity();
  // Under E, k moves the point and the exponent makes up for it: with d = 4, 3.14159 gives
  // 31.416E-01 for k = 2, keeping d - k + 1 = 3 decimals, and 0.0314E+02 for k = -1. G rounds to d
  // digits before choosing its form: 99999.4 stays below 100000 and prints as F followed by four
  // blanks in place of the exponent, while 99999.6 reaches 100000 and takes the E form. The scale
  // factor changes nothing in the F form, as 12.5 with k = 1 shows.
  const RealCase cases[] = {
      {'F', 9, 2, 0, 3.14159, "     3.14"},
      {'F', 9, 2, 0, -3.14159, "    -3.14"},
      {'F', 4, 2, 0, 0.5, "0.50"},
      {'F', 3, 2, 0, 0.5, ".50"},        // the optional zero gives way
      {'F', 4, 2, 0, -0.5, "-.50"},
      {'F', 2, 2, 0, 0.5, "**"},
      {'F', 5, 2, 0, -0.004, " 0.00"},   // rounds to zero: no minus sign
      {'F', 5, 2, 0, -0.0, " 0.00"},
      {'F', 6, 0, 0, 3.7, "    4."},
      {'F', 2, 0, 0, 0.3, "0."},         // no decimals: the zero is the only digit and stays
      {'F', 1, 0, 0, 0.3, "*"},
      {'F', 7, 2, 0, 1234567.0, "*******"},
      {'F', 5, 2, 0, 0.125, " 0.12"},    // exact tie rounds to even
      {'F', 0, 2, 0, 0.5, "0.50"},       // width 0: the shortest field
      {'E', 12, 4, 0, 1.2345678, "  0.1235E+01"},
      {'E', 10, 4, 0, 1.2345678, "0.1235E+01"},
      {'E', 9, 4, 0, 1.2345678, ".1235E+01"},
      {'E', 10, 4, 0, -1.2345678, "-.1235E+01"},
      {'E', 12, 2, 1, 3.14159, "    3.14E+00"},
      {'E', 12, 2, 1, -0.000314159, "   -3.14E-04"},
      {'E', 12, 4, 2, 3.14159, "  31.416E-01"},
      {'E', 12, 4, -1, 3.14159, "  0.0314E+02"},
      {'E', 12, 4, 0, 0.0, "  0.0000E+00"},
      {'E', 12, 4, 0, 9.99996, "  0.1000E+02"},  // rounding carries into the exponent
      {'E', 9, 2, 0, 1.0e100, " 0.10+101"},      // a three-digit exponent drops the letter
      {'E', 9, 2, 0, 1.0e-100, " 0.10E-99"},
      {'E', 9, 2, 0, 1.0e-101, " 0.10-100"},
      {'E', 16, 8, 1, -3.5, " -3.50000000E+00"},
      {'E', 16, 8, 1, 10.0, "  1.00000000E+01"},  // one-digit and three-digit exponents in 1P
      {'E', 16, 8, 1, 9.999999999, "  1.00000000E+01"},
      {'E', 16, 8, 1, -0.0, "  0.00000000E+00"},
      {'E', 16, 8, 1, 1.0e-200, "  1.00000000-200"},
      {'E', 24, 16, 1, 1.0 / 3.0, "  3.3333333333333331E-01"},
      {'E', 13, 8, 1, -1.5, "*************"},
      {'E', 5, 2, 0, 1.0, "*****"},
      {'E', 12, 2, 5, 1.0, "************"},      // scale factor leaves no fraction digit
      {'G', 12, 5, 0, 3.14159, "  3.1416    "},
      {'G', 12, 5, 0, 0.1, " 0.10000    "},
      {'G', 12, 5, 0, 0.0999999, " 0.10000    "},  // rounds up into the F range
      {'G', 12, 5, 0, 0.01, " 0.10000E-01"},
      {'G', 12, 5, 0, 99999.4, "  99999.    "},
      {'G', 12, 5, 0, 99999.6, " 0.10000E+06"},
      {'G', 12, 5, 1, 1.0e-5, " 1.00000E-05"},
      {'G', 12, 5, 0, 0.0, "  0.0000    "},
      {'G', 14, 6, 1, 12.5, "   12.5000    "},
      {'G', 7, 5, 0, 3.14159, "*******"},
      {'F', 10, 2, 0, inf, "  Infinity"},
      {'F', 5, 2, 0, -inf, " -Inf"},
      {'E', 12, 4, 0, std::nan(""), "         NaN"},
      {'F', 2, 2, 0, inf, "**"},
  };
  for (const RealCase& c : cases) {
    std::string got = c.kind == 'F'   ? plat::edit_f(c.value, c.w, c.d)
                      : c.kind == 'E' ? plat::edit_e(c.value, c.w, c.d, c.k)
                                      : plat::edit_g(c.value, c.w, c.d, c.k);
    // The message names the descriptor and value, because a failed comparison of padded strings
    // alone doesn't tell which row it came from.
    EXPECT_EQ(got, c.expected) << c.kind << c.w << "." << c.d << " k=" << c.k << " of " << c.value;
  }
}

// The fifth argument fixes the number of exponent digits. With 2 asked for outright, 1.0e100 needs
// +101 and fills the field with stars, whereas the default in the table above drops the letter to
// make room. With 0 the exponent has its usual two digits.
TEST(EditOutput, ExponentDigitsAndLetter) {
  EXPECT_EQ(plat::edit_e(3.14159e-5, 12, 4, 0, 3), " 0.3142E-004");
  EXPECT_EQ(plat::edit_e(1.0e100, 10, 2, 0, 2), "**********");
  EXPECT_EQ(plat::edit_e(2.5, 10, 3, 0, 0, 'D'), " 0.250D+01");
}

TEST(EditOutput, IntegerAndTextFields) {
  EXPECT_EQ(plat::edit_i(42, 5), "   42");
  EXPECT_EQ(plat::edit_i(1234567, 5), "*****");
  EXPECT_EQ(plat::edit_i(-1234, 5), "-1234");
  EXPECT_EQ(plat::edit_i(-12345, 5), "*****");
  // The third argument is a minimum digit count, reached with leading zeros. The sign comes on top
  // of it, so -7 takes four columns, and a minimum wider than the field gives stars.
  EXPECT_EQ(plat::edit_i(7, 6, 3), "   007");
  EXPECT_EQ(plat::edit_i(-7, 6, 3), "  -007");
  EXPECT_EQ(plat::edit_i(123, 2, 3), "**");
  // This value has no positive counterpart in 64 bits, so its digits can't be had by simply
  // negating it; the text fills all 20 columns.
  EXPECT_EQ(plat::edit_i(std::numeric_limits<std::int64_t>::min(), 20), "-9223372036854775808");
  EXPECT_EQ(plat::edit_i(-42, 0), "-42");
  // Text keeps its leftmost characters when cut and is padded on the right. Width 0 takes the
  // text's own length, trailing blanks included.
  EXPECT_EQ(plat::edit_a("ABCDEF", 4), "ABCD");
  EXPECT_EQ(plat::edit_a("AB", 4), "AB  ");
  EXPECT_EQ(plat::edit_a("AB  ", 0), "AB  ");
}

// Builders for the three kinds of value. The kind decides which edits accept the value; the
// members that don't belong to it stay zero or empty.
EditValue I(std::int64_t v) { return {EditValue::Kind::Int, v, 0, {}}; }
EditValue R(double v) { return {EditValue::Kind::Real, 0, v, {}}; }
EditValue T(std::string v) { return {EditValue::Kind::Text, 0, 0, std::move(v)}; }

TEST(EditFormat, FormatsCallersUse) {
  struct Case {
    const char* format;
    std::vector<EditValue> values;
    const char* expected;
  };
  // When values remain at the closing parenthesis, output goes to a new line and resumes at the
  // last inner group with its repeat count: (I3,2(1X,I2)) prints 1 2 3, then 4 5, then 6 7. When
  // values run out, literal text is still written up to the next edit that needs one, unless a
  // colon stops it earlier. A scale factor stays in force for later edits, so 1P covers all of
  // 4E16.8.
  const Case cases[] = {
      {"(I5)", {I(42)}, "   42"},
      {"(I5)", {I(1234567)}, "*****"},
      {"(I20)", {I(-5)}, "                  -5"},
      {"(1PE12.2)", {R(3.14159)}, "    3.14E+00"},
      {"(F9.2)", {R(3.14159)}, "     3.14"},
      {"(G12.5)", {R(3.14159)}, "  3.1416    "},
      {"(A)", {T("text")}, "text"},
      {"(1X,A)", {T("text")}, " text"},
      {"(/)", {}, "\n"},
      {"(2A, 2X, A)", {T("%%")}, "%%"},  // stops at the first edit without a value
      {"(2A, 2X, A)", {T("%% OPENED DATE: "), T("01-JAN-2020"), T("12:00:00")},
       "%% OPENED DATE: 01-JAN-2020  12:00:00"},
      {"(A8,1P,4E16.8)", {T("NAME"), R(1.0), R(-3.5)}, "NAME      1.00000000E+00 -3.50000000E+00"},
      {"(8X,4E16.8)", {R(0.5)}, "          0.50000000E+00"},
      {"(1X,25F5.1)", {R(1.0), R(2.0)}, "   1.0  2.0"},
      {"25(1X,A4)", {}, ""},  // not enclosed in parentheses below: see Malformed
      {"(I3,2(1X,I2))", {I(1), I(2), I(3), I(4), I(5), I(6), I(7)}, "  1  2  3\n  4  5\n  6  7"},
      {"(I5,' units')", {I(5)}, "    5 units"},
      {"(I5,:,' units')", {I(5)}, "    5"},
      {"(2PF8.2)", {R(3.14159)}, "  314.16"},
      {"(G8.3)", {I(42)}, "      42"},
      {"(i5, f6.1)", {I(1), R(2.25)}, "    1   2.2"},
      {"(A,2(/,A))", {T("a"), T("b"), T("c")}, "a\nb\nc"},
      {"(1PG14.6)", {R(12.5)}, "   12.5000    "},
      {"(F09.02)", {R(-2.5)}, "    -2.50"},  // widths written with two digits
  };
  for (const Case& c : cases) {
    if (c.format[0] != '(') continue;
    auto got = plat::edit_format(c.format, c.values);
    // A fatal check, since the next line dereferences the result.
    ASSERT_TRUE(got.has_value()) << c.format;
    EXPECT_EQ(*got, c.expected) << c.format;
  }
  // Only two of the 25 repeats find a value; the 1X ahead of the third A4 leaves no trailing
  // blank.
  EXPECT_EQ(plat::edit_format("(25(1X,A4))", {T("AB"), T("CDEFG")}).value(), " AB   CDEF");
}

TEST(EditFormat, MalformedOrMismatchedGivesNothing) {
  const char* bad[] = {"I5", "(I5", "(I5))", "(Q5)", "(F9)", "(E12)", "(I5 I5)", "(0I5)", "(I5,)",
                       "(A0)", "(1P)", "('open)", "25(1X,A4)", "(F9.2) x"};
  for (const char* f : bad) EXPECT_FALSE(plat::edit_format(f, {I(1)}).has_value()) << f;
  // Values aren't converted between kinds to suit an edit; G is the one shown taking both integers
  // and reals.
  EXPECT_FALSE(plat::edit_format("(I5)", {R(1.0)}).has_value());  // a real through I
  EXPECT_FALSE(plat::edit_format("(F9.2)", {I(1)}).has_value());
  EXPECT_FALSE(plat::edit_format("(A)", {I(1)}).has_value());
  EXPECT_FALSE(plat::edit_format("(1X)", {I(1)}).has_value());    // no edit for the value
  // The nested counts multiply to a thousand million edits, which is refused even though there is
  // only one value to print.
  EXPECT_FALSE(plat::edit_format("(1000(1000(1000A)))", {T("x")}).has_value());
  // Nesting: 32 levels are a format, deeper is an error (and no deep recursion).
  auto nested = [](int levels) { return std::string(levels, '(') + "I2" + std::string(levels, ')'); };
  EXPECT_EQ(plat::edit_format(nested(32), {I(7)}), std::optional<std::string>(" 7"));
  EXPECT_FALSE(plat::edit_format(nested(33), {I(7)}).has_value());
  EXPECT_FALSE(plat::edit_format(std::string(200000, '('), {I(7)}).has_value());
  // Repeated empty groups add nothing and end at once.
  EXPECT_EQ(plat::edit_format("(I2,9999(9999(9999(9999(9999())))))", {I(7)}), std::optional<std::string>(" 7"));
}

TEST(EditInput, Integers) {
  EXPECT_EQ(plat::read_int(" 42 "), 42);
  EXPECT_EQ(plat::read_int(" - 4 2"), -42);  // blanks are ignored
  EXPECT_EQ(plat::read_int("    "), 0);
  EXPECT_EQ(plat::read_int("+7"), 7);
  EXPECT_EQ(plat::read_int("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // The same digits are accepted with a minus sign, as the negative range reaches one further than
  // the positive.
  EXPECT_FALSE(plat::read_int("9223372036854775808"));
  EXPECT_FALSE(plat::read_int("4x2"));
  EXPECT_FALSE(plat::read_int("1.0"));
  // A sign without digits is an error, although an entirely blank field reads as 0.
  EXPECT_FALSE(plat::read_int("-"));
}

TEST(EditInput, Reals) {
  struct Case {
    const char* field;
    // Decimals assumed when the field has no point: 314 with 2 reads as 3.14, and an exponent then
    // applies to that, so 314E1 gives 31.4. A written point overrides it.
    int implied;
    double expected;
  };
  const Case cases[] = {
      {"3.14", 0, 3.14},    {" 1.5E3", 0, 1500.0}, {"1.5d3", 0, 1500.0}, {"1.5D-3", 0, 0.0015},
      {"1.5+3", 0, 1500.0}, {"1.5-3", 0, 0.0015},  {"314", 2, 3.14},     {"314E1", 2, 31.4},
      {"3.14", 5, 3.14},    {"  ", 0, 0.0},        {"1 2 . 5", 0, 12.5}, {"-.5", 0, -0.5},
      {"5.", 0, 5.0},       {"1e-400", 0, 0.0},    {"0.1", 0, 0.1},      {"+2", 0, 2.0},
  };
  for (const Case& c : cases) {
    auto v = plat::read_real(c.field, c.implied);
    ASSERT_TRUE(v.has_value()) << c.field;
    EXPECT_DOUBLE_EQ(*v, c.expected) << c.field;
  }
  // Exact comparison, because EXPECT_DOUBLE_EQ above tolerates a difference of a few units in the
  // last place.
  EXPECT_EQ(*plat::read_real("0.1"), 0.1);  // correctly rounded, not accumulated
  // Overflow (1e999) gives no value, while underflow (1e-400) is accepted as zero.
  for (const char* bad : {"1.2.3", "abc", "1e", "1e+", ".", "-", "1,5", "1e999", "1x"})
    EXPECT_FALSE(plat::read_real(bad).has_value()) << bad;
}

TEST(EditInput, ListDirectedReals) {
  // Blanks, commas and tabs separate items, 3*0.5 stands for three values, and the slash ends the
  // list so that 99 isn't read.
  auto v = plat::read_list_reals(" 1.0, 2 3*0.5 ,-4e1\t5.5D0 / 99");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, (std::vector<double>{1.0, 2.0, 0.5, 0.5, 0.5, -40.0, 5.5}));
  EXPECT_EQ(plat::read_list_reals("1 2,").value(), (std::vector<double>{1.0, 2.0}));
  EXPECT_TRUE(plat::read_list_reals("   ").value().empty());
  // A trailing comma is accepted, but a leading or doubled one would leave an empty item and is
  // refused. So is a repeat count of zero or one as large as 99999999999.
  for (const char* bad : {"1 x 2", "1,,2", ",1", "0*5", "3*", "*5", "99999999999*1", "'a'"})
    EXPECT_FALSE(plat::read_list_reals(bad).has_value()) << bad;
}

}  // namespace
