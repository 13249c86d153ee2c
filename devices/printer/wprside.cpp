// The page side of the printer driver over platform/pdfdoc.h.
//
// Rules that always hold:
//   1. Page pixels from the interpreter's: page_point (margins, y downward, the quarter turn).
//   2. A document is kept only when something was drawn on it; an untouched one is abandoned,
//      so a job without drawing leaves no file.
//   3. Every failure names its document in a line of its own; the pending code follows it. A
//      document that lost a write is among the run's lost files instead, which the end of the
//      run reports as every incomplete output file.
//   4. Once a termination signal has come no document goes to the print queue: the finished
//      ones are kept, and said so.
#include "devices/printer/wprside.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfxfile.h"
#include "platform/pdfdoc.h"
#include "platform/printqueue.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "services/teluma.h"

namespace dev::wpr {
namespace {

struct PageState {
  plat::PdfDocument doc;
  PrinterPage page{};
  wsc::ColourTable table{};
  int forced = -1;  // the colour all drawing takes while set (-1 none)
  int font = 0, font_cell = 15;
};
PageState& ps() {
  static PageState s;
  return s;
}

void report(std::string_view what, const std::string& file, int err) {
  svc::MSGPUT(what);
  svc::MSGAPP(1, file);
  svc::MSGPUT(plat::error_text(err));
  svc::MSGUSE(1);
}

int start_document() {
  PageState& s = ps();
  int err = 0;
  s.doc = plat::PdfDocument::create(wsc::run_name() + "-PRINT", err);
  if (err == 0) return 0;
  report("CANNOT CREATE THE PRINTED DOCUMENT", plat::next_document_name(wsc::run_name() + "-PRINT"),
         err);
  return kCannotCreate;
}

// Ends the document at hand: kept and queued when drawn on, else removed.
int end_document() {
  PageState& s = ps();
  if (!s.doc.is_open()) return 0;
  if (!s.doc.page_drawn()) {
    s.doc.abandon();
    return 0;
  }
  const std::string file = s.doc.path();
  const int err = s.doc.finish();
  if (err != 0) {
    // As every plot file that lost a write: the end of the run names it on the terminal
    // (svc::ReportFileIncomplete) and ends with exit code 3.
    plat::gf_note_lost_file(file, err);
    return kWriteFailed;
  }
  const plat::QueueResult q = plat::send_to_print_queue(file);
  const auto lines = plat::queue_lines(q, file);
  if (!lines.empty()) {
    for (const auto& line : lines) svc::MSGPUT(line);
    svc::MSGUSE(2);
  }
  return 0;
}

std::uint32_t colour_value(int index) {
  const PageState& s = ps();
  return wsc::table_colour(s.table, s.forced >= 0 ? s.forced : index);
}

// The interpreter's points on the page.
void map_points(std::span<const int> x, std::span<const int> y, std::vector<int>& px,
                std::vector<int>& py) {
  const std::size_t n = std::min(x.size(), y.size());
  px.resize(n);
  py.resize(n);
  const PrinterPage& p = ps().page;
  for (std::size_t i = 0; i < n; ++i) {
    const PagePoint q = page_point(p, x[i], y[i]);
    px[i] = q.x;
    py[i] = q.y;
  }
}

// ---- the operations -----------------------------------------------------------------------------

void set_handles(std::int64_t, std::int64_t) {}
wsc::DisplayInfo open_display(int, int) { return {}; }
void create_window(int, int, int, const wsc::CreateWords&, std::string_view) {}
void select_window(int) {}
void window_op(int, int, int, int) {}

// The page as window 1: its usable area minus one.
void ask_size(int, bool, int& width_m1, int& height_m1) {
  width_m1 = std::max(ps().page.usable_width - 1, 0);
  height_m1 = std::max(ps().page.usable_height - 1, 0);
}

// The page has no windows of other programs.
bool foreign_size(std::int64_t, int& width_m1, int& height_m1) {
  width_m1 = height_m1 = 0;
  return false;
}

void default_font() {
  ps().font = 0;
  ps().font_cell = 15;
}
void delete_font() {}
void clear_window(int) {}
void forced_colour(int op, int colour) { ps().forced = op == 2 ? colour : -1; }

void polyline(std::span<const int> x, std::span<const int> y, wsc::Pen pen) {
  PageState& s = ps();
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  if (n < 1 || pen.type == 0) return;
  static std::vector<int> px, py;
  const int width = page_pen_width(s.page, pen.width);
  if (pen.type == 2) {
    // Only the last point, as a line of no length.
    map_points(x.last(1), y.last(1), px, py);
    s.doc.polyline(px.data(), py.data(), 1, colour_value(pen.colour), width, plat::Dash::solid);
    return;
  }
  map_points(x.first(n), y.first(n), px, py);
  s.doc.polyline(px.data(), py.data(), n, colour_value(pen.colour), width, wsc::dash_of(pen.type));
}

void polygon(std::span<const int> x, std::span<const int> y, int colour, int mode) {
  std::vector<int> px, py;
  map_points(x, y, px, py);
  if (px.empty()) return;
  const std::uint32_t fill = colour_value(colour);
  ps().doc.polygon(px.data(), py.data(), static_cast<int>(px.size()), fill,
                   mode == 1 ? fill : colour_value(0));
}

void pixel_row(int x, int y, std::span<const int> colours) {
  PageState& s = ps();
  if (colours.empty()) return;
  std::vector<std::uint32_t> rgb(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) rgb[i] = colour_value(colours[i]);
  if (s.page.orientation == 0) {
    const PagePoint q = page_point(s.page, x, y);
    s.doc.pixels(q.x, q.y, rgb.data(), static_cast<int>(rgb.size()));
    return;
  }
  // On a turned page the row runs up or down the sheet.
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const PagePoint q = page_point(s.page, x + static_cast<int>(i), y);
    s.doc.pixels(q.x, q.y, &rgb[i], 1);
  }
}

void colour_entries(int first, std::span<const int> rgb) {
  wsc::set_table_entries(ps().table, first, rgb);
}

int text(std::string_view chars, const wsc::TextRecord& r, int angle_tenths, bool draw) {
  PageState& s = ps();
  const plat::ScreenFont f = wsc::font_of(r.font, r.height);
  const double angle = (angle_tenths + 900 * s.page.orientation) / 10.0;
  const PagePoint q = page_point(s.page, r.x, r.y);
  return static_cast<int>(s.doc.text(f, chars, q.x, q.y, angle, colour_value(r.colour), draw));
}

void arc(int x, int y, int side, int start64, int extent64, wsc::Pen pen) {
  PageState& s = ps();
  if (side < 1) return;
  // The square's corners on the page; its top-left one there is the smallest of them.
  const PagePoint a = page_point(s.page, x, y), b = page_point(s.page, x + side, y - side);
  const double turn = 90.0 * s.page.orientation;
  s.doc.arc(std::min(a.x, b.x), std::min(a.y, b.y), side, start64 / 64.0 + turn, extent64 / 64.0,
            colour_value(pen.colour), page_pen_width(s.page, pen.width));
}

void cursor(int, int) {}
void beep() { plat::screen_beep(); }
int option(int, std::span<const int>) { return 411; }
wsc::InputAnswer input_loop(const wsc::InputRequest&) { return {}; }
void event_poll(int, int& x, int& y, int& window, int& down) { x = y = window = down = 0; }
void update() {}

constexpr wsc::WindowSide kPage = MX_WINDOW_SIDE_TABLE;

}  // namespace

const wsc::WindowSide& page_side() { return kPage; }

int open_job(int palette_option, int orientation_option, PrinterPage& page,
             int& colours_minus_one) {
  PageState& s = ps();
  (void)end_job();
  s.page = open_printer_page(plat::kPageWidthPx, plat::kPageHeightPx, plat::kPageWidthMm,
                             plat::kPageHeightMm, orientation_option);
  page = s.page;
  // A colour page of 256 entries, or as many as the palette option asks for.
  const int colours = palette_option > 0 ? std::min(palette_option + 1, 256) : 256;
  colours_minus_one = colours - 1;
  s.table.fill(0x000000);
  s.table[0] = 0xFFFFFF;
  s.table[1] = 0x000000;
  return start_document();
}

bool page_drawn() { return ps().doc.page_drawn(); }

int new_page() {
  const int ended = end_document();
  const int started = start_document();
  return started != 0 ? started : ended;
}

int end_job() { return end_document(); }

void wprside_reset_for_tests() {
  ps().doc.abandon();
  ps() = PageState{};
}

}  // namespace dev::wpr
