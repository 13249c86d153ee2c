// Print heading and titles.
#include "app/heading.h"

#include <array>
#include <cstdint>

#include "app/appcommon.h"
#include "app/definitions.h"
#include "app/partab.h"
#include "app/resins.h"
#include "services/pemrud.h"
#include "services/tovrik.h"
#include "store/bruvik.h"
#include "store/names.h"

namespace app {

namespace {

constexpr std::int32_t kTitleType = kUserTitleType;
constexpr int kHeadingWidth = 80;

struct HeadingState {
  int page_reset = 0;
};

HeadingState g_heading;

// "TALVO:MARLINEX " followed by the version, blank-padded to LENGTH.
std::string default_identification(std::size_t length) {
  std::string text(length, ' ');
  svc::fill_fixed(text, "TALVO:MARLINEX " + text_parameter(param::kVersion, 7));
  return text;
}

// "PROGRAM: " with the family name in columns 10-17, the program name in 19-26, the version in
// 28-34 and the date in 36-46.
std::string identification_line() {
  std::string line(kHeadingWidth, ' ');
  line.replace(0, 9, "PROGRAM: ");
  line.replace(9, 8, text_parameter(param::kFamilyName, 8));
  line.replace(18, 8, text_parameter(param::kProgramName, 8));
  line.replace(27, 7, text_parameter(param::kVersion, 7));
  line.replace(35, 11, text_parameter(param::kDate, 11));
  return line;
}

// The TEXT of the title instance at POINTER into TITLE.
void read_title(std::int32_t pointer, std::string& title) {
  ResultWorkArrays& w = ResultWork();
  std::string key(kMaxResultText, ' ');
  std::string text(kMaxResultText, ' ');
  int ni = 0, np = 0, nr = 0;
  GETRES(pointer, key, text, kTitleType, ni, np, nr, w.idata, w.pdata, w.rdata);
  svc::fill_fixed(title, text);
}

// A page length parameter as the print module takes it: 0 (set by SET) means no paging.
int page_length(int number) {
  const int length = integer_parameter(number);
  return length > 0 ? length : svc::kNoPagingLength;
}

}  // namespace

void PRIHDG(int flag) {
  if (flag != 0) {
    svc::INIPAG(page_length(param::kScreenPageLength), integer_parameter(param::kScreenLineWidth), 1, 0);
    svc::INIUNI(integer_parameter(param::kOutputUnit));
    svc::MAIHDG({}, 0, g_heading.page_reset);
    return;
  }
  svc::INIPAG(page_length(param::kFilePageLength), integer_parameter(param::kFileLineWidth), 1, 0);
  svc::INIUNI(integer_parameter(param::kPrintUnit));
  std::array<std::string, 4> lines;
  lines.fill(std::string(kHeadingWidth, ' '));
  lines[0] = identification_line();
  int nlines = 1;
  GETTIT(std::span<std::string>(lines).subspan(2, 2), nlines);
  if (lines[2] == default_identification(kHeadingWidth)) lines[2].assign(kHeadingWidth, ' ');
  svc::MAIHDG(lines, 2 + nlines, g_heading.page_reset);
}

void GETTIT(std::span<std::string> title, int& nlines) {
  std::int32_t entry = store::NULPTR();
  std::int32_t second = 0;
  store::GPENAM("TEXT6   ", 8, entry, second);
  std::int32_t type = 0;
  std::int32_t pointer = store::NULPTR();
  if (entry != store::NULPTR()) store::GNAMP(entry, type, pointer);
  // The name tree is shared by all definitions: "TEXT6" may name a user's definition of
  // another kind, which is no title.
  if (type == kTitleType && pointer != store::NULPTR()) {
    read_title(pointer, title[0]);
  } else {
    title[0] = default_identification(title[0].size());
  }
  std::int32_t first = store::NULPTR();
  if (GPTFST(kTitleType, first) != store::NULPTR() && title.size() > 1) {
    read_title(first, title[1]);
    nlines = 2;
  } else {
    nlines = 1;
  }
}

int& PageResetFlag() { return g_heading.page_reset; }

void heading_reset_for_tests() { g_heading = HeadingState{}; }

}  // namespace app
