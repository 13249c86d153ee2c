// Colour tables and colour selection.
#include "graphics/gfxcolour.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/drvins.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

// Indexed by a colour code divided by 10, for codes 0 to 69: code 60 (red) gives element 6, index
// 2.
constexpr int kCodeToIndex[7] = {1, 6, 4, 3, 7, 5, 2};
// A full batch is 39 * 3 = 117 values, plus the first index in front of them: 118 parameters.
constexpr int kBatch = 39;  // colour triples per set-entries instruction

struct NamedColour {
  int r, g, b, code;
};
constexpr NamedColour kNamed[9] = {{0, 0, 0, 100},   {255, 255, 255, 0}, {255, 0, 255, 10},
                                   {0, 0, 255, 20},  {0, 255, 0, 30},    {255, 255, 0, 40},
                                   {255, 127, 0, 50}, {255, 0, 0, 60},   {0, 255, 255, 70}};

bool has_colour_table() {
  const Kernel& k = K();
  return k.cur_slot != 0 && (k.slot[k.cur_slot - 1].flags & 1) != 0;
}

// The colour index INDEX is drawn with on the current device.
int drawn_index(int index) {
  const Kernel& k = K();
  return index > 0 && k.cur_slot != 0 && k.slot[k.cur_slot - 1].one_colour ? 1 : index;
}

// Only reports: an out-of-range value comes back unclamped. NaN fails both comparisons, so it is
// reported too.
float RNGREA(float v, float lo, float hi) {
  if (v >= lo && v <= hi) return v;
  ERRRPT(113, -9999);
  return v;
}

// Sends one batch of triples from FIRST to the device, whatever the routing.
void send_entries(int first, const std::vector<std::int32_t>& triples) {
  Kernel& k = K();
  std::vector<std::int32_t> params;
  params.reserve(triples.size() + 1);
  params.push_back(first);
  params.insert(params.end(), triples.begin(), triples.end());
  const int direct = k.route_direct;
  // Forced on for this one instruction only; the caller's setting is put back below.
  k.route_direct = 1;
  SNDPAR(ins::kColour, col::kTable, std::span<const std::int32_t>(params));
  k.route_direct = direct;
}

using Convert = void (*)(float&, float&, float&);

void COTSET(int index, std::span<const float> c1, std::span<const float> c2,
            std::span<const float> c3, int n, int model, Convert convert) {
  set_argument(1);
  index = CHKINT(index, 0, 32767);
  set_argument(5);
  n = CHKINT(n, 1, 32767 - index);
  const bool table = has_colour_table();
  std::vector<std::int32_t> batch;
  int batch_first = index;
  for (int k = 0; k < n; ++k) {
    const int entry = index + k;
    // A span shorter than N supplies 0 for its missing entries.
    float a = k < static_cast<int>(c1.size()) ? c1[k] : 0;
    float b = k < static_cast<int>(c2.size()) ? c2[k] : 0;
    float c = k < static_cast<int>(c3.size()) ? c3[k] : 0;
    set_argument(3);
    b = RNGREA(b, 0, 1);
    set_argument(4);
    c = RNGREA(c, 0, 1);
    set_argument(2);
    if (model == 1) {
      a = RNGREA(a, 0, 1);
    } else {
      // The hue is checked in degrees before the conversion, which overwrites all three values
      // with red, green and blue.
      a = RNGREA(a, 0, 360);
      convert(a, b, c);
    }
    // Truncates, so 0.5 becomes 127. RGBCOD then takes that as off for red and blue, but as the
    // middle level for green.
    const int r = static_cast<int>(255 * a), g = static_cast<int>(255 * b),
              bl = static_cast<int>(255 * c);
    if (table) {
      if (batch.empty()) batch_first = entry;
      batch.insert(batch.end(), {r, g, bl});
      // Flushes on a full batch or at the last entry: 100 entries from index 10 go out as 39, 39
      // and 22, starting at 10, 49 and 88.
      if (static_cast<int>(batch.size()) == 3 * kBatch || k == n - 1) {
        send_entries(batch_first, batch);
        batch.clear();
      }
    } else if (entry <= 7) {
      // Without a colour table nothing is sent here: the nearest code is kept for a later COTIND,
      // and entries above 7 are dropped.
      Kernel& kern = K();
      kern.slot[kern.cur_slot - 1].colour_codes[entry] = RGBCOD(r, g, bl);
    }
  }
}

float hls_value(float m1, float m2, float h) {
  // One correction is enough, because callers pass a hue of 0 to 360 shifted by at most 120 either
  // way.
  if (h > 360) h -= 360;
  if (h < 0) h += 360;
  if (h < 60) return m1 + (m2 - m1) * h / 60;
  if (h < 180) return m2;
  if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
  return m1;
}

}  // namespace

void COTIND(int index) {
  if (ENTRTN(200, kPrimitive) == 0) return;
  Kernel& k = K();
  set_argument(1);
  index = CHKINT(index, 0, 32767);
  if (has_colour_table()) {
    const std::int32_t p[1] = {drawn_index(index)};
    SNDPAR(ins::kColour, col::kIndex, std::span<const std::int32_t>(p));
  } else {
    // The code table has eight entries, so any index above 7 is drawn with entry 1.
    const int entry = index > 7 ? 1 : drawn_index(index);
    SNDATR(ins::kAttribute, atr::kColourCode, k.slot[k.cur_slot - 1].colour_codes[entry]);
  }
  // Keeps the index asked for, even when another one was drawn.
  k.colour_index = index;
}

void COLOUR(int icol) {
  if (ENTRTN(184, kPrimitive) == 0) return;
  Kernel& k = K();
  set_argument(1);
  icol = CHKINT(icol, 0, 255);
  k.colour_word = icol;
  int index = 0;
  // Code 100 keeps index 0. Other codes above 69 count as 0 and get index 1; the division drops
  // the last digit, so 45 selects like 40.
  if (icol != 100) {
    const int code = icol > 69 ? 0 : icol;
    index = kCodeToIndex[code / 10];
  }
  if (!has_colour_table()) {
    // The code goes out as given unless one-colour mode changes the index; then entry 1 of the
    // slot's table replaces it.
    SNDATR(ins::kAttribute, atr::kColourCode,
           drawn_index(index) != index ? k.slot[k.cur_slot - 1].colour_codes[1] : icol);
    return;
  }
  const std::int32_t p[1] = {drawn_index(index)};
  SNDPAR(ins::kColour, col::kIndex, std::span<const std::int32_t>(p));
}

void COTRGB(int index, std::span<const float> r, std::span<const float> g,
            std::span<const float> b, int n) {
  if (ENTRTN(201, kDevice) == 0) return;
  COTSET(index, r, g, b, n, 1, nullptr);
}

void COTHLS(int index, std::span<const float> h, std::span<const float> l,
            std::span<const float> s, int n) {
  if (ENTRTN(202, kDevice) == 0) return;
  COTSET(index, h, l, s, n, 2, HLSRGB);
}

void set_one_colour(bool on) {
  Kernel& k = K();
  if (k.cur_slot != 0) k.slot[k.cur_slot - 1].one_colour = on;
}

void INSCOL(int n) {
  if (ENTRTN(163, kFree) == 0) return;
  set_argument(1);
  K().insert_colour = CHKINT(n, 0, 1);
}

void HLSRGB(float& h, float& l, float& s) {
  const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  if (s < 1e-8f) {
    h = s = l;
    return;
  }
  // H is overwritten first, so the hue is saved for the other two. Hue 0, lightness 0.5,
  // saturation 1 gives m1 = 0, m2 = 1 and so 1, 0, 0: red.
  const float hue = h;
  h = hls_value(m1, m2, hue + 120);
  l = hls_value(m1, m2, hue);
  s = hls_value(m1, m2, hue - 120);
}

Hls rgb_to_hls(float r, float g, float b) {
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
  Hls c;
  c.l = (hi + lo) / 2;
  const float d = hi - lo;
  if (d <= 0) return c;  // a grey: no saturation, the hue means nothing
  c.s = c.l <= 0.5f ? d / (hi + lo) : d / (2 - hi - lo);
  // Sixths of a turn from red (0), through yellow, green (2), cyan, blue (4) and magenta.
  float sixths = hi == r ? (g - b) / d : (hi == g ? 2 + (b - r) / d : 4 + (r - g) / d);
  // Hues between magenta and red come out negative: (1, 0, 1) gives -1, then 5, a fraction of 5/6.
  if (sixths < 0) sixths += 6;
  c.h = sixths / 6;
  // Adding 6 to a tiny negative value can round to a full turn, which is stored as 0 to keep h
  // below 1.
  if (c.h >= 1) c.h = 0;
  return c;
}

int RGBCOD(int r, int g, int b) {
  const int qr = r >= 128 ? 255 : 0;
  const int qb = b >= 128 ? 255 : 0;
  // Green has a middle level because orange needs it: (200, 100, 0) becomes (255, 127, 0), code
  // 50.
  const int qg = g < 64 ? 0 : (g <= 191 ? 127 : 255);
  for (const auto& c : kNamed)
    if (c.r == qr && c.g == qg && c.b == qb) return c.code;
  // Combinations outside the nine, such as (0, 127, 0), fall back to code 0.
  return 0;
}

}  // namespace gfx
