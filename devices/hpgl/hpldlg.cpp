// The pen-plotter driver's dialogue with a live plotter: plotter on and off, the handshake,
// replies, waiting until ready, paper and pen changes, digitised points, and control codes 6, 8
// and 9.
//
// Rules that always hold:
//  1. Offline nothing is read and nothing waited for; commands that need no answer still go out.
//  2. Every status loop ends at the reply time limit: then error 352 waits in the driver, the
//     driver goes offline for the rest of the plot, and the run goes on.
//  3. A reply is one line (the line feed dropped, a carriage return before it too); a number
//     keeps at most nine digits.
#include <algorithm>
#include <chrono>
#include <string>

#include "devices/hpgl/drvhpl.h"
#include "devices/hpgl/hplstate.h"
#include "graphics/drvcom.h"
#include "platform/ini.h"

namespace dev {
namespace {

constexpr char kEsc = 27;
constexpr int kPoll = 500;  // milliseconds between status questions
constexpr int kReplyLength = 80;

// A device-control sequence: escape, ".", then TEXT.
void device_control(std::string_view text) {
  hpl().out.put(kEsc);
  hpl().out.put('.');
  hpl().out.put(text);
}

// The reply time limit of one status loop.
class ReplyLimit {
 public:
  ReplyLimit() : start_(std::chrono::steady_clock::now()) {}
  // True once the limit has run out; the plotter is then given up for this plot.
  bool ran_out() {
    HplState& s = hpl();
    if (s.offline) return true;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    if (spent.count() < s.reply_ms) return false;
    s.status = kHpglWriteFailed;
    s.offline = true;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// One reply line, 7 bits a character; empty offline.
std::string reply_line() {
  HplState& s = hpl();
  if (s.offline) return {};
  std::array<std::int32_t, kReplyLength> buf{};
  const int n = gfx::REDLIN(s.out.descriptor(), buf);
  std::string line;
  for (int i = 0; i < n; ++i) line.push_back(static_cast<char>(buf[static_cast<std::size_t>(i)] & 127));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Asks for the status with ESC ".O" and reads it.
int ask_status() {
  device_control("O");
  hpl().out.flush();
  return HPLRPL();
}

}  // namespace

PlotterReply parse_plotter_reply(std::string_view line) {
  PlotterReply r;
  if (line.empty() || (line[0] & 127) == 6) return r;
  int k = 1, digits = 0;
  std::int32_t magnitude = 0;
  bool negative = false;
  auto end_number = [&] {
    if (k <= 4) r.numbers[static_cast<std::size_t>(k - 1)] = negative ? -magnitude : magnitude;
    magnitude = 0;
    digits = 0;
    negative = false;
  };
  for (char ch : line) {
    const int c = ch & 127;
    if (c >= '0' && c <= '9') {
      if (digits < 9) {
        magnitude = magnitude * 10 + (c - '0');
        ++digits;
      }
    } else if (c == '-') {
      negative = true;
    } else {
      end_number();
      ++k;
    }
  }
  end_number();
  r.count = k;
  return r;
}

int plotter_reply_seconds() {
  const auto v = plat::ini_value("talvo.ini", "Plotter", "ReplySeconds");
  if (!v) return 30;
  try {
    const int n = std::stoi(*v);
    return n >= 1 && n <= 3600 ? n : 30;
  } catch (...) {
    return 30;
  }
}

void hpl_wait_ms(int ms) {
  if (!hpl().offline) gfx::WAITMS(ms);
}

void HPLONF(bool on) {
  HplState& s = hpl();
  if (on && !s.plotter_on) {
    if (s.model != 7440) {
      hpl_wait_ms(kPoll);
      device_control("(");
    }
    s.out.flush();
    s.plotter_on = true;
  } else if (!on && s.plotter_on) {
    if (s.model != 7440) device_control(")");
    s.plotter_on = false;
    s.out.flush();
  }
}

void hpl_handshake() {
  HplState& s = hpl();
  device_control("I30;;17:");
  s.out.flush();
  hpl_wait_ms(kPoll);
  device_control("N;19;:");
  device_control("M;0;10:");
  s.out.flush();
  hpl_wait_ms(kPoll);
  if (!s.offline && s.model == 7550) {
    device_control("T;;;;1000:");
    device_control("L");
    s.out.flush();
    (void)reply_line();  // the buffer size: not used
  }
}

void hpl_startup_checks() {
  HplState& s = hpl();
  if (s.offline) return;
  if (s.model == 7440) {
    hpl_cmd("OO;");
    s.out.flush();
    const std::string options = reply_line();
    s.extended = options.size() >= 9 && options[8] == '1';
  } else if (s.model >= 7580) {
    if ((ask_status() & 1) == 0) {
      s.page_request = true;
      s.page_feed = false;
    } else {
      s.page_feed = true;
    }
  }
}

int HPLRPL() {
  HplState& s = hpl();
  const PlotterReply r = parse_plotter_reply(reply_line());
  switch (r.count) {
    case 0: case 2: return 0;
    case 3:
      s.digitised = {r.numbers[0], r.numbers[1], r.numbers[2]};
      s.pen_down = r.numbers[2] != 0;
      return 0;
    case 4:
      s.clip = r.numbers;
      return 0;
    default: return r.numbers[0];
  }
}

void hpl_wait_ready() {
  HplState& s = hpl();
  if (s.offline) return;
  device_control("L");
  s.out.flush();
  (void)HPLRPL();
  int status = ask_status();
  ReplyLimit limit;
  while (((status & 48) != 0 || (status & 8) == 0) && !limit.ran_out()) {
    hpl_wait_ms(kPoll);
    status = ask_status();
  }
}

void HPLDIG() {
  HplState& s = hpl();
  if (s.offline) return;
  if (s.pen_down) {
    hpl_cmd("PU");
    s.pen_down = false;
  }
  hpl_cmd("DP;");
  s.out.flush();
  ReplyLimit limit;
  int status = 0;
  while ((status & 4) == 0) {
    if (limit.ran_out()) return;
    hpl_wait_ms(kPoll);
    hpl_cmd("OS;");
    s.out.flush();
    status = HPLRPL();
  }
  hpl_cmd("OD;");
  s.out.flush();
  (void)HPLRPL();
}

void HPLPAG(bool with_pen_change) {
  HplState& s = hpl();
  const bool pen_change = with_pen_change && s.pen_change && s.pen != s.pen_last;
  if ((s.page_request || pen_change) && s.model > 7549 && s.pen_down) {
    hpl_cmd("PU");
    s.pen_down = false;
  }
  if (s.page_request) {
    s.page_request = false;
    if (s.model > 7475) {
      if (s.model == 7550) {
        hpl_cmd("PG1;");
      } else if (!s.page_feed) {
        hpl_cmd("NR;");
      } else {
        hpl_cmd(s.model == 9001 ? "AH;" : "PG;");
        s.out.flush();
        ReplyLimit limit;
        if (!s.offline) {
          do {
            hpl_wait_ms(kPoll);
          } while ((ask_status() & 4) == 0 && !limit.ran_out());
        }
      }
      s.out.flush();
      s.coord = HplCoord::Absolute;
      HPLCLP();
    } else if (!s.offline) {
      // The operator puts in new paper and confirms it on the plotter.
      s.pen_last = -1;
      HPLPLT(0, 0, false);
      s.coord = HplCoord::Absolute;
      HPLDIG();
    }
  }
  if (!with_pen_change || !s.pen_change) return;
  s.pen_change = false;
  if (s.pen == s.pen_last) return;
  if (s.model == 7475 || s.model == 7440) HPLPLT(0, 0, false);
  if (s.model == 7470) HPLPLT(0, 3820, false);
  auto select = [&] {
    hpl_cmd("SP");
    s.out.put(static_cast<char>('0' + s.pen));
  };
  if (s.model == 7470) {
    // Two pens in the carousel; other pens are put in by hand, the operator confirming.
    const bool was_pending = s.exchange_pending;
    if (s.exchange_pending) {
      s.coord = HplCoord::Absolute;
      HPLDIG();
      s.exchange_pending = false;
    }
    if (s.pen == 1 || s.pen == 2) {
      select();
    } else {
      if (!was_pending) {
        hpl_cmd("SP");
        s.coord = HplCoord::Absolute;
        HPLDIG();
      }
      s.exchange_pending = true;
    }
  } else {
    select();
  }
  if (s.coord == HplCoord::List) s.coord = HplCoord::Relative;
  if (s.model < 7476) s.pending = HplPending::Move;
  s.pen_last = s.pen;
}

void hpl_await_input(gfx::DriverBlock& d) {
  HplState& s = hpl();
  int found = 0;
  if (!s.offline && d.CP(2) > 0) {
    const int n = std::min(d.CP(2), static_cast<int>(d.w.size()));
    for (int k = 1; k <= n && found == 0; ++k)
      if (d.iw(k) == 513) found = k;
  }
  if (found != 0) {
    HPLONF(true);
    HPLPAG(true);
    HPLDIG();
    s.pending = HplPending::Move;
    s.coord = HplCoord::Absolute;
    if (s.framed && s.picture < 1) HPLONF(false);
  }
  d.CP(3) = found;
}

void hpl_read_input(gfx::DriverBlock& d) {
  HplState& s = hpl();
  if (d.CP(1) == 513) {
    d.iw(1) = s.digitised[2];
    d.set_rw(1, (static_cast<float>(s.digitised[0]) - s.ox) / s.p);
    d.set_rw(2, (static_cast<float>(s.digitised[1]) - s.oy) / s.p);
  } else if (d.CP(1) == 2325 && d.CP(2) > 0) {
    const std::string line = reply_line();
    const int n = std::min({static_cast<int>(line.size()), d.CP(2), 80});
    for (int i = 0; i < n; ++i) d.iw(i + 1) = static_cast<unsigned char>(line[static_cast<std::size_t>(i)]);
  }
}

void hpl_escape(gfx::DriverBlock& d) {
  HplState& s = hpl();
  if (d.CP(1) == 2316) {
    HPLONF(true);
    hpl_cmd("VS");
    if (d.CP(4) > 0) s.out.integer(hpgl_trunc(d.rw(1)));
    if (s.model > 7549 && d.CP(4) > 1) {
      s.out.put("AS");
      s.out.integer(hpgl_trunc(d.rw(2)));
    }
    s.out.put(';');
  } else if (d.CP(1) == 2324 && d.CP(2) > 0) {
    HPLONF(true);
    const int n = std::min(d.CP(2), static_cast<int>(d.w.size()));
    for (int i = 1; i <= n; ++i) s.out.put(static_cast<char>(d.iw(i) & 255));
    s.out.flush();
    hpl_wait_ms(1000);
  }
  if (s.framed) HPLONF(false);
  s.coord = HplCoord::Absolute;
  s.pending = HplPending::Move;
}

}  // namespace dev
