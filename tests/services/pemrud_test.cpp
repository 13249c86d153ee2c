// Text handling: case and justification, abbreviation matching, number texts, word shortening.
#include "services/pemrud.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using svc::fill_fixed;

// Builds the expected value as a field of n characters with blanks after the text, the form in
// which the routines under test leave their results.
std::string padded(std::string_view s, std::size_t n) {
  std::string out(n, ' ');
  fill_fixed(out, s);
  return out;
}

TEST(Pemrud, CnvcasOptions) {
  struct Case {
    const char* option;
    const char* in;
    const char* out;
  };
  // The rows that need a word: with "ab" in 9 columns the spare is 7, so CENTRE puts 3 blanks
  // before and 4 after, and "C     L" puts 4 before and 3 after. "I" starts a new word after a
  // blank but not after a hyphen. "+H" turns only the inner blanks into hyphens, "X:" removes the
  // characters listed after it and closes the gaps, and an unknown option changes nothing.
  const Case cases[] = {
      {"Upper", "abc Def   ", "ABC DEF   "},
      {"UPPER", "abc Def   ", "ABC DEF   "},
      {"U", "abc Def   ", "ABC DEF   "},
      {"Lo", "ABC Def   ", "abc def   "},
      {"I", "PLOT-FORMAT ", "Plot-format "},
      {"I", "HELLO WORLD", "Hello World"},
      {"I", "HELLO World", "HELLO World"},  // a lower-case letter leaves the text alone
      {"LEFT", "   ab c   ", "ab c      "},
      {"RIGHT", " ab c     ", "      ab c"},
      {"CENTRE", "ab        ", "    ab    "},
      {"CENTRE", "ab       ", "   ab    "},
      {"C     L", "ab       ", "    ab   "},  // odd spare leans right with "L" in column 7
      {"+H", " a b  c  ", " a-b--c  "},
      {"-H", "a-b-c ", "a b c "},
      {"X:-.", "a-b.c ", "abc   "},
      {"-T", "a\tb  ", "a b  "},
      {"Q", "  xy ", "  xy "},
  };
  for (const Case& c : cases) {
    // CNVCAS works in place and keeps the length, so each row gets a fresh copy, and its expected
    // text is as long as its input.
    std::string t = c.in;
    svc::CNVCAS(t, c.option);
    EXPECT_EQ(t, c.out) << c.option << " on '" << c.in << "'";
  }
}

TEST(Pemrud, LengthsAndFirstCharacter) {
  // The explicit length is needed, since a literal alone would end at the NUL. Blanks and NULs at
  // the end both count as filling, which leaves 2.
  EXPECT_EQ(svc::LENTXT(std::string("ab \0 ", 5)), 2);
  EXPECT_EQ(svc::LENTXT("    "), 0);
  EXPECT_EQ(svc::FSTCHR("  x "), 3);
  // Positions count from 1, and a text of blanks only gives one more than its length, here 4 + 1.
  EXPECT_EQ(svc::FSTCHR("    "), 5);
}

TEST(Pemrud, AbrmatHyphenSegmentsAndAmbiguity) {
  const std::array<std::string_view, 3> keys{"PREFIX", "NAME", "STATUS"};
  // The result is the keyword's position counted from 1, with 0 for no match and a negative number
  // when more than one keyword fits.
  EXPECT_EQ(svc::ABRMAT("NAM", keys), 2);
  EXPECT_EQ(svc::ABRMAT("x", keys), 0);
  EXPECT_EQ(svc::ABRMAT("NAMES", keys), 2);  // a word running past the keyword still matches
  const std::array<std::string_view, 2> n{"NAME", "NUMBER"};
  EXPECT_EQ(svc::ABRMAT("n", n), -2);
  const std::array<std::string_view, 2> plot{"PLOT-FORMAT", "PLOT-COLOUR"};
  // Each part between hyphens is matched against the part of the keyword in the same place. "F"
  // fits FORMAT but not COLOUR, so a single letter per part is enough here.
  EXPECT_EQ(svc::ABRMAT("P-F", plot), 1);
  EXPECT_EQ(svc::ABRMAT("PL-CO", plot), 2);
  const std::array<std::string_view, 2> line{"LINEAR", "LINE"};
  EXPECT_EQ(svc::ABRMAT("LINE", line), 2);  // exact wins at once
}

TEST(Pemrud, AbbrevMatchAndFindAbbrev) {
  // The answer 11 is the length of the whole keyword. A keyword given in full, whatever its case,
  // answers -1, and a plain leading part such as "EX" answers 0, just as a text that does not fit
  // does.
  EXPECT_EQ(svc::AbbrevMatch("PLOT-FORMAT", "P-F"), 11);
  EXPECT_EQ(svc::AbbrevMatch("EXIT", "EX"), 0);
  EXPECT_EQ(svc::AbbrevMatch("EXIT", "exit"), -1);
  EXPECT_EQ(svc::AbbrevMatch("NAME", "NAMES"), 0);
  EXPECT_EQ(svc::AbbrevMatch("NAME", ""), 0);
  EXPECT_EQ(svc::AbbrevMatch("PLOT-FORMAT", "-F"), 0);  // a leading hyphen does not skip
  EXPECT_EQ(svc::AbbrevMatch("PLOT FORMAT", "P-F"), 0);  // nor in a keyword with a blank
  const std::array<std::string_view, 2> lines{"LINEAR", "LINE"};
  // Positions count from 0 here, unlike those of ABRMAT. "LINE" is also the start of LINEAR, but
  // the exact keyword wins; "LIN" fits both and gives -1, and no match gives -2.
  EXPECT_EQ(svc::FindAbbrev(lines, "LINE"), 1);
  EXPECT_EQ(svc::FindAbbrev(lines, "LIN"), -1);
  EXPECT_EQ(svc::FindAbbrev(lines, "Q"), -2);
}

TEST(Pemrud, NumtxtSignificantDigitsAndFormats) {
  struct Case {
    float value;
    const char* just;
    const char* mode;
    int nsig, width;
    const char* text;
    int nchar;
  };
  // In mode "P" the value decides between plain and exponent form, and three significant digits
  // round 3.14159 to 3.14. A Fortran format in brackets is used as it stands. With "L" and "R" the
  // count covers the digits only, 5 for "3.142", but with "C" it is the whole width of 9. A mode
  // that cannot be read leaves a blank text and a count of 0.
  const Case cases[] = {
      {12.5f, "L", "P", 0, 12, "12.5", 4},
      {1.0f, "L", "P", 0, 12, "1.0", 3},
      {1.0e-5f, "L", "P", 0, 12, "1.0E-05", 7},
      {-2.5f, "L", "P", 0, 12, "-2.5", 4},
      {0.0f, "L", "P", 0, 12, "0.0", 3},
      {1234567.0f, "L", "P", 0, 12, "1.234567E+06", 12},
      {3.14159f, "L", "P", 3, 12, "3.14", 4},
      {3.14159f, "L", "(F8.3)", 0, 12, "3.142", 5},
      {3.14159f, "R", "(F8.3)", 0, 8, "   3.142", 5},
      {3.14159f, "C", "(F8.3)", 0, 9, "  3.142", 9},
      {3.14159f, "L", "XYZ", 0, 8, "", 0},
  };
  for (const Case& c : cases) {
    // The text is 12 characters while some rows use a width of 8 or 9. The expected text is padded
    // to 12, so the part beyond the width must be blanked as well.
    std::string text(12, 'q');
    // No row expects -7, so a count that was never set is noticed.
    int nchar = -7;
    svc::NUMTXT(c.value, c.just, c.mode, c.nsig, text, c.width, nchar);
    EXPECT_EQ(text, padded(c.text, 12)) << c.value << " " << c.mode;
    EXPECT_EQ(nchar, c.nchar) << c.value << " " << c.mode;
  }
}

TEST(Pemrud, IntjusPlacements) {
  struct Case {
    int value;
    const char* option;
    int width;
    const char* text;
    int nchar;
  };
  // With "Z" the sign comes first and takes one of the five places: -42 becomes "-0042". A number
  // too long for its width becomes asterisks, since cut digits would read as another number. Only
  // "L" counts just the digits; the other options report the whole width.
  const Case cases[] = {
      {-42, "Z", 5, "-0042", 5}, {42, "Z", 5, "00042", 5}, {42, "R", 5, "   42", 5},
      {42, "C", 6, "  42  ", 6}, {42, "L", 6, "42", 2},    {123456, "R", 3, "***", 3},
  };
  for (const Case& c : cases) {
    std::string text(8, 'q');
    int nchar = 0;
    svc::INTJUS(c.value, c.option, text, c.width, nchar);
    EXPECT_EQ(text, padded(c.text, 8)) << c.value << c.option;
    EXPECT_EQ(nchar, c.nchar);
  }
}

TEST(Pemrud, TextToNumberReaders) {
  std::int32_t i = 0;
  // An integer may be written as a real as long as its value is whole, and "d" is taken as an
  // exponent letter as in Fortran. 3e9 is whole but lies beyond the 32-bit limit of 2147483647.
  EXPECT_TRUE(svc::TextToInt("2.0", i));
  EXPECT_EQ(i, 2);
  EXPECT_FALSE(svc::TextToInt("2.5", i));
  EXPECT_TRUE(svc::TextToInt("1d3", i));
  EXPECT_EQ(i, 1000);
  EXPECT_FALSE(svc::TextToInt("3e9", i));
  double d = 0;
  EXPECT_TRUE(svc::TextToReal("-1.5E2  ", d));
  EXPECT_EQ(d, -150.0);
  // The C library's strtod would take a leading blank, hexadecimal digits and infinity. This
  // reader refuses them, as well as an overflow and anything after the number except blanks.
  for (const char* bad : {" 5", "0x10", "+inf", "1e400", "12abc", "", "e5"}) EXPECT_FALSE(svc::TextToReal(bad, d)) << bad;
  float f = 0;
  // 1e39 fits a double but lies above the largest float, about 3.4e38, so the range is checked
  // before the value is narrowed.
  EXPECT_FALSE(svc::TextToFloat("1e39", f));
  EXPECT_TRUE(svc::TextToFloat("0.25", f));
  EXPECT_EQ(f, 0.25f);
}

TEST(Pemrud, TxtdblAndTxtintrStatuses) {
  int st = 9;
  // A blank text and an unreadable one both give 0.0. Only the status tells them apart: 0 for the
  // blank, -3 for "abc".
  EXPECT_EQ(svc::TXTDBL("      ", st), 0.0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(svc::TXTDBL("abc", st), 0.0);
  EXPECT_EQ(st, -3);
  EXPECT_EQ(svc::TXTDBL("1.5D2   ", st), 150.0);
  EXPECT_EQ(st, 0);
  (void)svc::TXTDBL("1.2.3", st);
  EXPECT_GT(st, 0);
  // A value out of range is held at the limit with status -1. The lower limit is -2147483647, one
  // above the smallest 32-bit integer.
  EXPECT_EQ(svc::TXTINTR("-3E10", st), -2147483647);
  EXPECT_EQ(st, -1);
  // The fraction is cut off and not rounded, so -2.7 gives -2, and status -2 tells that something
  // was lost.
  EXPECT_EQ(svc::TXTINTR("-2.7", st), -2);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(svc::TXTINTR("17", st), 17);
  EXPECT_EQ(st, 0);
}

TEST(Pemrud, SplhypShortensLongestWordsFirst) {
  std::string t = padded("ABCDEFGHIJ KLMNOP", 20);
  // The text is 17 characters and 15 are allowed. Both come off the longer word: 8 + 1 + 6 = 15.
  svc::SPLHYP(t, 15);
  EXPECT_EQ(t, padded("ABCDEFGH KLMNOP", 20));
  t = padded("AAAAAAAA-BBBBBBBB", 20);
  svc::SPLHYP(t, 14);  // three to remove from two equal words: 1 and 2
  EXPECT_EQ(t, padded("AAAAAAA-BBBBBB", 20));
  t = padded("ABCDEFGH-IJKLMN-OP", 20);
  // Six must go from 18. The words of 8 and 6 are brought down to 4 each and "OP" stays as it is:
  // 4 + 1 + 4 + 1 + 2 = 12.
  svc::SPLHYP(t, 12);
  EXPECT_EQ(t, padded("ABCD-IJKL-OP", 20));
  t = padded("ABCDE FGHIJ", 12);
  svc::SPLHYP(t, 5);  // cannot fit without going below four characters
  EXPECT_EQ(t, padded("ABCD FGHI", 12));
  t = padded("ABCDEFGHIJKLMNOP", 20);
  svc::SPLHYP(t, 5);  // one word: untouched
  EXPECT_EQ(t, padded("ABCDEFGHIJKLMNOP", 20));
}

TEST(Pemrud, IntegerKeysAndFourCharacterWords) {
  std::string four;
  svc::INTCH4(-2, four);
  // The highest byte comes first whatever the machine's own byte order, so -2, or FFFFFFFE, ends
  // in FE. CH4INT reads the bytes back in the same order.
  EXPECT_EQ(four, std::string("\xFF\xFF\xFF\xFE", 4));
  EXPECT_EQ(svc::CH4INT(four), -2);
  EXPECT_EQ(svc::CH4INT("ABCD"), 0x41424344);
  std::int32_t k1 = 0, k2 = 0;
  svc::NAMKEY("abcdEFGH", 8, k1);
  svc::NAMKEY("ABCDefgh", 8, k2);
  EXPECT_EQ(k1, k2);
  std::uint32_t g1 = 0x45464748u;
  // The second group of four, "EFGH", is rotated left by one bit before it is combined with the
  // first, so the order of the groups matters. The result is CBCECDD4, which is negative as a
  // signed number, hence the cast.
  EXPECT_EQ(static_cast<std::uint32_t>(k1), 0x41424344u ^ ((g1 << 1) | (g1 >> 31)));
  svc::NAMKEY("AB", 2, k1);  // the group is filled out with blanks
  EXPECT_EQ(k1, svc::CH4INT("AB  "));
  svc::NAMKEY("AB", 0, k1);
  EXPECT_EQ(k1, 0);
}

TEST(Pemrud, QuotingAndAppending) {
  std::string out(12, ' ');
  // Only a blank inside the text calls for quotes; the trailing ones are filling. An inner
  // apostrophe is doubled, and a text already in quotes is not quoted twice.
  svc::QUOTXT("MY FILE  ", out);
  EXPECT_EQ(out, padded("'MY FILE'", 12));
  svc::QUOTXT("IT'S OK", out);
  EXPECT_EQ(out, padded("'IT''S OK'", 12));
  svc::QUOTXT("PLAIN   ", out);
  EXPECT_EQ(out, padded("PLAIN", 12));
  svc::QUOTXT("'Q A'", out);
  EXPECT_EQ(out, padded("'Q A'", 12));

  std::string t = padded("AB", 8);
  int n = 2;
  // After the two characters in use comes one blank, which leaves room for five of the eight
  // letters. The count is both read and updated.
  svc::CATTXT(t, n, 1, "CDEFGHIJ", 8);
  EXPECT_EQ(t, "AB CDEFG");
  EXPECT_EQ(n, 8);  // never past the field
  t = padded("AB", 8);
  svc::INTTXT(t, 2, 123);
  EXPECT_EQ(t, "AB  123 ");
  // The field has 8 places and 7 are used. A blank and two digits need 3, so nothing is written
  // rather than a part of the number.
  svc::INTTXT(t, 1, 45);  // no room: unchanged
  EXPECT_EQ(t, "AB  123 ");
}

TEST(Pemrud, TokensAndQuotes) {
  std::size_t pos = 0;
  // The position moves past each token, so the same text is passed again to get the next one.
  // Inside the quotes a doubled apostrophe stands for one.
  EXPECT_EQ(svc::NextToken("  'a''b c' next", '\'', pos), "a'b c");
  EXPECT_EQ(svc::NextToken("  'a''b c' next", '\'', pos), "next");
  EXPECT_EQ(svc::NextToken("  'a''b c' next", '\'', pos), std::nullopt);
  pos = 0;
  // Empty quotes are read as one blank, and QuoteText writes an empty text as a quoted blank, so
  // the two agree.
  EXPECT_EQ(svc::QuotedToken("''", '\'', pos), " ");
  pos = 0;
  EXPECT_EQ(svc::QuotedToken("'open", '\'', pos), std::nullopt);
  EXPECT_EQ(svc::QuoteText("it's", '\''), "'it''s'");
  EXPECT_EQ(svc::QuoteText("'done'", '\''), "'done'");
  EXPECT_EQ(svc::QuoteText("", '\''), "' '");
  EXPECT_EQ(svc::QuoteIfBlank("a b", '"'), "\"a b\"");
  EXPECT_EQ(svc::QuoteIfBlank("ab", '"'), "ab");
}

TEST(Pemrud, ComparisonsAndWildcards) {
  EXPECT_TRUE(svc::StrEqNoCase("Abc", "aBC"));
  EXPECT_FALSE(svc::StrEqNoCase("Abc", "aBCd"));
  EXPECT_TRUE(svc::StrNEq("abc", "abd", 2));
  // Both texts end before the fifth character and are equal up to there. With "abc" one ends
  // earlier than the other, so they differ.
  EXPECT_TRUE(svc::StrNEq("ab", "ab", 5));
  EXPECT_FALSE(svc::StrNEq("ab", "abc", 5));
  EXPECT_EQ(svc::StrFindNoCase("LO", "hello"), 3);
  EXPECT_EQ(svc::StrFind("LO", "hello"), -1);
  // A run of digits is compared as a number, so 2 comes before 10, where a comparison by
  // characters would put "A10" first.
  EXPECT_LT(svc::NaturalCompare("A2", "a10"), 0);
  EXPECT_EQ(svc::NaturalCompare("abc", "ABC"), 0);
  EXPECT_LT(svc::NaturalCompare("AB", "ABC"), 0);
  std::array<std::string, 4> names{"X10", "x2", "X1", "W"};
  svc::SortNatural(names);
  EXPECT_EQ(names, (std::array<std::string, 4>{"W", "X1", "x2", "X10"}));
  EXPECT_TRUE(svc::WildMatch("*.dat", "RUN.DAT", false));
  EXPECT_FALSE(svc::WildMatch("*.dat", "RUN.DAT", true));
  // "&" stands for exactly one character, so "R&N" cannot match "RN", which has nothing between
  // the two letters.
  EXPECT_TRUE(svc::WildMatch("R&N*", "RUN.DAT", false));
  EXPECT_FALSE(svc::WildMatch("R&N", "RN", false));
  EXPECT_TRUE(svc::WordMatch("PLOT-FORMAT", "P*T"));
  EXPECT_TRUE(svc::WordMatch("PLOT-FORMAT", "PL-F"));
}

TEST(Pemrud, DatesAndRealTexts) {
  int d = 0, m = 0, y = 0;
  EXPECT_TRUE(svc::ParseDate(" 23-mar-2011 ", d, m, y));
  EXPECT_EQ((std::array<int, 3>{d, m, y}), (std::array<int, 3>{23, 3, 2011}));
  // "JU" begins both June and July, and the earlier month is taken. Slashes and full stops
  // separate the parts as well as hyphens do.
  EXPECT_TRUE(svc::ParseDate("1/JU/2000", d, m, y));
  EXPECT_EQ(m, 6);
  EXPECT_TRUE(svc::ParseDate("1.Okt.2000", d, m, y));
  EXPECT_EQ(m, 10);
  EXPECT_FALSE(svc::ParseDate("1-13-2000", d, m, y));
  EXPECT_FALSE(svc::ParseDate("1-MAR", d, m, y));
  EXPECT_EQ(svc::FormatDate(5, 3, 2011), "05-MAR-2011");
  EXPECT_EQ(svc::FormatDate(25, 12, 99), "25-DEC-99");
  EXPECT_EQ(svc::FormatDate(0, 3, 2011), std::nullopt);
  EXPECT_EQ(svc::FormatReal(1.0f), "1.0");
  EXPECT_EQ(svc::FormatReal(2.5), "2.5");
  // The text is the shortest that stands for the float. Widened to a double, the same value would
  // show further digits after 0.1.
  EXPECT_EQ(svc::FormatReal(0.1f), "0.1");
  EXPECT_EQ(svc::FormatReal(1e20), "1.0e+20");
}

TEST(Pemrud, TextArraysAndLists) {
  const std::array<int, 3> widths{2, 3, 1};
  // One character is skipped between fields, here the X and the Y: 2 + 1 + 3 + 1 + 1 makes up the
  // 8 characters.
  auto fields = svc::SplitFields("abXcdeYf", widths, 1);
  EXPECT_EQ(fields, (std::vector<std::string>{"ab", "cde", "f"}));
  // Each field is brought to a width of 2, so "cde" is cut and "f" is filled, with one blank
  // between fields.
  EXPECT_EQ(svc::JoinFields(fields, 2, 1), "ab cd f ");
  std::vector<int> flags;
  const std::array<std::string, 3> nums{"1.0", "x", "1"};
  // The texts are compared by value, so "1.0" and "1" both count, and a text that is no number
  // gets 0.
  EXPECT_EQ(svc::NumberFlags(nums, 1.0, flags), 2);
  EXPECT_EQ(flags, (std::vector<int>{1, 0, 1}));
  svc::StringList list;
  list.add_unique("alpha");
  list.add_unique("beta");
  EXPECT_EQ(list.add_unique("alpha"), 0);
  list.insert_before(1, "gamma");
  EXPECT_EQ(list.texts(), (std::vector<std::string>{"alpha", "gamma", "beta"}));
  EXPECT_EQ(list.step(0, 2), "beta");
  EXPECT_EQ(list.step(0, -1), std::nullopt);
  int at = 0;
  // The search ignores case here. It returns the entry, 1 for "gamma", and sets the position
  // inside it, 2, both counted from 0.
  EXPECT_EQ(list.find_containing("MM", false, at), 1);
  EXPECT_EQ(at, 2);
  EXPECT_TRUE(list.remove("gamma"));
  EXPECT_EQ(list.find_abbrev("B"), 1);
}

// The operations on texts that may be missing: each row's answer for none, empty and a text.
TEST(Pemrud, OwnedTextsAnswerForMissingAndEmptyTexts) {
  using svc::CText;
  const CText none, empty{""}, abc{"abc"};
  EXPECT_EQ(svc::StrLen0(none), 0u);
  EXPECT_EQ(svc::StrLen0(empty), 0u);
  EXPECT_EQ(svc::StrLen0(abc), 3u);
  EXPECT_EQ(svc::StrDup(none), std::nullopt);
  EXPECT_EQ(svc::StrDup(empty), "");
  EXPECT_EQ(svc::StrDup(abc), "abc");
  struct NDup { CText text; int n; CText want; };
  // A length beyond the end gives the whole text, and zero or less gives an empty one. A missing
  // text stays missing whatever the length.
  for (const auto& c : {NDup{none, 2, std::nullopt}, NDup{abc, 2, "ab"}, NDup{abc, 9, "abc"},
                        NDup{abc, 0, ""}, NDup{abc, -1, ""}, NDup{empty, 3, ""}})
    EXPECT_EQ(svc::StrNDup(c.text, c.n), c.want) << c.n;
  EXPECT_TRUE(svc::IsEmptyText(none));
  EXPECT_TRUE(svc::IsEmptyText(empty));
  EXPECT_FALSE(svc::IsEmptyText(CText{" "}));
  struct Join { CText a, b, want; };
  // The result is missing only when both parts are. One empty part is enough to make it an empty
  // text.
  for (const auto& c : {Join{none, none, std::nullopt}, Join{none, abc, "abc"}, Join{abc, none, "abc"},
                        Join{empty, none, ""}, Join{abc, CText{"de"}, "abcde"}})
    EXPECT_EQ(svc::StrJoin(c.a, c.b), c.want);
  CText place;
  svc::StrAppend(place, none);
  EXPECT_EQ(place, std::nullopt);
  svc::StrAppend(place, abc);
  svc::StrAppend(place, CText{"de"});
  EXPECT_EQ(place, "abcde");
  svc::StrReplace(place, CText{"x"});
  EXPECT_EQ(place, "x");
  svc::StrReplace(place, none);
  EXPECT_EQ(place, std::nullopt);
  place = abc;
  svc::StrFree(place);
  EXPECT_EQ(place, std::nullopt);
  svc::StrFree(place);  // freeing none again is harmless
  // A count of zero or less gives no array at all, not an empty one, so a caller has to test for
  // it.
  EXPECT_EQ(svc::WordCalloc(0), std::nullopt);
  EXPECT_EQ(svc::WordCalloc(-3), std::nullopt);
  EXPECT_EQ(svc::WordCalloc(3), (std::vector<std::int32_t>{0, 0, 0}));
}

}  // namespace
