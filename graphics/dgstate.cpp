// Diagram package: its state, the entry and exit bracket with the package call stack, the
// error report with the caller chain, the page and the page transformation.
//
// Rules:
//  1. The stack holds 0..5 routine numbers; DGENTR pushes, DGEXIT pops, both report 163 when
//     the depth would leave that range.
//  2. While the stack is not empty the library's call number is the one of the outermost entry
//     once a package routine returns (a package call counts as one library call).
//  3. PTVALID is 1 only while PTRAN and the tick grid match the page and the axis definitions.
#include <cmath>
#include <cstdint>

#include "graphics/dgpack.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxline.h"
#include "graphics/gfxsat.h"
#include "graphics/gfxtrans.h"

namespace gfx {
namespace {

constexpr int kSetupWord = 2;   // context word 3
constexpr int kInitWord = 6;    // context word 7
constexpr int kSetUp = 2;
constexpr int kMaxTicks = 100000;   // a tick count beyond this comes only from a damaged axis

}  // namespace

DiagramState& DG() {
  static DiagramState s;
  return s;
}

void dg_reset_for_tests() {
  DG() = DiagramState{};
  IDNMAT(DG().ptran);
}

void DGINIT() {
  DiagramState& g = DG();
  Kernel& k = K();
  if (k.context[kSetupWord] == 0) {
    g.pmin = {0.15f, 0.15f, 0.15f};
    g.pmax = {0.85f, 0.85f, 0.85f};
    g.depth = 0;
    g.axchg = {0, 0, 0};
    g.defined = {0, 0, 0};
    g.pgchg = {1, 1, 1};
    k.context[kSetupWord] = kSetUp;
    g.curdir = 0;
    g.ptvalid = 0;
    IDNMAT(g.ptran);
  }
  g.stride = {1, 1, 1, 1};
  g.inc = {0, 0, 0, 0};
  g.dmap = {1, 2, 3};
  g.tmap = {1, 2, 3};
}

void DGENTR(int number) {
  Kernel& k = K();
  // The library's own first-call defaults come first: they clear the package context.
  if (k.initialised == 0) FSTDEF();
  DiagramState& g = DG();
  if (k.context[kInitWord] == 0) {
    DGINIT();
    k.context[kInitWord] = 1;
  }
  k.err.call += 1;
  k.err.argument = 0;
  if (g.depth >= kDgStackDepth) ERRRPT(163, g.depth);
  if (g.depth < kDgStackDepth) {
    g.stack[static_cast<std::size_t>(g.depth)] = number;
    g.depth += 1;
    if (g.depth == 1) g.call0 = k.err.call;
  }
  k.err.routine = number;
}

void DGEXIT() {
  Kernel& k = K();
  DiagramState& g = DG();
  if (g.depth < 1) {
    ERRRPT(163, g.depth);
    return;
  }
  k.err.call = g.call0;
  g.depth -= 1;
  if (g.depth > 0) k.err.routine = g.stack[static_cast<std::size_t>(g.depth - 1)];
  k.err.argument = 0;
}

void DGARGN(int n) { K().err.argument = n; }

void DGCALR(ErrorContext& context) {
  const DiagramState& g = DG();
  const bool chain = K().context[kSetupWord] == kSetUp && g.depth > 0;
  if (chain) context.call = g.call0;
  ERRLIN();
  if (!chain) return;
  int top = g.depth;
  if (context.routine >= 500) top -= 1;   // the failing routine itself is on top
  for (int i = top; i >= 1; --i) DIAGLN("* Called by   ", g.stack[static_cast<std::size_t>(i - 1)]);
}

void DGPTRN() {
  DiagramState& g = DG();
  if (g.ptvalid == 1) return;
  for (int d = 1; d <= 2; ++d) {
    const std::size_t j = static_cast<std::size_t>(d - 1);
    if (g.defined[j] == 0) ERRRPT(613, d);
    if (g.axchg[j] == 0 && g.pgchg[j] == 0) continue;
    g.axchg[j] = 0;
    g.pgchg[j] = 0;
    const float scale = (g.pmax[j] - g.pmin[j]) / (g.umax[j] - g.umin[j]);
    const int diag = static_cast<int>(j * 5);   // (d, d) of the column-major matrix
    g.ptran[static_cast<std::size_t>(diag)] = scale;
    g.ptran[12 + j] = g.pmin[j] - scale * g.umin[j];
    g.pstep[j] = scale * g.step[j];
    if (g.kind[j] == 1) {
      g.first[j] = 1.0f;
    } else {
      const float r = g.umin[j] / g.step[j];
      float t = std::fabs(r) <= 1000.0f ? 0.9999f : 0.99f;
      if (r < 0) t -= 1.0f;
      g.first[j] = std::fabs(r) < 32000.0f ? static_cast<float>(std::trunc(r + t)) * g.step[j]
                                           : g.umin[j];
    }
    const int n = sat_trunc(static_cast<double>((g.umax[j] - g.first[j]) / g.step[j]) + 1.0001);
    g.count[j] = n < 0 ? 0 : (n > kMaxTicks ? kMaxTicks : n);
    g.foff[j] = (g.first[j] - g.umin[j]) * scale;
  }
  g.ptvalid = 1;
}

void DGAXCH(int d) {
  DiagramState& g = DG();
  const std::size_t j = static_cast<std::size_t>(d - 1);
  g.axchg[j] = 1;
  g.defined[j] = 1;
  g.ptvalid = 0;
  if (g.curside >= 1 && g.curdir >= 1)
    g.saveoff[static_cast<std::size_t>(g.curside - 1)][static_cast<std::size_t>(g.curdir - 1)] =
        g.ax.offset;
  g.curdir = 0;
  DGPEN(0.5f, 1.0f, 0);
}

void DEFPAG(float start, float end, int idir) {
  DGENTR(600);
  DiagramState& g = DG();
  if (g.curside >= 1 && g.curdir >= 1)
    g.saveoff[static_cast<std::size_t>(g.curside - 1)][static_cast<std::size_t>(g.curdir - 1)] =
        g.ax.offset;
  DGARGN(3);
  idir = CHKINT(idir, 1, 3);
  if (idir >= 1 && idir <= 3) {
    const std::size_t j = static_cast<std::size_t>(g.dmap[static_cast<std::size_t>(idir - 1)] - 1);
    if (!(start < end)) ERRRPT(623, 0);
    g.pmin[j] = start;
    g.pmax[j] = end;
    g.ptvalid = 0;
    g.curdir = 0;
    g.pgchg[j] = 1;
  }
  DGEXIT();
}

void PLOPAG(float xv, float yv, float& xp, float& yp) {
  DGENTR(650);
  DiagramState& g = DG();
  if (g.ptvalid == 0) DGPTRN();
  xp = g.ptran[0] * xv + g.ptran[12];
  yp = g.ptran[5] * yv + g.ptran[13];
  DGEXIT();
}

namespace {

// Index (1..) of the name among NAMES that the first three characters of TEXT match, exactly
// or with its letters taken as upper case; 0 when none does.
int DGKEYM(std::string_view text, std::span<const std::string_view> names) {
  if (text.size() < 3) return 0;
  const std::string_view head = text.substr(0, 3);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (head == names[i]) return static_cast<int>(i) + 1;
  char upper[3];
  for (int i = 0; i < 3; ++i) {
    const char c = head[static_cast<std::size_t>(i)];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (std::string_view(upper, 3) == names[i]) return static_cast<int>(i) + 1;
  return 0;
}

float length_of(float x, float y) { return std::sqrt(x * x + y * y); }

// Normalised lengths of the user vectors (dx, 0) and (0, dy).
void user_lengths(float dx, float dy, float& lx, float& ly) {
  float p[3][3];
  const float in[3][2] = {{0, 0}, {dx, 0}, {0, dy}};
  for (int i = 0; i < 3; ++i) {
    float xw = 0, yw = 0, zw = 0;
    USRWIN(in[i][0], in[i][1], 0, xw, yw, zw);
    WINNDC(xw, yw, zw, p[i][0], p[i][1], p[i][2]);
  }
  lx = length_of(p[1][0] - p[0][0], p[1][1] - p[0][1]);
  ly = length_of(p[2][0] - p[0][0], p[2][1] - p[0][1]);
}

}  // namespace

void MMLENG(std::string_view system, float& xmm, float& ymm) {
  DGENTR(699);
  static constexpr std::string_view kNames[] = {"PLO", "PAG", "WIN", "NDC"};
  const int which = DGKEYM(system, kNames);
  if (which == 0) {
    ERRRPT(682, -1);
    DGEXIT();
    return;
  }
  std::int32_t none[1] = {0};
  float reals[4] = {0, 0, 0, 0};
  DATDEV(std::span<std::int32_t>(none, 0), 0, reals, 4);
  const float s = reals[3];
  float lx = 1, ly = 1;
  if (which == 1) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PLOPAG(0, 0, x0, y0);
    PLOPAG(1, 1, x1, y1);
    user_lengths(x1 - x0, y1 - y0, lx, ly);
  } else if (which == 2) {
    user_lengths(1, 1, lx, ly);
  } else if (which == 3) {
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    WINNDC(0, 0, 0, x0, y0, z0);
    WINNDC(1, 1, 0, x1, y1, z1);
    lx = x1 - x0;
    ly = y1 - y0;
  }
  // A device without a length, or a unit of no length, gives the large answer.
  const float per_unit = s > 0 ? 0.001f / s : 0.0f;
  xmm = (lx == 0 || per_unit == 0) ? 1.0e6f : per_unit / lx;
  ymm = (ly == 0 || per_unit == 0) ? 1.0e6f : per_unit / ly;
  DGEXIT();
}

float DGTVAL(int k, std::span<const float> tab, int i) {
  DiagramState& g = DG();
  const std::size_t kk = static_cast<std::size_t>(k - 1);
  float v = kUndef;
  if (g.stride[kk] == 0) {
    if (!tab.empty()) v = tab[0] + static_cast<float>(i - 1) * g.inc[kk];
  } else if (i >= 1 && static_cast<std::size_t>(i) <= tab.size()) {
    v = tab[static_cast<std::size_t>(i - 1)];
  }
  if (!std::isfinite(v)) v = kUndef;   // NaN and infinities are gaps like UNDEF
  g.lastv[kk] = v;
  const int m = k <= 3 ? g.tmap[kk] : 0;
  if (m == 0 || !(v < kUndef)) return v;
  if (m == 3) return v;
  const std::size_t j = static_cast<std::size_t>(m - 1);
  return v * g.ptran[j * 5] + g.ptran[12 + j];
}

void DGPEN(float x, float y, int ipen) {
  if (ipen == -1) return;
  LINE(x, y, ipen);
}

void DGPLIN(std::span<const float> x, std::span<const float> y, int n, int iclose, int ipen) {
  if (n < 1) return;
  LINE(x[0], y[0], 0);
  for (int i = 1; i < n; ++i) LINE(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], ipen);
  if (iclose != 0) LINE(x[0], y[0], ipen);
}

}  // namespace gfx
