// Filled areas, user fill patterns and pixel data of the PostScript driver.
//
// A filled area is the path of its draws (the polygon chunks of kinds 10 and 11), closed and
// filled by the even-odd rule when solid, or used as a clip that the prolog's tiling procedures
// fill with 8 x 8 hatch patterns (Fpdf) or with a user pattern (Fudf). Pixel samples are
// run-length coded hexadecimal strings: pixel runs (PxW) inside one pixel-run bracket, user
// patterns (UdP), or the rows of an image (PhS ... PhP ... PxE).
//
// Rules that always hold:
//  1. mode > 0 exactly while an area is open; its polygon box holds every collected point.
//  2. A user pattern is sent (UdP) at most once per page and colour table before the areas
//     that use it; a pattern never defined (no cells) fills solid.
//  3. No image row gets more samples than its length: a longer instruction ends the row there
//     and goes on with the next one.
#include "devices/postscript/drveps_fill.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "devices/postscript/drveps.h"
#include "devices/postscript/epsstate.h"
#include "graphics/gfxsat.h"

namespace dev {
namespace {

constexpr int kUserPatterns = 5;          // user patterns 3..7
constexpr int kUserCells = 1024;
constexpr int kSolid = 1;
constexpr int kFirstCode = 128;           // pattern codes from here
constexpr int kMonoPatterns = 24, kColourPatterns = 672;
constexpr int kHatchesPerPair = 24;
constexpr int kBracketBytes = 10000;      // bytes after which a pixel-run bracket starts again
constexpr int kMaxRepeat = 127;

struct UserPattern {
  int nx = 0, ny = 0;
  std::array<int, kUserCells> cells{};
  bool sent = false;
  [[nodiscard]] bool defined() const { return nx >= 1 && ny >= 1; }
};

struct FillState {
  int mode = 0;            // 0 none, 1 solid, 3-7 user pattern, 128 and up pattern code
  int page = 0;            // pattern page
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;   // polygon box
  std::array<UserPattern, kUserPatterns> user{};
  int position = 0;        // next cell of a definition in pieces; 0: a new pattern begins
  bool image = false;
  int row_pixels = 0, in_row = 0;
  int bracket_bytes = 0;   // bytes written since the pixel-run bracket was opened
};
// The fill part's state block.
FillState& fs() {
  static FillState s;
  return s;
}

// A sample colour index; outside 0-255 it counts as 1.
int sample(std::int32_t v) { return v >= 0 && v <= 255 ? v : 1; }

// The colours of the colour hatches as red (1), green (2) and blue (4) bits.
constexpr int kHatchColourBits[9] = {0, 7, 0, 1, 2, 4, 6, 5, 3};

// The red, green and blue hatch pattern indexes of colour pattern code P (0..671): hatch h in
// colour A on its set bits and colour B on its clear bits, for the P / 24 + 1-th pair (A, B).
std::array<int, 3> colour_pattern(int p) {
  const int h = p % kHatchesPerPair;
  int pair = p / kHatchesPerPair + 1, a = 1, b = 2;
  for (b = 2; b <= 8 && pair > b - 1; ++b) pair -= b - 1;
  a = pair;
  const int bits_a = kHatchColourBits[a], bits_b = kHatchColourBits[std::min(b, 8)];
  std::array<int, 3> out{};
  for (int plane = 0; plane < 3; ++plane) {
    const bool in_a = (bits_a >> plane & 1) != 0, in_b = (bits_b >> plane & 1) != 0;
    if (in_a && in_b) {
      out[plane] = 25;
    } else if (in_a) {
      out[plane] = h;
    } else if (in_b) {
      out[plane] = h < 12 ? h + 12 : h - 12;
    } else {
      out[plane] = 24;
    }
  }
  return out;
}

// Fills the collected polygon, solid or with the current pattern.
void EPSFIL() {
  EpsState& s = eps_state();
  FillState& f = fs();
  if (f.mode == kSolid) {
    EPSFLP(1);
    return;
  }
  const bool user = f.mode < kFirstCode;
  const UserPattern& u = f.user[user ? f.mode - 3 : 0];
  const float cw = user ? u.nx * s.s : 8 * s.s;
  const float ch = user ? u.ny * s.s : 8 * s.s;
  EPSFLP(0);
  const float x0 = std::trunc(f.xmin / cw) * cw;
  const int columns = gfx::sat_trunc((f.xmax - x0 + 1) / cw) + 1;
  float y0 = 0;
  int rows = 0;
  if (user) {
    y0 = std::trunc(f.ymax / ch + 1) * ch;
    rows = gfx::sat_trunc((y0 - f.ymin) / s.s) + 1;
  } else {
    y0 = std::trunc(f.ymin / ch) * ch;
    rows = gfx::sat_trunc((f.ymax - y0 + 1) / s.s) + 1;
  }
  EPSPUT("ClP ");
  EPSINT(columns);
  EPSREA(x0, 1);
  EPSREA(y0, 1);
  if (user) {
    EPSINT(f.mode - 3);
    EPSINT(u.nx);
  } else if (s.colour) {
    for (int index : colour_pattern(f.mode - kFirstCode)) EPSINT(index);
  } else {
    EPSINT(f.mode - kFirstCode);
  }
  EPSINT(rows);
  EPSPUT(user ? "Fudf^" : "Fpdf^");
}

// Monochrome samples: grey bytes, equal neighbours as repeat counts.
void grey_bytes(std::span<const std::int32_t> values, int& written) {
  const EpsState& s = eps_state();
  int last = -1, repeat = 0;
  const auto put = [&](int byte) {
    EPSHEX(byte);
    ++written;
  };
  for (std::int32_t v : values) {
    const int g = s.grey[sample(v)] / 200;
    if (g == last) {
      if (++repeat == kMaxRepeat) {
        put(128 + repeat);
        repeat = 0;
      }
      continue;
    }
    if (repeat > 0) put(128 + repeat);
    repeat = 0;
    put(g);
    EPSBRK(70);
    last = g;
  }
  if (repeat > 0) put(128 + repeat);
}

// Colour samples: per pixel the red, green and blue bytes, each plane with runs of its own.
void colour_bytes(std::span<const std::int32_t> values, int& written) {
  const EpsState& s = eps_state();
  const auto plane = [&](std::int32_t v, int p) {
    const Rgb& c = s.rgb[sample(v)];
    return (p == 0 ? c.r : p == 1 ? c.g : c.b) / 2;
  };
  std::array<int, 3> counter{}, last{-1, -1, -1};
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (int p = 0; p < 3; ++p) {
      if (counter[p] > 0) {
        --counter[p];
        continue;
      }
      const int value = plane(values[i], p);
      if (value == last[p]) {
        int run = 1;
        while (run < kMaxRepeat && i + run < n && plane(values[i + run], p) == value) ++run;
        EPSHEX(128 + run);
        counter[p] = run - 1;
      } else {
        EPSHEX(value);
        last[p] = value;
      }
      ++written;
    }
    EPSBRK(70);
  }
}

// Writes pixel samples as run-length bytes, grey or red, green and blue.
void sample_bytes(std::span<const std::int32_t> values) {
  FillState& f = fs();
  int written = 0;
  if (eps_state().colour) {
    colour_bytes(values, written);
  } else {
    grey_bytes(values, written);
  }
  f.bracket_bytes += written;
}

// EPSPIX: PATTERN sends user pattern slot Y - 1 (0..4); otherwise a pixel run at (X, Y), or
// inside an image the next pixels of its rows. Only the fill begin sends patterns: a run that
// starts at pixel -1 is a run like any other.
void EPSPIX(bool pattern, int x, int y, std::span<const std::int32_t> values) {
  EpsState& s = eps_state();
  FillState& f = fs();
  if (f.image && !pattern) {
    if (f.row_pixels < 1) return;
    while (!values.empty()) {
      const std::size_t piece =
          std::min(values.size(), static_cast<std::size_t>(f.row_pixels - f.in_row));
      if (f.in_row == 0) EPSCHR('<');
      sample_bytes(values.first(piece));
      f.in_row += static_cast<int>(piece);
      values = values.subspan(piece);
      if (f.in_row == f.row_pixels) {
        f.in_row = 0;
        EPSPUT("> PhP^");
      }
    }
    return;
  }
  if (!f.image) f.in_row = 0;
  if (pattern) {
    EPSINT(y - 1);
  } else {
    if (!s.pixel_run_open) {
      EPSEND();
      EPSPUT("PsS^");
      s.pixel_run_open = true;
      f.bracket_bytes = 0;
    } else if (f.bracket_bytes > kBracketBytes) {
      EPSPUT("PxE PsS^");
      f.bracket_bytes = 0;
    }
    EPSREA(static_cast<float>(x) * s.s, 1);
    EPSREA(static_cast<float>(y) * s.s, 1);
  }
  EPSCHR('<');
  sample_bytes(values);
  EPSPUT("> ");
  EPSINT(static_cast<std::int64_t>(values.size()));
  if (pattern) {
    EPSPUT("UdP^");
    return;
  }
  EPSPUT("PxW^");
  const float x0 = static_cast<float>(x) * s.s, y0 = static_cast<float>(y) * s.s;
  extend_box(x0, y0);
  extend_box(x0 + static_cast<float>(values.size()) * s.s, y0 + s.s);
  s.path_state = 2;
}

}  // namespace

// Whether a filled area is open.
bool eps_fill_open() { return fs().mode > 0; }

// Opens a filled area, or fills and closes the open one.
void eps_fill_area(int code) {
  EpsState& s = eps_state();
  FillState& f = fs();
  if (f.mode > 0) {
    if (s.count > 2 || s.kind == 11) EPSFIL();
    s.path_state = 2;
    f.mode = 0;
    s.count = 0;
    return;
  }
  if (code == kSolid || (code >= 3 && code <= 7)) {
    f.mode = code;
  } else if (code >= kFirstCode) {
    const int full = f.page * 128 + code;
    const int largest = s.colour ? kColourPatterns : kMonoPatterns;
    f.mode = full - 127 <= largest ? full : 0;
  } else {
    f.mode = 0;
  }
  if (f.mode == 0) return;
  // A user pattern never defined has no cells to tile with: the area is filled solid.
  if (f.mode < kFirstCode && f.mode != kSolid && !f.user[f.mode - 3].defined()) f.mode = kSolid;
  EPSEND();
  s.count = 0;
  s.kind = 10;
  if (f.mode >= 3 && f.mode <= 7) {
    UserPattern& u = f.user[f.mode - 3];
    if (!u.sent) {
      const int cells = std::min(u.nx * u.ny, kUserCells);
      EPSPIX(true, -1, f.mode - 2,
             std::span<const int>(u.cells.data(), static_cast<std::size_t>(cells)));
      u.sent = true;
    }
  }
  f.xmin = f.ymin = 10 * s.e;
  f.xmax = f.ymax = 0;
}

// Collects a polygon vertex (device units) of the open area.
void eps_fill_point(float x, float y) {
  EpsState& s = eps_state();
  FillState& f = fs();
  if (s.count == kChunkPoints) {
    const float lx = s.px[s.count - 1], ly = s.py[s.count - 1];
    EPSFLP(0);
    s.px[0] = lx;
    s.py[0] = ly;
    s.count = 1;
    s.kind = 11;
  }
  s.px[s.count] = round_tenth(x);
  s.py[s.count] = round_tenth(y);
  s.count += 1;
  if (f.mode > kSolid) {
    f.xmin = std::min(f.xmin, round_tenth(x));
    f.xmax = std::max(f.xmax, round_tenth(x));
    f.ymin = std::min(f.ymin, round_tenth(y));
    f.ymax = std::max(f.ymax, round_tenth(y));
  }
}

// The pattern page of the pattern codes.
void eps_fill_kind(int value) { fs().page = value / 4; }

// Stores the cells of a user fill pattern, piece by piece.
void EPSUPT(std::span<const std::int32_t> params) {
  FillState& f = fs();
  if (params.size() < 3) return;
  const auto number = static_cast<std::int8_t>(params[0] & 255);
  if (number < 3 || number > 7) return;
  UserPattern& u = f.user[number - 3];
  if (f.position == 0) {
    if (params[1] < 1) return;
    u.sent = false;
    u.nx = std::min(params[1], kUserCells);
    u.ny = std::min(params[2], kUserCells / u.nx);
    f.position = 1;
  }
  for (std::size_t i = 3; i < params.size() && f.position <= kUserCells; ++i)
    u.cells[f.position++ - 1] = sample(params[i]);
  if (params[0] / 256 == 0) f.position = 0;
}

// Writes a run of pixel samples at its start position.
void eps_cell_run(std::span<const std::int32_t> params) {
  if (params.size() < 2) return;
  EPSPIX(false, params[0], params[1], params.subspan(2));
}

// Begins a pixel image of the given position, size and pixel size.
void eps_image_start(std::span<const std::int32_t> params) {
  EpsState& s = eps_state();
  FillState& f = fs();
  std::array<std::int32_t, 6> p{};
  std::copy_n(params.begin(), std::min<std::size_t>(6, params.size()), p.begin());
  EPSEND();
  f.row_pixels = p[2];
  f.in_row = 0;
  f.image = true;
  const float w = static_cast<float>(p[2]) * static_cast<float>(p[4]) * s.s;
  const float h = static_cast<float>(p[5]) * s.s;
  const int x = gfx::sat_trunc(static_cast<float>(p[0]) * s.s + 0.5f);
  const float yb = static_cast<float>(p[1]) * s.s;
  const float yt = static_cast<float>(p[3]) * h + yb;
  EPSREA(w, 3);
  EPSREA(h, 3);
  EPSINT(x);
  EPSINT(gfx::sat_trunc(yt - h + 0.5f));
  EPSINT(p[2]);
  EPSPUT("PhS^");
  extend_box(static_cast<float>(x), yb);
  extend_box(static_cast<float>(x) + w, yt);
}

// Ends the open pixel image.
void eps_image_end() {
  FillState& f = fs();
  // Without an image start there is no bracket to end.
  if (!f.image) return;
  EPSPUT("PxE^");
  eps_state().path_state = 2;
  f.image = false;
}

// User patterns are to be sent again before their next use.
void eps_patterns_unsent() {
  for (UserPattern& u : fs().user) u.sent = false;
}

// No area, image or pixel run open (the open).
void eps_fill_reset() {
  FillState& f = fs();
  f.mode = 0;
  f.image = false;
  f.in_row = 0;
  f.bracket_bytes = 0;
}

// Forgets everything, user patterns too (tests).
void eps_fill_reset_for_tests() { fs() = FillState{}; }

}  // namespace dev
