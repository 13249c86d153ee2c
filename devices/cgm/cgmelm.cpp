// The metafile element writer in its three encodings.
//
// Binary: an element reserves four bytes for its header. With a parameter length L below 31
// they become a NO-OP header (00 00) and the short header; otherwise the long-form header and
// its length word. Beyond 32760 bytes the parameters go in partitions of 32760 bytes, each
// length word but the last with bit 15 set. A parameter list of odd length is padded by a zero.
// Character: opcodes of one or two bytes, integers and reals in the basic format of 5-bit groups
// (reals as value x 65536), strings between ESC X and ESC \, a line feed after each element.
// Clear text: one line an item, the element name first and " ;" last. The lines of an element
// are gathered and written together at its end (and in pieces of the buffer's size within a long
// one), so a file holds whole elements after each one.
//
// Rules that always hold:
//  1. The buffer is written only between elements, or inside an element whose header is final
//     (its length set beforehand), and never inside the defaults replacement.
//  2. Integers are held within +-32767 and reals within the fixed-point range of the stated
//     precisions, so no value wraps in any encoding.
//  3. After a write error nothing more reaches the output.
#include "devices/cgm/cgmelm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/drvcom.h"
#include "platform/check.h"
#include "platform/edit.h"
#include "platform/recio.h"

namespace dev {
namespace {

// Bytes gathered before the buffer is written: larger than a record of old, so that a long
// picture goes out in few writes (the file is the same).
constexpr std::size_t kCapacity = 8192;
constexpr int kPartition = 32760;           // parameter bytes of one binary partition
constexpr int kMostInteger = 32767;
constexpr double kMostReal = 32767 + 65535 / 65536.0;   // the largest fixed-point value
constexpr int kMostString = 254;
constexpr int kMostClearText = 240;
constexpr int kEsc = 0x1B;

enum class Open { None, Element, DefaultsOpening, DefaultsClosing };

struct Writer {
  int encoding = cgm::kBinary;
  int output = -1;
  bool failed = false;
  std::vector<std::int32_t> buf;           // one byte a word
  std::string text;                        // clear text: whole lines, each with its line feed

  Open open = Open::None;
  int cls = 0, id = 0;
  bool defaults = false;                   // a defaults replacement is open
  // Binary: positions of the open element's header and parameters, the length set beforehand.
  std::size_t header = 0, params = 0;
  std::size_t saved_header = 0, saved_params = 0;
  bool length_set = false;
  int length = 0;
  int partition_left = 0, total_left = 0;
  std::size_t appended = 0;                // parameter bytes since the header
  // Character: the last point of a point list as fixed-point values, and its count.
  int list_points = 0;
  std::int64_t last_x = 0, last_y = 0;
};
Writer& wr() {
  static Writer w;
  return w;
}

// The clear-text element names by class and id (from 1).
constexpr std::array<std::string_view, 5> kClass0 = {"Beg_MF", "End_MF", "BegPic", "BegPicBody",
                                                     "EndPic"};
constexpr std::array<std::string_view, 15> kClass1 = {
    "MF_Version",   "MF_Desc",      "VDC_Type",    "INTEGER_Prec", "REAL_Prec",
    "INDEX_Prec",   "ColrPrec",     "ColrIndexPrec", "MaxColrIndex", "ColrValueExt",
    "MF_ElemList",  "BegMF_Defaults", "FontList",  "CharSetList",  "CharCoding"};
constexpr std::array<std::string_view, 7> kClass2 = {"ScaleMode",      "ColrMode", "LineWidthMode",
                                                     "MarkerSizeMode", "EdgeWidthMode",
                                                     "VDC_Ext",        "BackColr"};
constexpr std::array<std::string_view, 6> kClass3 = {"VDC_IntegerPrec", "VDC_RealPrec", "AUX_Colr",
                                                     "Transparency",    "ClipRect",     "Clip"};
constexpr std::array<std::string_view, 19> kClass4 = {
    "Line",    "DisjtLine", "Marker", "Text",   "RestrText", "ApndText",   "Polygon",
    "PolygonSet", "CellArray", "GDP", "Rect",   "Circle",    "Arc3pt",     "Arc3ptClose",
    "ArcCtr",  "ArcCtrClose", "Ellipse", "EllipArc", "EllipArcClose"};
constexpr std::array<std::string_view, 35> kClass5 = {
    "LineIndex", "LineType",   "LineWidth", "LineColr",  "MarkerIndex", "MarkerType",
    "MarkerSize", "MarkerColr", "TextIndex", "TextFontIndex", "TextPrec", "CharExpan",
    "CharSpace", "TextColr",   "CharHeight", "CharOri",  "TextPath",    "TextAlign",
    "CharSetIndex", "AltCharSetIndex", "FillIndex", "IntStyle", "FillColr", "HatchIndex",
    "PatIndex",  "EdgeIndex",  "EdgeType",  "EdgeWidth", "EdgeColr",    "EdgeVis",
    "FillRefPt", "PatTable",   "PatSize",   "ColrTable", "ASF"};
constexpr std::array<std::string_view, 1> kClass6 = {"ESCAPE"};
constexpr std::array<std::string_view, 2> kClass7 = {"Message", "ApplData"};

template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, int id) {
  return id >= 1 && id <= static_cast<int>(N) ? names[static_cast<std::size_t>(id - 1)] : "";
}
std::string_view element_name(int cls, int id) {
  switch (cls) {
    case 0: return pick(kClass0, id);
    case 1: return id == 12 && wr().defaults ? "EndMF_Defaults" : pick(kClass1, id);
    case 2: return pick(kClass2, id);
    case 3: return pick(kClass3, id);
    case 4: return pick(kClass4, id);
    case 5: return pick(kClass5, id);
    case 6: return pick(kClass6, id);
    case 7: return pick(kClass7, id);
    default: return "";
  }
}

std::int32_t clamp_int(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMostInteger, kMostInteger));
}
double clamp_real(float v) {
  if (!std::isfinite(v)) return v > 0 ? kMostReal : (v < 0 ? -kMostReal : 0.0);
  return std::clamp(static_cast<double>(v), -kMostReal, kMostReal);
}

// Writes the gathered lines of clear text (the unit adds the last line feed).
void write_text() {
  Writer& w = wr();
  if (w.text.empty()) return;
  if (!w.failed && w.output >= 0) {
    const std::string_view lines(w.text.data(), w.text.size() - 1);
    if (plat::ru_write_line(w.output, lines) != plat::kIosOk) w.failed = true;
  }
  w.text.clear();
}

// Whether clear text can still reach the output.
bool text_open() {
  const Writer& w = wr();
  return !w.failed && w.output >= 0;
}

// A line of clear text has been gathered in the buffer.
void line_done() {
  Writer& w = wr();
  w.text += '\n';
  if (w.text.size() >= kCapacity) write_text();
}

// Gathers a line of clear text.
void put_line(std::string_view line) {
  if (!text_open()) return;
  wr().text += line;
  line_done();
}

// Appends one byte of parameter data; a binary element of many partitions gets the length word
// of its next partition first.
void put(Writer& w, int byte) {
  if (w.partition_left == 0 && w.total_left > 0) {
    const int k = std::min(w.total_left, kPartition);
    w.total_left -= k;
    const int word = k | (w.total_left > 0 ? 0x8000 : 0);
    w.buf.push_back((word >> 8) & 0xFF);
    w.buf.push_back(word & 0xFF);
    w.partition_left = k;
  }
  w.buf.push_back(byte & 0xFF);
  w.appended += 1;
  if (w.partition_left > 0) w.partition_left -= 1;
}
void put(int byte) { put(wr(), byte); }

// A parameter has been appended: a long element whose header is final may be written in pieces.
void piece_done() {
  Writer& w = wr();
  if (w.length_set && !w.defaults && w.buf.size() > kCapacity) CGMFLS();
}

void put16(std::int32_t v) {
  put((v >> 8) & 0xFF);
  put(v & 0xFF);
}

// The basic format of the character encoding: magnitude M in 5-bit groups, most significant
// first, the sign in the first byte, "more follows" in all but the last.
void put_basic(std::uint64_t m, bool negative) {
  std::array<int, 16> groups{};
  int n = 0;
  do {
    groups[static_cast<std::size_t>(n++)] = static_cast<int>(m & 31);
    m >>= 5;
  } while (m != 0);
  if (groups[static_cast<std::size_t>(n - 1)] >= 16) groups[static_cast<std::size_t>(n++)] = 0;
  for (int k = n - 1; k >= 0; --k) {
    int b = 0x40 + groups[static_cast<std::size_t>(k)];
    if (k == n - 1 && negative) b |= 0x10;
    if (k > 0) b |= 0x20;
    put(b);
  }
}
void put_basic_signed(std::int64_t v) {
  put_basic(static_cast<std::uint64_t>(v < 0 ? -v : v), v < 0);
}

// A real as the character encoding holds it: the value times 65536, truncated toward zero.
std::int64_t fixed_of(float value) {
  return static_cast<std::int64_t>(std::trunc(clamp_real(value) * 65536.0));
}

// A real as 32-bit fixed point: the whole part floor(v) and the fraction in 1/65536, which
// together are floor(v x 65536).
void put_binary_real(Writer& w, float value) {
  const auto fixed = static_cast<std::int64_t>(std::floor(clamp_real(value) * 65536.0));
  const auto bits = static_cast<std::uint32_t>(fixed);
  put(w, static_cast<int>(bits >> 24));
  put(w, static_cast<int>(bits >> 16));
  put(w, static_cast<int>(bits >> 8));
  put(w, static_cast<int>(bits));
}

// Powers of ten as exact 128-bit integers, 10^0 to 10^30.
constexpr std::array<unsigned __int128, 31> kTens = [] {
  std::array<unsigned __int128, 31> t{};
  t[0] = 1;
  for (std::size_t k = 1; k < t.size(); ++k) t[k] = t[k - 1] * 10;
  return t;
}();

// The digits of a real in clear text, the edit module's E11.5: "0.dddddE+xx", a negative value
// "-.dddddE+xx". A value that a float holds exactly is rounded here in integers (to nearest,
// ties to even, as the edit module rounds the exact binary value): M x 2^E x 10^(5-X) for the
// decade X that leaves five digits. Any other value goes to the edit module.
void append_clear_real(std::string& out, float value) {
  const double v = clamp_real(value);
  if (v == 0) {
    out += "0.00000E+00";
    return;
  }
  // |v| = mantissa / 2^shift, from the bits of the float.
  const float fv = static_cast<float>(v);
  const auto bits = std::bit_cast<std::uint32_t>(fv) & 0x7FFFFFFFu;
  const int biased = static_cast<int>(bits >> 23);
  const std::uint64_t mantissa = biased == 0 ? bits : (bits & 0x7FFFFFu) | 0x800000u;
  const int shift = biased == 0 ? 149 : 150 - biased;
  const bool exact = static_cast<double>(fv) == v;
  // 10^(x-1) <= |v| < 10^x: a first guess from the binary exponent, set right below.
  int x = static_cast<int>(std::floor((std::max(biased, 1) - 127) * 0.30102999566398120)) + 1;
  std::uint64_t digits = 0;
  bool done = false;
  for (int tries = 0; exact && tries < 4 && !done; ++tries) {
    const int p = 5 - x;
    if (p < 0 || p >= static_cast<int>(kTens.size()) || shift >= 127 || shift < -64) break;
    std::uint64_t q = 0;
    if (p <= 12 && shift > 0 && shift < 64) {
      // Within 64 bits: mantissa < 2^24 and 10^12 < 2^40.
      const std::uint64_t n = mantissa * static_cast<std::uint64_t>(kTens[static_cast<std::size_t>(p)]);
      q = n >> shift;
      const std::uint64_t rest = n - (q << shift);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      if (rest > half || (rest == half && (q & 1) != 0)) q += 1;
    } else {
      const unsigned __int128 n = mantissa * kTens[static_cast<std::size_t>(p)];
      unsigned __int128 wide = 0;
      if (shift <= 0) {
        wide = n << -shift;
      } else {
        wide = n >> shift;
        const unsigned __int128 rest = n - (wide << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (wide & 1) != 0)) wide += 1;
      }
      q = wide >= 100000 ? 100000 : static_cast<std::uint64_t>(wide);
    }
    if (q >= 100000) {
      x += 1;
    } else if (q < 10000) {
      x -= 1;
    } else {
      digits = q;
      done = true;
    }
  }
  if (!done || x < -99 || x > 99) {
    out += plat::edit_e(v, 11, 5);
    return;
  }
  char field[11];
  char* p = field;
  *p++ = v < 0 ? '-' : '0';
  *p++ = '.';
  for (int k = 4; k >= 0; --k) {
    p[k] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  p += 5;
  *p++ = 'E';
  *p++ = x < 0 ? '-' : '+';
  const int mag = x < 0 ? -x : x;
  *p++ = static_cast<char>('0' + mag / 10);
  *p++ = static_cast<char>('0' + mag % 10);
  out.append(field, sizeof field);
}

void binary_header(int cls, int id, int length, bool long_form) {
  Writer& w = wr();
  const int field = long_form ? 31 : length;
  const int command = cls * 4096 + id * 32 + field;
  auto at = [&](std::size_t k, int v) { w.buf[w.header + k] = v & 0xFF; };
  if (long_form) {
    at(0, command >> 8);
    at(1, command);
    at(2, length >> 8);
    at(3, length);
  } else {
    at(0, 0);
    at(1, 0);
    at(2, command >> 8);
    at(3, command);
  }
}

// Sets the binary header of the open element for a parameter length of N bytes.
void set_length(int n) {
  Writer& w = wr();
  n = std::max(n, 0);
  w.length = n;
  w.length_set = true;
  if (n < 31) {
    binary_header(w.cls, w.id, n, false);
  } else if (n <= 32767) {
    binary_header(w.cls, w.id, n, true);
  } else {
    binary_header(w.cls, w.id, kPartition | 0x8000, true);
    w.partition_left = kPartition;
    w.total_left = n - kPartition;
  }
}

// The character-encoding opcode of an element.
void character_opcode(int cls, int id) {
  Writer& w = wr();
  if (cls == 4 && id < 12) {
    put(0x1F + id);
  } else if (cls == 4) {
    put(0x34);
    put(0x14 + id);
  } else if (cls == 5 && id >= 9 && id <= 20) {
    put(0x35);
    put(0x27 + id);
  } else if (cls == 5 && id >= 21 && id <= 33) {
    put(0x36);
    put(0x0B + id);
  } else if (cls == 5 && id >= 34) {
    put(0x36);
    put(0x0E + id);
  } else if (cls == 1 && id == 12) {
    put(0x31);
    put(w.open == Open::DefaultsOpening ? 0x2B : 0x2C);
  } else if (cls == 1 && id >= 13) {
    put(0x31);
    put(0x20 + id);
  } else if (cls == 6) {
    put(0x37);
    put(0x1F + id);
  } else if (cls == 7) {
    put(0x37);
    put(0x20 + id);
  } else {
    put(0x30 + cls);
    put(0x1F + id);
  }
  if (cls == 0 && id == 1) {
    put(kEsc);
    put('\\');
  }
}

// A character of a string as the encoding may carry it: control characters would end a
// character-encoded string or a clear-text line.
char printable(char c, int encoding) {
  if (encoding == cgm::kBinary) return c;
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F ? ' ' : c;
}

}  // namespace

void cgm_writer_open(int encoding, int output) {
  Writer& w = wr();
  w = Writer{};
  w.encoding = encoding;
  w.output = output;
}

bool cgm_write_failed() { return wr().failed; }
int cgm_encoding() { return wr().encoding; }

void CGMELM(int cls, int id) {
  Writer& w = wr();
  const bool bracket = cls == 1 && id == 12;
  MX_CHECK(w.open == Open::None, "an element is opened only between elements");
  w.cls = cls;
  w.id = id;
  w.appended = 0;
  w.length_set = false;
  w.partition_left = w.total_left = 0;
  w.list_points = 0;
  w.open = bracket ? (w.defaults ? Open::DefaultsClosing : Open::DefaultsOpening) : Open::Element;
  switch (w.encoding) {
    case cgm::kBinary:
      if (w.open == Open::DefaultsOpening) {
        CGMFLS();
        w.header = w.buf.size();
        for (int k = 0; k < 4; ++k) w.buf.push_back(0);
        w.params = w.buf.size();
        w.saved_header = w.header;
        w.saved_params = w.params;
      } else if (w.open == Open::DefaultsClosing) {
        w.header = w.saved_header;
        w.params = w.saved_params;
      } else {
        w.header = w.buf.size();
        for (int k = 0; k < 4; ++k) w.buf.push_back(0);
        w.params = w.buf.size();
      }
      break;
    case cgm::kCharacter: character_opcode(cls, id); break;
    default: {
      if (text_open()) {
        w.text += ' ';
        w.text += element_name(cls, id);
        line_done();
      }
      break;
    }
  }
  if (w.open == Open::DefaultsClosing) w.defaults = false;
  if (w.open == Open::DefaultsOpening) w.defaults = true;
}

void CGMEND() {
  Writer& w = wr();
  const Open was = w.open;
  w.open = Open::None;
  switch (w.encoding) {
    case cgm::kBinary: {
      if (was == Open::DefaultsOpening) return;   // its parameters are the elements that follow
      const int n = w.length_set ? w.length : static_cast<int>(w.buf.size() - w.params);
      MX_CHECK(!w.length_set || static_cast<int>(w.appended) == w.length,
               "an element set beforehand gets exactly its length");
      if (!w.length_set) set_length(n);
      if (n % 2 != 0) w.buf.push_back(0);
      break;
    }
    case cgm::kCharacter:
      if (was != Open::DefaultsOpening) w.buf.push_back(0x0A);
      break;
    default:
      put_line(" ;");
      write_text();
      return;
  }
  w.length_set = false;
  if (!w.defaults && w.buf.size() > kCapacity) CGMFLS();
}

void CGMLEN(int n) {
  Writer& w = wr();
  if (w.encoding != cgm::kBinary || w.open != Open::Element) return;
  set_length(n);
}

void CGMINT(std::span<const std::int32_t> values) {
  Writer& w = wr();
  switch (w.encoding) {
    case cgm::kBinary:
      for (std::int32_t v : values) {
        put16(clamp_int(v));
        piece_done();
      }
      break;
    case cgm::kCharacter:
      for (std::int32_t v : values) {
        put_basic_signed(clamp_int(v));
        piece_done();
      }
      break;
    default:
      if (values.size() == 1) {
        put_line("    " + plat::edit_i(clamp_int(values[0]), 6));
        break;
      }
      for (std::size_t k = 0; k < values.size(); k += 8) {
        std::string line = k == 0 ? "  " : "";
        for (std::size_t j = k; j < std::min(values.size(), k + 8); ++j)
          line += "  " + plat::edit_i(clamp_int(values[j]), 6);
        put_line(line);
      }
      break;
  }
}

void CGMENM(int code, std::string_view keyword) {
  if (wr().encoding == cgm::kClearText) {
    put_line("    " + std::string(keyword));
    return;
  }
  const std::int32_t v = code;
  CGMINT({&v, 1});
}

void CGMREA(float value) {
  switch (wr().encoding) {
    case cgm::kBinary: put_binary_real(wr(), value); break;
    case cgm::kCharacter: put_basic_signed(fixed_of(value)); break;
    default:
      if (text_open()) {
        wr().text += "    ";
        append_clear_real(wr().text, value);
        line_done();
      }
      return;
  }
  piece_done();
}

void cgm_scale_factor(float value) {
  if (wr().encoding != cgm::kBinary) {
    CGMREA(value);
    return;
  }
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<int>((bits >> shift) & 0xFF));
  piece_done();
}

void CGMPNT(float x, float y) {
  Writer& w = wr();
  switch (w.encoding) {
    case cgm::kBinary:
      put_binary_real(w, x);
      put_binary_real(w, y);
      break;
    case cgm::kCharacter: {
      // In POLYLINE and POLYGON each point after the first is its difference from the last.
      const std::int64_t fx = fixed_of(x), fy = fixed_of(y);
      const bool list = w.cls == 4 && (w.id == 1 || w.id == 7);
      if (list && w.list_points > 0) {
        put_basic_signed(fx - w.last_x);
        put_basic_signed(fy - w.last_y);
      } else {
        put_basic_signed(fx);
        put_basic_signed(fy);
      }
      w.last_x = fx;
      w.last_y = fy;
      w.list_points += 1;
      break;
    }
    default:
      if (text_open()) {
        w.text += "    (";
        append_clear_real(w.text, x);
        w.text += ',';
        append_clear_real(w.text, y);
        w.text += ')';
        line_done();
      }
      return;
  }
  piece_done();
}

void CGMCOL(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  switch (wr().encoding) {
    case cgm::kBinary:
      put(r);
      put(g);
      put(b);
      break;
    case cgm::kCharacter:
      // Each byte takes two bits of red, green and blue in turn, most significant first.
      for (int shift = 6; shift >= 0; shift -= 2) {
        int six = 0;
        for (int bit = 1; bit >= 0; --bit) {
          six = (six << 3) | (((r >> (shift + bit)) & 1) << 2) | (((g >> (shift + bit)) & 1) << 1) |
                ((b >> (shift + bit)) & 1);
        }
        put(0x40 + six);
      }
      break;
    default:
      put_line("    " + plat::edit_i(r, 3) + "," + plat::edit_i(g, 3) + "," + plat::edit_i(b, 3));
      return;
  }
  piece_done();
}

void CGMSTR(std::string_view text) {
  Writer& w = wr();
  if (text.size() > kMostString) text = text.substr(0, kMostString);
  switch (w.encoding) {
    case cgm::kBinary:
      put(static_cast<int>(text.size()));
      for (char c : text) put(static_cast<unsigned char>(c));
      break;
    case cgm::kCharacter:
      put(kEsc);
      put('X');
      for (char c : text) put(static_cast<unsigned char>(printable(c, w.encoding)));
      put(kEsc);
      put('\\');
      break;
    default: {
      std::string line = "    \"";
      for (char c : text) {
        const char p = printable(c, w.encoding);
        if (p == '"') line += '"';   // a quote inside is doubled
        line += p;
      }
      line += '"';
      put_line(line);
      return;
    }
  }
  piece_done();
}

void CGMTEX(float x, float y, std::string_view chars) {
  Writer& w = wr();
  const std::size_t most = w.encoding == cgm::kClearText ? kMostClearText : kMostString;
  if (chars.size() > most) chars = chars.substr(0, most);
  if (w.encoding != cgm::kClearText && w.buf.size() + chars.size() + 12 > kCapacity) CGMFLS();
  CGMELM(4, 4);
  CGMPNT(x, y);
  CGMENM(1, "FINAL");
  CGMSTR(chars);
  CGMEND();
}

void CGMFLS() {
  Writer& w = wr();
  write_text();
  if (w.buf.empty()) return;
  if (!w.failed && w.output >= 0 && w.encoding != cgm::kClearText) {
    if (gfx::WRTCHR(w.output, w.buf) < 0) w.failed = true;
  }
  w.buf.clear();
}

void cgmelm_reset_for_tests() { wr() = Writer{}; }

std::string cgm_clear_real_for_tests(float value) {
  std::string out;
  append_clear_real(out, value);
  return out;
}

std::string cgmelm_take_buffer_for_tests() {
  Writer& w = wr();
  std::string out(w.buf.begin(), w.buf.end());
  w.buf.clear();
  return out;
}

}  // namespace dev
