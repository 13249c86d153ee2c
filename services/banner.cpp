// The program banner: composed on a canvas of 131-column rows, then written row by row, cut to
// the layout's width (79 short, 131 wide).
#include "services/banner.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/edit.h"
#include "platform/recio.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/host.h"
#include "services/pemrud.h"

namespace svc {
namespace {

// Composes the whole banner in memory before any of it is written. BANNER turns the option into
// three switches (wide, small, eject), draws the framed title block, and puts the identification
// and the notes below it, with next_row carrying the position from one part to the next. Canvas
// rows and columns count from 1, and blanks in a text do not erase what is already there, so
// letters, titles and frame can be laid down separately. The rows then go out through WRIUNI if
// the unit is the standard output, otherwise through plat::ru_write_line.
constexpr int kCanvasWidth = 131;
constexpr int kGlyphRows = 10;
constexpr int kGlyphWidth = 12;

// The letters of TALVO, ten rows of twelve columns ("#" drawn as "*").
constexpr std::array<std::array<std::string_view, kGlyphRows>, 5> kLetters{{
    {"############", "############", "    ####    ", "    ####    ", "    ####    ",
     "    ####    ", "    ####    ", "    ####    ", "    ####    ", "    ####    "},
    {"    ####    ", "   ######   ", "  ###  ###  ", " ###    ### ", "###      ###",
     "############", "############", "###      ###", "###      ###", "###      ###"},
    {"###         ", "###         ", "###         ", "###         ", "###         ",
     "###         ", "###         ", "###         ", "############", "############"},
    {"###      ###", "###      ###", "###      ###", " ###    ### ", " ###    ### ",
     "  ###  ###  ", "  ###  ###  ", "   ######   ", "    ####    ", "     ##     "},
    {"  ########  ", " ########## ", "###      ###", "###      ###", "###      ###",
     "###      ###", "###      ###", "###      ###", " ########## ", "  ########  "},
}};

// Rows are created on demand as 131 blanks. last_ is the lowest row on the page given a non-empty
// text, even one of blanks, and sets how far the output runs.
class Canvas {
 public:
  // Characters outside columns 1 to 131 are dropped one by one, so a text running over an edge is
  // clipped instead of moved. A row below 1 is ignored.
  void put(int row, int column, std::string_view text) {
    if (row < 1) return;
    if (static_cast<int>(rows_.size()) < row) rows_.resize(row, std::string(kCanvasWidth, ' '));
    if (!text.empty()) last_ = std::max(last_, row);
    std::string& r = rows_[row - 1];
    for (std::size_t i = 0; i < text.size(); ++i) {
      int c = column + static_cast<int>(i);
      if (c >= 1 && c <= kCanvasWidth && text[i] != ' ') r[c - 1] = text[i];
    }
  }
  // TEXT centred on column CENTRE.
  void centre(int row, int centre, std::string_view text) {
    // An even length leans left: four characters centred on 40 take columns 38 to 41, five take 38
    // to 42.
    put(row, centre - static_cast<int>(text.size()) / 2, text);
  }
  void stars(int row, int first, int last) {
    if (last >= first) put(row, first, std::string(last - first + 1, '*'));
  }
  [[nodiscard]] int last_row() const { return last_; }
  // A row past the last one created comes back blank, which the two closing rows of the output
  // depend on. r must be at least 1.
  [[nodiscard]] std::string row(int r) const {
    return r <= static_cast<int>(rows_.size()) ? rows_[r - 1] : std::string(kCanvasWidth, ' ');
  }

 private:
  std::vector<std::string> rows_;
  int last_ = 0;
};

std::string trimmed(std::string_view text) { return std::string(text.substr(0, LENTXT(text))); }

// TALVO in block letters from ROW, COLUMN, each letter LETTER_WIDTH columns wide, GAP apart.
void draw_word(Canvas& canvas, int row, int column, int letter_width, int gap) {
  for (std::size_t k = 0; k < kLetters.size(); ++k) {
    int left = column + static_cast<int>(k) * (letter_width + gap);
    for (int r = 0; r < kGlyphRows; ++r) {
      std::string line(letter_width, ' ');
      for (int c = 0; c < letter_width; ++c) {
        // Stretches the glyph by integer division. At width 18, output columns 0 to 5 take glyph
        // columns 0, 0, 1, 2, 2, 3; at width 12 the copy is one to one.
        if (kLetters[k][r][c * kGlyphWidth / letter_width] == '#') line[c] = '*';
      }
      canvas.put(row + r, left, line);
    }
  }
}

// "ABC" becomes "A B C". The limit of 30 letters used by BANNER gives at most 59 columns, which
// fits the short layout.
std::string spaced(std::string_view text, std::size_t max_letters) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max_letters; ++i) {
    if (i) out += ' ';
    out += text[i];
  }
  return out;
}

// The title in pieces of 80 characters (characters 81-160 and 161-255 on further rows).
std::vector<std::string> title_rows(std::string_view title) {
  std::string t = trimmed(title.substr(0, std::min<std::size_t>(title.size(), 255)));
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < t.size(); at += 80) rows.push_back(trimmed(t.substr(at, 80)));
  // A blank title still yields one empty row, so the title block has at least one row to place and
  // count.
  if (rows.empty()) rows.emplace_back();
  return rows;
}

// A frame of stars (DOUBLE: two rows and two columns) around rows TOP..BOTTOM, columns LEFT..RIGHT
// of its contents, MARGIN blank columns inside.
void frame(Canvas& canvas, int top, int bottom, int left, int right, int margin, bool twice) {
  int k = twice ? 2 : 1;
  // The edges are held to the canvas. Contents in columns 30 to 50 with margin 2 and a single
  // frame give edges at 27 and 53.
  int outer_left = std::max(left - margin - k, 1);
  int outer_right = std::min(right + margin + k, kCanvasWidth);
  for (int i = 0; i < k; ++i) {
    canvas.stars(top - k + i, outer_left, outer_right);
    canvas.stars(bottom + 1 + i, outer_left, outer_right);
  }
  // The sides also cover the star rows above and below the contents, so the corners are closed.
  for (int r = top - k; r <= bottom + k; ++r) {
    canvas.stars(r, outer_left, outer_left + k - 1);
    canvas.stars(r, outer_right - k + 1, outer_right);
  }
}

// Label and value pairs for the two columns. Labels within a column are padded to one length, 15
// on the left and 19 on the right, so the values line up.
struct Identification {
  std::vector<std::pair<std::string, std::string>> left, right;
};

}  // namespace

void BANNER(int unit, std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view date,
            std::string_view option) {
  std::string opt(option);
  opt = trimmed(opt);
  CNVCAS(opt, "Upper");
  if (opt == "NONE") return;

  std::string user(20, ' '), account(20, ' ');
  std::int32_t batch = 0;
  USRACC(user, account, batch);

  bool wide = false, small = false, eject = false;
  // SHORT leaves all three switches off.
  if (opt == "SHORT") {
  } else if (opt == "SHORT/SMALL") {
    small = true;
  } else if (opt == "NARROW") {
    eject = true;
  } else if (opt == "NARROW/SMALL") {
    small = eject = true;
  } else if (opt == "LONG" || opt == "WIDE") {
    wide = eject = true;
  } else {
    // An empty or unknown option follows the kind of run: wide with a page eject when ISBTCH() is
    // not 0, else the short form.
    wide = eject = ISBTCH() != 0;
  }
  const int width = wide ? 131 : 79;
  const int gap = eject ? 2 : 0;  // the gaps between the parts grow by two rows

  Canvas canvas;
  // A 1 in column 1 is the Fortran carriage control for a new page.
  if (eject) canvas.put(1, 1, "1");
  std::string program = trimmed(name);
  std::vector<std::string> titles = title_rows(title);
  std::size_t title_width = 0;
  for (const std::string& t : titles) title_width = std::max(title_width, t.size());

  int next_row = 0;  // first row after the title block
  if (wide) {
    // The letters start at columns 32, 52, 72, 92 and 112, and the last ends at 129, inside the
    // canvas.
    draw_word(canvas, 7 + gap, 32, 18, 2);
    std::vector<std::string> big(7, std::string(kCanvasWidth, ' '));
    int nchar = 0;
    BIGTXT(program, big, 100, nchar);
    // gap is 2 here because wide also sets eject, so the name takes rows 28 to 34, the titles
    // start at row 37 and the frame's upper stars fall in rows 24 and 25.
    int top = 24 + 2 * gap;
    int name_left = 65 - nchar / 2;
    for (int r = 0; r < 7; ++r) canvas.put(top + r, name_left, std::string_view(big[r]).substr(0, nchar));
    int title_row = top + 9;
    for (std::size_t i = 0; i < titles.size(); ++i) canvas.centre(title_row + static_cast<int>(i), 65, titles[i]);
    // Half of the wider of name and titles, rounded up so an odd width still fits: 41 gives 21.
    int half = static_cast<int>(std::max<std::size_t>(nchar, title_width) + 1) / 2;
    int bottom = title_row + static_cast<int>(titles.size()) - 1 + 2;
    frame(canvas, top - 2, bottom, 65 - half, 65 + half, 7, true);
    // The frame ends at bottom + 2, so with gap 2 three blank rows follow it.
    next_row = bottom + 2 + 2 + gap;
  } else {
    std::string spaced_name = spaced(program, 30);
    int top = 0;
    std::vector<std::string> inside;
    if (small) {
      top = 3 + gap + 1;
      inside.push_back("T  A  L  V  O");
      inside.emplace_back();
    } else {
      draw_word(canvas, 4 + gap, 7, kGlyphWidth, 2);
      // The block letters end at row 13, or 15 with eject, and the frame's top stars come one row
      // above top, at 16 or 20.
      top = (eject ? 20 : 16) + 1;
    }
    inside.emplace_back();
    inside.push_back(spaced_name);
    inside.emplace_back();
    for (const std::string& t : titles) inside.push_back(t);
    inside.emplace_back();
    // The small form has a least width of 20, so a short name does not give a cramped frame.
    std::size_t widest = small ? 20 : 0;
    for (const std::string& line : inside) widest = std::max(widest, line.size());
    int half = static_cast<int>(widest + 1) / 2;
    for (std::size_t i = 0; i < inside.size(); ++i) canvas.centre(top + static_cast<int>(i), 40, inside[i]);
    int bottom = top + static_cast<int>(inside.size()) - 1;
    frame(canvas, top, bottom, 40 - half, 40 + half, 2, false);
    next_row = bottom + 3 + gap;
  }

  // Identification block.
  std::string today(11, ' '), now(8, ' ');
  DATTXT(today);
  TIMTXT(now);
  std::string installation(50, ' '), processor(50, ' '), system(50, ' ');
  std::int32_t adapter = 0, upper = 0;
  GETINS(installation, processor, system, adapter, upper);
  // A negative number is edited as a minus sign and its magnitude. It is widened to 64 bits first,
  // since negating the smallest 32-bit value would overflow.
  std::string cpu_id = adapter >= 0 ? plat::edit_i(adapter, 10, 10)
                                     : "-" + plat::edit_i(-static_cast<std::int64_t>(adapter), 9, 9);
  Identification id;
  id.left.emplace_back("Program id   : ", trimmed(version));
  id.left.emplace_back("Release date : ", trimmed(date));
  id.left.emplace_back("Access time  : ", trimmed(today) + " " + trimmed(now));
  // User and account are left out when blank, so the left column has three to five entries against
  // five on the right.
  if (!trimmed(user).empty()) id.left.emplace_back("User id      : ", trimmed(user));
  if (!trimmed(account).empty()) id.left.emplace_back("Account      : ", trimmed(account));
  id.right.emplace_back("Computer         : ", trimmed(processor));
  id.right.emplace_back("Impl. update     : ", trimmed(update));
  id.right.emplace_back("Operating system : ", trimmed(system));
  id.right.emplace_back("CPU id           : ", cpu_id);
  id.right.emplace_back("Installation     : ", trimmed(installation));
  int row = next_row;
  if (wide) {
    // Two columns side by side.
    std::size_t n = std::max(id.left.size(), id.right.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (i < id.left.size()) canvas.put(row, 6, id.left[i].first + id.left[i].second);
      if (i < id.right.size()) canvas.put(row, 60, id.right[i].first + id.right[i].second);
      ++row;
    }
  } else {
    // One column after the other, so that long values keep their room.
    for (const auto& [label, value] : id.left) canvas.put(row++, 3, label + value);
    ++row;
    for (const auto& [label, value] : id.right) canvas.put(row++, 3, label + value);
  }
  std::string special = trimmed(notes);
  if (!special.empty()) {
    ++row;
    canvas.put(row++, wide ? 6 : 3, "Special notes for this program version :");
    // Notes are cut into pieces of 50 characters without regard to words.
    for (std::size_t at = 0; at < special.size(); at += 50) {
      canvas.put(row++, wide ? 8 : 5, special.substr(at, 50));
    }
  }

  // Output: from the first row to two rows past the last one used.
  int in = 0, out = 0;
  STDUNI(2, in, out);
  int last = canvas.last_row() + 2;
  for (int r = 1; r <= last; ++r) {
    std::string line = canvas.row(r).substr(0, width);
    // One character is kept even for a blank row, so the row is written as a blank line and the
    // spacing holds.
    line.resize(std::max(LENTXT(line), 1));
    if (upper) CNVCAS(line, "Upper");
    if (unit == out) {
      WRIUNI(0, line);
    } else {
      (void)plat::ru_write_line(unit, line);
    }
  }
  // The closing blank line goes to the standard output alone.
  if (unit == out) WRIUNI(0, " ");
}

}  // namespace svc
