// Opening, assigning and closing results files (OPEN73, ASGN73, CLOS73).
//
// Slot rules:
//   1. a slot is free exactly when its unit is 0 and its file-type word blank;
//   2. a slot is named by (file-type word, unit): one unit may stand in two slots of other forms;
//   3. the header table is set up once per run, at the first assignment of an addressable file;
//      the keyword records of every addressable input file are walked when it is assigned;
//   4. an MD-file that cannot be closed (its writes failed) is dropped with nothing more
//      written, so its number serves the next open; the file is removed when OPEN73 created
//      it in this run, as it is then incomplete, and the older file that open moved to its
//      ".bak" gets its own name back;
//   5. a file OPEN73 creates is held locked while it is open: a NEW open of a file another
//      live run holds is refused and moves nothing.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "dov/dovarea.h"
#include "dov/dovmdf.h"
#include "dov/dovpar.h"
#include "results/duxtol.h"
#include "results/resfile.h"
#include "platform/fileops.h"
#include "results/resio.h"
#include "services/files.h"

namespace res {
namespace {

constexpr int kT = 3;
constexpr i64 kMaxWalk = 1000000;

std::string type_word(std::string_view type) {
  std::string t(type.substr(0, std::min<std::size_t>(type.size(), 11)));
  t.resize(11, ' ');
  return t;
}

void free_slot(FileSlot& s) {
  s.unit = 0;
  s.type = std::string(11, ' ');
  s.record_name = std::string(8, ' ');
  s.superelement = -1;
  s.field_width = 0;
  s.continuation = 0;
  s.ahead = {};
  s.line_values = {};
}

void init_header_table() {
  LayerState& s = layer();
  s.header_source = 1;
  s.n = 0;
  s.name[0] = std::string(8, ' ');
  s.loc_cache = 0;
  const bool large = dov::Params().NCDA >= 50;
  s.temp_cda = large ? 45 : 7;
  s.scratch_count = large ? 5 : 2;
  for (i64 j = 1; j <= s.scratch_count; ++j) {
    s.scratch[static_cast<std::size_t>(j)] = (large ? 45 : 7) + j;
    s.scratch_entry[static_cast<std::size_t>(j)] = 0;
  }
}

void empty_line(i64 md) {
  if (layer().print > 0) line("     MD-file:" + dov::I(md, 5) + " is empty.");
}

// Walk of the keyword records of MD-file MD. INPUT: the input side's walk, which sets +7341
// in STATUS when the file holds no results; the output walk only informs.
void walk(i64 md, bool input, int& status) {
  dov::DovParams& p = dov::Params();
  LayerState& s = layer();
  i64& nspi = s.walk_precision;
  if (input) nspi = 1;
  i64 at = 1;
  std::set<i64> visited;
  auto no_results = [&]() {
    empty_line(md);
    p.IERR = 0;
    status = 7341;
  };
  for (i64 records = 0;; ++records) {
    std::vector<std::int32_t> w;
    if (records > kMaxWalk || !io::read_singles(md, at, 6, w)) {
      if (!input) {
        p.IERR = 0;
        return;
      }
      return no_results();
    }
    (void)dov::TXSW02(md, std::span<std::int32_t>(w));
    const std::string key = unpack_name(w);
    const i64 nw = std::clamp<i64>(w[0] % 256, 0, 5);
    const i64 len = w[static_cast<std::size_t>(nw)];
    const bool sound = w[0] == 256 * 8 + 3 && len >= 1 && len <= 100;
    if (input && !sound) return no_results();
    if (!input && w[0] != 256 * 8 + 3) {
      p.IERR = 0;
      return;
    }
    if (key == "KAVRIN  " && input) {
      std::vector<std::int32_t> d;
      if (len >= 4 && !io::read_singles(md, at + nw + 3, 1, d)) return no_results();
      nspi = len >= 4 ? d[0] : 1;
    } else if (key == "IEXT    ") {
      std::vector<std::int32_t> d;
      if (!io::read_singles(md, at + nw, std::max<i64>(len, 5), d)) {
        if (input) return no_results();
        p.IERR = 0;
        return;
      }
      const i64 b = nspi == 2 ? static_cast<i64>(static_cast<std::uint32_t>(d[2]) |
                                                 (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d[3])) << 32))
                              : d[2];
      if (b < 1 || b > io::written_singles(md) || !visited.insert(b).second) {
        if (input) return no_results();
        return;
      }
      at = b;
      continue;
    } else if (key == "RESULTS ") {
      if (s.print > 0) line("     MD-file:" + dov::I(md, 5) + " is direct access Results file.");
      return;
    } else if (key == "IEND    ") {
      if (input) no_results();
      return;
    } else if (key != "KAVRIN  " && key != "SCRATCH " && key != "ALLOCATE" && key != "EXTEND  " &&
               key != "FILENAME") {
      if (input) return no_results();
      p.IERR = 0;
      return;
    }
    at += nw + std::max<i64>(len, 1);
  }
}

// Completion of the temporary tables of the file assigned on both sides.
void complete_tables(i64 input_unit, i64 output_unit, int& status) {
  LayerState& s = layer();
  for (i64 j = 1; j <= s.scratch_count; ++j) {
    if (s.scratch[static_cast<std::size_t>(j)] > 0) continue;
    s.scratch_current = j;
    const i64 k = entry_of(s.scratch_entry[static_cast<std::size_t>(j)]);
    if (k >= 1 && k <= s.n) PTCL73(s.name[static_cast<std::size_t>(k)], status);
  }
  for (i64 k = 1; k <= s.n; ++k) {
    const i64 ind = index_of(k);
    const i64 f = HW(ind, hw::IFTAB);
    if ((f == input_unit || f == output_unit) && HW(ind, hw::NWALL) < 0 && !same_name(s.name[static_cast<std::size_t>(k)], ""))
      PTCL73(s.name[static_cast<std::size_t>(k)], status);
  }
}

// The scratch CD-array of the temporary table of entry IND back to the scratch-array list or
// the status table. The status of the status table (0 when the list took it).
int release_scratch(i64 ind) {
  const LayerState& s = layer();
  const i64 iatab = HW(ind, hw::IATAB);
  if (HW(ind, hw::NWALL) >= 0 || iatab <= 0 || iatab == s.temp_cda) return 0;
  return give_back_scratch(iatab);
}

// The layer forgets what it holds of the file on MD-file IFILE: its header entries (their
// scratch arrays given back), its slots' superelement and its record-area chunks.
void forget_file(i64 ifile) {
  LayerState& s = layer();
  for (i64 k = s.n; k >= 1; --k) {
    if (HW(index_of(k), hw::IFTAB) == ifile) {
      release_scratch(index_of(k));
      for (int w = 1; w <= kEntryWords; ++w) HW(index_of(k), w) = 0;
      s.name[static_cast<std::size_t>(k)] = std::string(8, ' ');
    }
    if (k == s.n && same_name(s.name[static_cast<std::size_t>(k)], "")) --s.n;
  }
  s.loc_cache = 0;
  forget_chunks(ifile);
  for (int k = 1; k <= kSlotCount; ++k)
    if (s.slot[static_cast<std::size_t>(k)].type == kAddressable && s.slot[static_cast<std::size_t>(k)].unit == ifile)
      s.slot[static_cast<std::size_t>(k)].superelement = -1;
}

std::string& created_on(i64 ifile) {
  static std::string none;
  LayerState& s = layer();
  if (ifile < 1 || ifile >= static_cast<i64>(s.created.size())) {
    none.clear();
    return none;
  }
  return s.created[static_cast<std::size_t>(ifile)];
}

bool& moved_aside_on(i64 ifile) {
  static bool none = false;
  LayerState& s = layer();
  if (ifile < 1 || ifile >= static_cast<i64>(s.moved_aside.size())) {
    none = false;
    return none;
  }
  return s.moved_aside[static_cast<std::size_t>(ifile)];
}

// The file that the NEW open of FILE moved to its ".bak" takes its name again (rule 4).
void put_back_older(i64 ifile, const std::string& file) {
  if (!std::exchange(moved_aside_on(ifile), false) || plat::path_exists(file)) return;
  int status = 0;
  svc::RENFIL(file + ".bak", file, status);
  if (status == 0) line("     Older results file put back: " + file);
}

// MD-file IFILE closed with nothing more written (rule 4); the data handling system's error
// state cleared.
void drop_md_file(i64 ifile) {
  dov::discard_md_file(ifile);
  std::string& created = created_on(ifile);
  if (!created.empty()) {
    if (plat::remove_file(created) == 0) line("     Incomplete results file removed: " + created);
    put_back_older(ifile, created);
    created.clear();
  }
  moved_aside_on(ifile) = false;
}

// MACL02 of MD-file IFILE, and rule 4 when it fails; false then.
bool close_md_file(i64 ifile) {
  dov::MACL02(ifile);
  if (dov::Params().IERR > 0) dov::Params().IERR = 0;
  if (dov::Params().IERR < 0) {
    drop_md_file(ifile);
    return false;
  }
  created_on(ifile).clear();
  moved_aside_on(ifile) = false;
  return true;
}

enum class Side { Input, Output };

// One side of ASGN73; false when the call ends here.
bool assign_side(Side side, int& unit, std::string_view type_in, int& status) {
  LayerState& s = layer();
  i64& current = side == Side::Input ? s.input : s.output;
  const std::string type = type_word(type_in);
  const std::string word = type.substr(0, std::min<std::size_t>(type.find_last_not_of(' ') + 1, type.size()));
  const char* label = side == Side::Input ? "     Input  result file is " : "     Output result file is ";
  if (current != 0) {
    const FileSlot& c = s.slot[static_cast<std::size_t>(current)];
    if (c.type == type && c.unit == unit) {
      if (side == Side::Input) goto completion;
      return false;
    }
  }
  {
    int match = 0, free = 0;
    const i64 u = unit < 0 ? -static_cast<i64>(unit) : unit;
    for (int k = 1; k <= kSlotCount; ++k) {
      const FileSlot& c = s.slot[static_cast<std::size_t>(k)];
      if (c.type == type && c.unit == u) {
        match = k;
        break;
      }
      if (free == 0 && c.unit == 0 && same_name(c.type, "")) free = k;
    }
    if (match != 0 && unit < 0) {
      free_slot(s.slot[static_cast<std::size_t>(match)]);
      current = 0;
      return side == Side::Input;
    }
    if (match != 0) {
      current = match;
      if (side == Side::Input) goto completion;
      return false;
    }
    if (free == 0) {
      status = 7399;
      empty_line(unit);
      return false;
    }
    FileSlot& f = s.slot[static_cast<std::size_t>(free)];
    if (word == "FORMATTED" || word == "UNFORMATTED" || word == "KAVRIN") {
      current = free;
      if (word == "KAVRIN") {
        // The table is set up once per run; every new input file has its keyword records
        // walked, so that each reports whether it holds results.
        const bool first = s.temp_cda == 0;
        if (first) init_header_table();
        if (first || side == Side::Input) walk(unit, side == Side::Input, status);
        if (s.print > 0) line(label + type + " MD-file" + dov::I(unit, 4));
      } else if (s.print > 0) {
        line(label + type + " Fortran unit" + dov::I(unit, 4));
      }
      f.unit = unit;
      f.type = type;
      if (side == Side::Input || word == "KAVRIN") f.record_name = std::string(8, ' ');
      if (side == Side::Output && word == "UNFORMATTED") f.continuation = 1024;
      if (side == Side::Input) goto completion;
      return false;
    }
    if (word == "DEFAULT") return side == Side::Input;
    if (word == "CURRENT") {
      unit = current != 0 ? static_cast<int>(s.slot[static_cast<std::size_t>(current)].unit) : 0;
      return side == Side::Input;
    }
    if (current != 0) {
      FileSlot& c = s.slot[static_cast<std::size_t>(current)];
      c.unit = 0;
      c.type = std::string(11, ' ');
    }
    return side == Side::Input;
  }
completion:
  if (s.output != 0) {
    const FileSlot& o = s.slot[static_cast<std::size_t>(s.output)];
    if (o.type == type && o.unit == unit) complete_tables(unit, unit, status);
  }
  return true;
}

}  // namespace

void ASGN73(int& input_unit, std::string_view input_type, int& output_unit,
            std::string_view output_type, int print, int& status) {
  status = 0;
  LayerState& s = layer();
  s.print = print;
  if (print > 2) {
    line("     Maintenance file is fortran unit" + dov::I(dov::Params().IW, 4) + " Printswitch" + dov::I(print, 4));
    line("     Input  result file is " + std::string(input_type) + " Fortran unit" + dov::I(input_unit, 4));
    line("     Output result file is " + std::string(output_type) + " Fortran unit" + dov::I(output_unit, 4));
  }
  if (s.first_call) {
    for (int k = 1; k <= kSlotCount; ++k) free_slot(s.slot[static_cast<std::size_t>(k)]);
    s.first_call = false;
  }
  if (!assign_side(Side::Input, input_unit, input_type, status)) return;
  (void)assign_side(Side::Output, output_unit, output_type, status);
}

void OPEN73(int ifile, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string& status) {
  std::string full(512, ' ');
  svc::FILNAM(prefix, name, suffix, full);
  std::size_t end = full.find_last_not_of(' ');
  const std::string shown = end == std::string::npos ? "" : full.substr(0, end + 1);
  auto set_status = [&](std::string_view word) {
    const std::size_t n = std::max<std::size_t>(status.size(), 7);
    status.assign(word.substr(0, std::min(word.size(), n)));
    status.resize(n, ' ');
  };
  auto could_not = [&]() {
    line(" Error from OPEN73: Could not open file.");
    line(" File name: " + shown);
  };
  if (ifile < 1 || ifile > md_count()) {
    could_not();
    line(" Illegal MD-file number=" + dov::I(ifile, 5));
    return set_status("ERROR");
  }
  dov::DovParams& p = dov::Params();
  // A file still assigned to this MD-file leaves the layer first, so nothing of it is found or
  // written to as part of the new file.
  forget_file(ifile);
  (void)close_md_file(ifile);
  std::string requested = status.substr(0, std::min<std::size_t>(status.size(), 7));
  requested.resize(7, ' ');
  std::string word = status;
  std::string path = shown;
  const bool create = requested == "NEW    ";
  // Rule 5: the older file is moved aside here, so that a failed import knows to put it back.
  if (create && svc::MoveAsideUnlessHeld(shown, &moved_aside_on(ifile)) != 0) {
    set_status("ERROR");
    could_not();
    line(" The file is in use by another run.");
    return;
  }
  dov::MAOP02(ifile, 1, md_unit(ifile), path, word);
  if (p.IERR < 0) {
    set_status("ERROR");
    could_not();
    // A new file the catalogue made, whose control packets could not be written, goes again.
    if (create && dov::PkMaxLength(dov::kPacketLength * ifile) != 0) created_on(ifile) = shown;
    if (create && created_on(ifile).empty()) put_back_older(ifile, shown);
    drop_md_file(ifile);
    return;
  }
  if (create) created_on(ifile) = shown;
  set_status(word);
  const bool old = requested == "OLD    " || requested == "DIVO   ";
  if (old && same_name(word.substr(0, 5), "EMPTY")) {
    line(" Warning from OPEN73: Old file is empty.");
    line(" File name: " + shown);
  }
  int in = ifile, out = 0, st = 0;
  if (old) {
    ASGN73(in, "KAVRIN", out, "DEFAULT", 0, st);
    set_status("RESULTS");
  } else {
    in = 0;
    out = ifile;
    ASGN73(in, "DEFAULT", out, "KAVRIN", 0, st);
  }
  if (st < 0 || st == 7399) {
    set_status("ERROR");
    could_not();
  }
}

void CLOS73(int /*ifile*/, int& status) {
  status = 0;
  LayerState& s = layer();
  dov::DovParams& p = dov::Params();
  auto slot_of = [&](i64 index) -> FileSlot* {
    return index >= 1 && index <= kSlotCount ? &s.slot[static_cast<std::size_t>(index)] : nullptr;
  };
  FileSlot* in = slot_of(s.input);
  FileSlot* out = slot_of(s.output);
  const bool in_md = in != nullptr && in->type == kAddressable && in->unit != 0;
  const bool out_md = out != nullptr && out->type == kAddressable && out->unit != 0;
  if (in_md || out_md) {
    i64 none = 0;
    CHNK73("", 1, 0, 0, none, 0, status);
    while (s.n > 0) {
      const i64 ind = index_of(s.n);
      std::string& name = s.name[static_cast<std::size_t>(s.n)];
      if (s.print > 2)
        line("     CLOS73, Release of data group, IDGR: " + name + dov::I(HW(ind, hw::NRTAB) % 10, 8) +
             dov::I(ind, 8) + dov::I(HW(ind, hw::NWALL), 8));
      const int st = release_scratch(ind);
      if (st < 0) {
        status = -7311;
        line(" *** ERROR CLOS73, FLAG=" + dov::I(status, 6) + " Scratch array not located.");
        return;
      }
      if (st > 0 && status == 0) status = st;
      for (int w = 1; w <= kEntryWords; ++w)
        if (w != hw::ISLTAB && w != hw::ISETAB) HW(ind, w) = 0;
      name = std::string(8, ' ');
      s.loc_cache = 0;
      --s.n;
    }
    const i64 before = p.IERR;
    p.IERR = 0;
    bool failed = before < 0;
    auto close_md = [&](FileSlot& f) {
      failed |= !close_md_file(f.unit);
      p.IERR = 0;
      free_slot(f);
    };
    if (in_md && out_md && in->unit == out->unit) {
      close_md(*out);
      in->unit = 0;
      in->type = std::string(11, ' ');
      in->superelement = -1;
    } else {
      if (out_md) close_md(*out);
      if (in_md) close_md(*in);
    }
    if (status < 0 || failed) {
      status = -7349;
      line(" *** ERROR CLOS73, FLAG=" + dov::I(status, 6) + " Error closing result file.");
      return;
    }
  }
  for (FileSlot* f : {out, in}) {
    if (f != nullptr && f->type == kFormatted) {
      int ios = 0;
      svc::CLOUNI(static_cast<int>(f->unit), ios);
      f->unit = 0;
      f->type = std::string(11, ' ');
    }
  }
}

void give_up_output(int ifile) {
  forget_file(ifile);
  if (!created_on(ifile).empty()) {
    LayerState& s = layer();
    for (int k = 1; k <= kSlotCount; ++k) {
      FileSlot& f = s.slot[static_cast<std::size_t>(k)];
      if (f.type == kAddressable && f.unit == ifile) free_slot(f);
    }
    drop_md_file(ifile);
  }
  dov::Params().IERR = 0;
}

}  // namespace res
