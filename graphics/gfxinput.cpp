// Graphic input: tool checks, parameter transfers to and from the driver, waits, samples and
// picks.
//
// Rules that always hold:
//  1. A device made current for a tool stays current only for one transfer or one wait: the
//     device current before it is current again afterwards.
//  2. The library writes only two commands to a tool (sample now, polygon follows); every other
//     parameter passes through as it stands.
//  3. A pick the driver leaves to the library (first answer word -1) is searched in the stored
//     pictures of the window the input came from.
#include "graphics/gfxinput.h"

#include <algorithm>
#include <array>
#include <bit>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

constexpr int kSetUpWord = 4;            // kernel context word 5: the input state is set up
constexpr int kWrite = 73, kRead = 72;
constexpr int kMaxInts = 80, kMaxReals = 40;
constexpr int kInputEntry = kDevice;

// Error codes (message * 10 + severity).
constexpr int kNoToolActive = 403;       // 040: no tool active, an endless wait
constexpr int kToolDevice = 412;         // 041: a device in a tool after the first position
constexpr int kTooManyTools = 421;       // 042
constexpr int kToolInEventMode = 443;    // 044
constexpr int kToolNotInEventMode = 453; // 045
constexpr int kDriverFault = 193;        // 019

struct ClassRange {
  int low, high;
};
constexpr std::array<ClassRange, 7> kClasses{{
    {2, 999}, {2, 2}, {kHitTool, kHitTool}, {101, 199}, {201, 299}, {301, 399}, {400, 499}}};

bool in_event_table(int tool) {
  const InputState& s = IS();
  return std::find(s.events, s.events + s.event_count, tool) != s.events + s.event_count;
}

// Writes the one command COMMAND to TOOL.
void write_command(int tool, std::int32_t command) {
  std::int32_t words[1] = {command};
  TOLXFR(kWrite, 0, tool, words, 1, {}, 0);
}

// Copies the hit answer words until a 0 or WANTED words; COUNT the words copied.
void copy_hit_words(const std::array<std::int32_t, kMaxHitWords>& answer, int wanted,
                    std::span<std::int32_t> words, int& count) {
  count = 0;
  const int most = std::min(wanted, static_cast<int>(words.size()));
  while (count < most && answer[static_cast<std::size_t>(count)] != 0) {
    words[static_cast<std::size_t>(count)] = answer[static_cast<std::size_t>(count)];
    ++count;
  }
}

std::array<std::int32_t, kMaxHitWords> answer_words() {
  const DriverBlock& d = DRVCOM();
  std::array<std::int32_t, kMaxHitWords> a{};
  for (int k = 1; k <= kMaxHitWords; ++k) a[static_cast<std::size_t>(k - 1)] = d.iw(k);
  return a;
}

void restore_device(int number) {
  if (K().cur_number != number) DEVSEL(number);
}

}  // namespace

InputState& IS() {
  static InputState s;
  return s;
}
void input_reset_for_tests() { IS() = InputState{}; }

int INPENT(int routine, int tool, int check_class, int mode) {
  if (ENTRTN(routine, kInputEntry) == 0) return 0;
  Kernel& k = K();
  InputState& s = IS();
  if (k.context[kSetUpWord] == 0) {
    k.context[kSetUpWord] = 1;
    s.event_count = 0;
    s.request_list[1] = -1;
  }
  const ClassRange r = kClasses[static_cast<std::size_t>(std::clamp(check_class, 0, 6))];
  // Bits 10-15 may name the tool's device: the class range holds for the tool itself.
  const int own = tool >= 0 ? tool % 1024 : tool;
  set_argument(1);
  if (own < r.low || own > r.high) (void)CHKINT(tool, r.low, r.high);
  if (mode == 1 && in_event_table(tool)) ERRRPT(kToolInEventMode, tool);
  if (mode == 2 && !in_event_table(tool)) ERRRPT(kToolNotInEventMode, tool);
  return 1;
}

void TOLSEL(int tool, int position, std::int32_t& code) {
  const int device = (tool >> 10) & 63;
  if (device > 0) {
    if (position == 1) {
      DEVSEL(device);
    } else {
      ERRRPT(kToolDevice, tool);
    }
  }
  code = tool_code(tool);
}

void TOLXFR(int operation, int offset, int tool, std::span<std::int32_t> iarr, int ni,
            std::span<float> rarr, int nr) {
  DriverBlock& d = DRVCOM();
  set_argument(offset + 3);
  ni = CHKINT(ni, 0, kMaxInts);
  set_argument(offset + 5);
  nr = CHKINT(nr, 0, kMaxReals);
  set_argument(1);
  const int device = K().cur_number;
  TOLSEL(tool, 1, d.CP(1));
  const int ci = std::min(ni, static_cast<int>(iarr.size()));
  const int cr = std::min(nr, static_cast<int>(rarr.size()));
  if (operation == kWrite) {
    for (int k = 1; k <= ci; ++k) d.iw(k) = iarr[static_cast<std::size_t>(k - 1)];
    for (int k = 1; k <= cr; ++k) d.set_rw(k, rarr[static_cast<std::size_t>(k - 1)]);
  }
  d.iw(ni + 1) = 1;
  d.CP(2) = ni;
  d.CP(3) = 1;
  d.CP(4) = nr;
  d.CP(5) = 81;
  SNDCTL(5, ctl::letter(operation == kWrite ? ctl::kWriteInput : ctl::kReadInput));
  if (operation == kRead) {
    for (int k = 1; k <= ci; ++k) iarr[static_cast<std::size_t>(k - 1)] = d.iw(k);
    for (int k = 1; k <= cr; ++k) rarr[static_cast<std::size_t>(k - 1)] = d.rw(k);
    IS().last_window = d.iw(ni + 1);
  }
  d.CP(1) = 0;
  SNDCTL(0, ctl::letter(ctl::kStatus));
  if (d.CP(1) != 0) ERRRPT(d.CP(1), 0);
  restore_device(device);
}

int TOLWAI(float timeout, std::span<const std::int32_t> tools, std::span<std::int32_t> iarr,
           int ni, std::span<float> rarr, int nr) {
  DriverBlock& d = DRVCOM();
  set_argument(2);
  const int device = K().cur_number;
  int n = 0;
  bool ended = false;
  const int listed = std::min(static_cast<int>(tools.size()), kMaxWaitTools);
  for (; n < listed; ++n) {
    const std::int32_t tool = tools[static_cast<std::size_t>(n)];
    if (tool == -1) {
      ended = true;
      break;
    }
    std::int32_t code = 0;
    TOLSEL(tool, n + 1, code);
    d.iw(n + 1) = code;
  }
  if (!ended && n == kMaxWaitTools) ERRRPT(kTooManyTools, kMaxWaitTools);
  if (n == 0) ERRRPT(kNoToolActive, 0);
  d.CP(5) = std::bit_cast<std::int32_t>(timeout);
  d.CP(3) = 0;
  d.CP(1) = 1;
  d.CP(4) = 0;
  d.CP(2) = n;
  SNDCTL(5, ctl::letter(ctl::kAwaitInput));
  const int fired = d.CP(3);
  int answer = 0;
  if (fired >= 1 && fired <= n) {
    TOLXFR(kRead, 1, tool_of_code(d.iw(fired)), iarr, ni, rarr, nr);
    answer = fired;
  } else if (fired == 0) {
    ERRRPT(kNoToolActive, 0);
  } else if (fired != -1) {
    // Below -1, or a position beyond the list: the driver is at fault.
    ERRRPT(kDriverFault, fired);
  }
  restore_device(device);
  return answer;
}

void ECHTOL(int tool, std::span<const std::int32_t> iarr, int ni, std::span<const float> rarr,
            int nr) {
  if (INPENT(242, tool, 0, 3) == 0) return;
  std::array<std::int32_t, kMaxInts> words{};
  std::array<float, kMaxReals> reals{};
  std::copy_n(iarr.begin(), std::min(iarr.size(), words.size()), words.begin());
  std::copy_n(rarr.begin(), std::min(rarr.size(), reals.size()), reals.begin());
  TOLXFR(kWrite, 0, tool, std::span(words).first(std::min(iarr.size(), words.size())), ni,
         std::span(reals).first(std::min(rarr.size(), reals.size())), nr);
}

void WRITOL(int tool, std::span<const std::int32_t> iarr, int ni, std::span<const float> rarr,
            int nr) {
  if (ENTRTN(82, kInputEntry) == 0) return;
  std::array<std::int32_t, kMaxInts> words{};
  std::array<float, kMaxReals> reals{};
  std::copy_n(iarr.begin(), std::min(iarr.size(), words.size()), words.begin());
  std::copy_n(rarr.begin(), std::min(rarr.size(), reals.size()), reals.begin());
  TOLXFR(kWrite, 0, tool, std::span(words).first(std::min(iarr.size(), words.size())), ni,
         std::span(reals).first(std::min(rarr.size(), reals.size())), nr);
}

void REATOL(int tool, std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr) {
  if (ENTRTN(81, kInputEntry) == 0) return;
  TOLXFR(kRead, 0, tool, iarr, ni, rarr, nr);
}

void SMPLOC(int tool, float& x, float& y) {
  if (INPENT(228, tool, 4, 1) == 0) return;
  write_command(tool, kSampleNow);
  float reals[2] = {x, y};
  TOLXFR(kRead, 0, tool, {}, 0, reals, 2);
  x = reals[0];
  y = reals[1];
}

void SMPBUT(int tool, int& answer, int& state) {
  if (INPENT(229, tool, 6, 1) == 0) return;
  write_command(tool, kSampleNow);
  std::int32_t words[1] = {state};
  TOLXFR(kRead, 0, tool, words, 1, {}, 0);
  state = words[0];
  answer = tool;
}

void REQLOC(int tool, float& x, float& y) {
  if (INPENT(223, tool, 4, 1) == 0) return;
  InputState& s = IS();
  s.request_list[0] = tool;
  s.request_list[1] = -1;
  float reals[2] = {x, y};
  if (TOLWAI(-1.0f, s.request_list, {}, 0, reals, 2) == 0) return;
  x = reals[0];
  y = reals[1];
}

int INWAIT(float timeout, std::span<const std::int32_t> tools, std::span<std::int32_t> iarr,
           int ni, std::span<float> rarr, int nr) {
  if (ENTRTN(80, kInputEntry) == 0) return 0;
  return TOLWAI(timeout, tools, iarr, ni, rarr, nr);
}

void READWI(int& window) {
  if (ENTRTN(245, kFree) == 0) return;
  window = IS().last_window;
}

void INPDWI(int first, int second) {
  if (ENTRTN(412, kInputEntry) == 0) return;
  std::int32_t words[2] = {first, second};
  TOLXFR(kWrite, 0, kWindowTool, words, 2, {}, 0);
}

void SMPHIT(int tool, int wanted, std::span<std::int32_t> words, int& count) {
  if (INPENT(226, tool, 2, 1) == 0) return;
  set_argument(2);
  wanted = CHKINT(wanted, 1, kMaxHitWords);
  write_command(tool, kSampleNow);
  std::array<std::int32_t, kMaxHitWords> answer{};
  std::array<float, 4> reals{};
  TOLXFR(kRead, 0, tool, answer, kMaxHitWords, reals, 4);
  if (answer[0] == -1) {
    // The driver leaves the search to the library.
    DriverBlock& d = DRVCOM();
    d.iw(1) = IS().last_window;
    for (int k = 1; k <= 4; ++k) d.set_rw(k, reals[static_cast<std::size_t>(k - 1)]);
    DFLDRV(5);
    answer = answer_words();
  }
  copy_hit_words(answer, wanted, words, count);
}

void NXTHIT(int wanted, std::span<std::int32_t> words, int& count) {
  if (ENTRTN(219, kInputEntry) == 0) return;
  set_argument(1);
  wanted = CHKINT(wanted, 1, kMaxHitWords);
  DriverBlock& d = DRVCOM();
  d.iw(1) = -1;
  DFLDRV(7);
  if (d.iw(1) == -1) {
    count = -1;
    return;
  }
  copy_hit_words(answer_words(), wanted, words, count);
}

void HITPOL(std::span<const float> xs, std::span<const float> ys, int n) {
  if (ENTRTN(218, kInputEntry) == 0) return;
  set_argument(3);
  n = CHKINT(n, 3, kMaxHitPolygon);
  n = std::min({n, static_cast<int>(xs.size()), static_cast<int>(ys.size())});
  DriverBlock& d = DRVCOM();
  for (int first = 1; first <= n; first += kHitBatch) {
    const int m = std::min(kHitBatch, n - first + 1);
    auto put_batch = [&] {
      d.iw(3) = first;
      d.iw(4) = first + m - 1 < n ? -m : m;
      for (int j = 0; j < m; ++j) {
        d.set_iwr(5 + 2 * j, xs[static_cast<std::size_t>(first - 1 + j)]);
        d.set_iwr(6 + 2 * j, ys[static_cast<std::size_t>(first - 1 + j)]);
      }
    };
    // The driver sees the batch with the command (words 1 and 2 carry the command); the
    // status request after it may use the words, so the batch is put again for the store.
    put_batch();
    write_command(kHitTool, kPolygonFollows);
    put_batch();
    DFLDRV(9);
  }
}

}  // namespace gfx
