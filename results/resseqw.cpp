// Writing records on the sequential forms (the formatted and the unformatted writer of PRES73,
// and the pointer-table information records of PTAB73).
//
// Rules:
// 1. A field width other than 16 or less or 24, and an unformatted record size below 1, are
//    refused before anything of the record is written (-7316 / -7317), never left out.
// 2. Record names are always written as 8 characters, left-aligned.
// 3. The caller's array is only read: the padding of a last group of four and the 4.0 of a
//    text-descriptor record's first line are written, not stored back.
// 4. A text item that does not lie inside the words given ends the record's text lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dov/dovpar.h"
#include "dov/dovtext.h"
#include "platform/edit.h"
#include "platform/recio.h"
#include "results/dgroups.h"
#include "results/resseqw.h"

namespace res::seq {
namespace {

// Element K counted from 1, with 0.0 for a position outside the record; this is where the zero
// padding of short groups comes from. LENREC must not exceed the size of REC, which put_sequential
// ensures.
template <class Real>
double at(std::span<const Real> rec, int lenrec, int k) {
  return k >= 1 && k <= lenrec ? static_cast<double>(rec[static_cast<std::size_t>(k - 1)]) : 0.0;
}

// Length words and counts are stored as reals. NaN, infinity and magnitudes above 2147483647
// become 0, so a damaged count leads to no loop instead of a huge one.
i64 nearest_of(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
  return static_cast<i64>(std::lround(v));
}

// FORMAT is compared on six characters, so that names with a width behind it, such as FORMAT24,
// match as well.
bool keyword_name(std::string_view n8) { return n8.substr(0, 6) == "FORMAT" || same_name(n8, "IEND"); }

// The text item at element W of REC (LENREC elements): its characters and word count; false
// when it does not lie inside the elements or is not sound. A double array holds the item's
// 4-byte words from element W's storage on.
template <class Real>
bool item_at(std::span<const Real> rec, int lenrec, i64 w, std::string& text, i64& nword) {
  if (w < 1 || w > lenrec) return false;
  // Offsets are in bytes because W counts elements while NWORD counts 4-byte words; in a double
  // array element 6 starts at byte 40, and an item there covers two words per element.
  const std::size_t base = sizeof(Real) * static_cast<std::size_t>(w - 1);
  const std::size_t limit = sizeof(Real) * static_cast<std::size_t>(lenrec);
  std::int32_t count = 0;
  std::memcpy(&count, reinterpret_cast<const char*>(rec.data()) + base, 4);
  // The low byte of the count word is the item's length in words, the count word included. A value
  // of 19 therefore means 18 words of text, or 72 characters, and the limit of 21 means 80.
  nword = count % 256;
  if (!dov::SoundTextItem(count) || nword < 2 || nword > 21 || base + 4 * static_cast<std::size_t>(nword) > limit)
    return false;
  std::array<std::int32_t, 21> item{};
  std::memcpy(item.data(), reinterpret_cast<const char*>(rec.data()) + base, 4 * static_cast<std::size_t>(nword));
  i64 nchar = 0, nw = 0;
  // The text is given its full room before unpacking and is cut afterwards to the character count
  // that CHRINT returns.
  text.assign(static_cast<std::size_t>(4 * (nword - 1)), ' ');
  dov::CHRINT(text, nchar, item, nw, 2);
  text.resize(static_cast<std::size_t>(std::max<i64>(nchar, 0)));
  return true;
}

// Values K .. L (1-based) of REC as doubles.
template <class Real>
std::vector<double> values(std::span<const Real> rec, int lenrec, int k, int l) {
  // Positions beyond LENREC come back as 0.0, so a request for 2 to 5 yields four values even for
  // a short record; K above L yields none.
  std::vector<double> v;
  for (int j = k; j <= l; ++j) v.push_back(at(rec, lenrec, j));
  return v;
}

// A first line: the name and VALUES in WIDTH columns (or the keyword fields).
std::string first_line(std::string_view n8, std::span<const double> v, int width, bool keyword, bool dbl_keyword) {
  std::string t(n8);
  for (double x : v) {
    if (!keyword) append_e(t, x, width);
    else if (dbl_keyword) t += plat::edit_f(x, 16, 8);
    else append_keyword(t, x);
  }
  return t;
}

// Carries the state of one record's output. The first status above 0 is reported through
// write_failed and sets OK to false; later calls then return false without reporting again. IERR
// stays as it was while the writes succeed.
struct Writer {
  FileSlot& f;
  std::string n8;
  int& ierr;
  bool ok = true;
  bool put(int ios) {
    if (ok && ios > 0) {
      write_failed(f, ios, ierr);
      ok = false;
    }
    return ok;
  }
  bool line_out(std::string_view text) { return put(plat::ru_write_line(static_cast<int>(f.unit), text)); }
};

// Chooses the layout by the kind that DGRLOC finds: text records of kind 4, plain records below
// kind 2, and the rest, whose first word is a length that is not written. A record longer than the
// caller's array is cut to complete lines, with LENREC and 7304 telling the caller where to go on.
template <class Real>
void put_formatted(FileSlot& f, std::string_view idgr, int nwrec, std::span<const Real> rec, int& lenrec, int& ierr) {
  constexpr bool kDouble = std::is_same_v<Real, double>;
  Writer w{f, name8(idgr), ierr};
  f.record_name = w.n8;
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC(idgr, ind, nref, irec, st);
  // A name the tables do not know is written as a plain record.
  if (st == 7331) irec = nref = 0;
  const i64 w1 = nearest_of(at(rec, lenrec, 1));
  const int width = width_of(f.field_width);
  const int p = std::max(std::min(nwrec, lenrec), 0);
  if (irec == 4) {
    if (nref == 0) {
      // The word count in element 1 is left out; the line starts with element 2. The text items
      // begin at element 6, behind the five head words.
      if (!w.line_out(first_line(w.n8, values(rec, lenrec, 2, 5), 16, false, false))) return;
      const i64 nl = nearest_of(at(rec, lenrec, 4));
      i64 pos = 6;
      std::string text;
      for (i64 j = 1; j <= nl; ++j) {
        i64 nword = 0;
        if (!item_at(rec, lenrec, pos, text, nword)) break;
        // Each text line is padded or cut to exactly 72 columns.
        text.resize(72, ' ');
        if (!w.line_out(text)) return;
        if (layer().print >= 3) line(text);
        pos += nword;
        if (j < nl && pos + nword - 1 > lenrec) {
          ierr = 7304;
          lenrec = static_cast<int>(pos - 1);
          // Keeps the next line number and the line total in the input slot's look-ahead values,
          // leaving the first two of them as they are.
          if (FileSlot* in = input()) in->ahead = {in->ahead[0], in->ahead[1], static_cast<float>(j + 1), static_cast<float>(nl)};
          return;
        }
      }
    } else if (nref == 1) {
      std::vector<double> v = values(rec, lenrec, 1, 4);
      v[0] = 4.0;
      if (!w.line_out(first_line(w.n8, v, 16, false, false))) return;
      // Each code is 100 times the number of items plus their length, so 308 means three items.
      // The length is not needed here, since each item carries its own.
      const i64 n1 = std::max<i64>(nearest_of(v[2]) / 100, 0), n2 = std::max<i64>(nearest_of(v[3]) / 100, 0);
      i64 pos = 5;
      std::string text;
      for (i64 j = 0; j < n1 + n2; ++j) {
        i64 nword = 0;
        if (!item_at(rec, lenrec, pos, text, nword)) break;
        if (!w.line_out("        " + text)) return;
        if (layer().print >= 3) line("        " + text);
        pos += nword;
      }
    }
  } else if (irec < 2) {
    int n = p;
    // Element 1 is the full length of the record. If the array holds less, N is rounded down to
    // whole lines of four: with 10 words at hand, 8 are written and LENREC becomes 8.
    if (w1 > lenrec) {
      n = 4 * (n / 4);
      lenrec = n;
      ierr = 7304;
    }
    const bool keyword = keyword_name(w.n8);
    // A keyword record of one line has fixed 16-column fields and does not depend on the slot's
    // width, so a bad width is refused only when the width would be used.
    if (!(n <= 4 && keyword) && width == 0) return (void)w.put(kIosBadLayout);
    if (!w.line_out(first_line(w.n8, values(rec, lenrec, 1, std::min(n, 4)), width, n <= 4 && keyword, kDouble))) return;
    if (n > 4 && !w.put(write_value_lines(f.unit, values(rec, lenrec, 5, n), width))) return;
  } else {
    int n = p;
    if (w1 > lenrec) {
      // Element 1 is not printed here, so full lines end at 5, 9, 13 and so on. With 12 words at
      // hand N becomes 4 * (11 / 4) + 1 = 9: elements 2 to 5 and 6 to 9.
      n = n < 1 ? 0 : 4 * ((n - 1) / 4) + 1;
      lenrec = n;
      ierr = 7304;
    }
    if (width == 0) return (void)w.put(kIosBadLayout);
    if (!w.line_out(first_line(w.n8, values(rec, lenrec, 2, std::min(n, 5)), width, false, false))) return;
    if (n > 5 && !w.put(write_value_lines(f.unit, values(rec, lenrec, 6, n), width))) return;
  }
  if (same_name(w.n8, "IEND")) f.record_name = std::string(8, ' ');
}

// The counterpart of put_formatted for binary records. Kinds below 2 continue in records of
// f.continuation values, higher kinds in groups of four behind a blank name. A FORMAT record
// changes the slot's width after it has been written, so it still goes out in the precision it
// replaces.
template <class Real>
void put_unformatted(FileSlot& f, std::string_view idgr, int nwrec, std::span<const Real> rec, int& lenrec, int& ierr) {
  Writer w{f, name8(idgr), ierr};
  int nref = 0, irec = 0;
  i64 w1 = nearest_of(at(rec, lenrec, 1));
  if (same_name(w.n8, "IRECSIZE")) {
    const i64 r = nearest_of(at(rec, lenrec, 2));
    if (r < 1) return (void)w.put(kIosBadLayout);
    // Stored before the record itself is written, because the branch for kinds below 2 refuses a
    // slot whose continuation size is below 1.
    f.continuation = r;
  } else if (keyword_name(w.n8)) {
    // The first value of a keyword record is data and not a length, so its length is set to the
    // four values of a single record.
    w1 = 4;
  } else {
    int ind = 0, st = 0;
    DGRLOC(idgr, ind, nref, irec, st);
    if (st == 7331) irec = nref = 0;
  }
  f.record_name = w.n8;
  const int width = width_of(f.field_width);
  const bool dbl = width == 24;
  const i64 unit = f.unit;
  if (irec == 4 && (nref == 0 || nref == 1)) {
    // Text heads are stored as single values whatever the slot's width.
    if (!w.put(write_named(unit, w.n8, values(rec, lenrec, nref == 0 ? 2 : 1, nref == 0 ? 5 : 4), false))) return;
    std::string text;
    if (nref == 0) {
      const i64 nl = nearest_of(at(rec, lenrec, 4));
      i64 pos = 6;
      for (i64 j = 1; j <= nl; ++j) {
        i64 nword = 0;
        if (!item_at(rec, lenrec, pos, text, nword)) break;
        text.resize(72, ' ');
        if (!w.put(write_chars(unit, text))) return;
        pos += nword;
        // The same estimate and resume data as in put_formatted, so both forms cut a text record
        // at the same line.
        if (j < nl && pos + nword - 1 > lenrec) {
          ierr = 7304;
          lenrec = static_cast<int>(pos - 1);
          if (FileSlot* in = input()) in->ahead = {in->ahead[0], in->ahead[1], static_cast<float>(j + 1), static_cast<float>(nl)};
          return;
        }
      }
    } else {
      const i64 n1 = std::max<i64>(nearest_of(at(rec, lenrec, 3)) / 100, 0);
      const i64 n2 = std::max<i64>(nearest_of(at(rec, lenrec, 4)) / 100, 0);
      i64 pos = 5;
      for (i64 j = 0; j < n1 + n2; ++j) {
        i64 nword = 0;
        if (!item_at(rec, lenrec, pos, text, nword)) break;
        if (!w.put(write_chars(unit, text))) return;
        pos += nword;
      }
    }
  } else if (irec < 2) {
    if (width == 0 || f.continuation < 1) return (void)w.put(kIosBadLayout);
    if (layer().print >= 3) line("     PRES73, IDGR: " + w.n8 + dov::I(nwrec, 8));
    // Four values go out even for a shorter record, the missing ones as 0.
    if (!w.put(write_named(unit, w.n8, values(rec, lenrec, 1, 4), dbl))) return;
    // Never more words than the array holds; a record cut short ends after whole records of
    // R values, so that a reader finds the layout it expects when the rest follows.
    const i64 available = std::max(std::min(nwrec, lenrec), 0);
    const bool cut = w1 > available;
    const i64 l = std::min<i64>(w1, available);
    i64 rest = l - 4, k = 5;
    const i64 r = f.continuation;
    std::vector<double> part;
    // Not even one full continuation record is at hand, so just the first record counts as taken
    // and the caller goes on from element 5.
    if (cut && rest < r) {
      lenrec = 4;
      ierr = 7304;
      rest = 0;
    }
    while (rest > 0) {
      const i64 c = std::min(rest, r);
      const i64 last = k + c - 1;
      if (layer().print >= 3) line("     PRES73, IDGR: " + w.n8 + dov::I(k, 8) + dov::I(last, 8) + dov::I(c, 8));
      part.resize(static_cast<std::size_t>(c));
      // REC is indexed directly here; L is at most LENREC, which keeps K - 1 + J inside the array.
      for (i64 j = 0; j < c; ++j) part[static_cast<std::size_t>(j)] = static_cast<double>(rec[static_cast<std::size_t>(k - 1 + j)]);
      if (!w.put(write_values(unit, part, dbl))) return;
      k = last + 1;
      rest -= c;
      // A cut record must not end in a short continuation. With R 6 and 20 of more words at hand,
      // 5 to 10 and 11 to 16 are written; the 4 left are fewer than 6, so LENREC becomes 16. An
      // uncut record does write its short last part.
      if (cut && rest < r) {
        lenrec = static_cast<int>(last);
        ierr = 7304;
        break;
      }
    }
  } else {
    if (width == 0) return (void)w.put(kIosBadLayout);
    int n = std::max(std::min(nwrec, lenrec), 0);
    if (w1 > lenrec) {
      n = n < 1 ? 0 : 4 * ((n - 1) / 4) + 1;
      lenrec = n;
      ierr = 7304;
    }
    if (!w.put(write_named(unit, w.n8, values(rec, lenrec, 2, 5), dbl))) return;
    // Blanked before the loop because the slot's name is also the name written on each
    // continuation record.
    f.record_name = std::string(8, ' ');
    for (int k = 6; k <= n; k += 4) {
      // The last group is filled with zeros: for N 11 the second group is elements 10 and 11 and
      // two zeros. Bounding by N keeps array contents beyond the record out of it.
      std::vector<double> g = values(rec, std::min(lenrec, n), k, k + 3);
      if (!w.put(write_named(unit, f.record_name, g, dbl))) return;
    }
  }
  // Switched after the write, so the records that follow use the new width; a second element of
  // 24.16 rounds to 24.
  if (w.n8.substr(0, 6) == "FORMAT") f.field_width = nearest_of(at(rec, lenrec, 2));
  if (same_name(w.n8, "IEND")) f.record_name = std::string(8, ' ');
}

}  // namespace

// The bounds checks of both writers compare with LENREC and not with the span, so LENREC is first
// brought into 0 to rec.size(). A slot whose type is not formatted takes the unformatted path.
template <class Real>
void put_sequential(FileSlot& f, std::string_view idgr, int nwrec, std::span<const Real> rec, int& lenrec, int& ierr) {
  lenrec = static_cast<int>(std::clamp<i64>(lenrec, 0, static_cast<i64>(rec.size())));
  if (formatted(f)) put_formatted(f, idgr, nwrec, rec, lenrec, ierr);
  else put_unformatted(f, idgr, nwrec, rec, lenrec, ierr);
}

// The template body is in this source file, so the element types used elsewhere must be
// instantiated here.
template void put_sequential<float>(FileSlot&, std::string_view, int, std::span<const float>, int&, int&);
template void put_sequential<double>(FileSlot&, std::string_view, int, std::span<const double>, int&, int&);

// NTAB is split by decimal digits: the hundreds give P, at least 1, and the last digit gives NREF,
// which is negative for a negative NTAB. For 212 with references 7 and 8 the values are -5, 212,
// 7, 8 and 24.16; for 112 they are -4, 12, 7 and 8. When P is 2, a FORMAT24 record follows and the
// slot goes on in 24 columns.
void table_info(FileSlot& f, std::string_view idgr, std::array<int, 3> itab, int ntab, int& ierr) {
  const int q = ntab / 100, p = std::max(q, 1);
  const int nref = ntab - 10 * (ntab / 10);
  std::vector<double> v;
  const auto ref = [&](int k) { return k >= 1 && k <= 3 ? static_cast<double>(itab[static_cast<std::size_t>(k - 1)]) : 0.0; };
  if (nref >= 0) {
    const int nw = p == 2 ? std::max(nref + 3, 4) : std::max(nref + 2, 4);
    v.assign(static_cast<std::size_t>(nw), 0.0);
    // A negative first value holds the number of values, at least four.
    v[0] = -nw;
    v[1] = p == 2 ? ntab : ntab - 100 * q;
    v[2] = ref(1);
    for (int k = 1; k <= nref; ++k) v[static_cast<std::size_t>(k + 1)] = ref(k);
    if (p == 2) v[static_cast<std::size_t>(nref + 2)] = static_cast<double>(24.16f);
  } else {
    // For NTAB -3 the first value is 2, followed by the first reference and two zeros.
    v = {static_cast<double>(-1 - nref), ref(1), 0.0, 0.0};
  }
  const std::string n8 = name8(idgr);
  Writer w{f, n8, ierr};
  const int width = width_of(f.field_width);
  // Both cases above give at least four values, which this span and the tail's offset rely on.
  const std::span<const double> head(v.data(), 4);
  const std::span<const double> tail(v.data() + 4, v.size() - 4);
  bool predefined = false;
  for (int k = 1; k <= kPredefinedRows && !predefined; ++k) predefined = same_name(predefined_row(k).name, n8);
  if (formatted(f)) {
    // On the formatted form a predefined name with P 1 gets no information record; the unformatted
    // form writes one for it.
    if (!(p == 1 && predefined)) {
      if (!w.line_out(first_line(n8, head, 16, false, false))) return;
      if (!tail.empty() && !w.put(write_value_lines(f.unit, tail, 16))) return;
      if (p == 2) {
        if (width == 0) return (void)w.put(kIosBadLayout);
        std::string t = "FORMAT24";
        append_keyword(t, 2.0);
        append_keyword(t, 24.16);
        if (!w.line_out(t)) return;
        f.field_width = 24;
      }
    }
  } else {
    if (!w.put(write_named(f.unit, n8, head, false))) return;
    if (!tail.empty() && !w.put(write_values(f.unit, tail, false))) return;
    if (p == 2) {
      if (width == 0) return (void)w.put(kIosBadLayout);
      // The record is a full group of four, so two values must follow the format. In 16-column
      // mode they repeat V(3) and V(4), otherwise they are 0. The precision is still the one in
      // force before the switch below.
      const std::vector<double> k = width == 16 ? std::vector<double>{2.0, static_cast<double>(24.16f), v[2], v[3]}
                                                : std::vector<double>{2.0, static_cast<double>(24.16f), 0.0, 0.0};
      if (!w.put(write_named(f.unit, "FORMAT24", k, width == 24))) return;
      f.field_width = 24;
    }
  }
  if (layer().print >= 2) {
    std::string t = "     Pointer table information stored. IDGR: " + n8 + dov::I(ntab, 8);
    // At least one reference is shown, even when NREF is 0 or negative.
    for (int k = 1; k <= std::clamp(nref, 1, 3); ++k) t += dov::I(itab[static_cast<std::size_t>(k - 1)], 8);
    line(t);
  }
}

}  // namespace res::seq
