// The import of a time-series table (see tsrimp.h).
//
// Records written, all words 4-byte reals (A, O, R the next free references of RVABSCIS,
// RVORDINA and RDSERIES, b the block number from 1, k the column from 1):
//   IDENT (only when the file has none): 5, 1, 1, 0, 0.
//   RVABSCIS (A, b): 4 + n, A, b, 0, then the n times of the block (n <= 1000).
//   RVORDINA (O + k - 1, b): 4 + n, O + k - 1, b, 0, then column k's n values.
//   RDSERIES (R + k - 1): 14, R + k - 1, 0, 11, 0, 0, 2, 1, k, smallest time, largest time,
//     steps, A, O + k - 1.
//   TDSERIES (R + k - 1): the column's name and description, when given.
// The work table holds one record per column: column 0 the times, column k column k's values,
// each kImportBlockWords words (the four header words, then the steps of the block).
#include "app/tsrimp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/appcommon.h"
#include "app/tables.h"
#include "app/tsrtab.h"
#include "cmdinput/cmdinput.h"
#include "platform/edit.h"
#include "platform/recio.h"
#include "results/records.h"
#include "results/reslayer.h"
#include "results/resfile.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "stats/tsstat.h"

namespace app {

namespace {

constexpr int kNameLength = 8;
constexpr int kDescriptionLength = 72;

struct References {
  int abscissa = 1;  // A
  int ordinate = 1;  // O
  int header = 1;    // R
};

// "Error return from MOVSW." with the results layer's text of STATUS; STATUS is returned.
int import_error(int status) {
  std::string text(72, ' ');
  res::EMSG73(status, text);
  svc::MSGPUT("Error return from MOVSW.");
  svc::MSGPUT("Problem detected by REREDEZ.");
  svc::MSGAPP(1, trimmed(text));
  svc::MSGUSE(2);
  return status;
}

// The next free reference of IDGR (one more than the extent of its first reference value);
// a group without a table gets one with NTAB reference values. Returns the layer's status.
int next_reference(std::string_view idgr, int ntab, int& next) {
  int nrec = 0, nref = 0, st = 0;
  std::array<int, 3> iref{};
  res::GNRC73(idgr, nrec, iref, nref, st);
  if (st == 0) {
    next = iref[0] + 1;
    return 0;
  }
  if (st != 7331 && st != 7309) return st;
  next = 1;
  res::PTAB73(idgr, {-1, 0, 0}, ntab, st);
  return st < 0 ? st : 0;
}

// IDENT when the file has none, then the next free references. Returns the layer's status.
int prepare_file(References& refs) {
  int nrec = 0, nref = 0, st = 0;
  std::array<int, 3> iref{};
  res::GNRC73("IDENT", nrec, iref, nref, st);
  if (st == 7309) {
    res::PTAB73("IDENT", {1, 0, 0}, 0, st);
    if (st < 0) return st;
    const std::array<float, 5> ident = {5.0F, 1.0F, 1.0F, 0.0F, 0.0F};
    res::PRES73("IDENT", 5, ident, 5, st);
    if (st != 0) return st < 0 ? st : -st;
  } else if (st < 0) {
    return st;
  }
  if (const int s = next_reference("RDSERIES", 1, refs.header); s != 0) return s;
  if (const int s = next_reference("RVABSCIS", 2, refs.abscissa); s != 0) return s;
  return next_reference("RVORDINA", 2, refs.ordinate);
}

// The work table of NCOL columns and the block being collected.
class Block {
 public:
  explicit Block(int ncol) : ncol_(ncol), words_(static_cast<std::size_t>(ncol + 1) * kImportBlockWords, 0.0F) {}
  [[nodiscard]] bool full() const { return steps_ == kImportBlockSteps; }
  void add(float time, const std::vector<float>& values) {
    at(0, steps_) = time;
    for (int k = 1; k <= ncol_; ++k) at(k, steps_) = values[static_cast<std::size_t>(k - 1)];
    ++steps_;
  }
  // Stores the abscissas and the ordinates of the block as block NUMBER; the layer's status.
  int store(const References& refs, int number) {
    const int nw = 4 + steps_;
    for (int k = 0; k <= ncol_; ++k) {
      float* rec = &words_[static_cast<std::size_t>(k) * kImportBlockWords];
      rec[0] = static_cast<float>(nw);
      rec[1] = static_cast<float>(k == 0 ? refs.abscissa : refs.ordinate + k - 1);
      rec[2] = static_cast<float>(number);
      rec[3] = 0.0F;
      int st = 0;
      res::PRES73(k == 0 ? "RVABSCIS" : "RVORDINA", nw,
                  std::span<const float>(rec, kImportBlockWords), kImportBlockWords, st);
      if (st < 0) return st;
    }
    steps_ = 0;
    return 0;
  }

 private:
  float& at(int column, int step) {
    return words_[static_cast<std::size_t>(column) * kImportBlockWords + 4 + static_cast<std::size_t>(step)];
  }
  int ncol_;
  int steps_ = 0;
  std::vector<float> words_;
};

// Watches the time column of a text table while it is read: the first step whose time does not
// follow the even rise of the first spacing. A row lacking a value takes the next row's time as
// its last value, so the step after it starts a row late and its time jumps.
class EvenTimes {
 public:
  void add(float time, int line) {
    ++steps_;
    if (broken_ != 0 || line <= 0) return;
    if (steps_ == 1) {
      first_ = time;
    } else {
      const double spacing = static_cast<double>(time) - previous_;
      if (steps_ == 2) {
        spacing_ = spacing;
        spacing_error_ = resolution(first_, time);
        if (!(spacing > 0.0)) broken_ = steps_;
      } else if (std::fabs(spacing - spacing_) >
                 stats::kSpacingTolerance * spacing_ + spacing_error_ + resolution(previous_, time)) {
        broken_ = steps_;
      }
      if (broken_ != 0) {
        line_ = line;
        previous_line_ = last_line_;
      }
    }
    previous_ = time;
    last_line_ = line;
  }
  // Warns once about the step found, naming the table FILE.
  void report(std::string_view file) const {
    if (broken_ == 0) return;
    MXPMSG(-81);
    svc::MSGINT(broken_);
    svc::MSGINT(line_);
    svc::MSGINT(previous_line_);
    svc::MSGAPP(1, file.empty() ? std::string_view("(STANDARD INPUT)") : file);
    svc::MSGUSE(1);
  }

 private:
  // What rounding the times A and B to 4-byte reals may add to their difference.
  static double resolution(float a, float b) {
    return static_cast<double>(std::numeric_limits<float>::epsilon()) *
           std::max(std::fabs(static_cast<double>(a)), std::fabs(static_cast<double>(b)));
  }
  int steps_ = 0;
  float first_ = 0.0F, previous_ = 0.0F;
  double spacing_ = 0.0, spacing_error_ = 0.0;
  int last_line_ = 0;                              // the line of the step before
  int broken_ = 0, line_ = 0, previous_line_ = 0;  // the step found, its line, the one before
};

void write_summary(int steps, float first, float last, int ncol) {
  int in = 0, out = 0;
  svc::STDUNI(2, in, out);
  (void)plat::ru_write_line(out, plat::edit_i(steps, 12) + " Timesteps read.");
  (void)plat::ru_write_line(out, " First timestep:" + plat::edit_g(first, 16, 8));
  (void)plat::ru_write_line(out, " Last  timestep:" + plat::edit_g(last, 16, 8));
  (void)plat::ru_write_line(out, plat::edit_i(ncol, 12) + " components selected.");
}

// The text record of series REF: NAME and DESCRIPTION (blank ones are left out). Status 0, or
// the layer's negative status.
int store_names(int ref, std::string_view name, std::string_view description) {
  const std::array<int, 1> iref = {ref};
  std::string tname(kNameLength, ' ');
  svc::fill_fixed(tname, name);
  const std::vector<std::string> lines = {[&] {
    std::string d(kDescriptionLength, ' ');
    svc::fill_fixed(d, description);
    return d;
  }()};
  int st = 0;
  res::PTXT73("TDSERIES", iref, 1, tname, trimmed(name).empty() ? 0 : 1, lines,
              trimmed(description).empty() ? 0 : 1, st);
  return st == 7305 || st >= 0 ? 0 : st;
}

// Series name N of the stem STEM: its last digits-of-N characters blanked, then N.
std::string generated_name(std::string_view stem, int n) {
  const std::string digits = std::to_string(n);
  std::string s(kNameLength, ' ');
  svc::fill_fixed(s, stem);
  s.resize(kNameLength - digits.size());
  return std::string(trimmed(s)) + digits;
}

enum class Naming { Done, Aborted, Failed };

Naming read_text(std::string& text, int size, std::string_view deflt, std::string_view prompt) {
  text.assign(static_cast<std::size_t>(size), ' ');
  int length = 0;
  cmd::NXTTXT(text, length, deflt, prompt);
  return cmd::CHKBRK() ? Naming::Aborted : Naming::Done;
}

Naming specify_names(int ncol, int first_ref, int& status) {
  std::string description(kDescriptionLength, ' ');
  for (int k = 1; k <= ncol; ++k) {
    std::string name;
    if (read_text(name, kNameLength, "", "Component name") == Naming::Aborted) return Naming::Aborted;
    std::string answer;
    if (read_text(answer, kDescriptionLength, trimmed(description), "Description") == Naming::Aborted)
      return Naming::Aborted;
    description = answer;
    if (trimmed(name).empty() && trimmed(description).empty()) return Naming::Done;
    status = store_names(first_ref + k - 1, name, description);
    if (status != 0) return Naming::Failed;
  }
  return Naming::Done;
}

Naming generate_names(int ncol, int first_ref, int& status) {
  int from = 1;
  for (;;) {
    std::string stem;
    if (read_text(stem, kNameLength, "", "Component name") == Naming::Aborted) return Naming::Aborted;
    std::string description;
    if (read_text(description, kDescriptionLength, "", "Description") == Naming::Aborted)
      return Naming::Aborted;
    std::int32_t to = std::max(from, ncol);
    cmd::NXTINT(to, std::max(from, ncol), "To (including) component No.");
    if (cmd::CHKBRK()) return Naming::Aborted;
    if (to < from) {
      // Refused: a new stem for the same first column.
      cmd::NEWTRY(1);
      if (cmd::CHKBRK()) return Naming::Aborted;
      continue;
    }
    const int last = std::min<int>(to, ncol);
    for (int k = from; k <= last; ++k) {
      status = store_names(first_ref + k - 1, generated_name(stem, k - from + 1), description);
      if (status != 0) return Naming::Failed;
    }
    if (to >= ncol) return Naming::Done;
    from = last + 1;
  }
}

Naming name_columns(int ncol, int first_ref, int& status) {
  static const std::vector<std::string> kChoices = {"Generate", "Specify"};
  int choice = 2;
  cmd::NXTALT(choice, 2, "Generate or specify names", kChoices);
  if (cmd::CHKBRK()) return Naming::Aborted;
  return choice == 1 ? generate_names(ncol, first_ref, status) : specify_names(ncol, first_ref, status);
}

void close_table(int unit) {
  int ios = 0;
  svc::CLOSEF(unit, ios);
  if (ios < 0) svc::MSGSYS("MOVTSW");
}

// The import up to the naming; 0 or the failing status (reported).
int import_steps(int unit, const References& refs, int& ncol) {
  std::vector<float> values;
  float time = 0.0F;
  int count = 0;
  bool first = true;
  std::optional<Block> block;
  EvenTimes times;
  int steps = 0, number = 1;
  float smallest = 0.0F, largest = 0.0F;
  for (;;) {
    int st = 0;
    GRETAB(time, values, count, unit, first, st);
    if (st == kTableEnd) break;
    if (st != 0) return steps == 0 ? import_error(st) : st;
    if (!block) {
      ncol = count;
      block.emplace(ncol);
      smallest = largest = time;
    } else if (count != ncol) {
      svc::MSGPUT("Inconsistent number of components between");
      svc::MSGAPP(1, "records");
      svc::MSGUSE(2);
      return kInconsistentComponents;
    }
    smallest = std::min(smallest, time);
    largest = std::max(largest, time);
    times.add(time, table_step_line());
    block->add(time, values);
    ++steps;
    if (block->full()) {
      if (const int s = block->store(refs, number++); s != 0) return import_error(s);
    }
  }
  if (!block) {
    // A table without a single whole step: nothing to store.
    svc::MSGPUT("NO TIME STEP FOUND IN THE TABLE FILE");
    svc::MSGUSE(2);
    return kTableFormattedError;
  }
  if (const int s = block->store(refs, number); s != 0) return import_error(s);
  write_summary(steps, smallest, largest, ncol);
  times.report(plat::ru_name(unit));
  for (int k = 1; k <= ncol; ++k) {
    const std::array<float, 14> rec = {14.0F,
                                       static_cast<float>(refs.header + k - 1),
                                       0.0F,
                                       11.0F,
                                       0.0F,
                                       0.0F,
                                       2.0F,
                                       1.0F,
                                       static_cast<float>(k),
                                       smallest,
                                       largest,
                                       static_cast<float>(steps),
                                       static_cast<float>(refs.abscissa),
                                       static_cast<float>(refs.ordinate + k - 1)};
    int st = 0;
    res::PRES73("RDSERIES", 14, rec, 14, st);
    if (st < 0) return import_error(st);
  }
  return 0;
}

}  // namespace

void MOVTSW(int unit, int& status) {
  References refs;
  status = prepare_file(refs);
  if (status != 0) {
    (void)import_error(status);
    close_table(unit);
    return;
  }
  int ncol = 0;
  status = import_steps(unit, refs, ncol);
  if (status != 0) {
    close_table(unit);
    return;
  }
  int st = 0;
  const Naming naming = name_columns(ncol, refs.header, st);
  if (naming == Naming::Aborted) {
    close_table(unit);
    return;
  }
  if (naming == Naming::Failed) {
    status = import_error(st);
    close_table(unit);
    return;
  }
  res::PSEL73(1, st);
  if (st < 0) status = import_error(st);
  close_table(unit);
}

}  // namespace app
