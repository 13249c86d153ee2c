// Line and marker primitives and the pen movement with clipping.
//
// Rules that always hold:
//  1. pen_up is 1 whenever the device pen may not stand at the current window point; the next
//     drawn segment then begins with an explicit move.
//  2. The line type is sent only when it differs from the last one sent in the picture.
//  3. line_ready is 1 only while the state the short way of LINE and LINE3 needs holds: set by
//     them after a whole check at their end, cleared by every routine entry (set_line_ready).
#include "graphics/gfxline.h"

#include <cmath>
#include <cstring>

#include "graphics/drvins.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

constexpr float kBehindEye = 1e-6f;

Vec3 divided(const Vec4& p) {
  if (p[3] == 1) return {p[0], p[1], p[2]};
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

void send_point(int sub, const Vec3& p) {
  if (sub == pos::kMove || sub == pos::kDraw) {
    SNDPOS(sub, p[0], p[1], p[2]);
  } else {
    SNDPAR(ins::kPosition, sub, std::span<const float>(p));
  }
}

// Moves P along P-Q onto the boundary plane of the highest bit set in CODE.
void CLPPNT(Vec3& p, const Vec3& q, int code) {
  const Kernel& k = K();
  int bit = 5;
  while (bit > 0 && (code & (1 << bit)) == 0) --bit;
  const int axis = bit / 2;
  const float bound = k.win_limits[bit];
  const float t = (p[axis] - bound) / (p[axis] - q[axis]);
  for (int c = 0; c < 3; ++c) {
    if (c != axis) p[c] = p[c] + (q[c] - p[c]) * t;
  }
  p[axis] = bound;
}

// Clips the segment clip_start - clip_end; returns 0, 1 (start moved), 2 (end moved), 3, 4.
int CLPSEG() {
  Kernel& k = K();
  Vec3& s = k.clip_start;
  Vec3& e = k.clip_end;
  if (k.dim_mode != 2) {
    const Vec4& p0 = k.cur_win;
    const Vec4& p1 = k.in;
    const float w0 = p0[3], w1 = p1[3];
    const float zmax = k.win_limits[5];
    auto meet = [&]() {
      const float a = w1 * zmax - p1[2], b = w0 * zmax - p0[2];
      const float t = a / (a - b);
      const float w = w1 + t * (w0 - w1);
      return Vec3{(p1[0] + t * (p0[0] - p1[0])) / w, (p1[1] + t * (p0[1] - p1[1])) / w, zmax};
    };
    if (w0 < kBehindEye && w1 < kBehindEye) return 4;
    if (w1 < kBehindEye) {
      if (s[2] > zmax) return 4;
      e = meet();
    } else if (w0 < kBehindEye) {
      if (e[2] > zmax) return 4;
      s = meet();
    }
  }
  int c0 = CLPCOD(s), c1 = CLPCOD(e);
  if (c0 == 0 && c1 == 0) return 0;
  int result = 0;
  for (int i = 0; i < 3 && c0 != 0; ++i) {
    if ((c0 & c1) != 0) return 4;
    CLPPNT(s, e, c0);
    result |= 1;
    c0 = CLPCOD(s);
  }
  for (int i = 0; i < 3 && c1 != 0; ++i) {
    CLPPNT(e, s, c1);
    result |= 2;
    c1 = CLPCOD(e);
  }
  return result;
}

void set_line_ready();

// The usual point of a polyline: an absolute point with no transformation, drawn from where
// the pen stands with the line type already sent, the segment inside the clipping box when
// clipping. Does what the general path below does for it, and answers whether it applied.
// LINE_ROUTINE: called by LINE or LINE3, which do nothing after it; a draw recorded by the
// display file alone then sets line_ready for the next of them.
template <bool LineRoutine = false>
[[gnu::always_inline]] inline bool plain_draw(Kernel& k, float x, float y, float z, float w) {
  if (k.mat_active != 0 || k.kind != 0 || w != 1 || k.pen_up != 0 || k.line_code == 0 ||
      k.line_code != k.last_ltype)
    return false;
  const Vec3 end{x, y, z};
  if (k.clipping != 0) {
    // Both ends lie in front of the eye (w = 1), so only the box can cut the segment.
    if (k.cur_win[3] != 1) return false;
    const Vec3 start{k.cur_win[0], k.cur_win[1], k.cur_win[2]};
    if (CLPCOD(start) != 0 || CLPCOD(end) != 0) return false;
    k.clip_start = start;
  }
  // The input point is in k.in already: both callers put it there.
  k.clip_result = 0;
  k.clip_end = end;
  const bool recorded = send_position(pos::kDraw, x, y, z);
  k.cur_win = {x, y, z, 1};
  if (LineRoutine && recorded) set_line_ready();
  return true;
}

// The body of PENMOV with the input point (X, Y, Z, W) in hand: read back from the state, it
// would wait for the stores that have just put it there.
void pen_move(float x, float y, float z, float w) {
  Kernel& k = K();
  if (plain_draw(k, x, y, z, w)) return;
  if (k.mat_active != 0) {
    const float in[4] = {x, y, z, w};
    float r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      if (in[i] == 0) continue;
      for (int j = 0; j < 4; ++j) r[j] += in[i] * k.m[4 * i + j];
    }
    x = r[0], y = r[1], z = r[2], w = r[3];
  }
  k.clip_result = 0;
  if (k.kind > 0) {
    x += k.cur_win[0], y += k.cur_win[1], z += k.cur_win[2], w += k.cur_win[3];
  } else if (k.kind < 0) {
    k.kind = -k.kind;
  }
  k.in[0] = x, k.in[1] = y, k.in[2] = z, k.in[3] = w;
  if (k.line_code != 0) {
    if (w == 1) {
      k.clip_end[0] = x, k.clip_end[1] = y, k.clip_end[2] = z;
    } else {
      k.clip_end[0] = x / w, k.clip_end[1] = y / w, k.clip_end[2] = z / w;
    }
    if (k.pen_up != 0 || k.clipping != 0) {
      k.clip_start = divided(k.cur_win);
      if (k.clipping != 0) k.clip_result = CLPSEG();
    }
    if (k.clip_result != 4) {
      if (k.pen_up != 0 || k.clip_result == 1 || k.clip_result == 3) send_point(pos::kMove, k.clip_start);
      if (k.line_code != k.last_ltype) {
        SNDATR(ins::kAttribute, atr::kLineType, k.line_code);
        k.last_ltype = k.line_code;
      }
      // Kinds 2 and 3 carry the second and the third point.
      send_point(k.kind >= 2 ? 4 * k.kind - 3 : pos::kDraw, k.clip_end);
      k.pen_up = 0;
      if (k.kind == 3) return;  // the text up point leaves the pen where it was
    }
  }
  k.cur_win[0] = x, k.cur_win[1] = y, k.cur_win[2] = z, k.cur_win[3] = w;
  k.pen_up = k.line_code == 0 || k.clip_result >= 2 ? 1 : 0;
}

// Inlined into each line routine, where ROUTINE, RELATIVE and ARG are known.
[[gnu::always_inline]] inline void LINMOV(int routine, bool relative, float x, float y, float z,
                                          int ilin, int arg) {
  Kernel& k = K();
  const float w = relative ? 0.0f : 1.0f;
  if (relative) {
    k.cur = {k.cur[0] + x, k.cur[1] + y, k.cur[2] + z};
    k.kind = 1;
  } else {
    k.cur = {x, y, z};
    k.kind = 0;
  }
  k.in[0] = x, k.in[1] = y, k.in[2] = z, k.in[3] = w;
  if (ENTRTN(routine, kPrimitive) == 0) return;
  set_argument(arg);
  k.line_code = CHKINT(ilin, 0, 255);
  if (!relative && plain_draw<true>(k, x, y, z, w)) return;
  pen_move(x, y, z, w);
}

// The usual point of a polyline into a stored picture, once line_ready says that its state
// holds: an absolute draw with line code ILIN, the one last sent, and the display file taking
// the short record at once. Does what the entry, the pen movement, the send and the record do
// for it, state for state (but for clip_start, clip_end and clip_result, the pen movement's own
// words, which every pen movement writes before it reads them), and answers whether it
// applied; false: nothing has changed.
[[gnu::always_inline]] inline bool recorded_draw(int routine, float x, float y, float z, int ilin,
                                                 int arg) {
  Kernel& k = K();
  const std::int32_t word = instruction_word(ins::kPosition, pos::kDraw, 0);
  if (ilin != k.last_ltype || !record_short(DS(), static_cast<std::uint32_t>(word) & 0xFFFFu, x, y))
    return false;
  // The point (X, Y, Z, 1) in one register, stored whole where the state holds it whole.
  using Float4 = float __attribute__((vector_size(16)));
  const Float4 point{x, y, z, 1};
  // LINE keeps the current point's z (Z is that z): only x and y change.
  std::memcpy(k.cur.data(), &point, routine == 106 ? 2 * sizeof(float) : sizeof(k.cur));
  std::memcpy(k.cur_win.data(), &point, sizeof(point));
  std::memcpy(k.in.data(), &point, sizeof(point));
  k.kind = 0;
  k.err.routine = routine;
  k.err.call += 1;
  k.err.argument = arg;
  k.err.message = 0;
  k.line_code = ilin;
  DriverBlock& d = DRVCOM();
  load_position(d, RunPoint{word, x, y, z});
  d.sta = 0;
  return true;
}

// Sets line_ready: whether the state of the usual recorded draw holds. A primitive in an open
// picture of a set-up library with no run of positions pending (the entry's short way), no
// transformation, no clipping, the pen at the current point, the last line type sent a valid
// line code, the routing to the display file alone through its own position routine, which
// records the short way, and no hit search in progress (drawing ends it). LINE and LINE3 set it
// after their plain draw went to the display file alone, the last thing they do; only a routine
// entry can change any of that state, and it clears line_ready (the library's shut-down on the
// fatal path does not, but nothing comes back into the library after it); the short draw
// changes none of it.
[[gnu::noinline]] void set_line_ready() {
  Kernel& k = K();
  const bool ready =
      (k.run.count | k.mat_active | k.pen_up | k.clipping | k.route_direct | k.route_both) == 0 &&
      k.open_segment != 0 && k.initialised != 0 && k.route_record != 0 && k.cur_slot != 0 &&
      k.last_ltype >= 1 && k.last_ltype <= 255 && k.hooks.display_position == DFLPOS &&
      plain_recording(DS()) && !DS().hit_search;
  k.line_ready = ready ? 1 : 0;
}

// LINE and LINE3 the general way, when the short way did not apply (it sets line_ready when
// its draw goes to the display file alone).
template <int Routine, int Arg>
[[gnu::noinline]] void line_general(float x, float y, float z, int ilin) {
  LINMOV(Routine, false, x, y, z, ilin, Arg);
}

}  // namespace

void LINE(float x, float y, int ilin) {
  const Kernel& k = K();
  const float z = k.cur[2];
  if (k.line_ready != 0 && recorded_draw(106, x, y, z, ilin, 3)) return;
  line_general<106, 3>(x, y, z, ilin);
}
void LINE3(float x, float y, float z, int ilin) {
  if (K().line_ready != 0 && recorded_draw(104, x, y, z, ilin, 4)) return;
  line_general<104, 4>(x, y, z, ilin);
}
void LINER(float dx, float dy, int ilin) { LINMOV(107, true, dx, dy, 0, ilin, 3); }

void PENMOV() {
  const Kernel& k = K();
  pen_move(k.in[0], k.in[1], k.in[2], k.in[3]);
}

void CURMOV() {
  Kernel& k = K();
  if (k.kind == 0) {
    k.in[2] = k.cur[2];
    k.in[3] = 1;
    k.cur = {k.in[0], k.in[1], k.in[2]};
  } else {
    k.in[2] = 0;
    k.in[3] = 0;
    k.cur = {k.cur[0] + k.in[0], k.cur[1] + k.in[1], k.cur[2]};
  }
  PENMOV();
}

void STRMOV() {
  Kernel& k = K();
  k.in[2] = 0;
  k.in[3] = 0;
  PENMOV();
}

int CLPCOD(const std::array<float, 3>& p) {
  const Kernel& k = K();
  const auto& b = k.win_limits;
  int code = 0;
  if (p[0] < b[0]) code += 1;
  if (p[0] > b[1]) code += 2;
  if (p[1] < b[2]) code += 4;
  if (p[1] > b[3]) code += 8;
  if (k.dim_mode != 2) {
    if (p[2] < b[4]) code += 16;
    if (p[2] > b[5]) code += 32;
  }
  return code;
}

int USRCOD(const std::array<float, 3>& p) {
  const Kernel& k = K();
  Vec4 d{p[0] - k.cur[0], p[1] - k.cur[1], p[2] - k.cur[2], 0};
  if (k.mat_active != 0) {
    Vec4 r{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r[j] += d[i] * k.m[4 * i + j];
    d = r;
  }
  for (int i = 0; i < 4; ++i) d[i] += k.cur_win[i];
  if (k.dim_mode != 2 && d[3] < kBehindEye) return 63;
  return CLPCOD(divided(d));
}

int BOXVIS(std::span<const std::array<float, 3>> points) {
  int all = 63, any = 0;
  for (const auto& p : points) {
    const int c = USRCOD(p);
    all &= c;
    any |= c;
  }
  if (points.empty()) return 0;
  if (all != 0) return 4;
  return any != 0 ? 1 : 0;
}

void MARKER(int isym) {
  if (ENTRTN(146, kPrimitive) == 0) return;
  Kernel& k = K();
  set_argument(1);
  isym = CHKINT(isym, 0, 255);
  const Vec3 pos = divided(k.cur_win);
  if (k.clipping != 0 && ((k.dim_mode != 2 && k.cur_win[3] < kBehindEye) || CLPCOD(pos) != 0))
    return;
  if (k.marker_flag != 0) {
    const float size[1] = {k.marker_size};
    SNDPAR(ins::kParameters, par::kMarkerSize, std::span<const float>(size));
    k.marker_flag = 0;
  }
  if (k.pen_up != 0) {
    send_point(pos::kMove, pos);
    k.pen_up = 0;
  }
  SNDATR(ins::kAttribute, atr::kMarker, isym);
}

void CLICTL(int iclip) {
  if (ENTRTN(22, kFree) == 0) return;
  set_argument(1);
  K().clipping = CHKINT(iclip, 0, 1) == 1 ? 1 : 0;
}

void DATMAR(float& size) {
  if (ENTRTN(318, kFree) == 0) return;
  size = K().marker_size;
}

}  // namespace gfx
