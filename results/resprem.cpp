// Further stretches of a record (PREM73, PREM73_D; see records.h).
//
// Rules:
// 1. A record lengthened on the addressable form gets its new area filled (old words copied)
//    and entered in its slot before the old area is given back.
// 2. The caller's array is only read: the padding of a last group of four is written, not
//    stored back.
// 3. Every failed write, the value lines included, is reported (-7316 / -7317); a field width
//    other than 16 or less or 24 and a record size below 1 are refused the same way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dov/dovalloc.h"
#include "dov/dovcda.h"
#include "dov/dovmdw.h"
#include "dov/dovpar.h"
#include "dov/dovtext.h"
#include "platform/recio.h"
#include "results/dgroups.h"
#include "results/records.h"
#include "results/resio.h"
#include "results/resseq.h"

namespace res {
namespace {

constexpr const char* kName = "PREM73";

// The status is stored before error_return is called, because that call takes it as an argument.
// An empty text suppresses the message line but not the error return.
void fail(int& status, int value, std::string_view text) {
  status = value;
  if (!text.empty()) line(text);
  error_return(kName, status);
}

// At least one reference is shown even when n is 0 or negative, and the loop stops at the end of
// iref, so a wrong count cannot read past the array.
std::string refs_text(std::span<const int> iref, int n) {
  std::string t;
  for (int k = 0; k < std::max(n, 1) && k < static_cast<int>(iref.size()); ++k) t += dov::I(iref[static_cast<std::size_t>(k)], 8);
  return t;
}

// Reads (or writes) N words of precision DBL at P of MD-file MD from (into) V.
bool read_words(i64 md, i64 p, i64 n, bool dbl, std::vector<double>& v) {
  // The caller's buffer is resized to n, so one vector can serve pieces of different length.
  // Single precision passes through a float buffer, and success is taken from the data system's
  // error state, not from a return value.
  v.resize(static_cast<std::size_t>(n));
  if (dbl) {
    dov::MARD02(md, p, n, v);
  } else {
    std::vector<float> f(static_cast<std::size_t>(n));
    dov::MARS02(md, p, n, std::span<float>(f));
    std::copy(f.begin(), f.end(), v.begin());
  }
  return io::dov_ok();
}
// The values arrive as double whatever the file holds. For a single precision group they are
// narrowed here, so the caller's array type and the file's precision may differ.
bool write_words(i64 md, i64 p, std::span<const double> v, bool dbl) {
  if (dbl) {
    dov::MAWT02(md, p, static_cast<i64>(v.size()), v);
  } else {
    std::vector<float> f(v.begin(), v.end());
    dov::MAWS02(md, p, static_cast<i64>(f.size()), std::span<const float>(f));
  }
  return io::dov_ok();
}

// The path runs from the references to a slot of the pointer table, from the slot to the record's
// address, then to the length in the record's first word. A record shorter than nwg is moved to a
// larger area before the values are written. Positive statuses return without error_return;
// negative ones go through it.
template <class Real>
void prem_direct(std::string_view idgr, int nwg, std::span<const int> iref, int niref, int iprec,
                 std::span<const Real> array, int nrec, int& status) {
  const LayerState& s = layer();
  const std::string name = name8(idgr);
  int ind = 0, nref = 0, irec = 0;
  DGRFND(idgr, ind, nref, irec, status);
  if (ind == 0) {
    status = 7309;
    line("     Pointer table does not exist, IDGR:" + name);
    return;
  }
  // Once the group is found, whatever status DGRFND left is dropped.
  status = 0;
  // A reference the caller did not supply counts as 0, which the range tests for one, two or three
  // references then refuse.
  const auto ref = [&](int k) { return static_cast<i64>(k < static_cast<int>(iref.size()) ? iref[static_cast<std::size_t>(k)] : 0); };
  const auto outside = [&](int code, std::string_view text) {
    status = code;
    if (s.print > 0) line(std::string(text) + " IDGR:" + name + " NIREF:" + dov::I(niref, 8) + " IREF:" + refs_text(iref, niref));
  };
  if (niref < 0 || niref > 3 || HW(ind, hw::NWALL) < -1) {
    status = -7337;
    line("     Pointer table is empty or corrupted, IDGR:" + name);
    return error_return(kName, status);
  }
  const i64 t = HW(ind, hw::IPTAB), nwtab = HW(ind, hw::NWTAB), nwall = HW(ind, hw::NWALL);
  const i64 d2 = HW(ind, hw::NWALL2), d3 = HW(ind, hw::NWALL3);
  const i64 r1 = ref(0), r2 = ref(1), r3 = ref(2);
  i64 pos = 0;
  bool valid = false;
  if (nwall == 0) {
    valid = false;
  } else if (niref <= 1) {
    // With no or one reference the table is addressed as one linear list up to nwtab. Zero
    // references also admit r1 = 0, meaning the current position kept in IDSEQ; an r1 that is
    // given is remembered there for a later call.
    const i64 low = niref == 0 ? 0 : 1;
    valid = nwtab != 0 && r1 >= low && r1 <= nwtab;
    if (niref == 0 && nwall == -1) {
      valid = true;
      pos = t + HW(ind, hw::IDSEQ);
    } else if (valid && niref == 0 && r1 == 0) {
      pos = t + HW(ind, hw::IDSEQ);
    } else if (valid) {
      pos = t + r1;
      HW(ind, hw::IDSEQ) = r1;
    }
  } else if (nwall == -1) {
    // With NWALL -1 and two or three references, IPSEQ is already a full position, so the table
    // start t is not added and the references are not checked.
    valid = true;
    pos = HW(ind, hw::IPSEQ);
  } else if (niref == 2) {
    valid = r1 >= 1 && r1 <= nwall && r2 >= 1 && r2 <= d2;
    // Slots run row by row, counted from 1. With d2 = 4, references 2 and 3 give (2 - 1) * 4 + 3,
    // so slot t + 7.
    pos = t + (r1 - 1) * d2 + r2;
  } else {
    valid = r1 >= 1 && r1 <= nwall && r2 >= 1 && r2 <= d2 && r3 >= 1 && r3 <= d3;
    // The third reference varies fastest. With d2 = 4 and d3 = 5, references 2, 3, 1 give ((1 * 4
    // + 3) - 1) * 5 + 1, so slot t + 31.
    pos = t + ((r1 - 1) * d2 + r2 - 1) * d3 + r3;
  }
  if (!valid) return outside(7305, "     Reference outside pointer table.");
  if (niref >= 2 && nwall > 0) {
    HW(ind, hw::IDSEQ) = r1;
    HW(ind, hw::IDSEQ2) = r2;
    if (niref == 3) HW(ind, hw::IDSEQ3) = r3;
  }
  const i64 iatab = HW(ind, hw::IATAB), md = HW(ind, hw::IFTAB);
  std::vector<i64> slot;
  if (!io::read_slots(iatab, md, pos, 1, slot)) return fail(status, -7324, "     Error reading from pointer table.");
  i64 addr = slot[0];
  if (addr <= 0) return outside(7306, "     Record does not exist.");
  // The hundreds of NRTAB carry the precision: 201 / 100 is 2 and means double, 105 / 100 is 1 and
  // means single.
  const bool dbl = HW(ind, hw::NRTAB) / 100 >= 2;
  // The address comes from a table in the file, so it is checked against the file before anything
  // is read there.
  if (!io::inside(md, addr, 1, !dbl)) return fail(status, -7324, "     Error reading from pointer table.");
  std::vector<double> head;
  if (!read_words(md, addr, 1, dbl, head)) return fail(status, -7325, "     Error reading from results file.");
  i64 nwr = 0;
  // The length is stored as a real number, so it must be finite and within 32-bit range before
  // lround may convert it. If that test fails, nwr stays 0 and is reported as such.
  if (!std::isfinite(head[0]) || std::fabs(head[0]) > 2147483647.0 || (nwr = std::lround(head[0])) <= 0) {
    status = -7356;
    line("     Record is empty or destroyed. IDGR:" + name);
    line("     POINTER:" + dov::I(addr, 12) + " NWG:" + dov::I(nwr, 8));
    return error_return(kName, status);
  }
  // A record is only lengthened; an nwg at or below the present length leaves it where it is.
  if (nwr < nwg) {
    if (irec == 5) {
      status = -7353;
      line("     Data group type 5. IDGR: " + name + " cannot be extended by PREM73");
      line(std::string(24, ' ') + "NWR: " + dov::I(nwr, 8) + " NWG: " + dov::I(nwg, 8));
      return error_return(kName, status);
    }
    i64 f = md;
    const i64 fresh = dbl ? dov::IAMD03(f, nwg) : dov::IAMS03(f, nwg);
    if (!io::dov_ok()) {
      if (dov::Params().IERR == -319) {
        dov::Params().IERR = 0;
        return fail(status, -7319, "     Writing is not allowed on this file.");
      }
      return fail(status, -7318, "     Error in allocation of result file record.");
    }
    // The new area gets its own length word first. The copy below starts at offset 1, so the old
    // length is not carried over: growing 5 words to 8 writes 8, then copies offsets 1 to 4.
    const std::array<double, 1> len = {static_cast<double>(nwg)};
    if (!write_words(md, fresh, len, dbl)) return fail(status, -7315, "     Error writing to addressable results file.");
    std::vector<double> piece;
    for (i64 done = 1; done < nwr; done += kWorkWords) {
      const i64 run = std::min<i64>(kWorkWords, nwr - done);
      if (!read_words(md, addr + done, run, dbl, piece)) return fail(status, -7325, "     Error reading from results file.");
      if (!write_words(md, fresh + done, piece, dbl)) return fail(status, -7315, "     Error writing to addressable results file.");
    }
    // Until this slot is rewritten it still points to the old area, so a failure during the copy
    // leaves the old record reachable. A positive iatab means the table is held in memory,
    // otherwise the slot lies in the file.
    const i64 one[] = {fresh};
    i64 p = pos;
    if (iatab > 0) dov::NCDW01(iatab, p, 1, one);
    else (void)io::write_ints(md, pos, one);
    if (!io::dov_ok()) return fail(status, -7314, "     Error writing to pointer table.");
    if (dbl) dov::REMD03(md, addr, nwr);
    else dov::REMS03(md, addr, nwr);
    addr = fresh;
    nwr = nwg;
  }
  // The test uses the length after any growth. The length word itself is position 1, so iprec 1
  // starts the write on it.
  if (iprec < 1 || iprec > nwr) {
    status = 7332;
    if (s.print > 0) {
      line("     Pointer is outside record size. IDGR:" + name + " NIREF:" + dov::I(niref, 8) + " IREF:" + refs_text(iref, niref));
      line(std::string(36, ' ') + " IPREC:" + dov::I(iprec, 8) + " NREC:" + dov::I(nrec, 8) + " NWR: " + dov::I(nwr, 8));
    }
    return;
  }
  // This is the room from iprec to the record's end: 10 words and iprec 4 leave 7. With nrec 5,
  // five values are written and 7304 says the record was not filled; with nrec 9, seven are
  // written and the status stays 0.
  i64 n = nwr - iprec + 1;
  if (n > nrec) {
    n = nrec;
    status = 7304;
  }
  std::vector<double> v(static_cast<std::size_t>(std::max<i64>(n, 0)));
  for (i64 k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<double>(array[static_cast<std::size_t>(k)]);
  if (!write_words(md, addr + iprec - 1, v, dbl)) {
    if (dov::Params().IERR == -219) {
      dov::Params().IERR = 0;
      return fail(status, -7319, "     Writing is not allowed on this file.");
    }
    return fail(status, -7315, "     Error writing to addressable results file.");
  }
}

// Nothing is looked up by reference here: the values are appended at the unit's present place,
// laid out by the group type and the slot's field width and record size.
template <class Real>
void prem_sequential(FileSlot& f, std::string_view idgr, int nwg, std::span<const Real> array, int& nrec, int& status) {
  constexpr bool kFloat = std::is_same_v<Real, float>;
  const LayerState& s = layer();
  const std::string name = name8(idgr);
  const bool fmt = seq::formatted(f);
  const i64 cap = std::clamp<i64>(nrec, 0, static_cast<i64>(array.size()));
  const auto io_failed = [&](int ios) {
    seq::write_failed(f, ios, status);
    error_return(kName, status);
  };
  if (!fmt && same_name(name, "IRECSIZE")) return fail(status, -7339, "     Impossible data group type. IDGR: " + name);
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC(idgr, ind, nref, irec, st);
  // Status 7331 from DGRLOC makes the group type 0, which is then written like type 1. Other
  // statuses of the lookup are not passed on.
  if (st == 7331) irec = 0;
  status = 0;
  // The blank name is what write_named puts on the groups of four below, so they do not repeat the
  // group's name.
  if (!fmt) f.record_name = std::string(8, ' ');
  const int width = seq::width_of(f.field_width);
  const i64 unit = f.unit;
  // Type 4 holds text packed as integer bits in float words, which an array of doubles cannot
  // carry.
  if (irec == 4) {
    if constexpr (!kFloat) {
      return fail(status, -7339, "     Impossible data group type. IDGR: " + name);
    } else {
      // The lines still to be written are counted in the input slot's look-ahead values, not in
      // the output slot. Without an input slot the range is 0 to 0, so one item is tried.
      FileSlot* in = seq::input();
      const i64 l1 = in != nullptr ? static_cast<i64>(in->ahead[2]) : 0;
      const i64 l2 = in != nullptr ? static_cast<i64>(in->ahead[3]) : 0;
      i64 p = 1;
      for (i64 l = l1; l <= l2; ++l) {
        if (p < 1 || p > cap) break;
        std::array<std::int32_t, 21> item{};
        std::int32_t count = 0;
        // The bits are copied, not converted, since the float holds an integer. Its low byte is
        // the item's length in words, this word included; an unsound or incomplete item ends the
        // loop.
        std::memcpy(&count, &array[static_cast<std::size_t>(p - 1)], 4);
        const i64 nw = count % 256;
        if (!dov::SoundTextItem(count) || nw < 2 || nw > 21 || p + nw - 1 > cap) break;
        std::memcpy(item.data(), &array[static_cast<std::size_t>(p - 1)], 4 * static_cast<std::size_t>(nw));
        std::string text(72, ' ');
        i64 nchar = 0, nword = 0;
        dov::CHRINT(text, nchar, item, nword, 2);
        text.resize(72, ' ');
        const int ios = fmt ? plat::ru_write_line(static_cast<int>(unit), text) : seq::write_chars(unit, text);
        if (ios > 0) return io_failed(ios);
        p += nw;
        // The next item is assumed to be as long as this one. With cap 40 and items of 19 words,
        // two are written, p is 39, and nrec returns 38 with the remaining lines noted for the
        // next call. The slot cannot be null here, because l < l2 needs a range taken from it.
        if (l < l2 && p + nw - 1 > cap) {
          in->ahead[2] = static_cast<float>(l + 1);
          in->ahead[3] = static_cast<float>(l2);
          nrec = static_cast<int>(p - 1);
          status = 7304;
          return;
        }
      }
      return;
    }
  }
  // A record size below 1 must stop here: it would divide by zero in the cut below or keep the
  // write loop from advancing.
  if (width == 0 || (!fmt && irec < 2 && f.continuation < 1)) return io_failed(seq::kIosBadLayout);
  i64 n = std::max(nwg, 0);
  // A formatted file counts nwg equal to nrec as cut, an unformatted one does not. With both at
  // 10, the formatted file takes two full groups of four and returns nrec 8, while the unformatted
  // one takes all 10.
  const bool cut = fmt ? nwg >= nrec : nwg > nrec;
  if (cut) {
    status = 7304;
    const i64 step = !fmt && irec < 2 ? f.continuation : 4;
    n = step * (cap / step);
    nrec = static_cast<int>(n);
  }
  // nrec may claim more than the array holds, so the count is bounded by cap before the values are
  // read.
  n = std::min(n, cap);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (i64 k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<double>(array[static_cast<std::size_t>(k)]);
  if (fmt) {
    if (const int ios = seq::write_value_lines(unit, v, width); ios > 0) return io_failed(ios);
    return;
  }
  const bool dbl = width == 24;
  const i64 size = irec < 2 ? f.continuation : 4;
  // Ten values in groups of four go out as 4, 4 and 2. For types 2 and above the last group is
  // padded with two zeros; for lower types it stays short.
  for (i64 p = 0; p < n; p += size) {
    const i64 m = std::min(size, n - p);
    if (s.print > 2) line("     PREM73, IDGR: " + name + dov::I(p + 1, 8) + dov::I(p + m, 8) + dov::I(m, 8));
    std::vector<double> part(v.begin() + p, v.begin() + p + m);
    int ios = 0;
    if (irec < 2) {
      ios = seq::write_values(unit, part, dbl);
    } else {
      part.resize(4, 0.0);
      ios = seq::write_named(unit, f.record_name, part, dbl);
    }
    if (ios > 0) return io_failed(ios);
  }
}

// The output slot's file type picks the form, and a missing slot gives a blank type that ends in
// -7308. The direct form gets a bounded copy of nrec, so the caller's value changes only on the
// sequential forms.
template <class Real>
void prem(std::string_view idgr, int nwg, std::span<const int> iref, int niref, int iprec, std::span<const Real> array,
          int& nrec, int& status) {
  status = 0;
  FileSlot* out = seq::output();
  const std::string type = out != nullptr ? out->type : std::string(11, ' ');
  const int cap = static_cast<int>(std::clamp<i64>(nrec, 0, static_cast<i64>(array.size())));
  if (type == kAddressable) return prem_direct(idgr, nwg, iref, niref, iprec, array, cap, status);
  if (type == kFormatted || type == kUnformatted) return prem_sequential(*out, idgr, nwg, array, nrec, status);
  fail(status, -7308, "     Impossible file type for operation." + type);
}

}  // namespace

void PREM73(std::string_view idgr, int nwg, std::span<const int> iref, int niref, int iprec,
            std::span<const float> array, int& nrec, int& status) {
  prem<float>(idgr, nwg, iref, niref, iprec, array, nrec, status);
}

void PREM73_D(std::string_view idgr, int nwg, std::span<const int> iref, int niref, int iprec,
              std::span<const double> array, int& nrec, int& status) {
  prem<double>(idgr, nwg, iref, niref, iprec, array, nrec, status);
}

}  // namespace res
