// Build-time converter of the stroke fonts: reads the font-0 design (tools/font0.txt) and the
// Hershey glyph files of the system's hershey-fonts-data package and writes one C++ source with
// the packed tables the text routines read (the program itself reads no font file).
//
//   fontgen HERSHEY_DIR FONT0_DESIGN OUTPUT.cpp
//
// Fonts 1-7 are 16-bit stroke words: bits 15-12 operation (0 end/return, 1 call of the word
// offset in bits 11-0, 2 draw, 3 move), bits 11-6 x field (10 + x from the glyph's left edge),
// bits 5-0 y field (11 + y above the baseline). The Latin-1 upper half of fonts 1-4 is composed
// here: a call of the base letter plus accent strokes, or signs taken from other glyph files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/national.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "fontgen: %s\n", why.c_str());
  std::exit(1);
}

constexpr int kMaxPoints = 100;   // the point buffer of the text routines
constexpr int kCallReach = 4096;  // offsets a call word can hold
constexpr int kBlankWidth = 20;

struct P {
  int x, y;
};
using Stroke = std::vector<P>;
struct Glyph {
  int width = 0;
  std::vector<Stroke> strokes;
};

// ---------------------------------------------------------------------------------------------
// Hershey files: one glyph a line: number (5), pair count (3), left and right bound, then the
// points as character pairs offset from 'R', " R" lifting the pen, y downward, baseline at +9.

std::vector<Glyph> read_jhf(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  std::ifstream f(path);
  if (!f) fail("cannot read " + path + " (install the package hershey-fonts-data)");
  std::vector<Glyph> out;
  for (std::string line; std::getline(f, line);) {
    if (line.size() < 10) continue;
    const int pairs = std::atoi(line.substr(5, 3).c_str());
    const int left = line[8] - 'R', right = line[9] - 'R';
    Glyph g;
    g.width = right - left;
    Stroke cur;
    for (int i = 1; i < pairs; ++i) {
      const std::size_t at = 10 + 2 * static_cast<std::size_t>(i - 1);
      if (at + 1 >= line.size() + 1) fail(path + ": short glyph line");
      if (line[at] == ' ' && line[at + 1] == 'R') {
        if (!cur.empty()) g.strokes.push_back(cur);
        cur.clear();
        continue;
      }
      cur.push_back({(line[at] - 'R') - left, 9 - (line[at + 1] - 'R')});
    }
    if (!cur.empty()) g.strokes.push_back(cur);
    out.push_back(g);
  }
  if (out.size() != 96) fail(path + ": expected 96 glyphs");
  return out;
}

struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
};
Box box_of(const Glyph& g) {
  Box b;
  for (const auto& s : g.strokes)
    for (const P& p : s) {
      b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
      b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
    }
  return b;
}

// A copy scaled by S about the origin and moved by (DX, DY).
Glyph moved(const Glyph& g, double s, int dx, int dy) {
  Glyph out;
  out.width = static_cast<int>(std::lround(g.width * s));
  for (const auto& st : g.strokes) {
    Stroke n;
    for (const P& p : st)
      n.push_back({static_cast<int>(std::lround(p.x * s)) + dx,
                   static_cast<int>(std::lround(p.y * s)) + dy});
    out.strokes.push_back(n);
  }
  return out;
}

// Turned half round about (width / 2, 7): "!" and "?" become the inverted signs.
Glyph turned(const Glyph& g) {
  Glyph out = g;
  for (auto& st : out.strokes)
    for (P& p : st) p = {g.width - p.x, 14 - p.y};
  return out;
}

void append(Glyph& to, const Glyph& from) {
  to.strokes.insert(to.strokes.end(), from.strokes.begin(), from.strokes.end());
}

// ---------------------------------------------------------------------------------------------
// Fonts 1-7.

struct FontData {
  std::vector<std::uint16_t> words;   // all fonts' stroke data
  std::vector<int> first;             // first word of each font
  std::vector<int> widths, glyphs;    // the rows of all fonts
  std::vector<int> nat_widths, nat_glyphs;   // 4 pages x 11 languages x 12 positions
};

using gfx::kNationalCodes;
// The characters each language draws at the twelve positions (Latin-1 codes).
constexpr const auto& kNational = gfx::kNationalLatin1;

int national_position(int code) {
  for (int k = 0; k < 12; ++k)
    if (kNationalCodes[k] == code) return k + 1;
  return 0;
}

class FontWriter {
 public:
  FontWriter(FontData& d, int font) : d_(d), font_(font), base_(static_cast<int>(d.words.size())) {
    d_.first.push_back(base_);
  }
  int size() const { return static_cast<int>(d_.words.size()) - base_; }

  // Writes GLYPH (after an optional call of the glyph at CALL) and returns its offset.
  int emit(const Glyph& g, int call = -1, int call_points = 0) {
    const int at = size();
    int points = call_points;
    if (call >= 0) {
      if (call >= kCallReach) fail("font " + std::to_string(font_) + ": call beyond reach");
      d_.words.push_back(static_cast<std::uint16_t>(0x1000 | call));
    }
    for (const auto& s : g.strokes) {
      for (std::size_t i = 0; i < s.size(); ++i) {
        const int xf = 10 + s[i].x, yf = 11 + s[i].y;
        if (xf < 0 || xf > 63 || yf < 0 || yf > 63)
          fail("font " + std::to_string(font_) + ": point (" + std::to_string(s[i].x) + ", " + std::to_string(s[i].y) + ") outside the fields");
        d_.words.push_back(static_cast<std::uint16_t>(((i == 0 ? 3 : 2) << 12) | (xf << 6) | yf));
        points += 1;
      }
    }
    if (points > kMaxPoints)
      fail("font " + std::to_string(font_) + ": glyph of " + std::to_string(points) + " points");
    d_.words.push_back(0);
    points_[at] = points;
    return at;
  }
  int points(int offset) const { return points_.at(offset); }

 private:
  FontData& d_;
  int font_;
  int base_;
  std::map<int, int> points_;
};

struct Accent {
  Glyph cap, small;
};

Glyph strokes(std::initializer_list<Stroke> s) {
  Glyph g;
  g.strokes = s;
  return g;
}

// Accents drawn around x = 0 at the height of capitals; the lower-case form sits 7 lower.
std::map<std::string, Accent> make_accents() {
  auto dots = [](std::initializer_list<P> centres) {
    Glyph g;
    for (P c : centres)
      g.strokes.push_back({{c.x - 1, c.y}, {c.x, c.y + 1}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x - 1, c.y}});
    return g;
  };
  std::map<std::string, Glyph> cap = {
      {"grave", strokes({{{-3, 28}, {1, 24}}})},
      {"acute", strokes({{{-1, 24}, {3, 28}}})},
      {"circ", strokes({{{-4, 24}, {0, 28}, {4, 24}}})},
      {"tilde", strokes({{{-5, 25}, {-3, 27}, {2, 25}, {4, 27}}})},
      {"diaer", dots({{-4, 26}, {4, 26}})},
      {"ring", strokes({{{-1, 28}, {1, 28}, {2, 27}, {2, 25}, {1, 24}, {-1, 24}, {-2, 25}, {-2, 27}, {-1, 28}}})},
      {"macron", strokes({{{-5, 26}, {5, 26}}})},
  };
  std::map<std::string, Accent> out;
  for (auto& [name, g] : cap) out[name] = {g, moved(g, 1, 0, -7)};
  const Glyph cedilla = strokes({{{0, 0}, {0, -2}, {2, -4}, {-1, -6}}});
  out["cedil"] = {cedilla, cedilla};
  return out;
}

struct Sources {
  std::vector<Glyph> mathlow, symbolic, greek;
};

void build_latin_font(FontData& d, int font, const std::vector<Glyph>& ascii, const Sources& src) {
  FontWriter w(d, font);
  const auto accents = make_accents();
  const double slant = font == 3 ? 0.22 : 0.0;   // the italic leans its accents with it
  auto glyph = [&](int code) -> const Glyph& { return ascii.at(code - 32); };

  std::array<int, 96> ascii_at{};
  const int blank = w.emit(Glyph{});
  // Letters that composed glyphs call come first, so that every call reaches them.
  const std::string called = "ACDEILNOUYacenopuy";
  for (char c : called) ascii_at[c - 32] = w.emit(glyph(c));
  for (int c = 33; c < 128; ++c)
    if (called.find(static_cast<char>(c)) == std::string::npos) ascii_at[c - 32] = w.emit(glyph(c));

  auto accent = [&](const std::string& name, bool capital, int centre) {
    Glyph g = capital ? accents.at(name).cap : accents.at(name).small;
    for (auto& s : g.strokes)
      for (P& p : s) p.x += centre + static_cast<int>(std::lround(slant * p.y));
    return g;
  };
  struct Made {
    int call = -1;   // ASCII code called first
    Glyph g;
  };
  auto on = [&](int base, const std::string& acc) {
    const Glyph& b = glyph(base);
    const bool capital = base < 'a';
    Made m{base, accent(acc, capital, b.width / 2)};
    m.g.width = b.width;
    return m;
  };
  auto copy = [&](const Glyph& g) { return Made{-1, g}; };
  auto with = [&](int base, Glyph extra) {
    extra.width = glyph(base).width;
    return Made{base, extra};
  };
  auto first_x = [&](int code) { return glyph(code).strokes.at(0).at(0).x; };
  auto superscript = [&](int code) { return moved(glyph(code), 0.5, 1, 11); };
  auto fraction = [&](int num, int den) {
    Glyph a = moved(glyph(num), 0.5, 0, 10);
    Glyph b = moved(glyph(den), 0.5, a.width + 3, 0);
    Glyph g = a;
    append(g, b);
    g.strokes.push_back({{a.width - 1, 0}, {a.width + 5, 21}});
    g.width = a.width + b.width + 4;
    return g;
  };
  auto standalone = [&](const std::string& acc, bool capital) {
    Glyph g = accent(acc, capital, 8);
    g.width = 16;
    return g;
  };
  auto centred = [&](const Glyph& outer, const Glyph& inner) {
    const Box bo = box_of(outer), bi = box_of(moved(inner, 0.5, 0, 0));
    Glyph g = outer;
    append(g, moved(inner, 0.5, (bo.x0 + bo.x1) / 2 - (bi.x0 + bi.x1) / 2,
                    (bo.y0 + bo.y1) / 2 - (bi.y0 + bi.y1) / 2));
    return g;
  };
  auto crossed = [&](int base) {
    const Box b = box_of(glyph(base));
    return with(base, strokes({{{b.x0 - 1, b.y0 - 1}, {b.x1 + 1, b.y1 + 1}}}));
  };
  auto dotless_i = [&]() {
    Glyph g;
    g.width = glyph('i').width;
    for (const auto& s : glyph('i').strokes) {
      int lowest = 1 << 20;
      for (const P& p : s) lowest = std::min(lowest, p.y);
      if (lowest < 16) g.strokes.push_back(s);
    }
    return g;
  };
  auto on_glyph = [&](Glyph base, const std::string& acc) {
    append(base, accent(acc, false, base.width / 2));
    return Made{-1, base};
  };

  std::vector<Made> latin(96);
  const std::array<std::string, 4> acc4 = {"grave", "acute", "circ", "diaer"};
  const std::array<std::string, 6> acc6 = {"grave", "acute", "circ", "tilde", "diaer", "ring"};
  for (int i = 0; i < 6; ++i) {
    latin[192 - 160 + i] = on('A', acc6[i]);
    latin[224 - 160 + i] = on('a', acc6[i]);
  }
  for (int i = 0; i < 4; ++i) {
    latin[200 - 160 + i] = on('E', acc4[i]);
    latin[232 - 160 + i] = on('e', acc4[i]);
    latin[204 - 160 + i] = on('I', acc4[i]);
    latin[236 - 160 + i] = on_glyph(dotless_i(), acc4[i]);
    latin[217 - 160 + i] = on('U', acc4[i]);
    latin[249 - 160 + i] = on('u', acc4[i]);
  }
  for (int i = 0; i < 6; ++i) {
    if (i == 5) continue;
    latin[210 - 160 + i] = on('O', acc6[i]);
    latin[242 - 160 + i] = on('o', acc6[i]);
  }
  latin[199 - 160] = on('C', "cedil");
  latin[231 - 160] = on('c', "cedil");
  latin[209 - 160] = on('N', "tilde");
  latin[241 - 160] = on('n', "tilde");
  latin[221 - 160] = on('Y', "acute");
  latin[253 - 160] = on('y', "acute");
  latin[255 - 160] = on('y', "diaer");
  latin[161 - 160] = copy(turned(glyph('!')));
  {
    const int cx = glyph('c').width / 2;
    latin[162 - 160] = with('c', strokes({{{cx, -3}, {cx, 17}}}));
  }
  {
    const int sx = first_x('L');
    latin[163 - 160] = with('L', strokes({{{sx - 3, 11}, {sx + 6, 11}}}));
  }
  {
    const Box b = box_of(glyph('o'));
    Glyph g = glyph('o');
    g.strokes.push_back({{b.x0, b.y0}, {b.x0 - 3, b.y0 - 3}});
    g.strokes.push_back({{b.x1, b.y0}, {b.x1 + 3, b.y0 - 3}});
    g.strokes.push_back({{b.x0, b.y1}, {b.x0 - 3, b.y1 + 3}});
    g.strokes.push_back({{b.x1, b.y1}, {b.x1 + 3, b.y1 + 3}});
    g.width += 4;
    latin[164 - 160] = copy(g);
  }
  {
    const int cx = glyph('Y').width / 2;
    latin[165 - 160] = with('Y', strokes({{{cx - 5, 9}, {cx + 5, 9}}, {{cx - 5, 5}, {cx + 5, 5}}}));
  }
  {
    const int cx = glyph('|').width / 2;
    Glyph g = strokes({{{cx, 25}, {cx, 12}}, {{cx, 6}, {cx, -7}}});
    g.width = glyph('|').width;
    latin[166 - 160] = copy(g);
  }
  latin[167 - 160] = copy(src.symbolic.at(105 - 32));
  latin[168 - 160] = copy(standalone("diaer", false));
  latin[169 - 160] = copy(centred(glyph('O'), glyph('c')));
  {
    Glyph a = moved(glyph('a'), 0.6, 1, 11);
    a.strokes.push_back({{2, 9}, {a.width, 9}});
    a.width += 2;
    latin[170 - 160] = copy(a);
    Glyph o = moved(glyph('o'), 0.6, 1, 11);
    o.strokes.push_back({{2, 9}, {o.width, 9}});
    o.width += 2;
    latin[186 - 160] = copy(o);
  }
  {
    Glyph g = strokes({{{8, 12}, {3, 7}, {8, 2}}, {{14, 12}, {9, 7}, {14, 2}}});
    g.width = 17;
    latin[171 - 160] = copy(g);
    Glyph h = strokes({{{3, 12}, {8, 7}, {3, 2}}, {{9, 12}, {14, 7}, {9, 2}}});
    h.width = 17;
    latin[187 - 160] = copy(h);
    Glyph n = strokes({{{3, 10}, {17, 10}, {17, 5}}});
    n.width = 20;
    latin[172 - 160] = copy(n);
  }
  latin[174 - 160] = copy(centred(glyph('O'), glyph('R')));
  latin[175 - 160] = copy(standalone("macron", true));
  latin[176 - 160] = copy(src.mathlow.at(96 - 32));
  latin[177 - 160] = copy(src.mathlow.at(33 - 32));
  latin[178 - 160] = copy(superscript('2'));
  latin[179 - 160] = copy(superscript('3'));
  latin[180 - 160] = copy(standalone("acute", false));
  latin[181 - 160] = copy(src.greek.at('l' - 32));   // the Greek files put mu on l
  latin[183 - 160] = copy(moved(glyph('.'), 1, 0, 9));
  latin[184 - 160] = copy(standalone("cedil", false));
  latin[185 - 160] = copy(superscript('1'));
  latin[188 - 160] = copy(fraction('1', '4'));
  latin[189 - 160] = copy(fraction('1', '2'));
  latin[190 - 160] = copy(fraction('3', '4'));
  latin[191 - 160] = copy(turned(glyph('?')));
  {
    Glyph g = strokes({{{1, 0}, {11, 21}, {21, 21}}, {{11, 21}, {11, 0}, {21, 0}}, {{6, 10}, {11, 10}},
                       {{11, 11}, {19, 11}}});
    g.width = 23;
    latin[198 - 160] = copy(g);
  }
  {
    const int sx = first_x('D');
    latin[208 - 160] = with('D', strokes({{{sx - 3, 11}, {sx + 5, 11}}}));
  }
  latin[215 - 160] = copy(src.mathlow.at(35 - 32));
  latin[216 - 160] = crossed('O');
  latin[248 - 160] = crossed('o');
  {
    Glyph g = moved(glyph('P'), 1, 0, 0);
    const int sx = first_x('P');
    for (auto& s : g.strokes)
      for (P& p : s) p.y = static_cast<int>(std::lround(p.y * 0.6)) + 4;
    g.strokes.push_back({{sx, 0}, {sx, 21}});
    latin[222 - 160] = copy(g);
  }
  latin[223 - 160] = copy(src.greek.at('b' - 32));
  {
    Glyph g = glyph('a');
    append(g, moved(glyph('e'), 1, glyph('a').width - 5, 0));
    g.width = glyph('a').width + glyph('e').width - 5;
    latin[230 - 160] = copy(g);
  }
  latin[240 - 160] = copy(src.mathlow.at(109 - 32));
  latin[247 - 160] = copy(src.mathlow.at(120 - 32));
  {
    const int sx = first_x('p');
    latin[254 - 160] = with('p', strokes({{{sx, 14}, {sx, 21}}}));
  }

  std::array<int, 96> latin_at{}, latin_width{};
  for (int i = 0; i < 96; ++i) {
    const int code = 160 + i;
    if (code == 160 || code == 173 || code == 182) {
      latin_at[i] = blank, latin_width[i] = kBlankWidth;
      continue;
    }
    const Made& m = latin[i];
    if (m.g.width == 0 && m.g.strokes.empty()) fail("no design for code " + std::to_string(code));
    const int call = m.call >= 0 ? ascii_at[m.call - 32] : -1;
    latin_at[i] = w.emit(m.g, call, m.call >= 0 ? w.points(call) : 0);
    latin_width[i] = m.g.width;
  }

  auto entry = [&](int code, int& width, int& glyph_at) {
    if (code < 128) {
      width = code == 32 ? kBlankWidth : glyph(code).width;
      glyph_at = code == 32 ? blank : ascii_at[code - 32];
    } else {
      width = latin_width[code - 160];
      glyph_at = latin_at[code - 160];
    }
  };
  for (int slot = 1; slot <= 192; ++slot) {
    const int code = slot <= 96 ? slot + 31 : slot + 63;
    const int k = national_position(code);
    if (k > 0) {
      d.widths.push_back(-k), d.glyphs.push_back(-k);
      continue;
    }
    int wd = 0, at = 0;
    entry(code, wd, at);
    d.widths.push_back(wd), d.glyphs.push_back(at);
  }
  for (int lang = 0; lang < 11; ++lang)
    for (int k = 0; k < 12; ++k) {
      int wd = 0, at = 0;
      entry(kNational[lang][k], wd, at);
      d.nat_widths.push_back(wd), d.nat_glyphs.push_back(at);
    }
}

void build_plain_font(FontData& d, int font, const std::vector<Glyph>& glyphs, int slots) {
  FontWriter w(d, font);
  const int blank = w.emit(Glyph{});
  for (int slot = 1; slot <= slots; ++slot) {
    if (slot == 1 || slot > 96) {
      d.widths.push_back(kBlankWidth), d.glyphs.push_back(blank);
      continue;
    }
    // The few tall signs (large braces and roots) reach below the lowest y field: they are
    // raised, and shrunk when taller than the fields, so that they keep their shape.
    Glyph g = glyphs.at(slot - 1);
    const Box b = box_of(g);
    if (!g.strokes.empty() && b.y1 - b.y0 > 63) {
      const int width = g.width;
      g = moved(g, 63.0 / (b.y1 - b.y0 + 1), 0, 0);
      g.width = width;
    }
    const Box fit = box_of(g);
    if (!g.strokes.empty() && fit.y0 < -11) g = moved(g, 1, 0, -11 - fit.y0);
    d.widths.push_back(g.width);
    d.glyphs.push_back(w.emit(g));
  }
}

// ---------------------------------------------------------------------------------------------
// Font 0: bytes of bits 7-5 operation, bit 4 pen, bits 3-0 a coordinate (11..15 = -1..-5).

struct Font0 {
  std::vector<int> bytes;
  std::array<int, 224> start{};
  std::array<int, 132> national{};
};

struct Design {
  std::string name;   // a code or a subroutine name
  bool sub = false;
  int pad_to = -1;    // an "@@N" line
  std::vector<std::string> parts;
};

int coord(int v) {
  if (v < -5 || v > 10) fail("font 0: coordinate " + std::to_string(v) + " out of range");
  return v >= 0 ? v : 10 - v;
}

// Encodes one glyph; CALLS resolves names to byte positions (0 while sizing).
std::vector<int> encode0(const Design& g, const std::map<std::string, int>& at) {
  std::vector<int> out;
  int x = 0, y = 0;
  bool first = true;
  for (const std::string& part : g.parts) {
    if (part[0] == '@') {
      const auto it = at.find(part.substr(1));
      const int pos = it == at.end() ? 0 : it->second;
      out.push_back(0x80 | ((pos >> 8) & 15));
      out.push_back(pos & 255);
      first = true;   // the callee leaves the pen anywhere: the next point is written out whole
      continue;
    }
    std::vector<P> pts;
    std::size_t i = 0;
    auto number = [&]() {
      std::size_t used = 0;
      const int v = std::stoi(part.substr(i), &used);
      i += used;
      return v;
    };
    while (i < part.size()) {
      const int px = number();
      if (i >= part.size() || part[i] != ',') fail("font 0: bad point in " + part);
      i += 1;
      pts.push_back({px, number()});
      if (i < part.size() && part[i] == '-') i += 1;
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const P p = pts[i];
      const int pen = i == 0 ? 0 : 16;
      const bool forced = first && (g.sub || !out.empty());
      first = false;
      if (!forced && pen == 0 && p.x == x && p.y == y) continue;   // the pen is there already
      if (!forced && p.y == y) {
        out.push_back(0x20 | pen | coord(p.x));
      } else if (!forced && p.x == x) {
        out.push_back(0x40 | pen | coord(p.y));
      } else {
        out.push_back(0x60 | pen | coord(p.y));
        out.push_back(coord(p.x));
      }
      x = p.x, y = p.y;
    }
  }
  out.push_back(0);
  return out;
}

Font0 build_font0(const std::string& path) {
  std::ifstream f(path);
  if (!f) fail("cannot read " + path);
  std::vector<Design> designs;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    Design d;
    if (line.rfind("@@", 0) == 0) {
      d.pad_to = std::stoi(line.substr(2));
      designs.push_back(d);
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) fail("font 0: no colon in: " + line);
    std::string head = line.substr(0, colon);
    if (head.rfind("sub ", 0) == 0) {
      d.sub = true;
      head = head.substr(4);
    }
    d.name = head;
    std::stringstream ss(line.substr(colon + 1));
    for (std::string p; ss >> p;) d.parts.push_back(p);
    designs.push_back(d);
  }
  // Sizes do not depend on positions: lay out, then encode with the positions known.
  std::map<std::string, int> at;
  int pos = 0;
  for (const Design& d : designs) {
    if (d.pad_to >= 0) {
      if (pos > d.pad_to) fail("font 0: " + std::to_string(pos) + " bytes before position " +
                               std::to_string(d.pad_to));
      std::fprintf(stderr, "fontgen: font 0 pads %d bytes\n", d.pad_to - pos);
      pos = d.pad_to;
      continue;
    }
    at[d.name] = pos;
    if (std::getenv("FONTGEN_SIZES")) std::fprintf(stderr, "%s %zu\n", d.name.c_str(), encode0(d, {}).size());
    pos += static_cast<int>(encode0(d, {}).size());
  }
  Font0 out;
  for (const Design& d : designs) {
    if (d.pad_to >= 0) {
      out.bytes.resize(static_cast<std::size_t>(d.pad_to), 0);
      continue;
    }
    const auto b = encode0(d, at);
    out.bytes.insert(out.bytes.end(), b.begin(), b.end());
  }
  if (out.bytes.size() > 1382) fail("font 0: " + std::to_string(out.bytes.size()) + " bytes");
  out.bytes.resize(1382, 0);
  auto position = [&](int code) {
    if (code == 127 || code == 160 || code == 173 || code == 182) return 0;   // drawn blank
    const auto it = at.find(std::to_string(code));
    if (it == at.end()) fail("font 0: no glyph for code " + std::to_string(code));
    return it->second;
  };
  for (int code = 32; code <= 255; ++code) {
    const int c = code >= 128 && code < 160 ? code - 32 : code;
    const int k = national_position(c);
    out.start[code - 32] = k > 0 ? -k : position(c);
  }
  for (int lang = 0; lang < 11; ++lang)
    for (int k = 0; k < 12; ++k) out.national[lang * 12 + k] = position(kNational[lang][k]);
  // Call depth: the data promise three levels at most.
  std::function<int(int, int)> depth = [&](int p, int level) -> int {
    if (level > 3) fail("font 0: calls deeper than three");
    int deepest = level;
    for (int i = p; i < 1382;) {
      const int b = out.bytes[i];
      const int op = b >> 5;
      if (op == 0) break;
      if (op >= 4) {
        deepest = std::max(deepest, depth(((b & 15) << 8) | out.bytes[i + 1], level + 1));
        i += 2;
      } else {
        i += op == 3 ? 2 : 1;
      }
    }
    return deepest;
  };
  for (const auto& [name, p] : at) (void)depth(p, 0);
  std::fprintf(stderr, "fontgen: font 0 uses %d of 1382 bytes\n", pos);
  return out;
}

template <typename T>
void write_array(std::ostream& o, const char* type, const char* name, const std::vector<T>& v) {
  o << "extern const " << type << " " << name << "[" << v.size() << "];\n";
  o << "const " << type << " " << name << "[" << v.size() << "] = {";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i % 12 == 0) o << "\n   ";
    o << " " << v[i] << ",";
  }
  o << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: fontgen HERSHEY_DIR FONT0_DESIGN OUTPUT.cpp");
  const std::string dir = argv[1];
  const Font0 f0 = build_font0(argv[2]);

  Sources simplex{read_jhf(dir, "mathlow.jhf"), read_jhf(dir, "symbolic.jhf"), read_jhf(dir, "greeks.jhf")};
  Sources complex = simplex;
  complex.greek = read_jhf(dir, "greekc.jhf");
  FontData d;
  build_latin_font(d, 1, read_jhf(dir, "rowmans.jhf"), simplex);
  build_latin_font(d, 2, read_jhf(dir, "timesr.jhf"), complex);
  build_latin_font(d, 3, read_jhf(dir, "timesi.jhf"), complex);
  build_latin_font(d, 4, read_jhf(dir, "rowmand.jhf"), complex);
  build_plain_font(d, 5, read_jhf(dir, "greeks.jhf"), 96);
  build_plain_font(d, 6, read_jhf(dir, "greekc.jhf"), 162);
  build_plain_font(d, 7, read_jhf(dir, "symbolic.jhf"), 96);
  if (d.widths.size() != 1122) fail("unexpected row count");

  std::ofstream o(argv[3]);
  o << "// Generated by tools/fontgen from tools/font0.txt and the Hershey glyph files; do not edit.\n"
       "//\n"
       "// The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the\n"
       "// U. S. National Bureau of Standards.\n"
       "// The format of the Font data in this distribution was originally created by James Hurt,\n"
       "// Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821\n"
       "// (mit-eddie!ci-dandelion!hurt).\n"
       "#include <cstdint>\n\nnamespace gfx::fontdata {\n\n";
  std::vector<int> words0;
  for (std::size_t i = 0; i < f0.bytes.size(); i += 2) words0.push_back(f0.bytes[i] * 256 + f0.bytes[i + 1]);
  write_array(o, "std::int32_t", "kFont0Words", words0);
  write_array(o, "std::int16_t", "kFont0Start", std::vector<int>(f0.start.begin(), f0.start.end()));
  write_array(o, "std::int16_t", "kFont0National", std::vector<int>(f0.national.begin(), f0.national.end()));
  write_array(o, "std::int16_t", "kWidths", d.widths);
  write_array(o, "std::int16_t", "kGlyphs", d.glyphs);
  write_array(o, "std::int16_t", "kNationalWidths", d.nat_widths);
  write_array(o, "std::int16_t", "kNationalGlyphs", d.nat_glyphs);
  write_array(o, "std::int32_t", "kFirstStroke", d.first);
  std::vector<int> words(d.words.begin(), d.words.end());
  write_array(o, "std::uint16_t", "kStrokes", words);
  o << "extern const int kStrokeCount;\nconst int kStrokeCount = " << words.size() << ";\n";
  o << "\n}  // namespace gfx::fontdata\n";
  return o ? 0 : 1;
}
