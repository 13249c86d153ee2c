// The view actions of the three-dimensional picture that wait for the user: the cross-hair zoom,
// rotation and panning by dragging the mouse, and the reports of picked positions in model
// coordinates. They wait only inside the graphics library's input calls.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "cmdinput/cmdinput.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxsegment.h"
#include "graphics/gfxtrans.h"
#include "pictures/menu_handover.h"
#include "pictures/picmsg.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "stats/matvec.h"

namespace pic {
namespace {

constexpr int kPictureWindow = 3;
constexpr int kLocator = 211, kButton = 401, kSavedLocator = 2;
constexpr int kCrossHairCursor = 2, kBusyCursor = 5;
constexpr int kEventIntegers = 70, kEventReals = 4;
constexpr int kClassButton = 1, kClassMotion = 5, kClassResize = 11, kClassRepaint = 12,
              kClassClose = 13;
constexpr float kDegreesPerUnit = 440.0F;
constexpr int kMaxPolyline = 20;
constexpr int kFeedbackColour = 19, kBackgroundColour = 21;

void control(int tool, std::initializer_list<std::int32_t> ints,
             std::initializer_list<float> reals = {}) {
  const std::span<const std::int32_t> i(ints.begin(), ints.size());
  const std::span<const float> r(reals.begin(), reals.size());
  gfx::ECHTOL(tool, i, static_cast<int>(i.size()), r, static_cast<int>(r.size()));
}

int current_device() {
  const PictureState& s = state();
  if (s.curslt < 1 || s.curslt > kSlots) return -1;
  return s.sltdev[static_cast<std::size_t>(s.curslt - 1)] % 100;
}

bool displayed() {
  const PictureState& s = state();
  return std::any_of(s.sltsta.begin(), s.sltsta.end(), [](int st) { return st == kSlotCurrent; });
}

// Input on (1) or off (0) in the picture windows; off leaves the picture area taking input.
void picture_input(int on) {
  const int n = std::min(state().npwin, kPictureWindows);
  for (int w = 1; w <= n; ++w) {
    if (on == 0 && w == kPictureWindow) continue;
    gfx::INPDWI(w, on);
  }
}

// One event of the wait: the position of the delivering tool (0 none) and its record.
struct Event {
  int position = 0;
  int code = 0, cls = 0, repeat = 0;
};

Event wait_on(std::span<const std::int32_t> tools, std::span<float> reals) {
  std::array<std::int32_t, kEventIntegers> ia{};
  std::array<float, kEventReals> ra{};
  Event e;
  e.position = gfx::INWAIT(-1.0F, tools, ia, kEventIntegers, ra, kEventReals);
  e.code = ia[0];
  e.cls = ia[1];
  e.repeat = ia[3];
  std::copy_n(ra.begin(), std::min(reals.size(), ra.size()), reals.begin());
  return e;
}

// The feedback of an action goes to segment 1 unretained: it is not stored beside the menu's
// kept panels (whose pick label is segment 1 as well) and a redraw does not bring it back.
template <typename Draw>
void transient(Draw draw) {
  gfx::RETAIN(0);
  draw();
  if (menu_state().mnuena != 0) gfx::RETAIN(1);
}

// The vertical and horizontal cross-hair lines through P across the whole device.
void cross_hair(std::span<const float, 2> p) {
  transient([p] {
    gfx::BGNPIC(1);
    gfx::BGNTRN();
    gfx::IDEN();
    gfx::LINE(p[0], 0.0F, 0);
    gfx::LINE(p[0], 1.0F, 4);
    gfx::LINE(0.0F, p[1], 0);
    gfx::LINE(1.0F, p[1], 4);
    gfx::ENDTRN();
    gfx::ENDPIC();
  });
}

// A position from the locator's wait: a button, not a press repeated, movement or a window to
// look after. False when the wait ends without an event or the screen is closed.
bool wait_position(std::span<float, 2> p) {
  static constexpr std::array<std::int32_t, 2> kTools = {kLocator, -1};
  for (;;) {
    std::array<float, 2> r{};
    const Event e = wait_on(kTools, r);
    if (e.position == 0 || e.cls == kClassClose) return false;
    if ((e.cls == kClassButton && e.repeat == 1) || e.cls == 3 || e.cls == 4 ||
        e.cls == kClassMotion || e.cls == kClassResize || e.cls == kClassRepaint)
      continue;
    p[0] = r[0];
    p[1] = r[1];
    return true;
  }
}

// The viewports zoomed with viewport V.
std::array<int, 3> linked(int v) {
  const bool develop = state().dvlmod != 0;
  if (!develop && (v == 1 || v == 3 || v == 7)) return {1, 3, 7};
  if (develop && (v == 8 || v == 10)) return {8, 10, 0};
  return {v, 0, 0};
}

bool positive_box(int v) {
  const std::array<float, 6>& b = state().vpbox[static_cast<std::size_t>(v - 1)];
  return b[3] - b[0] > 0 && b[4] - b[1] > 0;
}

// The zoom of viewport V's group by F: the point FROM (placed in each viewport) moves to TO.
void zoom(int v, float f, std::span<const float, 2> centre, bool in) {
  PictureState& s = state();
  for (int j : linked(v)) {
    if (j == 0 || !positive_box(j)) continue;
    const std::array<float, 6>& b = s.vpbox[static_cast<std::size_t>(j - 1)];
    const float wx = b[0] + (b[3] - b[0]) * centre[0], wy = b[1] + (b[4] - b[1]) * centre[1];
    const float vx = (b[0] + b[3]) / 2, vy = (b[1] + b[4]) / 2;
    const float fx = in ? wx : vx, fy = in ? wy : vy;
    const float tx = in ? vx : wx, ty = in ? vy : wy;
    ViewportView& view = s.views[static_cast<std::size_t>(j - 1)];
    view.scale *= f;
    Matrix4& m = view.view;
    m[mat_index(1, 4)] -= fx;
    m[mat_index(2, 4)] -= fy;
    SCLROW(f, m, 4, m);
    m[mat_index(1, 4)] += tx;
    m[mat_index(2, 4)] += ty;
  }
}

// The locator data saved before the input, put back after a refused position.
void restore_locator(const std::array<float, 2>& saved) {
  if (state().csrcap == 0) return;
  std::array<float, 2> r = saved;
  if (r[0] == -1.0F) {
    std::array<float, 2> dev{};
    gfx::DATDEV({}, 0, dev, 2);
    r = {0.0F, dev[1]};
  }
  gfx::WRITOL(kSavedLocator, {}, 0, r, 2);
}

bool command_driven(int mode) { return mode == 1 || mode == 2; }

// The four coordinates from the command input; false on an interrupt.
bool read_positions(std::array<float, 2>& first, std::array<float, 2>& second) {
  static constexpr std::array<const char*, 4> kPrompts = {
      "X coordinate of first position", "Y coordinate of first position",
      "X coordinate of second position", "Y coordinate of second position"};
  std::array<float*, 4> into = {&first[0], &first[1], &second[0], &second[1]};
  for (std::size_t k = 0; k < into.size(); ++k) {
    cmd::NXTREA(*into[k], 0.0F, kPrompts[k]);
    if (cmd::CHKBRK()) return false;
  }
  return true;
}

void log_positions(const std::array<float, 2>& first, const std::array<float, 2>& second) {
  for (float v : {first[0], first[1], second[0], second[1]}) {
    std::string text(24, ' ');
    int n = 0;
    svc::NUMTXT(v, "R", "P", 0, text, 24, n);
    cmd::LOGTXT(text);
  }
}

// ---- Model points of picked positions ----

// The inverse viewing matrix of viewport V; false when it is singular.
bool inverse_view(int v, Matrix4& inverse) {
  const Matrix4& m = state().views[static_cast<std::size_t>(v - 1)].view;
  std::array<float, 4 * 6> work{};
  std::array<int, 4> pivot{};
  if (stats::MXINVS(m, 4, inverse, work, pivot) != 0) return false;
  return std::all_of(inverse.begin(), inverse.end(), [](float x) { return std::isfinite(x); });
}

// Position P relative to viewport V's rectangle.
std::array<float, 2> relative(int v, float x, float y) {
  const std::array<float, 6>& b = state().vpbox[static_cast<std::size_t>(v - 1)];
  return {(x - b[0]) / (b[3] - b[0]), (y - b[1]) / (b[4] - b[1])};
}

std::array<float, 3> model_point(const Matrix4& inverse, std::array<float, 2> rel) {
  const std::array<float, 3> p = {rel[0], rel[1], 0.0F};
  std::array<float, 3> q{};
  TRNPNT(inverse, p, q);
  return q;
}

// The viewing direction of viewport V scaled to the length of Q.
std::array<float, 3> view_offset(int v, const std::array<float, 3>& q) {
  std::array<float, 3> d{};
  DEPDIR(v, d);
  stats::VECNRM(d, 3, d);
  const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  return {d[0] * len, d[1] * len, d[2] * len};
}

void blank(std::string& line) { line.assign(line.size(), ' '); }

// Writes the triple at columns 1, 21 and 41 of LINE, each as much as the line has room for.
void put_triple(std::string& line, const std::array<float, 3>& v) {
  blank(line);
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t column = 20 * k;
    if (column >= line.size()) break;
    std::string part(line.size() - column, ' ');
    int n = 0;
    svc::NUMTXT(v[k], " ", "Pretty", 4, part, 18, n);
    line.replace(column, part.size(), part);
  }
}

std::array<float, 3> plus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
std::array<float, 3> minus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// ---- Mouse drag ----

void feedback() {
  transient([] {
    float xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;
    EXTGET(xmin, ymin, zmin, xmax, ymax, zmax);
    BOXDRW(xmin, xmax, ymin, ymax, zmin, zmax, kFeedbackColour);
    AXTRIA();
  });
}

void erase_feedback() {
  transient([] {
    gfx::BGNPIC(1);
    gfx::BGNTRN();
    gfx::IDEN();
    SETCLR(kBackgroundColour);
    static constexpr std::array<float, 4> kX = {0, 1, 1, 0}, kY = {0, 0, 1, 1};
    gfx::POLY(kX, kY, 4, 1);
    gfx::ENDTRN();
    gfx::ENDPIC();
  });
}

bool button_down() {
  int answer = 0, down = 0;
  gfx::SMPBUT(kButton, answer, down);
  return down != 0;
}

// One drag; STEP moves the view from the old to the new pointer position.
template <typename Step>
void drag(Step step) {
  const std::span<const std::int32_t> tools = menu_state().mnudev;
  feedback();
  control(kLocator, {31, 1});
  control(kLocator, {5});
  float x0 = 0, y0 = 0;
  // The press in the picture area.
  for (;;) {
    control(gfx::kWaitFlagRequest, {1});
    control(kLocator, {11, 1});
    const Event e = wait_on(tools, {});
    control(gfx::kWaitFlagRequest, {0});
    control(kLocator, {11, 0});
    int window = 0;
    gfx::READWI(window);
    if (e.position == 0 || e.cls == kClassClose) return;
    if (window != kPictureWindow && e.cls != kClassMotion) return;
    if (e.cls == kClassMotion || window != kPictureWindow) continue;
    if (!button_down()) continue;
    gfx::SMPLOC(kLocator, x0, y0);
    break;
  }
  // The drag, in whatever window the pointer is, until the button is up.
  for (;;) {
    control(gfx::kWaitFlagRequest, {1});
    const Event e = wait_on(tools, {});
    const bool down = button_down();
    control(gfx::kWaitFlagRequest, {0});
    if (e.position == 0 || e.cls == kClassClose || !down) return;
    if (e.cls != kClassMotion) continue;
    float x = x0, y = y0;
    gfx::SMPLOC(kLocator, x, y);
    step(x0, y0, x, y);
    erase_feedback();
    feedback();
    x0 = x;
    y0 = y;
  }
}

}  // namespace

// ---- Cross-hair zoom ----

void HAIRZM(int mode, int& status) {
  PictureState& s = state();
  const bool menu = menu_state().mnuena != 0;
  if (!displayed()) {
    PICMSG(kMsgDisplayFirst);
    svc::MSGUSE(3);
    status = -4;
    if (menu) picture_input(1);
    return;
  }
  std::array<float, 2> saved{};
  if (s.csrcap != 0) gfx::REATOL(kSavedLocator, {}, 0, saved, 2);
  if (menu) picture_input(0);
  status = 0;
  std::array<float, 2> first{}, second{};
  bool got = false;
  if (!command_driven(mode) || cmd::ISTERM()) {
    control(kLocator, {31, 0});
    control(901, {kPictureWindow, kCrossHairCursor});
    got = HAIR2P(first, second);
    if (got && command_driven(mode)) log_positions(first, second);
    control(901, {kPictureWindow, kBusyCursor});
  } else {
    got = read_positions(first, second);
  }
  if (got) {
    const std::array<float, 3> p1 = {first[0], first[1], 0}, p2 = {second[0], second[1], 0};
    std::array<float, 3> rel1{}, rel2{};
    int vp1 = 0, vp2 = 0;
    VPTFND(p1, p2, vp1, rel1, vp2, rel2);
    if (vp1 == 0 || vp2 == 0 || vp1 != vp2) {
      restore_locator(saved);
      PICMSG(vp1 == 0 || vp2 == 0 ? kMsgOutsideViewport : kMsgCrossHairViewport);
      svc::MSGUSE(3);
      status = vp1 == 0 || vp2 == 0 ? -1 : -2;
      if (command_driven(mode)) cmd::NEWTRY(2);
    } else {
      float dx = 0, dy = 0;
      HAIRCK(first, second, dx, dy, status);
      // A refused pick of the menu's zoom must not take back the answers of the command
      // being asked: only the command-driven zoom asks again.
      if (status < 0 && command_driven(mode)) cmd::NEWTRY(2);
      if (status >= 0 && mode >= 1 && mode <= 4) {
        const std::array<float, 2> centre = {(rel1[0] + rel2[0]) / 2, (rel1[1] + rel2[1]) / 2};
        if (mode == 1 || mode == 3) {
          ZOOMIN(dx, dy, vp1, centre);
        } else {
          ZOOMOT(dx, dy, vp1, centre);
        }
        const std::array<int, 3> group = vp1 == 1 || vp1 == 3 || vp1 == 7 ? std::array{1, 3, 7}
                                         : vp1 == 8 || vp1 == 10        ? std::array{8, 10, 0}
                                                                        : std::array{vp1, 0, 0};
        for (int j : group)
          if (j != 0) s.views[static_cast<std::size_t>(j - 1)].rescale = 0;
        s.zoomfl = 1;
      }
    }
  }
  if (menu) picture_input(1);
}

bool HAIR2P(std::span<float, 2> first, std::span<float, 2> second) {
  if (current_device() != kScreenDevice) {
    if (!wait_position(first)) return false;
    cross_hair(first);
    return wait_position(second);
  }
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  MNUSIZ(w, h, unit, px, py);
  const bool menu = menu_state().mnuena != 0;
  std::array<std::int32_t, 2> record{};
  std::array<float, 4> reals{};
  for (;;) {
    control(kLocator, {8});
    float x = std::numeric_limits<float>::quiet_NaN(), y = x;
    gfx::REQLOC(kLocator, x, y);
    gfx::REATOL(kLocator, record, 2, reals, 4);
    control(kLocator, {0});
    // Nothing came, or the screen was closed: the input is given up.
    if (std::isnan(x) || record[1] == kClassClose) return false;
    if (record[1] != kClassButton) continue;
    second[0] = x;
    second[1] = y;
    if (!menu) break;
    int window = 0;
    gfx::READWI(window);
    if (window == kPictureWindow) break;
  }
  first[0] = reals[2];
  first[1] = reals[3];
  if (std::abs(first[0] - second[0]) <= 2 * px && std::abs(first[1] - second[1]) <= 2 * py) {
    // A click: the second position is a click of its own.
    cross_hair(first);
    return wait_position(second);
  }
  return true;
}

void HAIRCK(std::span<const float, 2> first, std::span<const float, 2> second, float& dx,
            float& dy, int& status) {
  dx = std::abs(second[0] - first[0]);
  dy = std::abs(second[1] - first[1]);
  const float gap = state().gaptol;
  if (!(dx > gap) && !(dy > gap)) {
    PICMSG(kMsgCrossHairDegenerate);
    svc::MSGUSE(2);
    status = -3;
    return;
  }
  dx = dy = std::max(dx, dy);
}

void ZOOMIN(float dx, float dy, int viewport, std::span<const float, 2> centre) {
  if (viewport < 1 || viewport > kViewports || !(dx > 0) || !(dy > 0) || !positive_box(viewport))
    return;
  const std::array<float, 6>& b = state().vpbox[static_cast<std::size_t>(viewport - 1)];
  zoom(viewport, std::min((b[3] - b[0]) / dx, (b[4] - b[1]) / dy), centre, true);
}

void ZOOMOT(float dx, float dy, int viewport, std::span<const float, 2> centre) {
  if (viewport < 1 || viewport > kViewports || !(dx > 0) || !(dy > 0) || !positive_box(viewport))
    return;
  const std::array<float, 6>& b = state().vpbox[static_cast<std::size_t>(viewport - 1)];
  zoom(viewport, std::max(dx / (b[3] - b[0]), dy / (b[4] - b[1])), centre, false);
}

// ---- Rotation and panning ----

void MOUROT() {
  const int v = state().curvpt;
  if (v < 1 || v > kViewports) return;
  drag([v](float x0, float y0, float x, float y) {
    std::array<float, 9> q{};
    ROTAXS(1, (y0 - y) * kDegreesPerUnit, q);
    ROTVEW(v, q, 0);
    ROTAXS(2, (x - x0) * kDegreesPerUnit, q);
    ROTVEW(v, q, 0);
  });
}

void MOUPAN() {
  drag([](float x0, float y0, float x, float y) {
    const std::array<float, 3> from = {x0, y0, 0}, to = {x, y, 0};
    std::array<float, 3> r1{}, r2{};
    int v1 = 0, v2 = 0;
    VPTFND(from, to, v1, r1, v2, r2);
    if (v1 == 0 || v1 != v2) return;
    Matrix4& m = state().views[static_cast<std::size_t>(v1 - 1)].view;
    m[mat_index(1, 4)] += x - x0;
    m[mat_index(2, 4)] += y - y0;
  });
}

// ---- Reports of picked positions ----

void PCKREP(std::span<const float, 4> positions, std::span<std::string> lines, int& status) {
  status = 1;
  const bool scale = state().report_scale != 0;
  if (lines.size() < (scale ? 4U : 3U)) return;
  const std::array<float, 3> a = {positions[2], positions[3], 0},
                             b = {positions[0], positions[1], 0};
  std::array<float, 3> rel_a{}, rel_b{};
  int va = 0, vb = 0;
  VPTFND(a, b, va, rel_a, vb, rel_b);
  if (va == 0) return;
  Matrix4 inverse{};
  if (!inverse_view(va, inverse)) return;
  // Both positions through the viewport of the second one.
  const std::array<float, 3> q1 = model_point(inverse, {rel_a[0], rel_a[1]});
  const std::array<float, 3> q2 = model_point(inverse, relative(va, b[0], b[1]));
  put_triple(lines[0], q1);
  put_triple(lines[1], plus(q1, view_offset(va, q1)));
  put_triple(lines[2], minus(q2, q1));
  if (scale) {
    blank(lines[3]);
    std::string part = lines[3];
    int n = 0;
    svc::NUMTXT(DSPSCL() / 1000, " ", "Pretty", 4, part, 18, n);
    lines[3] = part;
  }
  status = 0;
}

void PCKPOL(std::span<const float> x, std::span<const float> y, int n,
            std::span<std::string> lines, int& status) {
  status = 1;
  if (n < 1 || n > kMaxPolyline || x.size() < static_cast<std::size_t>(n) ||
      y.size() < static_cast<std::size_t>(n) || lines.size() < static_cast<std::size_t>(n + 2))
    return;
  const auto at = [&](int k) {  // P(k), the positions from the last one back
    const auto i = static_cast<std::size_t>(n - k);
    return std::array<float, 3>{x[i], y[i], 0};
  };
  std::array<float, 3> rel{}, unused{};
  int v = 0, none = 0;
  VPTFND(at(1), at(1), v, rel, none, unused);
  if (v == 0) return;
  std::array<std::array<float, 2>, kMaxPolyline> rels{};
  for (int k = 1; k <= n; ++k) {
    const std::array<float, 3> p = at(k);
    rels[static_cast<std::size_t>(k - 1)] = relative(v, p[0], p[1]);
    const std::array<float, 2>& r = rels[static_cast<std::size_t>(k - 1)];
    if (!(r[0] >= 0 && r[0] <= 1 && r[1] >= 0 && r[1] <= 1)) return;
  }
  Matrix4 inverse{};
  if (!inverse_view(v, inverse)) return;
  std::array<std::array<float, 3>, kMaxPolyline> q{};
  for (int k = 0; k < n; ++k)
    q[static_cast<std::size_t>(k)] = model_point(inverse, rels[static_cast<std::size_t>(k)]);
  std::string& count = lines[0];
  blank(count);
  std::string field(20, ' ');
  int used = 0;
  svc::INTJUS(n, " ", field, 20, used);
  const std::size_t room = std::min(count.size(), field.size());
  count.replace(0, room, field.substr(0, room));
  put_triple(lines[1], q[0]);
  put_triple(lines[2], plus(q[0], view_offset(v, q[0])));
  for (int k = 1; k < n; ++k)
    put_triple(lines[static_cast<std::size_t>(k + 2)],
               minus(q[static_cast<std::size_t>(k)], q[static_cast<std::size_t>(k - 1)]));
  status = 0;
}

float DSPSCL() {
  std::array<float, 4> r{};
  DEVSIZ(r);
  if (!(r[3] > 0)) return 0;
  std::array<float, 3> a{}, b{};
  gfx::NDCWIN(0.5F, 0.5F, 0.0F, a[0], a[1], a[2]);
  gfx::NDCWIN(0.5F + 0.01F * r[0] / r[3], 0.5F, 0.0F, b[0], b[1], b[2]);
  a[2] = b[2] = 0;
  std::array<float, 3> rel_a{}, rel_b{};
  int va = 0, vb = 0;
  VPTFND(a, b, va, rel_a, vb, rel_b);
  if (va == 0) return 0;
  Matrix4 inverse{};
  if (!inverse_view(va, inverse)) return 0;
  const std::array<float, 3> qa = model_point(inverse, {rel_a[0], rel_a[1]});
  const std::array<float, 3> qb = model_point(inverse, relative(va, b[0], b[1]));
  return stats::VECDST(3, qa, qb) / 0.01F;
}

}  // namespace pic
