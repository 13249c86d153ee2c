// The listing reports. Stored counts (directions, lines, components) come from the data base
// and are bounded by what the instance holds: a damaged instance prints what it has.
#include "reports/listrep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "reports/apphooks.h"
#include "reports/dgsetup.h"
#include "reports/frame.h"
#include "results/records.h"
#include "services/grenot_util.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/names.h"

namespace rep {
namespace {

constexpr int kLine = 79;
constexpr int kKeyLength = 8;
constexpr int kTextLength = 80;
constexpr std::string_view kSeparator = "            ";
// Radians in one degree. Angles are divided by it for printing, so 0.7853982 shows as 45.
constexpr float kDegree = 0.017453292F;
constexpr float kTwoPi = 6.2831855F;
constexpr float kDefaultGravity = 9.81F;
constexpr int kCharacteristicsType = 1;
constexpr int kTransferType = 54;
constexpr int kCombinationType = 72;
constexpr int kGeneralType = 73;

// This also cuts: a text longer than N loses its end, so the result has length N whatever went in.
std::string padded(std::string text, std::size_t n = kLine) {
  text.resize(n, ' ');
  return text;
}

std::string_view without_trailing_blanks(std::string_view text) {
  // The result is a view into TEXT and must not outlive it; callers that keep a name copy it into
  // a string.
  return text.substr(0, static_cast<std::size_t>(svc::LENTRB(text)));
}

int nearest(float v) {
  // Counts and references are stored as reals. A NaN, an infinity or a size beyond 1.0E9 gives 0,
  // so the conversion to int cannot overflow and a loop over such a count does not run.
  if (!std::isfinite(v) || std::fabs(v) > 1.0e9F) return 0;
  return static_cast<int>(std::lround(v));
}

// One instance read into the current result's work arrays.
struct Instance {
  // Key, text and counts are held here, but the values stay in IDATA, PDATA and RDATA and last
  // until the next read. NI, NP and NR tell how much of those arrays belongs to this instance.
  std::string key = std::string(kKeyLength, ' ');
  std::string text = std::string(kTextLength, ' ');
  int ni = 0, np = 0, nr = 0;
};

Instance read_instance(std::int32_t pointer, std::int32_t type) {
  Instance in;
  app::GETRES(pointer, in.key, in.text, type, in.ni, in.np, in.nr, IDATA(), PDATA(), RDATA());
  return in;
}

// The name entry of NAME: its data type and instance pointer; false when there is none.
bool find_name(std::string_view name, std::int32_t& type, std::int32_t& pointer) {
  // The look-up uses eight characters: longer names are cut and shorter ones padded, so names that
  // differ later on find the same entry.
  std::string key = padded(std::string(name.substr(0, kKeyLength)), kKeyLength);
  std::int32_t entry = store::NULPTR(), second = 0;
  store::GPENAM(key, kKeyLength, entry, second);
  if (entry == store::NULPTR()) return false;
  store::GNAMP(entry, type, pointer);
  // True means that the name exists; its pointer may still be null, which the callers test
  // themselves.
  return true;
}

void message_with_name(int number, std::string_view name, std::string_view second = {}) {
  app::MXPMSG(number);
  svc::MSGTXT(without_trailing_blanks(name));
  if (!second.empty()) svc::MSGTXT(second);
  svc::MSGUSE(2);
}

bool is_word(std::string_view name, std::string_view word) {
  return without_trailing_blanks(name) == word;
}

// The pointers of the instances a listing visits: the whole data type for "ALL", else the one
// named (messages -52 and -59 when there is no such name or it holds another type).
bool instances_of(std::string_view name, std::int32_t type, std::string_view type_text,
                  std::vector<std::int32_t>& pointers) {
  pointers.clear();
  if (is_word(name, "ALL")) {
    // One pointer leads to the next until the null pointer. They are gathered before an instance
    // is read, and a type without instances gives an empty list and true, so the listing is then
    // just its heading.
    std::int32_t p = store::NULPTR();
    app::GPTFST(type, p);
    while (p != store::NULPTR()) {
      pointers.push_back(p);
      std::int32_t next = store::NULPTR();
      app::GPTNTH(type, p, next);
      p = next;
    }
    return true;
  }
  std::int32_t stored = 0, pointer = store::NULPTR();
  if (!find_name(name, stored, pointer) || pointer == store::NULPTR()) {
    message_with_name(-52, name);
    return false;
  }
  if (stored != type) {
    message_with_name(-59, name, type_text);
    return false;
  }
  pointers.push_back(pointer);
  return true;
}

// The common start of the three series listings: a table heading of four blank lines.
void listing_heading(int mode, std::string_view title) {
  clear_table_heading(mode);
  // The first two entries are the sub-title lines and must both exist, here as blanks. Column
  // headings would start at the third entry, and a COUNT of 1 says there are none.
  const std::vector<std::string> columns = {blank_line(kLine), blank_line(kLine)};
  OUTHDG(mode, title, columns, 1, 0);
  OUTLIN(kSeparator, mode);
}

// ---- Response variables ----

struct ResponseType {
  std::int32_t type;
  std::string_view title;
};
// This order is the print order for ALL and OVERVIEW. Types 5 and 6 have no title: PRIRVA leaves
// them out of ALL but visits them for OVERVIEW.
constexpr std::array<ResponseType, 8> kResponseTypes = {{{7, "FORCES"},
                                                         {8, "MOTIONS"},
                                                         {5, ""},
                                                         {6, ""},
                                                         {9, "DRIFT-FORCES"},
                                                         {10, "SECTIONAL-LOADS"},
                                                         {11, "GENERAL-RESPONSES"},
                                                         {54, "RESPONSE-VARIABLES"}}};

std::string_view response_title(std::int32_t type) {
  for (const ResponseType& r : kResponseTypes) {
    if (r.type == type) return r.title;
  }
  return "";
}

// Abscissa columns A1, A2, A3 by the abscissa setting, as indices into (ANG-FREQ, PERIOD,
// WAVE-LENGTH).
std::array<int, 3> abscissa_order(int setting) {
  // The first index is the leading abscissa column. Any setting other than 1 or 2, including 0,
  // puts the wave length first.
  if (setting == 1) return {0, 1, 2};
  if (setting == 2) return {1, 0, 2};
  return {2, 1, 0};
}
constexpr std::array<std::string_view, 3> kAbscissaNames = {"ANG-FREQ", "PERIOD", "WAVE-LENGTH"};

struct ResponseLayout {
  std::vector<std::string> columns;  // the headings
  std::vector<char> letters;
  int fields = 0;
};

ResponseLayout response_layout(std::int32_t type, int mode, const std::array<int, 3>& order) {
  ResponseLayout l;
  auto a = [&](int k) { return std::string(kAbscissaNames[static_cast<std::size_t>(order[k])]); };
  if (type == 9) {
    l.columns = {"WAVE-DIR", a(0), "VALUE", a(1), a(2)};
    l.letters = {'F', 'F', 'E', 'F', 'F'};
    if (mode != 0) l.columns.resize(3);
  } else if (type == 11) {
    l.columns = {"WAVE-DIR", a(0), "REAL", "IMAGINARY", "ABS-VALUE", "PHASE"};
    l.letters = {'F', 'F', 'E', 'E', 'E', 'F'};
  } else {
    l.columns = {"WAVE-DIR", a(0), "REAL", "IMAGINARY", "ABS-VALUE", "PHASE", a(1), a(2)};
    l.letters = {'F', 'F', 'E', 'E', 'E', 'F', 'F', 'F'};
    // The print window has six fields a line, so the second and third abscissa are dropped there:
    // eight columns become six and a row stays on one line. The letters are cut to match below.
    if (mode != 0) l.columns.resize(6);
  }
  l.fields = static_cast<int>(l.columns.size());
  l.letters.resize(static_cast<std::size_t>(l.fields));
  return l;
}

// The table of one response-variable instance; false when the report must end.
bool response_table(int mode, std::int32_t type, const Instance& in, bool first_of_type,
                    float g, const std::array<int, 3>& order) {
  const std::span<std::int32_t> idata = IDATA();
  const std::span<float> pdata = PDATA();
  const std::span<float> rdata = RDATA();
  ResponseLayout layout = response_layout(type, mode, order);
  std::string first = std::string(without_trailing_blanks(in.key)) + " : " + in.text.substr(0, 68);
  std::vector<std::string> columns = {padded(first), blank_line(kLine)};
  columns.insert(columns.end(), layout.columns.begin(), layout.columns.end());
  OUTHDG(mode, response_title(type), columns, static_cast<int>(columns.size()), 0);

  // A setting is read from the work arrays only when the instance is long enough to hold it, since
  // they may still carry values of an earlier instance. Without directions or a stride the heading
  // stands alone.
  const int directions = in.ni >= 2 ? std::max(idata[1], 0) : 0;
  const int stride = in.ni >= 4 ? idata[3] : 0;
  const bool complex = type != 9 && in.ni >= 5 && idata[4] == 1;
  const float depth = in.np >= 2 ? pdata[1] : 0.0F;
  if (stride < 3 || (complex && stride < 4)) return true;
  std::size_t base = 0;
  // Index 2 + J holds the number of lines of direction J, so direction 1 uses index 3. The loop
  // ends early when fewer counts are stored than directions.
  for (int j = 1; j <= directions && 2 + j < in.np; ++j) {
    const int lines = std::max(nearest(pdata[static_cast<std::size_t>(2 + j)]), 0);
    if (!first_of_type && !report_block(mode, lines)) return false;
    // BASE runs on through the directions: with a stride of 4 and three lines in direction 1,
    // direction 2 starts at 12. A line that would pass NR ends this table but not the report.
    for (int line = 0; line < lines; ++line, base += static_cast<std::size_t>(stride)) {
      if (base + static_cast<std::size_t>(stride) > static_cast<std::size_t>(in.nr)) return true;
      const float w = rdata[base + 1];
      const float re = rdata[base + 2];
      const float im = complex ? rdata[base + 3] : 0.0F;
      float k = 0;
      if (depth <= 0) {
        // Deep water: W = 0.5 and G = 9.81 give K = 0.0255 and a wave length of about 247. With a
        // positive depth WAVNUM supplies K.
        k = w * w / g;
      } else {
        std::int32_t iterations = 0;
        app::WAVNUM(w, k, g, depth, 0.0F, iterations);
      }
      // Frequency 0 has neither a period nor a wave length: those fields stay blank.
      const std::array<float, 3> abscissa = {w, w != 0 ? kTwoPi / w : 0.0F, k != 0 ? kTwoPi / k : 0.0F};
      const std::array<bool, 3> defined = {true, w != 0, k != 0};
      std::vector<float> values;
      std::vector<int> kinds;
      auto add = [&](float v, bool shown = true) {
        // A hidden field adds a kind but no value. OUTROW gives the k-th real to the k-th real
        // field, so a dummy value would shift the ones after it.
        kinds.push_back(shown ? kFieldReal : kFieldEmpty);
        if (shown) values.push_back(v);
      };
      auto add_abscissa = [&](int which) {
        const std::size_t a = static_cast<std::size_t>(order[which]);
        add(abscissa[a], defined[a]);
      };
      // The direction appears on the first line of its block and is blank on the lines below.
      add(rdata[base] / kDegree, line == 0);
      add_abscissa(0);
      if (type == 9) {
        add(re);
      } else {
        add(re);
        add(im);
        add(std::sqrt(re * re + im * im));
        // The phase is in degrees: real part -1 with imaginary part 0 gives 180, and a zero
        // response is given 0.
        add(re == 0 && im == 0 ? 0.0F : std::atan2(im, re) / kDegree);
      }
      if (type != 11) {
        add_abscissa(1);
        add_abscissa(2);
      }
      // In the print window this drops the kinds of the last abscissas. Their values stay at the
      // end of VALUES, where no field asks for them.
      kinds.resize(static_cast<std::size_t>(layout.fields));
      if (!report_block(mode, 2)) return false;
      OUTROW(mode, kinds, layout.fields, {}, {}, values, layout.letters);
    }
    OUTLIN(kSeparator, mode);
  }
  return true;
}

// ---- Series labels ----

std::string response_label(int rtype, int comp, int number, int point) {
  SeriesTitle labels = {std::string(kTitleLength, ' '), std::string(kTitleLength, ' ')};
  std::array<int, 2> lengths{};
  app::RSPLAB(rtype, comp, number, point, labels, lengths);
  const std::size_t n = static_cast<std::size_t>(std::clamp(lengths[0], 0, kTitleLength));
  return labels[0].substr(0, n);
}

// The key name of the general series (data type 73) that stands for series NUMBER; empty when
// none does. Reads the instances into the work arrays.
std::string general_series_name(int number) {
  std::int32_t p = store::NULPTR();
  app::GPTFST(kGeneralType, p);
  while (p != store::NULPTR()) {
    const Instance in = read_instance(p, kGeneralType);
    if (in.ni >= 1 && IDATA()[0] == number) return std::string(without_trailing_blanks(in.key));
    std::int32_t next = store::NULPTR();
    app::GPTNTH(kGeneralType, p, next);
    p = next;
  }
  return {};
}

}  // namespace

// Settles the gravity, the data types to visit and the column order, then gathers the instances
// type by type and prints a table or an overview line for each. STOP becomes -1 when the report is
// ended at a page question, and stays 0 after an unknown name.
void PRIRVA(int mode, std::string_view name, int /*all_directions*/, float /*direction*/,
            int& stop) {
  stop = 0;
  std::int32_t setting = 0;
  app::GETI(dgpar::kAbscissa, setting);
  float g = kDefaultGravity;
  std::int32_t characteristics = store::NULPTR();
  app::GPTFST(kCharacteristicsType, characteristics);
  if (characteristics == store::NULPTR()) {
    svc::MSGPUT("NO CHARACTERISTIC DATA ARE STORED: THE GRAVITY 9.81 IS USED");
    svc::MSGUSE(0);
  } else {
    const Instance c = read_instance(characteristics, kCharacteristicsType);
    // A stored gravity of 0 or less is ignored, since the deep-water formula divides by it.
    if (c.np >= 1 && PDATA()[0] > 0) g = PDATA()[0];
  }
  const bool overview = is_word(name, "OVERVIEW");
  std::vector<std::int32_t> types;
  std::int32_t named_pointer = store::NULPTR();
  if (overview) {
    for (const ResponseType& r : kResponseTypes) types.push_back(r.type);
  } else if (is_word(name, "ALL")) {
    for (const ResponseType& r : kResponseTypes) {
      if (r.type != 5 && r.type != 6) types.push_back(r.type);
    }
  } else {
    std::int32_t type = 0;
    if (!find_name(name, type, named_pointer) || named_pointer == store::NULPTR()) {
      message_with_name(-52, name);
      return;
    }
    types.push_back(type);
  }
  if (overview) {
    const std::vector<std::string> columns = {padded("NAME     : DESCRIPTIVE TEXT"), blank_line(kLine)};
    OUTHDG(mode, "RESPONSE-VARIABLE-OVERVIEW", columns, 2, 0);
  }
  const std::array<int, 3> order = abscissa_order(setting);
  for (const std::int32_t type : types) {
    std::vector<std::int32_t> pointers;
    if (named_pointer != store::NULPTR()) {
      pointers.push_back(named_pointer);
    } else {
      std::int32_t p = store::NULPTR();
      app::GPTFST(type, p);
      while (p != store::NULPTR()) {
        pointers.push_back(p);
        std::int32_t next = store::NULPTR();
        app::GPTNTH(type, p, next);
        p = next;
      }
    }
    for (std::size_t i = 0; i < pointers.size(); ++i) {
      const Instance in = read_instance(pointers[i], type);
      if (overview) {
        if (!report_block(mode, 3)) {
          stop = -1;
          return;
        }
        // The widest line just fits: 8 characters of key, 3 of separator and 68 of text make 79.
        OUTLIN(padded(std::string(without_trailing_blanks(in.key)) + " : " + in.text.substr(0, 68)), mode);
        OUTLIN(kSeparator, mode);
      } else if (!response_table(mode, type, in, i == 0, g, order)) {
        stop = -1;
        return;
      }
    }
  }
}

void PRITSC(std::string_view name, int mode) {
  listing_heading(mode, "TIME-SERIES-COMBINATION");
  std::vector<std::int32_t> pointers;
  if (!instances_of(name, kCombinationType, "TIME SERIES COMBINATION", pointers)) return;
  for (const std::int32_t pointer : pointers) {
    const Instance in = read_instance(pointer, kCombinationType);
    // Series numbers come from PDATA and factors from RDATA, so the count may exceed neither: a
    // stored 12 with NP 10 and NR 8 gives 8.
    const int count = in.ni >= 1 ? std::clamp(IDATA()[0], 0, std::min(in.np, in.nr)) : 0;
    // The components before the readers use the work arrays.
    const std::vector<float> series(PDATA().begin(), PDATA().begin() + count);
    const std::vector<float> factors(RDATA().begin(), RDATA().begin() + count);
    // The six extra lines are name, text, blank, headings, rule and blank, so the question covers
    // the component lines as well.
    if (!report_block(mode, count + 6)) return;
    OUTLIN(padded("NAME: " + in.key), mode);
    OUTLIN(padded("TEXT: " + in.text.substr(0, 73)), mode);
    OUTLIN(kSeparator, mode);
    std::string heading = padded("NAME OF TIME SERIES COMPONENT:");
    put_text(heading, 54, "SCALING FACTOR:");
    OUTLIN(heading, mode);
    std::string rule = padded(std::string(30, '-'));
    put_text(rule, 54, std::string(15, '-'));
    OUTLIN(rule, mode);
    OUTLIN(kSeparator, mode);
    for (int i = 0; i < count; ++i) {
      int kind = 0, number = 0, point = 0, rtype = 0, comp = 0, n = 0, first = 0, last = 0, status = 0;
      app::REAHI2(nearest(series[static_cast<std::size_t>(i)]), 0, 0.0F, 0.0F, kind, number, point,
                  rtype, comp, n, first, last, status);
      if (status < 0) return;
      // A general series has no element or node: it is named by its key name.
      const int series_number = nearest(series[static_cast<std::size_t>(i)]);
      std::string label = kind == 11 ? general_series_name(series_number) : std::string();
      // This also serves a general series for which no instance was found.
      if (label.empty()) label = response_label(rtype, comp, number, point);
      std::string line = padded(label);
      // The line must already have its full width, because the factor goes into columns 59 to 69,
      // beneath the heading that starts at 54.
      svc::REAFLD(line, 59, 69, 'E', 4, factors[static_cast<std::size_t>(i)]);
      if (!report_block(mode, 1)) return;
      OUTLIN(line, mode);
    }
    if (!report_block(mode, 2)) return;
    OUTLIN(kSeparator, mode);
    OUTLIN(kSeparator, mode);
  }
}

void PRIGTS(std::string_view name, int mode) {
  listing_heading(mode, "GENERAL-TIME-SERIES");
  std::vector<std::int32_t> pointers;
  if (!instances_of(name, kGeneralType, "GENERAL TIME SERIES", pointers)) return;
  constexpr int kMaxLines = 10;
  for (const std::int32_t pointer : pointers) {
    const Instance in = read_instance(pointer, kGeneralType);
    const std::array<int, 1> iref = {in.ni >= 1 ? IDATA()[0] : 0};
    std::string tname(kKeyLength, ' ');
    std::vector<std::string> lines(kMaxLines, std::string(kTextLength, ' '));
    int ntname = 0, nline = 0, status = 0;
    res::GTXT73("TDSERIES", iref, 1, tname, ntname, kMaxLines, lines, nline, status);
    if (status < 0) return;
    // Without text lines from TDSERIES the instance's own text is printed, and NLINE = 0 keeps the
    // continuation loop from running.
    if (status > 0 || nline <= 0) {
      nline = 0;
      lines[0] = in.text;
    }
    nline = std::min(nline, kMaxLines);
    // Name, first text line, NLINE - 1 continuation lines and a blank: four text lines need 6.
    if (!report_block(mode, nline + 2)) return;
    OUTLIN(padded("NAME: " + in.key), mode);
    OUTLIN(padded("TEXT: " + lines[0].substr(0, 73)), mode);
    for (int k = 1; k < nline; ++k) {
      OUTLIN(padded("      " + lines[static_cast<std::size_t>(k)].substr(0, 73)), mode);
    }
    OUTLIN(kSeparator, mode);
  }
}

void PRIETS(int owner, int mode) {
  listing_heading(mode, owner == 1 ? "ELEMENTAL-TIME-SERIES" : "NODAL-TIME-SERIES");
  int count = 0, nref = 0, status = 0;
  std::array<int, 3> extent{};
  res::GNRC73("RDSERIES", count, extent, nref, status);
  if (status != 0 || count <= 0) return;
  std::vector<float> record(5000), owner_record(5000);
  for (int i = 1; i <= count; ++i) {
    const std::array<int, 1> iref = {i};
    int nwr = 0;
    res::GRES73("RDSERIES", nwr, iref, 1, record, static_cast<int>(record.size()), status);
    if (status != 0) return;
    // Word 9 is the last one used below, so shorter records are skipped. Word 4 tells whose series
    // it is, and word 5 refers to the owner's record, whose word 2 gives the number for the label.
    if (nwr < 9 || nearest(record[3]) != owner) continue;
    const std::array<int, 1> oref = {nearest(record[4])};
    int owner_words = 0;
    // RECORD is still needed for the label, so the owner is read into a buffer of its own.
    res::GRES73(owner == 1 ? "GELMNT1" : "GNODE", owner_words, oref, 1, owner_record,
                static_cast<int>(owner_record.size()), status);
    if (status != 0) return;
    const int number = owner_words >= 2 ? nearest(owner_record[1]) : 0;
    const std::string line =
        padded(response_label(nearest(record[7]), nearest(record[8]), number, nearest(record[5])));
    if (!report_block(mode, 1)) return;
    OUTLIN(line, mode);
  }
}

}  // namespace rep
