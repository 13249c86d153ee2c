// The screen driver's own part of the interpreter (the shared part is wscinterp.h): its open and
// inquiry, the clears and the highlight, the device windows 1..30, and input: waits, samples,
// answers and the input settings.
#include "devices/screen/drvwsc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/screen/wscinterp.h"
#include "graphics/drvcom.h"
#include "graphics/gfxinput.h"
#include "graphics/drvops.h"

namespace dev {
namespace {

using namespace wsi;

// While this is null DRVWSC takes the screen's own side. It is read at each driver entry, so a
// change counts from the next call.
const wsc::WindowSide* g_side = nullptr;   // a test's window side in place of the screen's

// ---- clears ---------------------------------------------------------------------------------------

void clear_window(int w) {
  WinTab& t = state().win[w];
  // Clearing sets the re-read mark, so a second clear does nothing until the mark is back at 0.
  if (t.reread != 0) return;
  side().clear_window(w);
  t.reread = 1;
}

// Buffered output goes out first, while its windows still stand. Windows of state 4 are left out,
// since they belong to another program.
void release() {
  Wsc& s = state();
  flush_all();
  // Child windows too: the page of a line entered last is still due.
  for (int w = 1; w <= kWindows; ++w)
    if (s.win[w].state >= 1 && s.win[w].state <= 3) side().window_op(1, w, 0, 0);
  side().delete_font();
}

void wsc_clear(int value) {
  Wsc& s = state();
  if (value >= gfx::atr::kRelease) {
    release();
    return;
  }
  flush_all();
  for (int w = 1; w <= kWindows; ++w)
    if (s.win[w].state != 0) clear_window(w);
}

void wsc_replay_clear(int) { wsc_clear(0); }

void wsc_highlight(int on, int colour) {
  Wsc& s = state();
  if (on == 1) {
    s.mode = 2;
    s.hcolour = colour;
    side().forced_colour(2, colour);
  } else {
    // The buffered line has to go out while the forced colour still holds; lifting the colour
    // first would let the line take its own.
    flush_line();
    s.mode = 0;
    side().forced_colour(0, 0);
  }
}

// ---- device windows -------------------------------------------------------------------------------

float real_of(gfx::Words p, std::size_t i) { return i < p.size() ? std::bit_cast<float>(p[i]) : 0.0f; }
// Words beyond the end of the request read as 0, so a short request gets the zero choice of each
// option.
int word_of(gfx::Words p, std::size_t i) { return i < p.size() ? p[i] : 0; }

// Window W's size in pixels minus one: the recorded one, or, while it must be re-read (after
// a resize), the one it has now. The recorded size stays as it is until the next selection.
void size_now(int w, int& W, int& H) {
  const WinTab& t = state().win[w];
  W = t.width;
  H = t.height;
  if (t.reread == 0) return;
  side().ask_size(w, false, W, H);
  W = std::clamp(W, 0, kMaxSide - 1);
  H = std::clamp(H, 0, kMaxSide - 1);
}

// The parent area's width and height minus one of a window of MODE with PARENT (for modes 3
// and 4 the foreign window's handle).
void parent_area(int mode, int parent, int& W, int& H) {
  const Wsc& s = state();
  // Every case without a usable parent ends at the screen's size: mode 1, a device window that is
  // not open, and a foreign handle that yields no size.
  if (mode == 2 && open_window(parent)) {
    size_now(parent, W, H);
  } else if ((mode == 3 || mode == 4) && side().foreign_size(parent, W, H)) {
    W = std::clamp(W, 0, kMaxSide - 1);
    H = std::clamp(H, 0, kMaxSide - 1);
  } else {
    W = s.scr_w_m1;
    H = s.scr_h_m1;
  }
}

// The parent a window of its state was made with: a device window or a foreign window's handle.
int parent_of(const WinTab& t) { return t.state >= 3 ? -t.parent : t.parent; }

// Makes window W from the device settings that DEVINF returns, then records it and makes it
// current. The caller must have checked the mode, the parent and that W is free, because nothing
// is refused here.
void create(int w, int mode, int parent) {
  Wsc& s = state();
  std::array<std::int32_t, 13> o{};
  std::array<std::string, 2> texts{std::string(40, ' '), std::string(40, ' ')};
  std::array<std::int32_t, 2> lengths{};
  gfx::DEVINF(o, {}, lengths, texts);
  int W = 0, H = 0;
  parent_area(mode, parent, W, H);
  const int m = std::min(W, H);
  int left = o[2], right = o[3], bottom = o[4], top = o[5];
  // The product is taken in 64 bits, so a large setting cannot overflow before the division.
  const auto percent = [m](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * m / 100); };
  // When the last digit of this word is 0 the four edges are percentages of the parent's smaller
  // side; otherwise they are pixels already.
  if (o[6] % 10 == 0) {
    left = percent(left);
    right = percent(right);
    bottom = percent(bottom);
    top = percent(top);
  }
  // Empty or reversed edges, all zeros included, fall back to a default place. On a parent of 1919
  // by 1079, mode 1 gives left 431, right 1294, bottom 0 and top 647: a window 863 wide and 647
  // high, with y 432.
  if (right <= left || top <= bottom) {
    if (mode == 1) {
      left = percent(40), right = percent(120), bottom = 0, top = percent(60);
    } else {
      left = percent(20), right = percent(80), bottom = percent(25), top = percent(75);
    }
  }
  wsc::CreateWords c;
  c.hidden = o[0];
  c.background = o[1] >= 0 && o[1] <= s.ncol_m1 ? o[1] : 0;
  c.x = left;
  // The settings measure upward from the parent's bottom, the created window downward from its
  // top.
  c.y = H - top;
  c.width = std::clamp(right - left, 1, kMaxSide);
  c.height = std::clamp(top - bottom, 1, kMaxSide);
  c.backing = o[7] % 10;
  c.border = o[10];
  std::string title = texts[0];
  title.resize(static_cast<std::size_t>(std::clamp(lengths[0], 0, 40)));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty()) {
    // A blank title becomes the window's number in two digits: window 7 is "QELD-F 07".
    title = "QELD-F 00";
    title[7] = static_cast<char>('0' + w / 10);
    title[8] = static_cast<char>('0' + w % 10);
  }
  side().create_window(w, mode, mode == 1 ? 0 : parent, c, title);
  WinTab& t = s.win[w];
  t = WinTab{};
  t.state = mode;
  // The sign tells the two kinds of parent apart: device window 5 is kept as 5, foreign handle
  // 1234 as -1234, and 0 means none. parent_of undoes this by the state, so state and parent must
  // change together.
  t.parent = mode == 2 ? parent : (mode == 1 ? 0 : -parent);
  t.background = c.background;
  ask(w);
  s.cur = w;
  s.sel = 0;
}

void close_window(int w) {
  Wsc& s = state();
  // Another program's window stays: only what was made for drawing into it goes.
  side().window_op(1, w, s.win[w].state == 4 ? 0 : 1, 0);
  s.win[w].state = 0;
  // Children may have lower numbers than their parents, so the sweep repeats until a pass closes
  // nothing. If 3 is a child of 5 and 2 a child of 3, closing 5 takes 3 in the first pass and 2 in
  // the second. The state test must come before the lookup, because a foreign parent is negative
  // and no index.
  for (bool more = true; more;) {
    more = false;
    for (int c = 1; c <= kWindows; ++c) {
      WinTab& t = s.win[c];
      if (t.state == 2 && s.win[t.parent].state == 0) {
        side().window_op(1, c, 0, 0);
        t.state = 0;
        more = true;
      }
    }
  }
  std::erase_if(s.inputs, [&](int k) { return !open_window(k); });
  // Window 1 is the fallback because the close request refuses it.
  if (!open_window(s.cur)) s.cur = 1;
  if (!open_window(s.sel)) s.sel = 0;
}

// Moves (op 7) or resizes (op 8) window W within its parent's area. Words 0 and 1 hold the
// position or size, as percentages of the parent's smaller side when word 2 is 0, else in pixels.
void place(int op, int w, gfx::Words p) {
  Wsc& s = state();
  const WinTab& t = s.win[w];
  int W = 0, H = 0;
  parent_area(t.state, parent_of(t), W, H);
  float x = real_of(p, 0), y = real_of(p, 1);
  if (word_of(p, 2) == 0) {
    const float m = static_cast<float>(std::min(W, H));
    x = x * m / 100;
    y = y * m / 100;
  }
  int ix = trunc_int(x), iy = trunc_int(y);
  if (op == 8) {
    side().window_op(8, w, std::clamp(ix, 1, kMaxSide), std::clamp(iy, 1, kMaxSide));
    // The recorded size is now stale; the mark makes size_now ask for the real one.
    s.win[w].reread = 1;
    return;
  }
  // The window's size as it is now: a resize just before the move counts.
  int width = 0, height = 0;
  size_now(w, width, height);
  // Word 3 picks the parent's corner from which the offset counts: 0 upper left, 1 lower left, 2
  // lower right, 3 upper right. In a parent of 1000 by 800, a window of 200 by 100 at offset 10,
  // 20 from corner 2 lands at 790, 680.
  switch (word_of(p, 3)) {
    case 1: iy = H - iy - height; break;
    case 2: ix = W - ix - width; iy = H - iy - height; break;
    case 3: ix = W - ix - width; break;
    default: break;
  }
  side().window_op(7, w, ix, iy);
}

void wsc_device_window(int op, int w, gfx::Words p) {
  Wsc& s = state();
  if (w < 1 || w > kWindows) {
    set_error(kBadNumber);
    return;
  }
  if (op == 0) {
    if (open_window(w)) {
      set_error(kAlreadyOpen);
      return;
    }
    const int mode = word_of(p, 0), parent = word_of(p, 1);
    int fw = 0, fh = 0;
    const bool foreign = (mode == 3 || mode == 4) && side().foreign_size(parent, fw, fh);
    // Mode 1 needs no parent. Any mode outside 1 to 4 is refused here too, as it matches none of
    // the accepted cases.
    if (mode != 1 && !foreign && !(mode == 2 && parent >= 1 && parent <= kWindows && open_window(parent))) {
      set_error(kBadParent);
      return;
    }
    flush_all();
    create(w, mode, parent);
    return;
  }
  // Op 5 is accepted without effect, even for a window that is not open, so it has to leave before
  // the next test.
  if (op == 5) return;
  if (!open_window(w)) {
    if (op >= 1 && op <= 9) set_error(kNotOpen);
    return;
  }
  switch (op) {
    case 1:
      if (w == 1) {
        set_error(kFirstWindow);
        return;
      }
      flush_all();
      close_window(w);
      break;
    case 2:
      flush_all();
      clear_window(w);
      break;
    case 3:
      flush_all();
      s.cur = w;
      // While the input list follows the current window, selecting a window replaces the whole
      // list with it.
      if (s.inputs_follow) s.inputs.assign(1, w);
      break;
    case 4: side().window_op(4, w, word_of(p, 0), word_of(p, 1)); break;
    case 6: side().window_op(6, w, word_of(p, 0), 0); break;
    case 7: case 8:
      if (s.win[w].state == 4) {
        set_error(kForeign);
        return;
      }
      place(op, w, p);
      break;
    case 9: {
      if (w == 1) {
        set_error(kReparentFirst);
        return;
      }
      // Another program's window keeps its own place.
      if (s.win[w].state == 4) {
        set_error(kForeign);
        return;
      }
      if (word_of(p, 1) != 0) {
        const int handle = word_of(p, 0);
        int fw = 0, fh = 0;
        // The handle is tested before anything is flushed or changed, so a refused request leaves
        // the window under its old parent.
        if (!side().foreign_size(handle, fw, fh)) {
          set_error(kParentClosed);
          return;
        }
        flush_all();
        side().window_op(9, w, handle, 1);
        s.win[w].parent = -handle;
        s.win[w].state = 3;
        break;
      }
      const int parent = word_of(p, 0);
      if (parent == w || !open_window(parent)) {
        set_error(kParentClosed);
        return;
      }
      // A window cannot go under one of its own children: the two would leave the tree.
      for (int k = parent; s.win[k].state == 2; k = s.win[k].parent) {
        // The walk climbs from the new parent through device parents and ends at the first window
        // that has none. If 4 is a child of 2, moving 2 under 4 finds 2 as the parent of 4 and is
        // refused.
        if (s.win[k].parent == w) {
          set_error(kReparentFirst);
          return;
        }
      }
      // The screen's window follows, so that it goes when its new parent goes.
      flush_all();
      side().window_op(9, w, parent, 0);
      s.win[w].parent = parent;
      s.win[w].state = 2;
      break;
    }
    default: break;
  }
}

// ---- open, inquiry, status --------------------------------------------------------------------------

gfx::OpenAnswer wsc_open(const gfx::OpenRequest& r) {
  Wsc& s = begin_open(r);
  const wsc::DisplayInfo info = side().open_display(r.option(10), r.option(9));
  // The screen size and colour count must be set before create, which falls back on the size for
  // window 1 and checks the background against the count. The floor of 1 also keeps the division
  // in inquiry 812 away from zero.
  s.scr_w_m1 = std::max(info.hres - 1, 1);
  s.scr_h_m1 = std::max(info.vres - 1, 1);
  s.scr_mm = info.width_mm;
  set_colour_count(info.colours_minus_one);
  s.settable = info.settable;
  s.inputs.assign(1, 1);
  // Window 1 lives in the main window when device option 16 asks for it and the main window
  // is one the screen can draw in; else it is a window of its own.
  int mw = 0, mh = 0;
  if (s.child_of_main && side().foreign_size(s.main_window, mw, mh)) {
    create(1, 3, s.main_window);
  } else {
    create(1, 1, 0);
  }
  side().default_font();
  load_default_colours(18);
  return {.segment_class = 4, .capability = 417, .flags = 35};
}

void wsc_inquire(gfx::DriverBlock& d) {
  Wsc& s = state();
  ready();
  const WinTab& t = s.win[s.cur];
  const bool two = s.ncol_m1 <= 1;
  gfx::DeviceCharacteristics c{};
  // The words stand in the order of the characteristics' fields. The palette word is 0 with two
  // colours or fewer, 2 when entries can be set, else 1.
  const std::array<std::int32_t, 27> w = {
      0, 1, 10, 0, 1, 0, 12, 4, 1, 1, 0, 1, 33, 16, 1, 2, two ? 1 : 0, s.ncol_m1,
      two ? 0 : (s.settable > 0 ? 2 : 1), 2, 0, 0, 1, 4095, 0, 30, 235};
  c.word1 = w[0]; c.locators = w[1]; c.word3 = w[2]; c.word4 = w[3]; c.word5 = w[4];
  c.word6 = w[5]; c.word7 = w[6]; c.word8 = w[7]; c.word9 = w[8]; c.word10 = w[9];
  c.word11 = w[10]; c.word12 = w[11]; c.word13 = w[12]; c.word14 = w[13]; c.word15 = w[14];
  c.device_class = w[15]; c.monochrome = w[16]; c.colours = w[17]; c.palette = w[18];
  c.word20 = w[19]; c.word21 = w[20]; c.word22 = w[21]; c.word23 = w[22]; c.word24 = w[23];
  c.word25 = w[24]; c.word26 = w[25]; c.word27 = w[26];
  gfx::DeviceGeometry g{};
  g.width = static_cast<float>(t.width) / t.scale;
  g.height = static_cast<float>(t.height) / t.scale;
  g.real3 = 10000.0f;
  g.metres_per_unit = mm_per_unit() / 1000.0f;
  // The added 0.1 makes this unit slightly smaller than one pixel, which would be 1 / scale.
  g.unit_x = 1.0f / (t.scale + 0.1f);
  g.real6 = 0.1f;
  gfx::answer_inquiry(d, c, 27, g, 6);
}

// ---- input ----------------------------------------------------------------------------------------

int request_code(int tool) { return (tool & 255) + 100 * (tool >> 8); }

// Waits for input in the listed windows and keeps the answer in the state, where wsc_read_input
// fetches it later. CP(3) tells only whether there was one; it stays 0 for an empty list or a code
// other than 3, 201 and 211.
void wsc_await(gfx::DriverBlock& d) {
  Wsc& s = state();
  flush_all();
  // The code joins the low byte and a hundred times the rest: 513 is 2 * 256 + 1 and gives 201.
  const int code = s.inputs.empty() ? 0 : request_code(d.iw(1));
  d.CP(3) = 0;
  if (code != 3 && code != 201 && code != 211) return;
  // Sizes must be current before the wait, because the answer is converted with the window's
  // height and scale.
  for (int w : s.inputs)
    if (open_window(w) && s.win[w].reread != 0) ask(w);
  wsc::InputRequest r;
  r.echo = code == 3 ? s.echo : s.echo_tool;
  r.report_press = s.report_press;
  r.report_motion = s.report_motion;
  // This test needs the echo before 10 is taken off: 17 sets anchor_units and then goes on as echo
  // 7.
  r.anchor_units = r.echo == 17 || r.echo == 18;
  if (r.echo > 10) r.echo -= 10;
  r.anchor_x = s.prompt_x;
  r.anchor_y = s.prompt_y;
  r.windows = s.inputs;
  const wsc::InputAnswer a = side().input_loop(r);
  s.waited = true;
  s.answer = a;
  s.answered = a.kind > 0 && open_window(a.window);
  if (s.answered) {
    const WinTab& t = s.win[a.window];
    // Pixels count downward from the top, units upward from the bottom: with height and scale 799,
    // pixel row 100 becomes 699 / 799, about 0.875.
    s.ans_x = static_cast<float>(a.x) / t.scale;
    s.ans_y = static_cast<float>(t.height - a.y) / t.scale;
    s.anc_x = static_cast<float>(a.ax) / t.scale;
    s.anc_y = static_cast<float>(t.height - a.ay) / t.scale;
    d.CP(3) = 1;
  } else {
    s.ans_x = s.ans_y = s.anc_x = s.anc_y = 0;
  }
}

void sample_now() {
  Wsc& s = state();
  int x = 0, y = 0, w = 0, down = 0;
  side().event_poll(1, x, y, w, down);
  // Marks the sample as a fresh answer, so that the read that follows reports it in the same way
  // as a wait.
  s.waited = true;
  const bool listed = std::find(s.inputs.begin(), s.inputs.end(), w) != s.inputs.end();
  s.answered = listed && open_window(w);
  s.answer = {};
  s.answer.window = s.answered ? w : 0;
  // A preset start position takes the place of the pointer's, and its window too when one was
  // given. Whether the sample counts as answered still depends on the window under the pointer.
  if (s.start_set) {
    s.ans_x = s.start_x;
    s.ans_y = s.start_y;
    if (s.start_window >= 1) s.answer.window = s.start_window;
  } else if (s.answered) {
    const WinTab& t = s.win[w];
    s.ans_x = static_cast<float>(x) / t.scale;
    s.ans_y = static_cast<float>(t.height - y) / t.scale;
  } else {
    s.ans_x = s.ans_y = 0;
  }
}

// True when W is an open window; else its fault becomes the pending error: 1051 for a number
// beyond 1..30, 1001 for a window that is not open.
bool open_or_pending(int w) {
  if (w < 1 || w > kWindows) {
    set_error(kBadNumber);
    return false;
  }
  if (!open_window(w)) {
    set_error(kNotOpen);
    return false;
  }
  return true;
}

void wsc_read_input(gfx::DriverBlock& d) {
  Wsc& s = state();
  const int code = request_code(d.CP(1));
  // The limit of 78 leaves room for the window number, which goes into word n + 1.
  const int n = std::clamp(d.CP(2), 0, 78);
  switch (code) {
    case 3: {
      if (s.sample) sample_now();
      // The first read after a wait or sample fills the words with -1 for an answer and 0 for
      // none. That read clears the mark, so a further read of code 3 gets the answer's four-word
      // record, padded with zeros.
      if (s.waited) {
        for (int i = 1; i <= n; ++i) d.iw(i) = s.answered ? -1 : 0;
      } else {
        const std::array<int, 4> rec = {s.answer.value, s.answer.kind, s.answer.modifiers,
                                        s.answer.detail};
        for (int i = 1; i <= n; ++i) d.iw(i) = i <= 4 ? rec[static_cast<std::size_t>(i - 1)] : 0;
      }
      s.waited = false;
      d.set_rw(1, s.answered ? s.ans_x : 0);
      d.set_rw(2, s.answered ? s.ans_y : 0);
      d.iw(n + 1) = s.answered ? s.answer.window : 0;
      float ap = 0;
      // An aperture mode goes before a set aperture, and that before the default.
      if (s.aperture_mode >= 1 && s.aperture_mode <= 3) {
        ap = -10.5f * static_cast<float>(s.aperture_mode) - 0.0f;
        ap = s.aperture_mode == 1 ? -10.5f : (s.aperture_mode == 2 ? -20.5f : -30.5f);
        d.set_rw(3, ap);
        d.set_rw(4, ap);
      } else if (s.aperture_set) {
        d.set_rw(3, s.aperture_x);
        d.set_rw(4, s.aperture_y);
      } else {
        // The default aperture is 3 mm in window units: at 240 mm per unit it is 0.0125. An
        // unknown size gives 0.
        const float mm = mm_per_unit();
        ap = mm > 0 ? 3.0f / mm : 0;
        d.set_rw(3, ap);
        d.set_rw(4, ap);
      }
      break;
    }
    case 201: case 211: {
      // Code 201 packs the character into the high byte with three blanks below it, so 65 becomes
      // 0x41202020; code 211 hands over the value as it is.
      d.iw(1) = code == 201 ? (s.answer.value & 255) * 16777216 + 0x202020 : s.answer.value;
      const std::array<int, 3> rec = {s.answer.kind, s.answer.modifiers, s.answer.detail};
      for (int i = 2; i <= std::min(n, 4); ++i) d.iw(i) = rec[static_cast<std::size_t>(i - 2)];
      d.set_rw(1, s.ans_x);
      d.set_rw(2, s.ans_y);
      d.set_rw(3, s.anc_x);
      d.set_rw(4, s.anc_y);
      d.iw(n + 1) = s.answered ? s.answer.window : 0;
      break;
    }
    case 401: case 402: case 403: case 404: case 405: {
      int x = 0, y = 0, w = 0, down = 0;
      side().event_poll(code - 400, x, y, w, down);
      const bool listed = std::find(s.inputs.begin(), s.inputs.end(), w) != s.inputs.end();
      d.iw(2) = listed ? w : 0;
      // The button counts only when a setting with item -2 asked for a sample before this read.
      d.iw(1) = s.sample && down != 0 ? 1 : 0;
      break;
    }
    case 811: case 812: {
      const int w = s.inquiry_window;
      if (!open_or_pending(w)) break;
      WinTab& t = s.win[w];
      if (code == 811) {
        int wm1 = 0, hm1 = 0;
        side().ask_size(w, false, wm1, hm1);
        d.iw(1) = w;
        // Reports 1 when the window's real size differs from the recorded one. A window already
        // marked for re-reading reports 0.
        d.iw(2) = t.reread == 0 && (wm1 != t.width || hm1 != t.height) ? 1 : 0;
      } else {
        int W = 0, H = 0;
        parent_area(t.state, parent_of(t), W, H);
        d.iw(1) = 0;
        d.iw(2) = t.width;
        d.iw(3) = H - t.height;
        d.iw(4) = H;
        d.set_rw(1, static_cast<float>(t.width) / t.scale);
        d.set_rw(2, static_cast<float>(t.height) / t.scale);
        d.set_rw(3, 10000.0f);
        // Metres per unit from the screen's width: 500 mm over 2000 pixels at scale 800 is 200 mm,
        // so 0.2.
        d.set_rw(4, static_cast<float>(s.scr_mm) * t.scale / static_cast<float>(s.scr_w_m1) / 1000.0f);
      }
      break;
    }
    default: set_error(kBadCode); break;
  }
  // A sample request serves one read, whatever its code, and must be made again for the next.
  s.sample = false;
}

// Word 1 chooses the change: -1 makes the list follow the current window, 0 empties it or, with
// word 2 nonzero, fills it with every open window, and another number adds or removes that window.
void input_list(gfx::DriverBlock& d) {
  Wsc& s = state();
  const int w = d.iw(1);
  if (w == -1) {
    s.inputs_follow = true;
    s.inputs.assign(1, s.cur);
    return;
  }
  s.inputs_follow = false;
  if (w == 0) {
    s.inputs.clear();
    if (d.iw(2) != 0)
      for (int k = 1; k <= kWindows; ++k)
        if (open_window(k)) s.inputs.push_back(k);
    return;
  }
  if (!open_or_pending(w)) return;
  // Removing the window first keeps the list free of duplicates; a window added again moves to the
  // end.
  std::erase(s.inputs, w);
  if (d.iw(2) == 1) s.inputs.push_back(w);
}

// Stores settings that later waits and reads use; only a few codes act at once. The request code
// picks the group and word 1 the item within it.
void wsc_settings(gfx::DriverBlock& d) {
  Wsc& s = state();
  const int code = request_code(d.CP(1));
  const int item = d.iw(1);
  switch (code) {
    case 3:
      if (item == -2) {
        s.sample = true;
      } else if (item == -3) {
        const int count = d.iw(4);
        // A count of -12 with 5 in word 3 gives 12 + 4 = 16; the total stops at 100.
        s.pick_points = std::min(std::abs(count) + std::max(d.iw(3) - 1, 0), 100);
      } else if (item == 5) {
        s.aperture_set = true;
        s.aperture_x = d.rw(1);
        s.aperture_y = d.rw(2);
        s.echo = d.iw(2) == 1 ? -2 : -1;
      } else if (item == 31) {
        s.start_set = d.iw(2) == 1;
        s.start_x = d.rw(1);
        s.start_y = d.rw(2);
        s.start_window = std::min(d.iw(3), kWindows);
      } else if (item == 32) {
        s.report_press = d.iw(2) != 0;
      } else {
        s.prompt_x = d.rw(1);
        s.prompt_y = d.rw(2);
        if (item == 4) s.echo = -1;
        if (item >= 8 && item <= 10) {
          // Items 8 to 10 become modes 1 to 3, but only if item -3 has set a point count before;
          // otherwise the mode is 0. Item 9 with points gives mode 2, which a later read reports
          // as an aperture of -20.5.
          s.aperture_mode = s.pick_points > 0 ? item - 7 : 0;
          s.echo = s.aperture_mode != 0 ? -3 : -2;
          if (d.iw(2) != 1) s.echo = -1;
        }
      }
      break;
    case 201: case 211:
      // Item 31 is taken without effect for these codes, so that it does not fall through and
      // become the echo.
      if (item == 11 || item == 31 || item == 32) {
        s.report_motion = item == 11 ? d.iw(2) != 0 : s.report_motion;
        if (item == 32) s.report_press = d.iw(2) != 0;
      } else {
        s.echo_tool = item;
        s.prompt_x = d.rw(1);
        s.prompt_y = d.rw(2);
      }
      break;
    case 4: side().beep(); break;
    // Only stored here; inquiries 811 and 812 check the window when they are read.
    case 801: s.inquiry_window = d.iw(1); break;
    case 802: input_list(d); break;
    case 901: {
      const int w = d.iw(1);
      if (open_or_pending(w)) side().cursor(w, d.iw(2));
      break;
    }
    case 902:
      // Sets or lifts the re-read mark directly. Lifting it makes size_now trust the recorded size
      // and lets clear_window clear again.
      if (open_window(d.iw(1))) s.win[d.iw(1)].reread = d.iw(2) != 0 ? 1 : 0;
      break;
    case 401: case 402: case 403: case 404: case 405:
      if (item == -2) s.sample = true;
      break;
    case gfx::kScrollRequest:
      // A scroll names its window first, as the cursor setting does.
      if (!open_or_pending(item)) break;
      flush_all();  // what is buffered belongs to the picture before the scroll
      [[fallthrough]];
    default: {
      // The window side's options take every integer word, from the first.
      const int n = std::clamp(d.CP(2), 0, 80);
      const std::vector<int> values(d.w.begin(), d.w.begin() + n);
      // Only the bad-code answer becomes a pending error; any other result is dropped.
      if (side().option(code, values) == kBadCode) set_error(kBadCode);
      break;
    }
  }
}

constexpr gfx::DriverOps kScreen = driver_ops({
    .open = wsc_open,
    .inquire = wsc_inquire,
    .escape = wsc_settings,
    .await_input = wsc_await,
    .read_input = wsc_read_input,
    .clear = wsc_clear,
    .device_window = wsc_device_window,
    .replay_clear = wsc_replay_clear,
    .highlight = wsc_highlight,
});

}  // namespace

// The interpreter's state and window side must be entered before the dispatch, because the
// operations reach both through state() and side(), and the printer driver enters its own.
void DRVWSC(int function_code) {
  enter(g_interp.screen, g_side != nullptr ? *g_side : wsc::screen_side());
  gfx::run_driver(kScreen, function_code);
}

// Keeps the pointer, not a copy, so the table must outlive its use; null brings back the screen's
// side.
void set_window_side(const wsc::WindowSide* s) { g_side = s; }

void drvwsc_reset_for_tests() {
  wscinterp_reset_for_tests();
  g_side = nullptr;
}

}  // namespace dev
