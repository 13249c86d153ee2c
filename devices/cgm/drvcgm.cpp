// The metafile driver: which elements are written, with which parameters, in which order.
//
// A metafile is the header (with a defaults replacement), then pictures: BEGIN PICTURE,
// BACKGROUND COLOUR, [SCALE MODE], BEGIN PICTURE BODY, the drawing, END PICTURE; END METAFILE at
// the release. Coordinates are VDC reals: the library's unit square maps onto U, the smaller
// side of the VDC extent.
//
// Rules that always hold:
//  1. A pending polyline (two or more points), an open fill area and an open user pattern are
//     written out before any other element: the driver writes them (write_held) before it
//     opens another element (open_element) or hands text to CGMTEX. An open fill area holds
//     no pending polyline: a fill begins by writing it.
//  2. An attribute element is written only when its value differs from the one last sent in
//     the picture; every picture starts from the metafile's own defaults, its colours and
//     line width unsent.
//  3. A clear ends the picture only when something was drawn in it: the picture layer clears
//     before every diagram, and each diagram should be a picture of its own, not follow an
//     empty one. The release ends the open picture, drawn in or not.
//  4. Only a handle PLFNAM opened (or for clear text a connected unit other than 5 and 6) is
//     written to; after a write error nothing more is, and 352 waits for the release.
//
//   CLOSED --open: header, picture 1--> PICTURE --clear v < 255, drawn in--> PICTURE (the next)
//   PICTURE --clear 255--> ENDED --end of output: file closed--> CLOSED
#include "devices/cgm/drvcgm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/cgm/cgmelm.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "platform/check.h"
#include "platform/edit.h"
#include "platform/gfxfile.h"
#include "platform/recio.h"

namespace dev {
namespace {

constexpr int kFileAccessError = 342;   // no plot file to write
constexpr int kWriteError = 352;        // the plot file is incomplete
constexpr int kOpenFlags = 1067;
constexpr int kLinePoints = 128;        // points of one POLYLINE
constexpr int kFillPoints = 10000;      // vertices of one fill area (the library's limit)
constexpr int kMostColour = 255;
constexpr int kUserPatterns = 8;
constexpr int kGeneratedPatterns = 24;
constexpr int kMostPatternSide = 1024;  // cells of a user pattern's side the driver takes

// Element classes and ids.
namespace el {
constexpr int kDelimiter = 0, kDescriptor = 1, kPicture = 2, kControl = 3, kPrimitive = 4,
              kAttribute = 5;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The attribute keys; each names one attribute element.
enum class Att { IPLTYP, CLWIDT, IPLCOL, IMKTYP, CMARSZ, IMKCOL, IFONTC, ILANGC, ITXCOL, IFAIS,
                 IFACI, IHTCH, IPATT };

// The values last sent in the picture: the metafile's defaults, except the colours and the
// line width, which no value matches, so that each picture states its first colour of every
// kind and its first line width (a drawing program that does not take colour index 1 as the
// initial colour, or 1.0 as the initial line width, still draws what was meant).
constexpr int kUnsentColour = -1;
constexpr float kUnsentWidth = -1.0f;
struct Sent {
  int line_type = 1, line_colour = kUnsentColour;
  float line_width = kUnsentWidth;
  int marker_type = 3, marker_colour = kUnsentColour;
  float marker_size = -1.0f;
  int font = 1, text_colour = kUnsentColour, charset = 1, fill_colour = kUnsentColour, style = 1,
      hatch = 1, pattern = 1;
  float char_height = -1.0f, expansion = 1.0f, spacing = 0.0f;
  std::array<float, 4> orientation{0, 1, 1, 0};   // up x, up y, base x, base y
  int pattern_columns = -1, pattern_rows = -1;
};

struct CgmState {
  // Output.
  int encoding = cgm::kCharacter;
  int output = -1;
  bool metric = false, write_extent = true;
  int status = 0;
  int language = 1;
  bool inverse_defaults = false;   // device option 8: colours 0 and 1 swapped

  // Page.
  float width = 1.42f, height = 1.0f, u = 1.0f;
  int columns = 512, rows = 512;
  float cell_w = 0, cell_h = 0;

  // Mapping.
  std::array<float, 4> viewport{1, 0.5f, 1, 0.5f}, window{1, 0.5f, 1, 0.5f};
  float xs = 1, ys = 1, xo = 0, yo = 0;
  bool map_valid = false;

  // Positions in VDC.
  float cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0;
  int pending_move = 0;            // 0 none, 1 after text, 2 move pending

  std::vector<std::array<float, 2>> line;   // the pending polyline
  std::vector<std::array<float, 2>> fill;   // vertices of the open fill area
  bool polygon_open = false;

  // Requested attributes.
  int line_code = 1, cgm_line_type = 1, colour = 1;
  float line_width = 1.0f, marker_size = 0.003f;
  float text_w = 0, text_h = 0;
  int charset = 1, font = 1;
  int hatch_mode = 0, pattern_base = 0;

  Sent sent;

  // Patterns.
  std::array<std::array<int, 2>, kUserPatterns + 1> user_size{};   // columns, rows by pattern
  std::array<int, kGeneratedPatterns + 1> pair_loaded{};          // -1 none
  bool pattern_open = false;       // a user pattern's cells are still coming
  int pattern_cells_left = 0;

  Rgb background{};
  int pictures = 0;
  bool picture_open = false, ended = false, opened = false;
  bool drawn = false;              // a primitive was drawn in the open picture
};
CgmState& st() {
  static CgmState s;
  return s;
}

// Line type codes 0-6 as metafile line types (codes 7 up: minus the code).
constexpr std::array<int, 7> kLineTypes = {3, 1, 1, 3, 2, 4, 5};
// Marker numbers 0-8 as metafile marker types.
constexpr std::array<int, 9> kMarkerTypes = {1, -1, -2, 2, 5, -5, -6, 4, 3};
constexpr std::array<Rgb, 8> kDefaultColours = {
    {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255},
     {255, 0, 255}, {255, 255, 0}}};
// Final characters of the eleven 94-character sets.
constexpr std::array<char, 11> kCharsets = {'B', '`', 'G', 'K', 'f', 'A', 'Y', 'Z', 'L', '`', 'H'};
constexpr std::array<std::string_view, 5> kStyleNames = {"HOLLOW", "SOLID", "PAT", "HATCH",
                                                         "EMPTY"};
// The 8 x 8 hatch bitmaps of the generated patterns, rows in order, bit 7 the first cell.
constexpr std::array<std::array<int, 8>, 12> kHatchBitmaps = {{
    {0x88, 0x50, 0x22, 0x50, 0x88, 0x00, 0x22, 0x00},
    {0xF8, 0x88, 0x88, 0x88, 0xF8, 0x00, 0x02, 0x00},
    {0x10, 0x28, 0x44, 0x92, 0x44, 0x28, 0x10, 0x01},
    {0x8F, 0x50, 0x20, 0x50, 0x8F, 0x88, 0x88, 0x88},
    {0x08, 0x08, 0x3E, 0x22, 0xE3, 0x22, 0x3E, 0x08},
    {0x1C, 0x22, 0x41, 0x80, 0x80, 0x80, 0x41, 0x22},
    {0x18, 0x24, 0x42, 0x81, 0x18, 0x24, 0x42, 0x81},
    {0x88, 0x44, 0x22, 0x11, 0x11, 0x22, 0x44, 0x88},
    {0x1F, 0x11, 0x11, 0x11, 0xF1, 0x11, 0x11, 0x11},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},
    {0x88, 0x50, 0x20, 0x10, 0x08, 0x04, 0x02, 0x05},
    {0x11, 0x0A, 0x04, 0x08, 0x10, 0x20, 0x40, 0xA0},
}};

constexpr gfx::DeviceCharacteristics kCharacteristics{
    .word12 = 1, .word13 = 33, .word14 = 1, .word15 = 1, .device_class = 4, .colours = 255,
    .palette = 1, .word20 = 2, .word21 = 8, .word23 = 1};
constexpr int kCharacteristicWords = 24;

// Ends an open user pattern, its missing cells given colour 0.
void end_pattern() {
  CgmState& s = st();
  if (!s.pattern_open) return;
  const std::int32_t zero = 0;
  for (; s.pattern_cells_left > 0; --s.pattern_cells_left) CGMINT({&zero, 1});
  s.pattern_open = false;
  CGMEND();
}

// A POLYLINE or POLYGON (ID) of POINTS.
void point_list_element(int id, const std::vector<std::array<float, 2>>& points) {
  CGMELM(el::kPrimitive, id);
  CGMLEN(8 * static_cast<int>(points.size()));
  for (const auto& p : points) CGMPNT(p[0], p[1]);
  CGMEND();
}

// Writes the pending polyline when it has two or more points, after ending an open pattern;
// the buffer is empty after.
void write_polyline() {
  CgmState& s = st();
  if (s.line.size() >= 2) {
    MX_CHECK(!s.polygon_open, "an open fill area holds no pending polyline");
    end_pattern();
    point_list_element(1, s.line);
  }
  s.line.clear();
}

// Writes the gathered vertices of the open fill area as its POLYGON, after ending an open
// pattern; the area is closed.
void write_polygon() {
  CgmState& s = st();
  if (!s.polygon_open) return;
  s.polygon_open = false;
  end_pattern();
  point_list_element(7, s.fill);
  s.fill.clear();
  s.pending_move = 2;
}

// What the driver holds back goes out before it opens another element (rule 1).
void write_held() {
  end_pattern();
  write_polyline();
  write_polygon();
}

// Opens the element of CLS and ID once what is held back is written.
void open_element(int cls, int id) {
  write_held();
  CGMELM(cls, id);
}

// One-parameter elements.
void element_int(int cls, int id, std::int32_t v) {
  open_element(cls, id);
  CGMINT({&v, 1});
  CGMEND();
}
void element_real(int cls, int id, float v) {
  open_element(cls, id);
  CGMREA(v);
  CGMEND();
}
void element_none(int cls, int id) {
  open_element(cls, id);
  CGMEND();
}

// Sets attribute KEY to VALUE: the element is written only when the value differs from the
// last sent.
void CGMATT(Att key, float value) {
  Sent& t = st().sent;
  const auto iv = static_cast<std::int32_t>(value);
  auto integer = [&](int& last, int id) {
    if (iv == last) return;
    last = iv;
    element_int(el::kAttribute, id, iv);
  };
  auto real = [&](float& last, int id) {
    if (std::fabs(value - last) <= 0.00001f) return;
    last = value;
    element_real(el::kAttribute, id, value);
  };
  switch (key) {
    case Att::IPLTYP: integer(t.line_type, 2); break;
    case Att::CLWIDT: real(t.line_width, 3); break;
    case Att::IPLCOL: integer(t.line_colour, 4); break;
    case Att::IMKTYP: integer(t.marker_type, 6); break;
    case Att::CMARSZ: real(t.marker_size, 7); break;
    case Att::IMKCOL: integer(t.marker_colour, 8); break;
    case Att::IFONTC: integer(t.font, 10); break;
    case Att::ILANGC: integer(t.charset, 19); break;
    case Att::ITXCOL: integer(t.text_colour, 14); break;
    case Att::IFACI: integer(t.fill_colour, 23); break;
    case Att::IHTCH: integer(t.hatch, 24); break;
    case Att::IPATT: integer(t.pattern, 25); break;
    case Att::IFAIS:
      if (iv == t.style) return;
      t.style = iv;
      open_element(el::kAttribute, 22);
      CGMENM(iv - 1, kStyleNames[static_cast<std::size_t>(std::clamp(iv - 1, 0, 4))]);
      CGMEND();
      break;
  }
}

// PATTERN SIZE for a pattern of COLUMNS x ROWS cells, when it differs from the last sent.
void send_pattern_size(int columns, int rows) {
  CgmState& s = st();
  if (columns == s.sent.pattern_columns && rows == s.sent.pattern_rows) return;
  s.sent.pattern_columns = columns;
  s.sent.pattern_rows = rows;
  open_element(el::kAttribute, 33);
  CGMREA(0);
  CGMREA(static_cast<float>(rows) * s.cell_h);
  CGMREA(static_cast<float>(columns) * s.cell_w);
  CGMREA(0);
  CGMEND();
}

// COLOUR TABLE from index FIRST with COUNT colours (the header's defaults or a definition).
void colour_table_element(int first, const std::vector<Rgb>& colours) {
  open_element(el::kAttribute, 34);
  CGMLEN(3 * static_cast<int>(colours.size()) + 2);
  const std::int32_t index = first;
  CGMINT({&index, 1});
  if (cgm_encoding() == cgm::kCharacter) {
    const std::int32_t zero = 0;
    CGMINT({&zero, 1});
  }
  for (const Rgb& c : colours) CGMCOL(c.r, c.g, c.b);
  CGMEND();
}

// The mapping from window coordinates to VDC, rebuilt when not valid.
void build_mapping() {
  CgmState& s = st();
  if (s.map_valid) return;
  s.xs = (s.viewport[0] / s.window[0]) * s.u;
  s.ys = (s.viewport[2] / s.window[2]) * s.u;
  s.xo = s.viewport[1] * s.u - s.window[1] * s.xs;
  s.yo = s.viewport[3] * s.u - s.window[3] * s.ys;
  s.map_valid = true;
}
std::array<float, 2> mapped(gfx::Point p) {
  CgmState& s = st();
  build_mapping();
  return {s.xs * p.x + s.xo, s.ys * p.y + s.yo};
}

// The metafile header.
void CGMDSC() {
  CgmState& s = st();
  const int enc = s.encoding;
  auto ints = [](std::initializer_list<std::int32_t> v) {
    CGMINT(std::span<const std::int32_t>(v.begin(), v.size()));
  };
  std::string name = "CGM " + gfx::CRETXT(5);
  if (name.size() > 64) name.resize(64);
  open_element(el::kDelimiter, 1);
  CGMSTR(name);
  CGMEND();
  element_int(el::kDescriptor, 1, 1);
  open_element(el::kDescriptor, 2);
  CGMSTR("QELD-F: CGM driver 1994-06");
  CGMEND();
  open_element(el::kDescriptor, 3);
  CGMENM(1, "REAL");
  CGMEND();
  open_element(el::kDescriptor, 4);
  if (enc == cgm::kClearText) ints({-32767, 32767}); else ints({16});
  CGMEND();
  auto real_precision = [&](int cls, int id) {
    open_element(cls, id);
    if (enc == cgm::kBinary) {
      ints({1, 16, 16});
    } else if (enc == cgm::kCharacter) {
      ints({16, -16, -16, 1});
    } else {
      CGMREA(-32767.0f);
      CGMREA(32767.0f);
      ints({5});
    }
    CGMEND();
  };
  real_precision(el::kDescriptor, 5);
  open_element(el::kDescriptor, 6);
  if (enc == cgm::kClearText) ints({-8191, 8191}); else ints({enc == cgm::kBinary ? 16 : 14});
  CGMEND();
  element_int(el::kDescriptor, 7, enc == cgm::kClearText ? 255 : 8);
  element_int(el::kDescriptor, 8, enc == cgm::kClearText ? 32767 : 16);
  element_int(el::kDescriptor, 9, kMostColour);
  open_element(el::kDescriptor, 10);
  CGMCOL(0, 0, 0);
  CGMCOL(255, 255, 255);
  CGMEND();
  open_element(el::kDescriptor, 11);
  if (enc == cgm::kBinary) {
    ints({1, -1, 1});
  } else {
    CGMSTR(enc == cgm::kCharacter ? "A" : "DRAWINGPLUS");
  }
  CGMEND();
  open_element(el::kDescriptor, 14);
  for (char c : kCharsets) {
    CGMENM(0, "STD94");
    CGMSTR(std::string(1, c));
  }
  CGMEND();

  CGMELM(el::kDescriptor, 12);
  CGMEND();
  real_precision(el::kControl, 2);
  open_element(el::kPicture, 4);
  CGMENM(0, "ABSOLUTE");
  CGMEND();
  if (s.write_extent) {
    open_element(el::kPicture, 6);
    CGMPNT(0, 0);
    CGMPNT(s.width, s.height);
    CGMEND();
  }
  open_element(el::kAttribute, 11);
  CGMENM(2, "STROKE");
  CGMEND();
  if (s.language != 1) element_int(el::kAttribute, 19, s.language);
  std::vector<Rgb> colours(kDefaultColours.begin(), kDefaultColours.end());
  if (s.inverse_defaults) std::swap(colours[0], colours[1]);
  s.background = colours[0];
  colour_table_element(0, colours);
  CGMELM(el::kDescriptor, 12);
  CGMEND();
}

// Ends the open picture; V = 255 ends the metafile, otherwise the next picture begins.
void CGMPAG(int v) {
  CgmState& s = st();
  if (s.ended) return;
  if (v != gfx::atr::kRelease && s.picture_open && !s.drawn) return;
  s.drawn = false;
  if (s.picture_open) {
    element_none(el::kDelimiter, 5);
    s.picture_open = false;
  }
  if (v == gfx::atr::kRelease) {
    element_none(el::kDelimiter, 2);
    CGMFLS();
    s.ended = true;
    return;
  }
  s.sent = Sent{};
  s.sent.charset = s.language;
  // Pattern tables go back to their defaults with every picture: the generated ones are
  // defined again when next used.
  s.pair_loaded.fill(-1);
  s.pictures += 1;
  std::string name = "PICTURE " + plat::edit_i(s.pictures, 3, 3);
  open_element(el::kDelimiter, 3);
  CGMSTR(name);
  CGMEND();
  open_element(el::kPicture, 7);
  CGMCOL(s.background.r, s.background.g, s.background.b);
  CGMEND();
  if (s.metric) {
    open_element(el::kPicture, 1);
    CGMENM(1, "METRIC");
    cgm_scale_factor(10.0f);
    CGMEND();
  }
  element_none(el::kDelimiter, 4);
  CGMFLS();
  s.picture_open = true;
}

// Opens the device: output, encoding, VDC extent and raster from the options, the header and
// picture 1.
gfx::OpenAnswer CGMOPN(const gfx::OpenRequest& r) {
  CgmState& s = st();
  s = CgmState{};
  s.opened = true;
  s.language = r.language;
  s.encoding = r.option(3) >= 2 && r.option(3) <= 4 ? r.option(3) : cgm::kCharacter;
  const int out = r.option(1);
  // The output is the file the picture layer opened for this device, nothing else: never the
  // standard streams or another open file.
  if (s.encoding == cgm::kClearText) {
    s.output = out != 5 && out != 6 && plat::ru_connected(out) ? out : -1;
  } else {
    s.output = plat::gf_is_open(out) ? out : -1;
  }
  if (s.output < 0) s.status = kFileAccessError;
  const int o6 = r.option(6), o7 = r.option(7);
  if (o6 < 0 || o7 < 0) s.write_extent = false;
  const int w6 = o6 < 0 ? -o6 : o6, w7 = o7 < 0 ? -o7 : o7;
  s.metric = r.option(2) >= 1;
  if (s.metric) {
    s.width = w6 == 0 ? 27.0f : static_cast<float>(w6);
    s.height = w7 == 0 ? 19.0f : static_cast<float>(w7);
  } else {
    s.width = w6 < 1 ? 1.42f : static_cast<float>(w6) / 100;
    s.height = w7 < 1 ? 1.0f : static_cast<float>(w7) / 100;
  }
  s.columns = r.option(4);
  s.rows = r.option(5);
  if (s.columns < 1) s.columns = s.rows = 512;
  if (s.rows < 1) s.rows = s.columns;
  s.inverse_defaults = r.option(8) != 0;
  s.u = std::min(s.width, s.height);
  s.cell_w = s.u / static_cast<float>(s.columns);
  s.cell_h = s.u / static_cast<float>(s.rows);
  s.pair_loaded.fill(-1);
  s.charset = s.language;
  s.marker_size = s.metric ? 0.3f : 0.003f;
  cgm_writer_open(s.encoding, s.output);
  CGMDSC();
  CGMPAG(0);
  return {.segment_class = 0, .capability = 0, .flags = kOpenFlags};
}

// The inquiry: the characteristics and the seven geometry reals (or the first M of them).
void CGMINQ(gfx::DriverBlock& d) {
  const CgmState& s = st();
  const auto words = kCharacteristics.words();
  const int n = std::clamp(d.CP(1), 0, kCharacteristicWords);
  for (int i = 1; i <= n; ++i) d.iw(i) = words[static_cast<std::size_t>(i - 1)];
  const std::array<float, 7> reals = {s.width / s.u,
                                      s.height / s.u,
                                      10000.0f,
                                      s.metric ? s.u / 100 : s.u,
                                      1 / (static_cast<float>(s.columns) + 0.1f),
                                      10.0f,
                                      1 / (static_cast<float>(s.rows) + 0.1f)};
  const int m = d.CP(3);
  const int k = m >= 1 && m <= 6 ? m : 7;
  for (int i = 1; i <= k; ++i) d.set_rw(i, reals[static_cast<std::size_t>(i - 1)]);
}

int cgm_status() {
  CgmState& s = st();
  const int status = s.status;
  s.status = 0;
  return status;
}

void cgm_flush() {
  if (st().line.size() >= 2) write_polyline();
}

void cgm_marker_size(float size) {
  CgmState& s = st();
  const float limit = s.metric ? 0.3f : 0.003f;
  s.marker_size = s.u * size;
  if (s.marker_size < limit / 3.1f) s.marker_size = limit;
}

void cgm_letter_fractions(float width, float height) {
  st().text_w = width;
  st().text_h = height;
}

void cgm_viewport(const gfx::Block& b) {
  CgmState& s = st();
  s.viewport = {b[0], b[1], b[2], b[3]};
  s.map_valid = false;
}

void cgm_window(const gfx::Block& b) {
  CgmState& s = st();
  s.window = {b[0], b[1], b[2], b[3]};
  s.map_valid = false;
  build_mapping();
}

void cgm_move(gfx::Point p) {
  CgmState& s = st();
  const auto [x, y] = mapped(p);
  s.cx = x;
  s.cy = y;
  if (!s.polygon_open) s.pending_move = 2;
}

// A draw: a line from the current point, gathered into the pending polyline.
void CGMLIN(float x, float y) {
  CgmState& s = st();
  if (s.colour != s.sent.line_colour || std::fabs(s.line_width - s.sent.line_width) > 0.00001f) {
    write_polyline();
    CGMATT(Att::IPLCOL, static_cast<float>(s.colour));
    CGMATT(Att::CLWIDT, s.line_width);
  }
  if (s.line_code == 2) {
    write_polyline();
    CGMATT(Att::IPLTYP, 1);
    s.line = {{x, y}, {x, y}};
    write_polyline();
  } else {
    if (static_cast<int>(s.line.size()) >= kLinePoints) write_polyline();
    if (s.cgm_line_type != s.sent.line_type) {
      write_polyline();
      CGMATT(Att::IPLTYP, static_cast<float>(s.cgm_line_type));
    }
    if (s.pending_move != 0) write_polyline();
    if (s.line.empty()) s.line.push_back({s.cx, s.cy});
    s.line.push_back({x, y});
  }
  s.drawn = true;
  s.cx = x;
  s.cy = y;
  s.pending_move = 0;
}

void cgm_draw(gfx::Point p) {
  CgmState& s = st();
  const auto [x, y] = mapped(p);
  if (s.polygon_open) {
    if (static_cast<int>(s.fill.size()) < kFillPoints) s.fill.push_back({x, y});
    s.cx = x;
    s.cy = y;
    return;
  }
  CGMLIN(x, y);
}

void cgm_second_point(gfx::Point p) {
  const auto [x, y] = mapped(p);
  st().ax = x;
  st().ay = y;
}

void cgm_third_point(gfx::Point p) {
  const auto [x, y] = mapped(p);
  st().bx = x;
  st().by = y;
}

// A run of positions in one call: the draws of a long polyline reach CGMLIN without a dispatch
// each.
void cgm_positions(std::span<const gfx::RunPoint> run) {
  gfx::serve_positions<cgm_move, cgm_draw, cgm_second_point, cgm_third_point>(run);
}

// A marker of NUMBER at the current point.
void CGMMRK(int number) {
  CgmState& s = st();
  write_polyline();
  const int type = number >= 0 && number <= 8 ? kMarkerTypes[static_cast<std::size_t>(number)] : 1;
  CGMATT(Att::IMKTYP, static_cast<float>(type));
  CGMATT(Att::IMKCOL, static_cast<float>(s.colour));
  CGMATT(Att::CMARSZ, s.marker_size);
  open_element(el::kPrimitive, 3);
  CGMPNT(s.cx, s.cy);
  CGMEND();
  s.drawn = true;
  s.pending_move = 2;
}

// An arc from the current point C to point A about the centre B, or a circle when A is C.
void CGMARC(int other_sense) {
  CgmState& s = st();
  const float r = std::hypot(s.cx - s.bx, s.cy - s.by);
  write_polyline();
  if (std::fabs(s.ax - s.cx) > 0.00001f || std::fabs(s.ay - s.cy) > 0.00001f) {
    CGMATT(Att::IPLTYP, static_cast<float>(s.cgm_line_type));
    CGMATT(Att::IPLCOL, static_cast<float>(s.colour));
    CGMATT(Att::CLWIDT, s.line_width);
    float sx = s.cx, sy = s.cy, ex = s.ax, ey = s.ay;
    if (other_sense == 1) {
      std::swap(sx, ex);
      std::swap(sy, ey);
    }
    open_element(el::kPrimitive, 15);
    CGMPNT(s.bx, s.by);
    CGMPNT(sx - s.bx, sy - s.by);
    CGMPNT(ex - s.bx, ey - s.by);
    CGMREA(r);
    CGMEND();
  } else {
    CGMATT(Att::IFACI, static_cast<float>(s.colour));
    CGMATT(Att::IFAIS, 1);
    open_element(el::kPrimitive, 12);
    CGMPNT(s.bx, s.by);
    CGMREA(r);
    CGMEND();
  }
  s.drawn = true;
  s.cx = s.ax;
  s.cy = s.ay;
  s.pending_move = 2;
}

// Text at the current point C along the baseline to A, with B the top of its box.
void CGMTXT(int kind, std::string_view chars) {
  CgmState& s = st();
  if (kind != gfx::txt::kDevice) return;
  write_polyline();
  const int n = static_cast<int>(chars.size());
  const float lx = s.ax - s.cx, ly = s.ay - s.cy;
  const float ux = s.bx - s.cx, uy = s.by - s.cy;
  const float len = std::hypot(lx, ly);
  const float h = std::hypot(ux, uy) * s.text_h;
  if (n > 0 && len > 0 && h > 0) {
    Sent& t = s.sent;
    if (std::fabs(h - t.char_height) > 0.00001f) {
      t.char_height = h;
      element_real(el::kAttribute, 15, h);
    }
    const float per = len / static_cast<float>(n);
    const float spacing = (1 - s.text_w / 0.7f) * per / h;
    if (std::fabs(spacing - t.spacing) > 0.0001f) {
      t.spacing = spacing;
      element_real(el::kAttribute, 13, spacing);
    }
    const float expansion = per * s.text_w / 0.7f / h;
    if (std::fabs(expansion - t.expansion) > 0.0001f) {
      t.expansion = expansion;
      element_real(el::kAttribute, 12, expansion);
    }
    const std::array<float, 4> o = {ux * s.text_h / h, uy * s.text_h / h, lx / len, ly / len};
    bool differs = false;
    for (std::size_t i = 0; i < 4; ++i) differs = differs || std::fabs(o[i] - t.orientation[i]) > 0.0001f;
    if (differs) {
      t.orientation = o;
      open_element(el::kAttribute, 16);
      for (float v : o) CGMREA(v);
      CGMEND();
    }
  }
  if (n > 0) {
    CGMATT(Att::ITXCOL, static_cast<float>(s.colour));
    CGMATT(Att::ILANGC, static_cast<float>(s.charset));
    CGMATT(Att::IFONTC, static_cast<float>(s.font));
    std::string text(chars);
    for (char& c : text) c = static_cast<char>(c & 0x7F);   // seven bits a character
    write_held();
    CGMTEX(s.cx, s.cy, text);
    s.drawn = true;
  }
  s.cx = s.ax;
  s.cy = s.ay;
  s.pending_move = 1;
}

// The colour pair P of the generated patterns: (0, 1), (0, 2), (1, 2), (0, 3), ... (6, 7).
std::array<int, 2> colour_pair(int p) {
  int b = 1;
  while (b * (b + 1) / 2 <= p) ++b;
  return {p - b * (b - 1) / 2, b};
}

// Defines generated pattern T + 8 from its bitmap in the colours A (clear bits) and B (set
// bits), the other way round for T above 12.
void CGMHPT(int t, int a, int b) {
  const auto& bitmap = kHatchBitmaps[static_cast<std::size_t>((t - 1) % 12)];
  if (t > 12) std::swap(a, b);
  open_element(el::kAttribute, 32);
  CGMLEN(136);
  const std::array<std::int32_t, 4> head = {t + 8, 8, 8, 0};
  CGMINT(head);
  if (cgm_encoding() == cgm::kCharacter) {
    const std::int32_t zero = 0;
    CGMINT({&zero, 1});
  }
  std::array<std::int32_t, 64> cells{};
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      cells[static_cast<std::size_t>(8 * row + col)] =
          (bitmap[static_cast<std::size_t>(row)] >> (7 - col)) & 1 ? b : a;
  CGMINT(cells);
  CGMEND();
}

// A fill area: V = 0 ends it (its POLYGON is written), other values begin one in the interior
// style and pattern they name.
void cgm_fill_area(int v) {
  CgmState& s = st();
  if (v == 0) {
    write_polygon();
    return;
  }
  write_polyline();
  write_polygon();
  int style = 1;
  int pattern = 0, columns = 0, rows = 0;
  if (v == 1) {
    style = 2;
  } else if (v >= 3) {
    const int c = v < 128 ? v : s.pattern_base * 128 + v;
    if (s.hatch_mode == 1) {
      if (c >= 128) {
        style = 4;
        CGMATT(Att::IHTCH, static_cast<float>(c - 127));
      }
    } else if (c >= 3 && c <= 10) {
      style = 3;
      pattern = c - 2;
      columns = s.user_size[static_cast<std::size_t>(pattern)][0];
      rows = s.user_size[static_cast<std::size_t>(pattern)][1];
    } else if (c >= 128) {
      int k = c - 128;
      if (k > 671) k = 0;
      const int t = k % 24 + 1;
      const int p = k / 24;
      if (s.pair_loaded[static_cast<std::size_t>(t)] != p) {
        const auto [a, b] = colour_pair(p);
        CGMHPT(t, a, b);
        s.pair_loaded[static_cast<std::size_t>(t)] = p;
      }
      style = 3;
      pattern = t + 8;
      columns = rows = 8;
    }
  }
  if (style == 3) {
    send_pattern_size(columns, rows);
    CGMATT(Att::IPATT, static_cast<float>(pattern));
  }
  CGMATT(Att::IFAIS, static_cast<float>(style));
  if (style != 3) CGMATT(Att::IFACI, static_cast<float>(s.colour));
  s.polygon_open = true;
  s.drawn = true;
  s.fill.clear();
}

void cgm_line_type(int code) {
  CgmState& s = st();
  s.line_code = code;
  s.cgm_line_type = code >= 0 && code <= 6 ? kLineTypes[static_cast<std::size_t>(code)] : -code;
}

void cgm_line_width(int value) {
  st().line_width = value <= 128 ? static_cast<float>(value) / 128
                                 : static_cast<float>(value - 127) / 16 + 1;
}

void cgm_width_tenths(int value) { st().line_width = std::max(0.1f, static_cast<float>(value) * 0.1f); }

void cgm_fill_kind(int value) {
  st().hatch_mode = value & 3;
  st().pattern_base = value >> 2;
}

void cgm_language(int value) { st().charset = value; }
void cgm_font(int value) { st().font = value + 1; }

void cgm_segment_begin(int) {
  CgmState& s = st();
  build_mapping();
  s.cgm_line_type = 1;
  s.line_code = 1;
  s.colour = 1;
  s.line_width = 1.0f;
}

void cgm_segment_end() {
  write_polyline();
  CGMFLS();
}

// A colour index the metafile holds: above the maximum (or below 0) it is 1.
int colour_of(int index) { return index >= 0 && index <= kMostColour ? index : 1; }

void cgm_colour(int index) { st().colour = colour_of(index); }

// Colour-table definitions from index FIRST; index 0 is the background of the next picture.
void CGMCTB(int first, gfx::Words rgb) {
  CgmState& s = st();
  const int n = static_cast<int>(rgb.size()) / 3;
  if (first < 0 || first > kMostColour || n < 1) return;
  const int last = std::min(first + n - 1, kMostColour);
  std::vector<Rgb> colours;
  for (int i = first; i <= last; ++i) {
    const std::size_t k = 3 * static_cast<std::size_t>(i - first);
    colours.push_back({rgb[k], rgb[k + 1], rgb[k + 2]});
  }
  write_held();
  CGMFLS();
  colour_table_element(first, colours);
  if (first == 0) s.background = colours[0];
}

// A user pattern's definition, in one or more instructions: pattern index, columns, rows, then
// cell colour indices.
void CGMPAT(gfx::Words p) {
  CgmState& s = st();
  if (p.empty()) return;
  const int low = static_cast<std::int8_t>(p[0] & 0xFF);
  if (!s.pattern_open && (low < 3 || low > 10)) return;
  const bool more = p[0] / 256 != 0;
  const int k = low - 2;
  if (!s.pattern_open) {
    const int columns = std::clamp(p.size() > 1 ? p[1] : 1, 1, kMostPatternSide);
    const int rows = std::clamp(p.size() > 2 ? p[2] : 1, 1, kMostPatternSide);
    s.user_size[static_cast<std::size_t>(k)] = {columns, rows};
    open_element(el::kAttribute, 32);
    CGMLEN(2 * columns * rows + 8);
    const std::array<std::int32_t, 4> head = {k, columns, rows, 0};
    CGMINT(head);
    if (cgm_encoding() == cgm::kCharacter) {
      const std::int32_t zero = 0;
      CGMINT({&zero, 1});
    }
    s.pattern_open = true;
    s.pattern_cells_left = columns * rows;
  }
  // A definition gets exactly its cells: extra ones are dropped, missing ones made colour 0.
  for (std::size_t i = 3; i < p.size() && s.pattern_cells_left > 0; ++i, --s.pattern_cells_left) {
    const std::int32_t cell = colour_of(p[i]);
    CGMINT({&cell, 1});
  }
  if (!more) end_pattern();
}

// A run of cells of the raster: column, row, then the cells' colour indices.
void CGMCEL(gfx::Words p) {
  CgmState& s = st();
  if (p.size() < 3) return;
  const int n = static_cast<int>(p.size()) - 2;
  const float px = static_cast<float>(p[0]) * s.cell_w, py = static_cast<float>(p[1]) * s.cell_h;
  const float qx = px + static_cast<float>(n) * s.cell_w, qy = py - s.cell_h;
  open_element(el::kPrimitive, 9);
  CGMLEN(2 * n + 32);
  CGMPNT(px, py);
  CGMPNT(qx, qy);
  CGMPNT(qx, py);
  const std::array<std::int32_t, 3> dims = {n, 1, 0};
  CGMINT(dims);
  if (cgm_encoding() == cgm::kBinary) {
    CGMENM(1, "PACKED");
  } else if (cgm_encoding() == cgm::kCharacter) {
    CGMENM(0, "");
  }
  std::vector<std::int32_t> cells(p.begin() + 2, p.end());
  for (std::int32_t& c : cells) c = colour_of(c);
  CGMINT(cells);
  CGMEND();
  s.drawn = true;
}

// End of output (the release): the metafile is ended, the buffer written and the file closed.
void end_of_output() {
  CgmState& s = st();
  if (!s.opened) return;
  if (!s.ended) CGMPAG(gfx::atr::kRelease);
  CGMFLS();
  bool failed = cgm_write_failed();
  if (s.output >= 0) {
    if (s.encoding == cgm::kClearText) {
      if (plat::ru_close(s.output) != plat::kIosOk) failed = true;
    } else if (plat::gf_close(s.output) != 0) {
      failed = true;
    }
    s.output = -1;
  }
  if (failed) s.status = kWriteError;
  s.opened = false;
}

constexpr gfx::DriverOps kCgm{
    .end = end_of_output,
    .open = CGMOPN,
    .inquire = CGMINQ,
    .status = cgm_status,
    .flush = cgm_flush,
    .marker_size = cgm_marker_size,
    .letter_fractions = cgm_letter_fractions,
    .viewport = cgm_viewport,
    .window = cgm_window,
    .move = cgm_move,
    .draw = cgm_draw,
    .second_point = cgm_second_point,
    .third_point = cgm_third_point,
    .positions = cgm_positions,
    .text = CGMTXT,
    .marker = CGMMRK,
    .line_type = cgm_line_type,
    .line_width = cgm_line_width,
    .clear = CGMPAG,
    .arc = CGMARC,
    .fill_area = cgm_fill_area,
    .language = cgm_language,
    .font = cgm_font,
    .segment_begin = cgm_segment_begin,
    .segment_end = cgm_segment_end,
    .colour = cgm_colour,
    .colour_table = CGMCTB,
    .pattern = CGMPAT,
    .cell_run = CGMCEL,
    .fill_kind = cgm_fill_kind,
    .width_tenths = cgm_width_tenths,
};

}  // namespace

void DRVCGM(int function_code) {
  // Drawing reaches only an open metafile that has not ended.
  const CgmState& s = st();
  const bool drawing = function_code == gfx::kDrvRun ||
                       (function_code == gfx::kDrvDraw && gfx::DRVCOM().iw(1) != 0);
  if (drawing && (!s.opened || s.ended)) return;
  gfx::run_driver(kCgm, function_code);
}

void drvcgm_reset_for_tests() {
  st() = CgmState{};
  cgmelm_reset_for_tests();
}

}  // namespace dev
