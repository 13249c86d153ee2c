// Utility values: dates, named values, identification store, fields of numbers, batch test.
#include "services/grenot_util.h"

#include <gtest/gtest.h>

#include <regex>

#include "services/pemrud.h"
#include "services/switches.h"

namespace {

// Many of these routines take the length of the text passed in as the field width, so results are
// received in blanks of the wanted width.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(Dates, DatfmtDifferencesAndConversions) {
  struct Case {
    const char* option;
    const char* date1;
    const char* date2;
    int result;
  };
  // DIF is the first date minus the second in days, and the two may be in different forms. FORMAT
  // answers 1 for eight digits and 2 for a month name. A day 32, an unknown month, seven digits or
  // an unknown option gives -1.
  const Case cases[] = {
      {"DIF", "01-MAR-2000", "28-FEB-2000", 2},   // 2000 is a leap year
      {"dif", "01-mar-2001", "28-FEB-2001", 1},
      {"DIF", "20000301", "29-FEB-2000", 1},
      {"DIF", "01-JAN-2012", "01-JAN-2011", 365},
      {"DIF", "01-JAN-2013", "01-JAN-2012", 366},
      {"JULIAN", "01-JAN-2000", "", 2451545},
      {"FORMAT", "20110323", "", 1},
      {"FORMAT", "23-MAR-2011", "", 2},
      {"DIF", "32-MAR-2011", "01-MAR-2011", -1},
      {"DIF", "01-XYZ-2011", "01-MAR-2011", -1},
      {"JULIAN", "2011323", "", -1},
      {"WHAT", "20110323", "", -1},
  };
  for (const Case& c : cases) {
    std::string d1 = c.date1, d2 = c.date2;
    std::int32_t result = 0;
    svc::DATFMT(c.option, d1, d2, result);
    EXPECT_EQ(result, c.result) << c.option << " " << c.date1 << " " << c.date2;
  }
  std::string d1 = "20110323", d2 = blanks(11);
  // Starts at a value that is not a valid answer, so the 0 below must have been written by the
  // call.
  std::int32_t r = 9;
  svc::DATFMT("LONG", d1, d2, r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(d2, "23-MAR-2011");
  // Ten characters cannot hold the eleven of DD-MMM-YYYY, so the call is refused with -1.
  std::string shortfield = blanks(10);
  svc::DATFMT("LONG", d1, shortfield, r);
  EXPECT_EQ(r, -1);
  // The date has to be read completely before the result overwrites it. The eight digits are then
  // padded with three blanks to the old length of eleven.
  std::string same = "23-mar-2011";
  svc::DATFMT("SHORT", same, same, r);  // one text for both: converted in place
  EXPECT_EQ(r, 0);
  EXPECT_EQ(same, "20110323   ");
}

TEST(Dates, MondatByLengths) {
  struct Case {
    const char* in;
    std::size_t out_length;
    const char* out;
  };
  // The length of the output selects its form. Six digits pair with nine characters and eight
  // digits with eleven; no century is added, so "110323" into eight characters fails. A wrong
  // length or month 13 leaves the output untouched, which the x characters show.
  const Case cases[] = {
      {"110323", 9, "23-MAR-11"}, {"20110323", 11, "23-MAR-2011"}, {"23-MAR-11", 6, "110323"},
      {" 3-MAR-11", 6, "110303"},  {"23-MAR-2011", 8, "20110323"},  {"20110323", 10, "xxxxxxxxxx"},
      {"110323", 8, "xxxxxxxx"},   {"20111323", 11, "xxxxxxxxxxx"}, {"12345", 11, "xxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    std::string out(c.out_length, 'x');
    svc::MONDAT(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(Dates, TodayAndNowTexts) {
  std::string d = blanks(11), t = blanks(8), d8 = blanks(8);
  svc::DATTXT(d);
  svc::TIMTXT(t);
  svc::DATTIM(d8);
  // The seconds may start with 6, which admits a leap second.
  EXPECT_TRUE(std::regex_match(d, std::regex("[0-3][0-9]-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-20[0-9][0-9]"))) << d;
  EXPECT_TRUE(std::regex_match(t, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << t;
  std::string back = blanks(8);
  // Converting the long date back must give the digits of DATTIM, which ties the three routines
  // together.
  svc::MONDAT(d, back);
  EXPECT_EQ(back, d8);
}

TEST(NamedValues, StoreReplaceLimitAndCase) {
  svc::grenot_util_reset_for_tests();
  std::string v = "RUN1";
  svc::NAMVAL("PUT", "OUTNAME", v);
  v = "RUN2";
  // Trailing blanks are not part of a key, so this replaces RUN1. Letter case does count, so
  // "outname" below is a second key.
  svc::NAMVAL("PUT", "OUTNAME   ", v);
  v = "lower";
  svc::NAMVAL("PUT", "outname", v);
  std::string got(10, 'x');
  svc::NAMVAL("GET", "OUTNAME", got);
  EXPECT_EQ(got, "RUN2      ");
  svc::NAMVAL("GET", "outname", got);
  EXPECT_EQ(got, "lower     ");
  // With the two keys above, these 98 (KEY0 to KEY97) fill the store to 100.
  for (int k = 0; k < 98; ++k) {
    std::string value = "v" + std::to_string(k);
    svc::NAMVAL("PUT", "KEY" + std::to_string(k), value);
  }
  v = "dropped";
  svc::NAMVAL("PUT", "KEY-101", v);  // the 101st key is not stored
  // Asking for a key that is not stored blanks the text; until now it held "lower".
  svc::NAMVAL("GET", "KEY-101", got);
  EXPECT_EQ(got, blanks(10));
  svc::NAMVAL("GET", "KEY97", got);
  EXPECT_EQ(got, "v97       ");
  svc::NAMVAL("ASK", "KEY97", got);
  EXPECT_EQ(got, "v97       ");
  // The store lasts beyond a test and there is no fixture here, so the full table is cleared for
  // the tests that follow.
  svc::grenot_util_reset_for_tests();
}

TEST(Identification, ProgramIdentAndStoreLookups) {
  svc::grenot_util_reset_for_tests();
  std::string id = "6.1-10";
  svc::PUTIDN("Put", id);
  std::string blank = "   ";
  svc::PUTIDN("P", blank);  // blank is not stored
  std::string got;
  svc::PUTIDN("GET", got);
  // The identification comes back in a field of 20 characters, six of text and 14 blanks.
  EXPECT_EQ(got, "6.1-10              ");

  // A line that begins with a blank continues the entry above it.
  svc::SetIdentStore({"INSTALLATION  Harbour office  Bay 4", "  second line", "SIZE:12345 rest",
                      "SITE: north yard", "INSTALLER other", "NEXT one"});
  std::vector<std::string> lines(6, std::string(12, ' '));
  int count = 0;
  svc::GETIDS("GET", "INSTALLATION", lines, 6, count);
  EXPECT_EQ(count, 6);  // Harbour office Bay 4, then the continuation line's two fields
  EXPECT_EQ(svc::StrTrimDup(lines[0]), "Harbour");
  EXPECT_EQ(svc::StrTrimDup(lines[4]), "second");
  svc::GETIDS("GET-TAIL", "SIZE", lines, 6, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(svc::StrTrimDup(lines[0]), "12345");
  // The tail is taken as it stands after the colon, including its leading blank: 11 characters and
  // one blank of padding fill the field of 12.
  svc::GETIDS("GET-TAIL", "SITE", lines, 6, count);
  EXPECT_EQ(lines[0], " north yard ");
  // IDENTS lists the names that begin with the given text, here INSTALLATION and INSTALLER, rather
  // than their values.
  svc::GETIDS("IDENTS", "INSTALL", lines, 6, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lines[1], "INSTALLER   ");
  svc::GETIDS("GET", "MISSING", lines, 6, count);
  EXPECT_EQ(count, 0);
  // A failed lookup must also clear the name left there by the call before.
  EXPECT_EQ(lines[0], std::string(12, ' '));
  svc::grenot_util_reset_for_tests();
}

TEST(SmallRoutines, FieldsOfNumbersAndLetterCase) {
  struct Case {
    char letter;
    int first, last, decimals;
    double value;
    const char* field;
  };
  // Columns count from 1 and include both ends. 123456.00 needs nine characters, so a width of 8
  // changes to exponent form with 8 - 7 = 1 decimal. A width of 6 leaves no room for that either,
  // and the field is filled with stars.
  const Case cases[] = {
      {'F', 1, 9, 2, 3.14159, "     3.14"},
      {'F', 1, 8, 2, 123456.0, " 1.2E+05"},  // does not fit F8.2: 1PE with width - 7 decimals
      {'E', 1, 10, 3, -0.00125, "-1.250E-03"},
      {'F', 1, 6, 2, 123456.0, "******"},
  };
  for (const Case& c : cases) {
    std::string text = blanks(static_cast<std::size_t>(c.last));
    svc::REAFLD(text, c.first, c.last, c.letter, c.decimals, c.value);
    EXPECT_EQ(text, c.field) << c.value;
  }
  std::string t = "ab....cd";
  // Columns 3 to 6 hold four characters, too few for six digits. The letters on either side must
  // survive both calls.
  svc::INTFLD(t, 3, 6, 123456);
  EXPECT_EQ(t, "ab****cd");
  svc::INTFLD(t, 3, 6, -12);
  EXPECT_EQ(t, "ab -12cd");
  std::string u = "LIST OF ITEMS";
  svc::UPTEXT(u);
  EXPECT_EQ(u, "List Of Items");
  // A second call must leave mixed-case text unchanged.
  svc::UPTEXT(u);
  EXPECT_EQ(u, "List Of Items");
  // The position counts from 1, and -1 stands for a text of blanks only.
  EXPECT_EQ(svc::NBLPOS("   "), -1);
  EXPECT_EQ(svc::NBLPOS("  a"), 3);
  // This is one above the smallest 32-bit integer, so its negative still fits.
  EXPECT_EQ(svc::LOWINT(), -2147483647);
}

TEST(SmallRoutines, BatchModeFromTheSwitch) {
  svc::grenot_util_reset_for_tests();
  svc::switches_reset_for_tests();
  EXPECT_EQ(svc::ParseArgs("MARLINEX", std::vector<std::string>{"marlinex", "/RUN-MODE=batch"}), 0);
  EXPECT_EQ(svc::ISBTCH(), 1);
  // Clearing the switches does not change the answer, because ISBTCH keeps its first one. Only the
  // reset of the utility module makes it ask again, and then the switch is gone.
  svc::switches_reset_for_tests();
  EXPECT_EQ(svc::ISBTCH(), 1);  // asked once per run
  svc::grenot_util_reset_for_tests();
  EXPECT_EQ(svc::ISBTCH(), 0);
}

}  // namespace
