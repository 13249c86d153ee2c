// The reserved answers END, ALL, NONE and AUTO told from names by their first five characters.
#include "app/mxtdef.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Keytst, ReservedWordsAndTheirAbbreviationsFollowedByABlank) {
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"E       ", 1}, {"EN      ", 1}, {"END     ", 1}, {"A       ", 2}, {"AL      ", 2},
      {"ALL     ", 2}, {"N       ", 3}, {"NO      ", 3}, {"NON     ", 3}, {"NONE    ", 3},
      {"AU      ", 4}, {"AUT     ", 4}, {"AUTO    ", 4}, {"AUTO", 4},     {"A", 2},
      {"AX      ", 0}, {"NODE1   ", 0}, {"        ", 0}, {"", 0},         {"ALLX    ", 0},
      {"ENDPOINT", 0}, {"all     ", 0}, {"NONEX   ", 0}, {" END    ", 0}, {"AUTOS   ", 0},
  };
  for (const Case& c : cases) {
    int code = -1;
    app::KEYTST(c.text, code);
    EXPECT_EQ(code, c.code) << "'" << c.text << "'";
  }
}

}  // namespace
