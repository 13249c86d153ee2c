// A strict reader of metafiles in the character, binary and clear-text encodings, for the tests:
// one list of elements with their parameter types; an element it does not know, a length that
// runs past the file, a string without its end or a value that does not fit its precision is
// an error, never skipped. Decoded files become lists of elements whose parameters compare
// across the encodings (the encodings' own syntax, such as list modes, is taken off).
#pragma once

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cgmtest {

// A parameter: a number (integers, indices, enumerations, reals, one coordinate of a point or
// one component of a colour) or a string.
struct Param {
  // Tells which of the two values below holds the parameter: a string leaves number at 0, a number
  // leaves text empty.
  bool is_text = false;
  double number = 0;
  std::string text;
};

// Parameters lie flat in reading order, so indices count numbers, not objects: a point takes two
// entries and a direct colour three. In TEXT ("PES"), num(0) and num(1) are the point, num(2) the
// flag and str(3) the string.
struct Element {
  int cls = 0, id = 0;
  std::vector<Param> params;
  // at() throws std::out_of_range when K is past the last parameter, so a test that asks for too
  // much gets an exception, not a stray value.
  [[nodiscard]] double num(std::size_t k) const { return params.at(k).number; }
  [[nodiscard]] const std::string& str(std::size_t k) const { return params.at(k).text; }
};

// Elements read before a failure stay in the list, so a test must look at ok() before it takes the
// list for a whole file.
struct Decoded {
  std::vector<Element> elements;
  std::string error;   // empty when the file decoded from BEGIN METAFILE to END METAFILE
  [[nodiscard]] bool ok() const { return error.empty(); }
  // Elements of CLS and ID, in order.
  [[nodiscard]] std::vector<Element> all(int cls, int id) const {
    // Collects copies, so the result outlives the Decoded it came from; it is empty when nothing
    // matches.
    std::vector<Element> out;
    for (const Element& e : elements)
      if (e.cls == cls && e.id == id) out.push_back(e);
    return out;
  }
  [[nodiscard]] int count(int cls, int id) const { return static_cast<int>(all(cls, id).size()); }
};

namespace detail {

// Parameter types: I integer, X index, E enumerated, K colour index, C colour (by the colour
// selection mode), D direct colour, R real, V VDC, P point, S string, T data record, W line
// width, M marker size, G edge width, F scale factor; "*" repeats the rest to the end.
struct Spec {
  // One row of the shared element table. An empty params string means either no parameters or a
  // layout that the readers take apart by hand in a switch on cls * 100 + id.
  int cls, id;
  std::string_view name;      // clear-text name, upper case without "_" and "$"
  std::string_view params;
  std::vector<std::vector<std::string_view>> enums;   // clear-text keywords of each E in order
};

using Words = std::vector<std::string_view>;
// The position of a keyword in its list is the value stored for it, so OFF gives 0 and ON gives 1,
// the same numbers the other two encodings carry.
inline const Words kOnOff = {"OFF", "ON"};
// A "|" separates spellings of one value: ABSTRACT, ABS and ABSOLUTE all give 0, and SCALED gives
// 1.
inline const Words kWidthMode = {"ABSTRACT|ABS|ABSOLUTE", "SCALED", "FRACTIONAL", "MM"};

// Built on the first call and constant afterwards, so pointers and views into the table stay valid
// until the program ends.
inline const std::vector<Spec>& specs() {
  static const std::vector<Spec> all = {
      {0, 1, "BEGMF", "S", {}},
      {0, 2, "ENDMF", "", {}},
      {0, 3, "BEGPIC", "S", {}},
      {0, 4, "BEGPICBODY", "", {}},
      {0, 5, "ENDPIC", "", {}},
      {1, 1, "MFVERSION", "I", {}},
      {1, 2, "MFDESC", "S", {}},
      {1, 3, "VDCTYPE", "E", {{"INTEGER", "REAL"}}},
      {1, 4, "INTEGERPREC", "", {}},
      {1, 5, "REALPREC", "", {}},
      {1, 6, "INDEXPREC", "", {}},
      {1, 7, "COLRPREC", "", {}},
      {1, 8, "COLRINDEXPREC", "", {}},
      {1, 9, "MAXCOLRINDEX", "K", {}},
      {1, 10, "COLRVALUEEXT", "DD", {}},
      {1, 11, "MFELEMLIST", "", {}},
      {1, 12, "BEGMFDEFAULTS", "", {}},
      {1, 13, "FONTLIST", "*S", {}},
      {1, 14, "CHARSETLIST", "*ES",
       {{"STD94", "STD96", "STD94MULTIBYTE", "STD96MULTIBYTE", "COMPLETECODE"}}},
      {1, 15, "CHARCODING", "E", {{"BASIC7BIT", "BASIC8BIT", "EXTD7BIT", "EXTD8BIT"}}},
      {1, 17, "MAXVDCEXT", "PP", {}},
      {1, 19, "COLRMODEL", "X", {}},
      {1, 21, "FONTPROP", "*XIT", {}},
      {2, 1, "SCALEMODE", "EF", {{"ABSTRACT", "METRIC"}}},
      {2, 2, "COLRMODE", "E", {{"INDEXED", "DIRECT"}}},
      {2, 3, "LINEWIDTHMODE", "E", {kWidthMode}},
      {2, 4, "MARKERSIZEMODE", "E", {kWidthMode}},
      {2, 5, "EDGEWIDTHMODE", "E", {kWidthMode}},
      {2, 6, "VDCEXT", "PP", {}},
      {2, 7, "BACKCOLR", "D", {}},
      {3, 1, "VDCINTEGERPREC", "", {}},
      {3, 2, "VDCREALPREC", "", {}},
      {3, 3, "AUXCOLR", "C", {}},
      {3, 4, "TRANSPARENCY", "E", {kOnOff}},
      {3, 5, "CLIPRECT", "PP", {}},
      {3, 6, "CLIP", "E", {kOnOff}},
      {3, 19, "MITRELIMIT", "R", {}},
      {4, 1, "LINE", "*P", {}},
      {4, 2, "DISJTLINE", "*P", {}},
      {4, 3, "MARKER", "*P", {}},
      {4, 4, "TEXT", "PES", {{"NOTFINAL", "FINAL"}}},
      {4, 5, "RESTRTEXT", "VVPES", {{"NOTFINAL", "FINAL"}}},
      {4, 6, "APNDTEXT", "ES", {{"NOTFINAL", "FINAL"}}},
      {4, 7, "POLYGON", "*P", {}},
      {4, 8, "POLYGONSET", "*PE", {{"INVIS", "VIS", "CLOSEINVIS", "CLOSEVIS"}}},
      {4, 9, "CELLARRAY", "", {}},
      {4, 11, "RECT", "PP", {}},
      {4, 12, "CIRCLE", "PV", {}},
      {4, 13, "ARC3PT", "PPP", {}},
      {4, 14, "ARC3PTCLOSE", "PPPE", {{"PIE", "CHORD"}}},
      {4, 15, "ARCCTR", "PVVVVV", {}},
      {4, 16, "ARCCTRCLOSE", "PVVVVVE", {{"PIE", "CHORD"}}},
      {4, 17, "ELLIPSE", "PPP", {}},
      {4, 18, "ELLIPARC", "PPPVVVV", {}},
      {4, 19, "ELLIPARCCLOSE", "PPPVVVVE", {{"PIE", "CHORD"}}},
      {5, 1, "LINEINDEX", "X", {}},
      {5, 2, "LINETYPE", "X", {}},
      {5, 3, "LINEWIDTH", "W", {}},
      {5, 4, "LINECOLR", "C", {}},
      {5, 5, "MARKERINDEX", "X", {}},
      {5, 6, "MARKERTYPE", "X", {}},
      {5, 7, "MARKERSIZE", "M", {}},
      {5, 8, "MARKERCOLR", "C", {}},
      {5, 9, "TEXTINDEX", "X", {}},
      {5, 10, "TEXTFONTINDEX", "X", {}},
      {5, 11, "TEXTPREC", "E", {{"STRING", "CHAR", "STROKE"}}},
      {5, 12, "CHAREXPAN", "R", {}},
      {5, 13, "CHARSPACE", "R", {}},
      {5, 14, "TEXTCOLR", "C", {}},
      {5, 15, "CHARHEIGHT", "V", {}},
      {5, 16, "CHARORI", "VVVV", {}},
      {5, 17, "TEXTPATH", "E", {{"RIGHT", "LEFT", "UP", "DOWN"}}},
      {5, 18, "TEXTALIGN", "EERR",
       {{"NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ"},
        {"NORMVERT", "TOP", "CAP", "HALF", "BASE", "BOTTOM", "CONTVERT"}}},
      {5, 19, "CHARSETINDEX", "X", {}},
      {5, 20, "ALTCHARSETINDEX", "X", {}},
      {5, 21, "FILLINDEX", "X", {}},
      {5, 22, "INTSTYLE", "E", {{"HOLLOW", "SOLID", "PAT", "HATCH", "EMPTY", "GEOPAT", "INTERP"}}},
      {5, 23, "FILLCOLR", "C", {}},
      {5, 24, "HATCHINDEX", "X", {}},
      {5, 25, "PATINDEX", "X", {}},
      {5, 26, "EDGEINDEX", "X", {}},
      {5, 27, "EDGETYPE", "X", {}},
      {5, 28, "EDGEWIDTH", "G", {}},
      {5, 29, "EDGECOLR", "C", {}},
      {5, 30, "EDGEVIS", "E", {kOnOff}},
      {5, 31, "FILLREFPT", "P", {}},
      {5, 32, "PATTABLE", "", {}},
      {5, 33, "PATSIZE", "VVVV", {}},
      {5, 34, "COLRTABLE", "", {}},
      {5, 37, "LINECAP", "XX", {}},
      {5, 38, "LINEJOIN", "X", {}},
      {5, 42, "RESTRTEXTTYPE", "X", {}},
      {5, 44, "EDGECAP", "XX", {}},
      {5, 45, "EDGEJOIN", "X", {}},
  };
  return all;
}

// Linear search by class and id; nullptr tells the caller that the element is unknown.
inline const Spec* find_spec(int cls, int id) {
  for (const Spec& s : specs())
    if (s.cls == cls && s.id == id) return &s;
  return nullptr;
}

// A clear-text name or keyword as the standard compares them: no letter case, no "_" or "$".
inline std::string fold(std::string_view s) {
  // The names and keywords in the table are compared with folded input, so "Beg_MF" and "BEGMF"
  // meet as the same text. The cast to unsigned char is needed because std::toupper has no defined
  // result for a negative char.
  std::string out;
  for (char c : s)
    if (c != '_' && c != '$') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The character-encoding opcode of an element, one or two bytes.
inline std::vector<int> character_opcode(int cls, int id, bool closing_defaults) {
  // The order of the tests matters, as later lines catch what earlier ones let through. LINE (4,1)
  // gives the single byte 0x20 and RECT (4,11) gives 0x2A; from CIRCLE (4,12) on there are two
  // bytes, starting at 0x34 0x20.
  if (cls == 4 && id < 12) return {0x1F + id};
  if (cls == 4) return {0x34, 0x14 + id};
  // Class 5 is spread over two lead bytes. Ids 1 to 8 fall to the last line (0x35 0x20 to 0x35
  // 0x27), 9 goes on at 0x35 0x30, 21 starts at 0x36 0x20 and 34 at 0x36 0x30.
  if (cls == 5 && id >= 9 && id <= 20) return {0x35, 0x27 + id};
  if (cls == 5 && id >= 21 && id <= 33) return {0x36, 0x0B + id};
  if (cls == 5 && id >= 34) return {0x36, 0x0E + id};
  // The defaults replacement is one element in the table but two opcodes here, one to open and one
  // to close it. The extra code shifts the ids after it by one: 11 ends at 0x2A, 12 takes 0x2B and
  // 0x2C, and 13 starts at 0x2D.
  if (cls == 1 && id == 12) return {0x31, closing_defaults ? 0x2C : 0x2B};
  if (cls == 1 && id >= 13) return {0x31, 0x20 + id};
  if (cls == 6) return {0x37, 0x1F + id};
  if (cls == 7) return {0x37, 0x20 + id};
  return {0x30 + cls, 0x1F + id};
}

// Thrown by the readers at the first thing they do not accept and caught in cgmtest::decode, which
// turns it into Decoded::error.
struct Failure {
  std::string what;
};

// The precisions and modes in force, as the descriptor and picture elements set them.
struct Modes {
  // Binary: bits; character: bits (magnitude below 2^(bits-1)); clear text: ranges.
  int int_bits = 16, index_bits = 16, colour_bits = 8, colour_index_bits = 8;
  bool real_fixed = true;
  int real_whole = 16, real_fraction = 16;
  bool vdc_real = false;
  int vdc_int_bits = 16;
  bool vdc_fixed = true;
  int vdc_whole = 16, vdc_fraction = 16;
  bool direct_colour = false;
  // Set from the width mode elements and used when a W, M or G parameter is read: 0 reads the
  // value as a VDC, anything else as a real.
  int line_mode = 1, marker_mode = 1, edge_mode = 1;   // 0 absolute (VDC), else scaled (real)
  double int_min = -32767, int_max = 32767, index_min = -32767, index_max = 32767;
  double colour_max = 255, colour_index_max = 255;
  double vdc_int_min = -32767, vdc_int_max = 32767;
  // Wide enough to act as no limit until a clear-text REALPREC narrows it.
  double real_min = -1e300, real_max = 1e300;
};

// ---------------------------------------------------------------------------------------------
// Binary encoding.
class BinaryReader {
 public:
  // The view and the modes are borrowed and must outlive the reader. Sharing the modes lets a
  // nested reader change them for the outer one.
  BinaryReader(std::string_view data, Modes& m) : p_(data), m_(m) {}
  // Stops after END METAFILE and does not look at bytes behind it. When the data runs out first,
  // ENDED stays false and the caller decides: an error for the whole file, the normal end for a
  // defaults replacement.
  void decode(std::vector<Element>& out, bool& ended) {
    while (pos_ < p_.size() && !ended) element(out, ended);
  }

 private:
  // Big-endian unsigned read of up to four bytes: 0x01 0x02 gives 258. The limit is end_, the end
  // of the current element, so a short element cannot borrow bytes from the next one.
  std::uint32_t u(std::size_t bytes) {
    if (pos_ + bytes > end_) throw Failure{"a parameter runs past its element"};
    std::uint32_t v = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // flood the upper bits.
    for (std::size_t k = 0; k < bytes; ++k) v = (v << 8) | static_cast<unsigned char>(q_[pos_++]);
    return v;
  }
  // Reads two's complement of 8, 16, 24 or 32 bits. With 16 bits, 0xFF 0xFE reads as 65534, its
  // sign bit is set, and 65536 is taken off to give -2. The arithmetic is 64-bit because at 32
  // bits the amount taken off is 2^32.
  std::int64_t s(int bits) {
    if (bits % 8 != 0 || bits < 8 || bits > 32) throw Failure{"a precision no reader takes"};
    const std::uint32_t v = u(static_cast<std::size_t>(bits / 8));
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    return static_cast<std::int64_t>(v) - ((v & sign) != 0 ? static_cast<std::int64_t>(sign << 1) : 0);
  }
  // WHOLE and FRACTION are bit counts as the precision element gave them. Only four pairs are
  // read: fixed 16/16 and 32/32, floating 9/23 (a float) and 12/52 (a double). Other pairs fail
  // here, when a value is read with them.
  double real(bool fixed, int whole, int fraction) {
    if (fixed) {
      if (whole == 16 && fraction == 16) {
        // The whole part is signed and the fraction is added to it unsigned, so -1.5 is stored as
        // -2 and 0x8000: -2 + 32768/65536. A statement of its own makes sure the whole part is
        // read first, as the operands of + have no fixed order.
        const std::int64_t w = s(16);
        return static_cast<double>(w) + u(2) / 65536.0;
      }
      if (whole == 32 && fraction == 32) {
        const std::int64_t w = s(32);
        return static_cast<double>(w) + u(4) / 4294967296.0;
      }
      throw Failure{"a fixed-point precision no reader takes"};
    }
    if (whole == 9 && fraction == 23) return std::bit_cast<float>(u(4));
    if (whole == 12 && fraction == 52) {
      // Declarators are evaluated left to right, so the high half is read before the low one.
      const std::uint64_t hi = u(4), lo = u(4);
      return std::bit_cast<double>((hi << 32) | lo);
    }
    throw Failure{"a floating-point precision no reader takes"};
  }
  std::string string() {
    // One byte of length, up to 254. The value 255 starts the long form: 16-bit words, each with a
    // length in the low 15 bits and a top bit that says another piece follows. The pieces are
    // joined into one string.
    std::size_t n = u(1);
    if (n == 255) {
      std::string text;
      for (;;) {
        const std::uint32_t w = u(2);
        const std::size_t k = w & 0x7FFF;
        if (pos_ + k > end_) throw Failure{"a string runs past its element"};
        text.append(q_.substr(pos_, k));
        pos_ += k;
        if ((w & 0x8000) == 0) return text;
      }
    }
    if (pos_ + n > end_) throw Failure{"a string runs past its element"};
    std::string text(q_.substr(pos_, n));
    pos_ += n;
    return text;
  }
  void num(Element& e, double v) { e.params.push_back({false, v, {}}); }
  // Which form a coordinate has depends on the VDC type in force; the two forms keep separate
  // precisions.
  double vdc() { return m_.vdc_real ? real(m_.vdc_fixed, m_.vdc_whole, m_.vdc_fraction)
                                    : static_cast<double>(s(m_.vdc_int_bits)); }
  void direct(Element& e) {
    // Reads three components of equal size. check_bits lets through whole bytes only, so the
    // division leaves no remainder.
    for (int k = 0; k < 3; ++k) num(e, u(static_cast<std::size_t>(m_.colour_bits / 8)));
  }
  void colour_index(Element& e) { num(e, u(static_cast<std::size_t>(m_.colour_index_bits / 8))); }

  // Reads one parameter of type T at the cursor and appends it, as one to three numbers or a
  // string, using the modes in force at that moment.
  void one(Element& e, char t) {
    switch (t) {
      case 'I': num(e, static_cast<double>(s(m_.int_bits))); break;
      case 'X': num(e, static_cast<double>(s(m_.index_bits))); break;
      // Enumerations are 16 bits wide whatever INTEGERPREC says.
      case 'E': num(e, static_cast<double>(s(16))); break;
      case 'K': colour_index(e); break;
      case 'C': if (m_.direct_colour) direct(e); else colour_index(e); break;
      case 'D': direct(e); break;
      case 'R': num(e, real(m_.real_fixed, m_.real_whole, m_.real_fraction)); break;
      case 'V': num(e, vdc()); break;
      // Two statements, not one call with two arguments, because the order of argument evaluation
      // is open and x must be read before y.
      case 'P': num(e, vdc()); num(e, vdc()); break;
      case 'S': case 'T': e.params.push_back({true, 0, string()}); break;
      case 'W': num(e, m_.line_mode == 0 ? vdc() : real(m_.real_fixed, m_.real_whole, m_.real_fraction)); break;
      case 'M': num(e, m_.marker_mode == 0 ? vdc() : real(m_.real_fixed, m_.real_whole, m_.real_fraction)); break;
      case 'G': num(e, m_.edge_mode == 0 ? vdc() : real(m_.real_fixed, m_.real_whole, m_.real_fraction)); break;
      // The scale factor is a 32-bit float whatever REALPREC says.
      case 'F': num(e, std::bit_cast<float>(u(4))); break;
      default: throw Failure{"bad parameter type"};
    }
  }
  // Types before "*" are read once, those after it as a group until the element's bytes are used
  // up. "*PE" thus reads x, y, flag, x, y, flag and so on; a group cut short fails in u(), and an
  // empty element gives no parameters.
  void by_spec(Element& e, std::string_view spec) {
    const std::size_t star = spec.find('*');
    for (std::size_t k = 0; k < std::min(star, spec.size()); ++k) one(e, spec[k]);
    if (star == std::string_view::npos) return;
    const std::string_view rest = spec.substr(star + 1);
    while (pos_ < end_) for (char t : rest) one(e, t);
  }
  // Reads N colour indices. A LOCAL precision of 0 means the one in force for colour indices;
  // otherwise LOCAL is the number of bits per cell.
  void cells(Element& e, std::size_t n, int local) {
    const int bits = local == 0 ? m_.colour_index_bits : local;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) throw Failure{"a cell precision no reader takes"};
    for (std::size_t k = 0; k < n; ++k) num(e, u(static_cast<std::size_t>(bits / 8)));
  }

  // Reads one element in three steps: header and bytes, then parameters from those bytes alone,
  // then a check that they were used exactly. The element is appended only after that check.
  void element(std::vector<Element>& out, bool& ended) {
    if (pos_ + 2 > p_.size()) throw Failure{"a header runs past the file"};
    const auto word = static_cast<std::uint32_t>((static_cast<unsigned char>(p_[pos_]) << 8) |
                                                 static_cast<unsigned char>(p_[pos_ + 1]));
    pos_ += 2;
    // The header holds 4 bits of class, 7 of id and 5 of length. For example 0x4028 is class 4, id
    // 1, length 8: a LINE of two points with 16-bit VDCs.
    const int cls = static_cast<int>(word >> 12), id = static_cast<int>((word >> 5) & 127);
    std::size_t len = word & 31;
    // The parameters, gathered from their partitions.
    std::string data;
    // A length of 31 is no length but the mark of the long form, where each partition has its own
    // 16-bit word: 15 bits of length and a top bit set while more follow. Joining the partitions
    // lets a parameter cross from one to the next.
    if (len == 31) {
      for (;;) {
        if (pos_ + 2 > p_.size()) throw Failure{"a length word runs past the file"};
        const std::uint32_t w = (static_cast<unsigned char>(p_[pos_]) << 8) |
                                static_cast<unsigned char>(p_[pos_ + 1]);
        pos_ += 2;
        const std::size_t k = w & 0x7FFF;
        if (pos_ + k > p_.size()) throw Failure{"a length runs past the file"};
        data.append(p_.substr(pos_, k));
        // Data of odd length is followed by one byte that the length does not count. Without this
        // step the next header would be read one byte off.
        pos_ += k + (k % 2);
        if ((w & 0x8000) == 0) break;
      }
    } else {
      if (pos_ + len > p_.size()) throw Failure{"a length runs past the file"};
      data.assign(p_.substr(pos_, len));
      pos_ += len + (len % 2);
    }
    // The lengths above were checked without the pad byte, so pos_ can stand one past the end
    // here.
    if (pos_ > p_.size()) throw Failure{"a pad byte runs past the file"};
    // Left out of the list, as it has no counterpart among the elements compared; its bytes have
    // been stepped over already.
    if (cls == 0 && id == 0) return;   // NO-OP
    const Spec* spec = find_spec(cls, id);
    if (spec == nullptr) throw Failure{"unknown element " + std::to_string(cls) + "," + std::to_string(id)};
    // u() and string() work on q_, pos_ and end_, so the cursor moves from the file to the
    // gathered bytes and comes back below. q_ points into the local DATA and must not be used
    // after this call.
    const std::string_view saved_p = q_;
    const std::size_t saved_pos = pos_, saved_end = end_;
    q_ = data;
    pos_ = 0;
    end_ = data.size();
    Element e{cls, id, {}};
    // The replacement holds whole elements as its data. A nested reader appends them to the same
    // list between two (1,12) entries, 0 for the opening and 1 for the closing, which is how the
    // bracketed form of the other encodings decodes too.
    if (cls == 1 && id == 12) {
      if (inner_) throw Failure{"a defaults replacement inside another"};
      out.push_back({1, 12, {{false, 0, {}}}});
      BinaryReader inner(data, m_);
      // Makes a further (1,12) inside this one an error, so the nesting is at most one deep.
      inner.inner_ = true;
      bool inner_end = false;
      inner.decode(out, inner_end);
      if (inner_end) throw Failure{"END METAFILE inside the defaults"};
      e.params.push_back({false, 1, {}});
      // The nested reader has its own cursor; this marks the bytes as used so that the check below
      // passes.
      pos_ = end_;
    } else {
      parameters(e, *spec);
    }
    // Too few bytes already fail in u(); this catches bytes left over, and a row pad that steps
    // past the end.
    if (pos_ != end_) throw Failure{"parameters do not fill element " + std::string(spec->name)};
    q_ = saved_p;
    pos_ = saved_pos;
    end_ = saved_end;
    out.push_back(e);
    if (cls == 0 && id == 2) ended = true;
  }

  void parameters(Element& e, const Spec& spec) {
    // Class and id in one number: 104 is (1,4), 532 is (5,32). Cases listed here have layouts that
    // a type string cannot express, or change the precisions; the rest go through by_spec.
    switch (spec.cls * 100 + spec.id) {
      // The new precision is itself written in the old one: at 16 bits the value 32 is read from
      // two bytes, and integers after it take four.
      case 104: m_.int_bits = check_bits(s(m_.int_bits)); num(e, m_.int_bits); return;
      case 106: m_.index_bits = check_bits(s(m_.int_bits)); num(e, m_.index_bits); return;
      case 107: m_.colour_bits = check_bits(s(m_.int_bits)); num(e, m_.colour_bits); return;
      case 108: m_.colour_index_bits = check_bits(s(m_.int_bits)); num(e, m_.colour_index_bits); return;
      case 301: m_.vdc_int_bits = check_bits(s(m_.int_bits)); num(e, m_.vdc_int_bits); return;
      case 105: case 302: {
        // The form is an enumeration of 16 bits, the two sizes are integers in the current
        // precision. They are stored as read; real() judges the pair once a value needs it.
        const auto form = s(16), whole = s(m_.int_bits), fraction = s(m_.int_bits);
        const bool fixed = form == 1;
        if (form != 0 && form != 1) throw Failure{"a real form no reader takes"};
        if (spec.cls == 1) {
          m_.real_fixed = fixed;
          m_.real_whole = static_cast<int>(whole);
          m_.real_fraction = static_cast<int>(fraction);
        } else {
          m_.vdc_fixed = fixed;
          m_.vdc_whole = static_cast<int>(whole);
          m_.vdc_fraction = static_cast<int>(fraction);
        }
        num(e, static_cast<double>(form));
        num(e, static_cast<double>(whole));
        num(e, static_cast<double>(fraction));
        return;
      }
      // A count followed by that many pairs, hence 2 * n indices; the count itself is kept as the
      // first parameter.
      case 111: {
        const std::int64_t n = s(m_.int_bits);
        num(e, static_cast<double>(n));
        for (std::int64_t k = 0; k < 2 * n; ++k) num(e, static_cast<double>(s(m_.index_bits)));
        return;
      }
      case 409: {
        by_spec(e, "PPP");
        // The declarators of one declaration are evaluated left to right, so the bytes are taken
        // in file order.
        const auto nx = s(m_.int_bits), ny = s(m_.int_bits), local = s(m_.int_bits);
        const auto mode = s(16);
        // A negative size would become a huge count once cast to size_t in the loop below. Mode 1
        // is the packed list, the one form read here.
        if (nx < 0 || ny < 0 || mode != 1) throw Failure{"a cell array this reader does not take"};
        num(e, static_cast<double>(nx));
        num(e, static_cast<double>(ny));
        num(e, static_cast<double>(local));
        // Packed rows, each from a 16-bit boundary.
        const int bits = local == 0 ? m_.colour_index_bits : static_cast<int>(local);
        // A row that takes an odd number of bytes is followed by a pad byte: three cells of 8 bits
        // use three bytes, and the next row starts at the fourth byte after them, not the third.
        for (std::int64_t r = 0; r < ny; ++r) {
          const std::size_t row_start = pos_;
          cells(e, static_cast<std::size_t>(nx), static_cast<int>(local));
          if ((pos_ - row_start) % 2 != 0) pos_ += 1;
          (void)bits;
        }
        return;
      }
      case 532: {
        const auto index = s(m_.index_bits), nx = s(m_.int_bits), ny = s(m_.int_bits),
                   local = s(m_.int_bits);
        if (nx < 0 || ny < 0) throw Failure{"a pattern of negative size"};
        num(e, static_cast<double>(index));
        num(e, static_cast<double>(nx));
        num(e, static_cast<double>(ny));
        num(e, static_cast<double>(local));
        cells(e, static_cast<std::size_t>(nx * ny), static_cast<int>(local));
        return;
      }
      // First the starting index, then colours of three components until the bytes are used up.
      // The number of colours is not stored; it follows from the length.
      case 534:
        colour_index(e);
        while (pos_ < end_) direct(e);
        return;
      default:
        break;
    }
    by_spec(e, spec.params);
    if (spec.cls == 1 && spec.id == 3) m_.vdc_real = e.num(0) == 1;
    // Called after the parameters are read, so a mode element takes effect from the next element
    // on.
    apply_modes(e, m_);
  }

 public:
  // Accepts whole bytes up to four, the sizes u() can read, and narrows the value to int once it
  // is known to fit.
  static int check_bits(std::int64_t b) {
    if (b != 8 && b != 16 && b != 24 && b != 32) throw Failure{"a precision no reader takes"};
    return static_cast<int>(b);
  }
  // Carries the effect of mode elements over to the modes. The readers share it because
  // enumerations have the same numbers in the three encodings: 1 is DIRECT for COLRMODE and REAL
  // for VDCTYPE.
  static void apply_modes(const Element& e, Modes& m) {
    if (e.cls == 2 && e.id == 2) m.direct_colour = e.num(0) == 1;
    if (e.cls == 2 && e.id == 3) m.line_mode = static_cast<int>(e.num(0));
    if (e.cls == 2 && e.id == 4) m.marker_mode = static_cast<int>(e.num(0));
    if (e.cls == 2 && e.id == 5) m.edge_mode = static_cast<int>(e.num(0));
    if (e.cls == 1 && e.id == 3) m.vdc_real = e.num(0) == 1;
  }

 private:
  std::string_view p_;       // the whole stream
  std::string_view q_;       // the parameters of the element being read
  // pos_ counts in p_ while a header is read and in q_ while parameters are read; end_ bounds q_
  // only.
  std::size_t pos_ = 0, end_ = 0;
  Modes& m_;
  bool inner_ = false;   // reading the elements of a defaults replacement
};

// ---------------------------------------------------------------------------------------------
// Character encoding.
class CharacterReader {
 public:
  // Inverts character_opcode into a map from opcode to class and id. Two-byte opcodes are keyed as
  // first * 256 + second, so BEGMF (0x30 0x20) is 12320, far above the one-byte keys. The closing
  // defaults bracket is stored with id 1012 to tell it from the opening one.
  CharacterReader(std::string_view data, Modes& m) : p_(data), m_(m) {
    for (const Spec& s : specs()) {
      for (bool closing : {false, true}) {
        if (closing && !(s.cls == 1 && s.id == 12)) continue;
        const auto op = character_opcode(s.cls, s.id, closing);
        opcodes_[op.size() == 1 ? op[0] : op[0] * 256 + op[1]] = {s.cls, s.id + (closing ? 1000 : 0)};
      }
    }
  }
  void decode(std::vector<Element>& out) {
    // Unlike the binary reader, this one reports a missing END METAFILE itself, as it is never run
    // on part of a file.
    bool ended = false;
    skip();
    while (pos_ < p_.size() && !ended) {
      element(out, ended);
      skip();
    }
    if (!ended) throw Failure{"no END METAFILE"};
  }

 private:
  // Format effectors between the items are not part of the metafile.
  void skip() {
    while (pos_ < p_.size()) {
      const auto c = static_cast<unsigned char>(p_[pos_]);
      // ESC is spared, since it begins a string; skipping it would leave the X behind as a stray
      // parameter byte.
      if (c < 0x20 && c != 0x1B) {
        ++pos_;
      } else {
        break;
      }
    }
  }
  // Opcodes begin with 0x20 to 0x3F, numbers and colours with 0x40 or more, strings with ESC. One
  // byte of lookahead therefore shows whether a list goes on, which is what ends repeated groups
  // in an encoding without lengths.
  [[nodiscard]] bool at_parameter() {
    skip();
    if (pos_ >= p_.size()) return false;
    const auto c = static_cast<unsigned char>(p_[pos_]);
    return c >= 0x40 || c == 0x1B;
  }
  // Reads a magnitude and a sign apart. The 0x20 bit of a byte says that another follows; the
  // first byte carries the sign in 0x10 and 4 bits of value, later ones 5 bits each. 300 is 0x69
  // 0x4C: 9, then 9 * 32 + 12; -300 starts with 0x79 instead.
  std::pair<std::uint64_t, bool> basic() {
    skip();
    std::uint64_t m = 0;
    bool negative = false;
    for (int k = 0;; ++k) {
      if (pos_ >= p_.size()) throw Failure{"a number runs past the file"};
      const auto c = static_cast<unsigned char>(p_[pos_]);
      if (c < 0x40 || c > 0x7F) throw Failure{"a number ends without its last byte"};
      ++pos_;
      if (k == 0) {
        negative = (c & 0x10) != 0;
        m = c & 0x0F;
      } else {
        m = (m << 5) | (c & 0x1F);
      }
      // Thirteen bytes carry 4 + 12 * 5 = 64 bits, all that M can hold; a further one would push
      // bits out at the top.
      if (k > 12) throw Failure{"a number longer than any precision"};
      if ((c & 0x20) == 0) return {m, negative};
    }
  }
  // BITS includes the sign, so 16 allows -32767 to 32767. Colour indices have no sign in their
  // precision, so callers pass one bit more: 8 becomes 9 and allows up to 255.
  std::int64_t integer(int bits) {
    const auto [m, negative] = basic();
    if (m > (std::uint64_t{1} << (bits - 1)) - 1) throw Failure{"an integer beyond its precision"};
    return negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
  }
  // Returns the real as a count of 1/65536, so 1.5 comes back as 98304. The caller divides; points
  // are first added up in this form, where sums are exact.
  std::int64_t fixed() {
    const auto [m, negative] = basic();
    if (m >= (std::uint64_t{1} << 32)) throw Failure{"a real beyond its precision"};
    return negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
  }
  std::string string() {
    skip();
    if (pos_ + 2 > p_.size() || p_[pos_] != 0x1B || p_[pos_ + 1] != 'X') throw Failure{"no string"};
    pos_ += 2;
    const std::size_t end = p_.find("\x1B\\", pos_);
    if (end == std::string_view::npos) throw Failure{"a string without its end"};
    std::string text(p_.substr(pos_, end - pos_));
    pos_ = end + 2;
    return text;
  }
  void num(Element& e, double v) { e.params.push_back({false, v, {}}); }
  void direct(Element& e) {
    // Three components at 6 bits per byte, rounded up: 8 bits each make 24 bits in 4 bytes. With
    // the limit of 16 bits per component the sum is 48, which fits the 64-bit accumulator.
    const int bytes = (3 * m_.colour_bits + 5) / 6;
    std::uint64_t bits = 0;
    for (int k = 0; k < bytes; ++k) {
      skip();
      if (pos_ >= p_.size()) throw Failure{"a colour runs past the file"};
      const auto c = static_cast<unsigned char>(p_[pos_++]);
      if (c < 0x40 || c > 0x7F) throw Failure{"a colour byte out of range"};
      bits = (bits << 6) | (c & 0x3F);
    }
    int rgb[3] = {0, 0, 0};
    // The components are interleaved, highest bits first: R7 G7 B7 R6 G6 B6 in the first byte. At
    // 8 bits the shift runs from 23 for the top red bit down to 0 for the lowest blue one. Pure
    // red (255, 0, 0) is four bytes of 0x64. Filler bits at the end are not used.
    for (int b = m_.colour_bits - 1; b >= 0; --b) {
      for (int k = 0; k < 3; ++k) {
        const int shift = 6 * bytes - 1 - (3 * (m_.colour_bits - 1 - b) + k);
        rgb[k] |= static_cast<int>((bits >> shift) & 1) << b;
      }
    }
    for (int v : rgb) num(e, v);
  }
  // LX, LY and POINTS belong to the caller and carry the last point from one call to the next, for
  // lists whose points are stored as offsets.
  void one(Element& e, char t, bool list, std::int64_t& lx, std::int64_t& ly, int& points) {
    switch (t) {
      case 'I': num(e, static_cast<double>(integer(m_.int_bits))); break;
      case 'X': num(e, static_cast<double>(integer(m_.index_bits))); break;
      case 'E': num(e, static_cast<double>(integer(16))); break;
      case 'K': num(e, static_cast<double>(integer(m_.colour_index_bits + 1))); break;
      case 'C':
        if (m_.direct_colour) direct(e); else num(e, static_cast<double>(integer(m_.colour_index_bits + 1)));
        break;
      case 'D': direct(e); break;
      case 'R': case 'V': case 'W': case 'M': case 'G': case 'F': num(e, fixed() / 65536.0); break;
      case 'P': {
        std::int64_t x = fixed(), y = fixed();
        // In such a list the first point is absolute and the others are relative to the one
        // before: (1,1) and (2,3) decode to (1,1) and (3,4). Absolute values are stored, so they
        // compare with the other encodings.
        if (list && points > 0) {
          x += lx;
          y += ly;
        }
        lx = x;
        ly = y;
        points += 1;
        num(e, x / 65536.0);
        num(e, y / 65536.0);
        break;
      }
      case 'S': case 'T': e.params.push_back({true, 0, string()}); break;
      default: throw Failure{"bad parameter type"};
    }
  }
  void by_spec(Element& e, std::string_view spec) {
    // Offsets are used for LINE and POLYGON; points of other elements are read as absolute.
    const bool list = e.cls == 4 && (e.id == 1 || e.id == 7);
    std::int64_t lx = 0, ly = 0;
    int points = 0;
    const std::size_t star = spec.find('*');
    for (std::size_t k = 0; k < std::min(star, spec.size()); ++k) one(e, spec[k], list, lx, ly, points);
    if (star == std::string_view::npos) return;
    // With no length to go by, the group repeats until an opcode or the end of the file comes up.
    // A group cut short fails in the read of its next parameter.
    while (at_parameter())
      for (char t : spec.substr(star + 1)) one(e, t, list, lx, ly, points);
  }
  // A precision in bits, within what this reader takes.
  int bits(int lo, int hi) {
    // Read in the integer precision still in force. The callers' upper limits keep later
    // arithmetic in range: 16 for colours in direct(), and 31 for colour indices, which are read
    // with one bit more.
    const std::int64_t b = integer(m_.int_bits);
    if (b < lo || b > hi) throw Failure{"a precision no reader takes"};
    return static_cast<int>(b);
  }
  // Consumes the list mode and checks it but does not store it, so the parameters line up with
  // those of the other encodings.
  void mode_zero() {
    if (integer(16) != 0) throw Failure{"a list mode this reader does not take"};
  }
  void element(std::vector<Element>& out, bool& ended) {
    // The caller has run skip() and checked for the end, so there is a byte here and it is not a
    // format effector.
    const auto c = static_cast<unsigned char>(p_[pos_]);
    int key = 0;
    if (c >= 0x20 && c <= 0x2F) {
      key = c;
      pos_ += 1;
    } else if (c >= 0x30 && c <= 0x3F) {
      if (pos_ + 1 >= p_.size()) throw Failure{"an opcode runs past the file"};
      key = c * 256 + static_cast<unsigned char>(p_[pos_ + 1]);
      pos_ += 2;
    } else {
      throw Failure{"a byte where an opcode belongs"};
    }
    const auto it = opcodes_.find(key);
    if (it == opcodes_.end()) throw Failure{"unknown opcode " + std::to_string(key)};
    const int cls = it->second.first;
    const bool closing = it->second.second >= 1000;
    // Takes the mark of the closing bracket off again: 1012 gives closing and id 12.
    const int id = it->second.second % 1000;
    Element e{cls, id, {}};
    if (cls == 1 && id == 12) {
      // An opening is taken only outside the bracket and a closing only inside it. The elements
      // between come through this same function, with no nested reader.
      if (closing != defaults_) throw Failure{"a defaults bracket out of order"};
      defaults_ = !closing;
      e.params.push_back({false, closing ? 1.0 : 0.0, {}});
    } else {
      if (cls == 0 && id == 1) {
        if (pos_ + 1 < p_.size() && p_[pos_] == 0x1B && p_[pos_ + 1] == '\\') pos_ += 2;
      }
      // The lookup cannot fail, since the opcode map was filled from the same table.
      parameters(e, *find_spec(cls, id));
    }
    // The next byte must begin an opcode or the file must end; otherwise the parameters were
    // misread or are too many.
    if (at_parameter()) throw Failure{"parameters left over in element " + std::to_string(cls) + "," + std::to_string(id)};
    out.push_back(e);
    if (cls == 0 && id == 2) ended = true;
  }
  void parameters(Element& e, const Spec& spec) {
    switch (spec.cls * 100 + spec.id) {
      case 104: m_.int_bits = bits(2, 32); num(e, m_.int_bits); return;
      case 106: m_.index_bits = bits(2, 32); num(e, m_.index_bits); return;
      case 107: m_.colour_bits = bits(1, 16); num(e, m_.colour_bits); return;
      case 108: m_.colour_index_bits = bits(1, 31); num(e, m_.colour_index_bits); return;
      case 105: case 302:
        for (int k = 0; k < 4; ++k) num(e, static_cast<double>(integer(m_.int_bits)));
        // fixed() yields counts of 1/65536, that is 2^-16, so a file that declares another
        // exponent than -16 would be read with wrong values and is refused.
        if (e.num(2) != -16 || e.num(3) != 1) throw Failure{"a real precision this reader does not take"};
        return;
      // Kept as one string here, while the binary form gives a count and numbers, so this element
      // does not compare with the binary one.
      case 111: e.params.push_back({true, 0, string()}); return;
      case 409: {
        by_spec(e, "PPP");
        const auto nx = integer(m_.int_bits), ny = integer(m_.int_bits), local = integer(m_.int_bits);
        // The list mode stands between the local precision and the cells and must be consumed
        // here, or it would be taken for the first cell.
        mode_zero();
        num(e, static_cast<double>(nx));
        num(e, static_cast<double>(ny));
        num(e, static_cast<double>(local));
        for (std::int64_t k = 0; k < nx * ny; ++k) num(e, static_cast<double>(integer(m_.colour_index_bits + 1)));
        return;
      }
      case 532: {
        const auto index = integer(m_.index_bits), nx = integer(m_.int_bits), ny = integer(m_.int_bits),
                   local = integer(m_.int_bits);
        mode_zero();
        for (double v : {double(index), double(nx), double(ny), double(local)}) num(e, v);
        for (std::int64_t k = 0; k < nx * ny; ++k) num(e, static_cast<double>(integer(m_.colour_index_bits + 1)));
        return;
      }
      case 534:
        // The starting index comes before the list mode, the colours after it; their number is
        // open and ends at the next opcode.
        num(e, static_cast<double>(integer(m_.colour_index_bits + 1)));
        mode_zero();
        while (at_parameter()) direct(e);
        return;
      default:
        break;
    }
    by_spec(e, spec.params);
    BinaryReader::apply_modes(e, m_);
  }

  std::string_view p_;
  std::size_t pos_ = 0;
  Modes& m_;
  // True between the opening and the closing of the defaults replacement.
  bool defaults_ = false;
  std::map<int, std::pair<int, int>> opcodes_;
};

// ---------------------------------------------------------------------------------------------
// Clear-text encoding.
struct Token {
  // Words are kept folded, strings without their quotes and with doubled quotes reduced to one,
  // numbers with their spelling, which error messages show.
  enum Kind { Number, Text, Word } kind;
  std::string text;
  double value = 0;
  // True when the spelling has no point and no exponent, so "3.0" is refused where an integer is
  // due although its value is whole.
  bool integral = false;
};

// Works in two stages: statement() cuts the text into the tokens of one statement, then element()
// reads them through toks_ and k_. The readers of single values see tokens, never the text.
class ClearTextReader {
 public:
  ClearTextReader(std::string_view data, Modes& m) : p_(data), m_(m) {}
  void decode(std::vector<Element>& out) {
    bool ended = false;
    while (!ended) {
      std::vector<Token> toks;
      if (!statement(toks)) throw Failure{"no END METAFILE"};
      // A lone separator makes an empty statement, which is legal and has no effect.
      if (toks.empty()) continue;
      if (toks[0].kind != Token::Word) throw Failure{"a statement without an element name"};
      element(toks, out, ended);
    }
  }

 private:
  // Reads one statement up to ";" or "/": false at the end of the file.
  bool statement(std::vector<Token>& toks) {
    for (;;) {
      // Commas and parentheses are treated as blanks, so "(1,2)" and "1 2" give the same tokens.
      while (pos_ < p_.size() && (std::isspace(static_cast<unsigned char>(p_[pos_])) ||
                                  p_[pos_] == ',' || p_[pos_] == '(' || p_[pos_] == ')'))
        ++pos_;
      if (pos_ >= p_.size()) {
        // Running out of text is a clean end only between statements; tokens without a closing ";"
        // or "/" are an error.
        if (!toks.empty()) throw Failure{"a statement without its end"};
        return false;
      }
      const char c = p_[pos_];
      if (c == ';' || c == '/') {
        ++pos_;
        return true;
      }
      // A comment runs from one percent sign to the next and may stand between any two tokens of a
      // statement.
      if (c == '%') {
        const std::size_t end = p_.find('%', pos_ + 1);
        if (end == std::string_view::npos) throw Failure{"a comment without its end"};
        pos_ = end + 1;
      } else if (c == '"' || c == '\'') {
        std::string text;
        ++pos_;
        for (;;) {
          if (pos_ >= p_.size()) throw Failure{"a string without its end"};
          // Inside a string the quote that opened it is written twice: 'it''s' gives it's. The
          // other kind of quote is plain text there.
          if (p_[pos_] == c) {
            if (pos_ + 1 < p_.size() && p_[pos_ + 1] == c) {
              text += c;
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          text += p_[pos_++];
        }
        toks.push_back({Token::Text, text});
      } else {
        const std::size_t start = pos_;
        while (pos_ < p_.size() && !std::isspace(static_cast<unsigned char>(p_[pos_])) &&
               std::string_view(",;/()\"'%").find(p_[pos_]) == std::string_view::npos)
          ++pos_;
        const std::string word(p_.substr(start, pos_ - start));
        if (word.empty()) throw Failure{"a character no statement takes"};
        const char first = word[0];
        // The first character settles the kind of token, so an element name cannot begin with a
        // digit, a sign or a point.
        if (std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.') {
          char* end = nullptr;
          const double v = std::strtod(word.c_str(), &end);
          // The whole word has to be used: strtod would accept the 12 of "12AB" and leave the rest
          // unread.
          if (end != word.c_str() + word.size()) throw Failure{"a malformed number " + word};
          const bool integral = word.find_first_of(".eE") == std::string::npos;
          toks.push_back({Token::Number, word, v, integral});
        } else {
          toks.push_back({Token::Word, fold(word)});
        }
      }
    }
  }

  // Hands out the tokens in order and fails when they run out, so readers of single values need no
  // check of their own.
  const Token& next() {
    if (k_ >= toks_->size()) throw Failure{"too few parameters"};
    return (*toks_)[k_++];
  }
  double number() {
    const Token& t = next();
    if (t.kind != Token::Number) throw Failure{"a number expected, not " + t.text};
    return t.value;
  }
  // LO and HI are inclusive. Values stay double, as in Param; the limits used here are far below
  // 2^53, so whole numbers are exact.
  double integer(double lo, double hi) {
    const Token& t = next();
    if (t.kind != Token::Number || !t.integral) throw Failure{"an integer expected, not " + t.text};
    if (t.value < lo || t.value > hi) throw Failure{"an integer beyond its precision: " + t.text};
    return t.value;
  }
  double real() {
    const double v = number();
    if (v < m_.real_min || v > m_.real_max) throw Failure{"a real beyond its precision"};
    return v;
  }
  // A real VDC is not held to the REALPREC range, which real() applies to other reals.
  double vdc() { return m_.vdc_real ? number() : integer(m_.vdc_int_min, m_.vdc_int_max); }
  void num(Element& e, double v) { e.params.push_back({false, v, {}}); }
  void direct(Element& e) {
    for (int k = 0; k < 3; ++k) num(e, integer(0, m_.colour_max));
  }
  // WHICH counts the E types of the element and picks the keyword list: in TEXTALIGN ("EERR") the
  // first E uses the horizontal words and the second the vertical ones. The result is the position
  // in that list, so "CTR" gives 2.
  double enumerated(const Spec& spec, int which) {
    const Token& t = next();
    if (t.kind != Token::Word) throw Failure{"a keyword expected"};
    if (which >= static_cast<int>(spec.enums.size())) throw Failure{"no keywords for " + std::string(spec.name)};
    const auto& words = spec.enums[static_cast<std::size_t>(which)];
    for (std::size_t k = 0; k < words.size(); ++k) {
      std::string_view alts = words[k];
      for (;;) {
        // Goes through the spellings between the bars. Without a bar substr runs to the end, so a
        // single spelling takes the same path.
        const std::size_t bar = alts.find('|');
        if (fold(alts.substr(0, bar)) == t.text) return static_cast<double>(k);
        if (bar == std::string_view::npos) break;
        alts = alts.substr(bar + 1);
      }
    }
    throw Failure{"an unknown keyword " + t.text};
  }
  void one(Element& e, const Spec& spec, char t, int& enum_count) {
    switch (t) {
      case 'I': num(e, integer(m_.int_min, m_.int_max)); break;
      case 'X': num(e, integer(m_.index_min, m_.index_max)); break;
      case 'E': num(e, enumerated(spec, enum_count++)); break;
      case 'K': num(e, integer(0, m_.colour_index_max)); break;
      case 'C': if (m_.direct_colour) direct(e); else num(e, integer(0, m_.colour_index_max)); break;
      case 'D': direct(e); break;
      case 'R': case 'F': num(e, real()); break;
      case 'V': num(e, vdc()); break;
      case 'P': num(e, vdc()); num(e, vdc()); break;
      case 'S': case 'T': {
        const Token& s = next();
        if (s.kind != Token::Text) throw Failure{"a string expected"};
        e.params.push_back({true, 0, s.text});
        break;
      }
      case 'W': num(e, m_.line_mode == 0 ? vdc() : real()); break;
      case 'M': num(e, m_.marker_mode == 0 ? vdc() : real()); break;
      case 'G': num(e, m_.edge_mode == 0 ? vdc() : real()); break;
      default: throw Failure{"bad parameter type"};
    }
  }
  void by_spec(Element& e, const Spec& spec, std::string_view params) {
    int enums = 0;
    const std::size_t star = params.find('*');
    for (std::size_t k = 0; k < std::min(star, params.size()); ++k) one(e, spec, params[k], enums);
    if (star == std::string_view::npos) return;
    while (k_ < toks_->size()) {
      // Each round starts from the same keyword list. In POLYGONSET ("*PE") there is one list;
      // counting on would ask for a second list at the second point and fail.
      int repeat_enums = enums;
      for (char t : params.substr(star + 1)) one(e, spec, t, repeat_enums);
    }
  }
  void element(const std::vector<Token>& toks, std::vector<Element>& out, bool& ended) {
    toks_ = &toks;
    // Token 0 is the element name; the parameters start at 1.
    k_ = 1;
    const std::string& name = toks[0].text;
    const Spec* spec = nullptr;
    bool closing = false;
    // The closing name is not in the table, since it shares the entry (1,12) with the opening one;
    // the parameter 0 or 1 tells them apart, as in the other encodings.
    if (name == "ENDMFDEFAULTS") {
      spec = find_spec(1, 12);
      closing = true;
    } else {
      for (const Spec& s : specs())
        if (s.name == name) spec = &s;
    }
    if (spec == nullptr) throw Failure{"unknown element " + name};
    Element e{spec->cls, spec->id, {}};
    switch (spec->cls * 100 + spec->id) {
      // Clear text gives a precision as the smallest and largest value, not in bits, so the
      // parameters of the precision elements differ from those of the other two encodings.
      case 104: m_.int_min = integer(-1e9, 0); m_.int_max = integer(0, 1e9); num(e, m_.int_min); num(e, m_.int_max); break;
      case 106: m_.index_min = integer(-1e9, 0); m_.index_max = integer(0, 1e9); num(e, m_.index_min); num(e, m_.index_max); break;
      case 107: m_.colour_max = integer(1, 1e10); num(e, m_.colour_max); break;
      case 108: m_.colour_index_max = integer(1, 1e10); num(e, m_.colour_index_max); break;
      case 301: m_.vdc_int_min = integer(-1e10, 0); m_.vdc_int_max = integer(0, 1e10); num(e, m_.vdc_int_min); num(e, m_.vdc_int_max); break;
      case 105: case 302: {
        const double lo = number(), hi = number(), digits = integer(0, 100);
        // Only REALPREC sets limits that are enforced; the values of VDCREALPREC are just
        // recorded.
        if (spec->cls == 1) {
          m_.real_min = lo;
          m_.real_max = hi;
        }
        num(e, lo);
        num(e, hi);
        num(e, digits);
        break;
      }
      case 111: {
        const Token& t = next();
        if (t.kind != Token::Text) throw Failure{"an element list is a string"};
        e.params.push_back({true, 0, t.text});
        break;
      }
      case 112:
        if (closing != defaults_) throw Failure{"a defaults bracket out of order"};
        defaults_ = !closing;
        num(e, closing ? 1 : 0);
        break;
      case 409: {
        by_spec(e, *spec, "PPP");
        // The three numbers are the last before the cells. The product can reach 1e12, which a
        // double counts exactly, and missing cells end the loop through next().
        const double nx = integer(0, 1e6), ny = integer(0, 1e6), local = integer(0, 64);
        for (double v : {nx, ny, local}) num(e, v);
        for (double k = 0; k < nx * ny; ++k) num(e, integer(0, m_.colour_index_max));
        break;
      }
      case 532: {
        const double index = integer(m_.index_min, m_.index_max), nx = integer(0, 1e6),
                     ny = integer(0, 1e6), local = integer(0, 64);
        for (double v : {index, nx, ny, local}) num(e, v);
        for (double k = 0; k < nx * ny; ++k) num(e, integer(0, m_.colour_index_max));
        break;
      }
      case 534:
        num(e, integer(0, m_.colour_index_max));
        while (k_ < toks.size()) direct(e);
        break;
      default:
        by_spec(e, *spec, spec->params);
        // Reached for the elements that set a mode, as none of them has a case of its own above.
        BinaryReader::apply_modes(e, m_);
        break;
    }
    // Too few tokens fail in next(); this catches too many.
    if (k_ != toks.size()) throw Failure{"parameters left over in " + name};
    out.push_back(e);
    if (e.cls == 0 && e.id == 2) ended = true;
  }

  std::string_view p_;
  std::size_t pos_ = 0;
  Modes& m_;
  // Borrowed from decode() for the length of one element() call; it points to a dead vector
  // between statements.
  const std::vector<Token>* toks_ = nullptr;
  std::size_t k_ = 0;
  bool defaults_ = false;
};

}  // namespace detail

// Decodes DATA in ENCODING (2 character, 3 binary, 4 clear text). The file must begin with
// BEGIN METAFILE and end with END METAFILE.
inline Decoded decode(std::string_view data, int encoding) {
  Decoded d;
  // Fresh for every call, so nothing that one file sets carries over to the next.
  detail::Modes modes;
  try {
    if (encoding == 3) {
      bool ended = false;
      detail::BinaryReader(data, modes).decode(d.elements, ended);
      // The binary reader reports the end through a flag because it also reads defaults
      // replacements, which have no END METAFILE; for a whole file the check is made here.
      if (!ended) throw detail::Failure{"no END METAFILE"};
    } else if (encoding == 2) {
      detail::CharacterReader(data, modes).decode(d.elements);
    } else {
      // Any value other than 2 and 3 is read as clear text.
      detail::ClearTextReader(data, modes).decode(d.elements);
    }
    // Checked after decoding, so a failure inside the file is reported in preference to this one.
    if (d.elements.empty() || d.elements.front().cls != 0 || d.elements.front().id != 1)
      throw detail::Failure{"no BEGIN METAFILE"};
  } catch (const detail::Failure& f) {
    // The first failure ends the decoding; its text becomes the error and the elements gathered so
    // far are returned with it.
    d.error = f.what;
  }
  return d;
}

}  // namespace cgmtest
