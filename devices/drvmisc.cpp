// Driver library version routine, timing utility and small routines.
#include "devices/drvmisc.h"

#include <cmath>
#include <cstdint>

#include "platform/edit.h"
#include "platform/gfxfile.h"
#include "platform/recio.h"
#include "platform/screen.h"
#include "services/grenot.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace dev {
namespace {

constexpr float kDay = 86400.0f;

struct TimeState {
  float last_day_seconds = -1;   // time of day at the last TIMUSE, to count midnights
  int days = 0;
};
// The timing utility's state block.
TimeState& ts() {
  static TimeState s;
  return s;
}

// Writes LINE to the standard output unit.
void put_line(const std::string& line) {
  int in = 5, out = 6;
  svc::STDUNI(2, in, out);
  (void)plat::ru_write_line(out, line);
}

// Seconds of the day, counting the midnights passed since the first call.
float wall_now() {
  TimeState& s = ts();
  const float now = static_cast<float>(plat::gf_day_seconds());
  if (s.last_day_seconds >= 0 && now < s.last_day_seconds) s.days += 1;
  s.last_day_seconds = now;
  return now + kDay * static_cast<float>(s.days);
}

// SECONDS as days, hours, minutes and seconds.
std::string clock_text(float seconds) {
  const int days = static_cast<int>(seconds / kDay);
  float rest = seconds - kDay * static_cast<float>(days);
  const int h = static_cast<int>(rest / 3600);
  rest -= 3600.0f * static_cast<float>(h);
  const int m = static_cast<int>(rest / 60);
  rest -= 60.0f * static_cast<float>(m);
  std::string sec = plat::edit_f(rest, 4, 1);
  for (char& c : sec)
    if (c == ' ') c = '0';
  return plat::edit_i(days, 4) + " DAYS " + plat::edit_i(h, 2, 2) + ":" + plat::edit_i(m, 2, 2) +
         ":" + sec;
}

// Prints the time used, one line a kind.
void print_block(float wall, float cpu, float channel) {
  put_line("TIME USED  (IN SECONDS)");
  put_line(" CPU TIME        :" + plat::edit_f(cpu, 10, 3));
  put_line(" CAU TIME        :" + plat::edit_f(cpu, 10, 3));
  put_line(" CHANNEL TIME    :" + plat::edit_f(channel, 10, 3));
  put_line(" REAL-CLOCK TIME :" + plat::edit_f(wall, 10, 3));
}

// Prints the totals since the start of the measurement.
void print_totals(float wall, float cpu, float channel) {
  put_line("TOTAL CPU TIME IN SECONDS:" + plat::edit_f(cpu, 10, 2));
  put_line("TOTAL CAU TIME IN SECONDS    :" + plat::edit_f(cpu, 10, 2));
  put_line("TOTAL CHANNEL TIME IN SECONDS:" + plat::edit_f(channel, 10, 2));
  put_line("REAL-CLOCK TIME:" + clock_text(wall));
}

}  // namespace

// Does nothing.
void DUMTXT(std::string_view) {}

// The driver library's version texts.
void QDRVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::FillVersion({"QELDDRV", "QELD driver library", "1.3-01", " ", " ", "10-FEB-2004"},
                   name, title, version, update, fifth, date);
}

// Whole seconds from REFERENCE to NOW, across one midnight.
float elapsed_between(float now, float reference) {
  float d = now - reference;
  if (now < reference) d += kDay;
  return std::trunc(d);
}

// Whole seconds of the day since REFERENCE.
float ELAPSD(float reference) {
  return elapsed_between(static_cast<float>(plat::gf_day_seconds()), reference);
}

// Processor seconds since REFERENCE.
float CPUSCS(float reference) {
  std::int32_t hundredths = static_cast<std::int32_t>(reference * 100);
  svc::CPUSEC(hundredths);
  return static_cast<float>(hundredths) / 100;
}

// Channel seconds since REFERENCE (no source: minus the reference).
float CHNSCS(float reference) {
  return -static_cast<float>(static_cast<std::int32_t>(reference * 100)) / 100;
}

// Starts, takes or prints a measurement of the time used.
void TIMUSE(float& wall, float& cpu, float& channel, int mode) {
  const bool print = mode == 2 || mode == 3;
  if (mode == 2 || mode == 3) mode -= 2;
  if (mode == 0) {
    wall = wall_now();
    cpu = CPUSCS(0);
    channel = CHNSCS(0);
    if (print) print_totals(wall, cpu, channel);
  } else if (mode == 1) {
    wall = wall_now() - wall;
    if (wall < 0) wall += kDay;
    cpu = CPUSCS(cpu);
    channel = CHNSCS(channel);
    if (print) print_block(wall, cpu, channel);
  } else if (mode == -1) {
    print_block(wall, cpu, channel);
  } else if (mode < -1) {
    put_line("CPU Time:" + plat::edit_f(cpu, 10, 2) + "   Clock Time:" + plat::edit_f(wall, 10, 2) +
             "   Channel Time:" + plat::edit_f(channel, 10, 2));
  }
}

// Shows VALUE in a box with an OK button, on the display the screen opens (also when no window
// was opened yet).
void DBGBOX(std::int64_t owner, std::string_view caption, std::int32_t value) {
  plat::screen_on_lost(svc::DisplayLost);  // as the screen's open: Xlib cannot go on without it
  (void)plat::screen_open();
  (void)plat::screen_box(caption, plat::edit_i(value, 0), false, owner);
}

// Resets the day counter (tests).
void drvmisc_reset_for_tests() { ts() = TimeState{}; }

}  // namespace dev
