// Reading records one after the other (GREC73_R, GREC73) and the rest of a sequential record
// (GREM73 on the sequential forms; see records.h).
//
// Rules:
// 1. Nothing is stored beyond min(array length, size of the array); a text line is packed only
//    when its 19 words fit, the first line of a call included.
// 2. An end of file inside a record, a field that is not a number and a value too large for a
//    count end the read with -7301 (end of the file data), -7326 or -7327, never success.
// 3. A field width other than 16 or less or 24, and a record size below 1 where the layout
//    needs one, make the read fail instead of reading nothing.
// 4. The walk of a direct-access data group refuses more than three reference values and an
//    unknown reference order; a chain of kind-5 records longer than its file is looped.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dov/dovmdw.h"
#include "dov/dovpar.h"
#include "dov/dovtext.h"
#include "platform/edit.h"
#include "platform/recio.h"
#include "results/dgroups.h"
#include "results/records.h"
#include "results/resfile.h"
#include "results/resgrec.h"
#include "results/resio.h"
#include "results/resseq.h"
#include "services/files.h"

namespace res {
namespace {

// Delivers the input file's records one by one, in single or double precision, through one
// template that branches on the form of the file. On the addressable form the place in the walk is
// kept in the header entry of the data group, and the pointer table gives the next record's
// address. On the sequential forms lines come through Source, and the input slot keeps what must
// outlive a call: a first line read too early, the field width, the continuation size and what is
// left of a cut record. grem_seq takes a cut record up from that state, so it has to follow the
// read that returned +7304 with no other read of the slot between them.
constexpr i64 kConvert = 1028;
const std::string kBlank8(8, ' ');

// Rounds V to the nearest integer, halves away from zero (2.5 gives 3). The isfinite test is
// needed because a NaN would pass the size comparison. OUT is untouched on failure.
bool count_of(double v, i64& out) {
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return false;
  out = static_cast<i64>(std::lround(v));
  return true;
}
// For values where a bad number may count as 0; the caller cannot tell the two apart, so length
// words go through count_of instead.
i64 nearest(double v) {
  i64 n = 0;
  return count_of(v, n) ? n : 0;
}

// The caller's array with its usable length: stores beyond it are dropped.
template <class Real>
struct Array {
  std::span<Real> a;
  // The smaller of the caller's stated length and the real size of A, so it can be trusted as the
  // bound of A.
  i64 len;
  // K counts from 1. Because a store past LEN is dropped, callers can put a whole line of four
  // values without testing each one.
  void put(i64 k, double v) {
    if (k >= 1 && k <= len) a[static_cast<std::size_t>(k - 1)] = static_cast<Real>(v);
  }
  double get(i64 k) const { return k >= 1 && k <= len ? static_cast<double>(a[static_cast<std::size_t>(k - 1)]) : 0.0; }
  // Packs TEXT as a text item at element P (4-byte words from P's storage on); its word count,
  // 0 when it does not fit.
  i64 pack(i64 p, const std::string& text) {
    std::array<std::int32_t, 21> item{};
    std::string t = text;
    i64 nchar = 0, nword = 0;
    dov::CHRINT(t, nchar, item, nword, 1);
    // The offset is in bytes because P counts elements of Real while the item is made of 4-byte
    // words; the test below compares bytes with bytes for the same reason.
    const std::size_t base = sizeof(Real) * static_cast<std::size_t>(p - 1);
    if (p < 1 || base + 4 * static_cast<std::size_t>(nword) > sizeof(Real) * static_cast<std::size_t>(len)) return 0;
    std::memcpy(reinterpret_cast<char*>(a.data()) + base, item.data(), 4 * static_cast<std::size_t>(nword));
    return nword;
  }
};

// The first line of a text record stands in the 16-column layout whatever the field width.
bool text_line(const std::string& name) {
  // A blank name marks a continuation line, which is no text line; answering here also spares the
  // lookup. Other names count as text when DGRLOC knows them as record kind 4, even if they have
  // no pointer table.
  if (same_name(name, "")) return false;
  if (same_name(name, "TEXT") || same_name(name, "DATE")) return true;
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC(name, ind, nref, irec, st);
  return st != 7331 && irec == 4;
}

// One sequential source: the input slot, with the reports of its failed reads.
struct Source {
  FileSlot& f;
  std::string routine;
  // Refers to the caller's status, so failed() sets the final result itself and the reading code
  // just returns after it.
  int& status;

  bool fmt() const { return seq::formatted(f); }
  // Worked out anew at each call, since a FORMAT record can change the slot's width between two
  // lines. A result of 0 means an unsupported width, which named and values turn into
  // kIosBadLayout.
  int width() const { return seq::width_of(f.field_width); }

  void failed(int ios) {
    std::string text;
    svc::IOSTXT(ios, text);
    text = plat::edit_a(text, 72);
    // End of file is kept apart from read errors: it gives -7301 in both forms and prints no I/O
    // text.
    if (ios == plat::kIosEnd) {
      status = -7301;
      line("     End of result file data.");
      return;
    }
    if (fmt()) {
      status = -7326;
      line("     Error reading formatted results file.");
      line("     I/O Status value:" + dov::I(ios, 6));
    } else {
      status = -7327;
      line("     Error reading unformatted results file.");
      line("     Status" + dov::I(ios, 8) + " Unit" + dov::I(f.unit, 4) + " Record length" + dov::I(f.continuation, 8));
    }
    line("     " + text);
  }

  // A line of a name and four numbers in the field width W (16 or 24); EOF is -1.
  int named(std::string& name, double* v, int w) {
    // Tested before the read, so an unsupported width consumes no line.
    if (w == 0) return seq::kIosBadLayout;
    if (fmt()) {
      std::string text;
      if (const int ios = seq::read_line(f.unit, text); ios != 0) return ios;
      name = text.substr(0, std::min<std::size_t>(8, text.size()));
      name.resize(8, ' ');
      // The name has to be cut out first, because it decides the layout of the four numbers that
      // follow it in column 9 onwards.
      return seq::parse_fields(text, 8, text_line(name) ? 16 : w, 4, v);
    }
    std::vector<std::byte> b;
    if (const int ios = seq::read_record(f.unit, b); ios != 0) return ios;
    if (b.size() < 8) return plat::kIosEndDuringRead;
    name.assign(reinterpret_cast<const char*>(b.data()), 8);
    // The 24 layout is used for width 24 alone, and not for a text line; a record too short for
    // its four values counts as an end inside the record.
    return seq::take_values(b, 8, 4, w == 24 && !text_line(name), v) ? 0 : plat::kIosEndDuringRead;
  }
  // N values: formatted continuation lines of four (8 blanks first) in width W, or one
  // unformatted record.
  int values(double* v, i64 n, int w) {
    if (n <= 0) return 0;
    if (w == 0) return seq::kIosBadLayout;
    if (fmt()) {
      std::string text;
      // Six values take two lines, with four fields on the first and two on the second.
      for (i64 k = 0; k < n; k += 4) {
        if (const int ios = seq::read_line(f.unit, text); ios != 0) return ios;
        if (const int ios = seq::parse_fields(text, 8, w, static_cast<int>(std::min<i64>(4, n - k)), v + k); ios != 0)
          return ios;
      }
      return 0;
    }
    std::vector<std::byte> b;
    // The N values have to stand in one record here; a shorter one fails and the read does not go
    // on into the next.
    if (const int ios = seq::read_record(f.unit, b); ios != 0) return ios;
    return seq::take_values(b, 0, static_cast<int>(n), w == 24, v) ? 0 : plat::kIosEndDuringRead;
  }
  // A text line: formatted, its columns FROM.. (N characters); unformatted, one record.
  int text(std::string& out, std::size_t from, std::size_t n) {
    if (fmt()) {
      std::string t;
      if (const int ios = seq::read_line(f.unit, t); ios != 0) return ios;
      // A line that ends before column FROM gives blanks; substr would throw for a start past the
      // end.
      out = from < t.size() ? t.substr(from, n) : std::string();
    } else {
      std::vector<std::byte> b;
      if (const int ios = seq::read_record(f.unit, b); ios != 0) return ios;
      out.assign(reinterpret_cast<const char*>(b.data()), std::min(n, b.size()));
    }
    // Short lines are padded to N, so the packed item has the same size whatever trailing blanks
    // the file dropped.
    out.resize(n, ' ');
    return 0;
  }
};

// The next line of a text record from SRC into ARR at P, shown at print level 1, and P moved
// past it: the words it took, or -1 after a failed read (the status set).
template <class Real>
i64 take_text_line(Source& src, Array<Real>& arr, i64& p) {
  // Callers test for room before the call: once the line is read it is consumed, and if it did not
  // fit, pack would return 0 and its text would be lost.
  std::string text;
  if (const int ios = src.text(text, 0, 72); ios != 0) {
    src.failed(ios);
    return -1;
  }
  if (layer().print > 0) line("     " + text);
  const i64 nw = arr.pack(p, text);
  p += nw;
  return nw;
}

template <class Real>
constexpr const char* grec_name() {
  return std::is_same_v<Real, float> ? "GREC73_R" : "GREC73";
}

// ---- Direct-access walk ----

// The next reference values after (I1, I2, I3) in ORDER within bounds B; false at the end.
bool step(int nref, i64 order, const std::array<i64, 3>& b, std::array<i64, 3>& i) {
  // Digits from the fastest to the slowest.
  std::array<int, 3> digits{};
  // For two values, order 1 runs the second one fastest and order 2 the first. For three, order 1
  // runs third, second, first; order 2 third, first, second; order 3 first, second, third. The -1
  // is a filler the loop over NREF digits does not reach.
  if (nref == 2) digits = order == 1 ? std::array<int, 3>{1, 0, -1} : std::array<int, 3>{0, 1, -1};
  else if (order == 1) digits = {2, 1, 0};
  else if (order == 2) digits = {2, 0, 1};
  else digits = {0, 1, 2};
  const int start = nref == 2 ? (order == 1 ? 0 : 1) : (order == 1 ? 0 : 1);
  // A zero in this value means the walk has not begun, so the first step gives 1, 1 (and 1)
  // without raising a digit.
  if (i[static_cast<std::size_t>(start)] == 0) {
    i = {1, 1, nref == 3 ? 1 : 0};
    return true;
  }
  // Works like an odometer: the fastest digit still below its bound goes up and the faster ones
  // return to 1. With bounds 2, 3 in order 1, (1,3) becomes (2,1), and after (2,3) no digit can
  // rise, which ends the walk.
  for (int d = 0; d < nref; ++d) {
    const std::size_t k = static_cast<std::size_t>(digits[static_cast<std::size_t>(d)]);
    if (i[k] < b[k]) {
      ++i[k];
      for (int e = 0; e < d; ++e) i[static_cast<std::size_t>(digits[static_cast<std::size_t>(e)])] = 1;
      return true;
    }
  }
  return false;
}

// Finds the next record of the group, either through the chain word of a kind-5 record or by
// stepping through the pointer table, then checks its address, reads its length word and last the
// record itself. Progress is stored in the header entry, so the walk belongs to the group and
// survives reads of other groups.
template <class Real>
void grec_direct(const std::string& idgr, int& words, Array<Real>& arr, int& status) {
  LayerState& s = layer();
  const char* routine = grec_name<Real>();
  const std::string name = name8(idgr);
  if (s.print > 3) line(std::string("     ") + routine + ", IDGR: " + name);
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC(idgr, ind, nref, irec, st);
  // The missing entry decides, not DGRLOC's own status, so a name it does not know also comes back
  // as +7309.
  if (ind == 0) {
    status = 7309;
    if (s.print > 0) line("     Pointer table does not exist. IDGR: " + name);
    return;
  }
  // The walk order has a meaning from two reference values on; with fewer it is not tested.
  const i64 order = HW(ind, hw::IOPTAB);
  if (nref > 3 || (nref >= 2 && (order < 1 || order > (nref == 2 ? 2 : 3)))) {
    status = -7337;
    line("     Pointer table is empty or corrupted, IDGR:" + name + dov::I(nref, 8) + dov::I(order, 8));
    return error_return(routine, status);
  }
  const i64 md = HW(ind, hw::IFTAB);
  const bool dbl = HW(ind, hw::NRTAB) / 100 >= 2;
  i64 addr = 0;
  const i64 k = io::nspi_of(md);
  // An open chain goes before the table: the link left by the last call is the next address, and
  // the reference values stay as they are.
  if (irec == 5 && HW(ind, hw::IPSEQ) > 0) {
    addr = HW(ind, hw::IPSEQ);
    // Bounds the links followed since the last table slot by twice the written length, so a chain
    // that leads back to itself ends. IPSEQ is then cleared, and the next call goes on from the
    // table.
    if (++s.chain_steps > std::max<i64>(io::written_length(md) * 2, 1)) {
      status = -7325;
      line("     Error reading addressable results file." + name + " (looped chain)");
      HW(ind, hw::IPSEQ) = 0;
      return error_return(routine, status);
    }
  } else {
    s.chain_steps = 0;
    // Goes round again for table slots that hold no address, so gaps in the reference values are
    // passed over silently.
    for (;;) {
      i64 pos = 0;
      bool end = false;
      if (nref <= 1) {
        const i64 i1 = HW(ind, hw::IDSEQ) + 1;
        if (i1 < 1 || i1 > HW(ind, hw::NWTAB)) {
          end = true;
          // The zeros make the next call after +7303 start over at the first slot.
          HW(ind, hw::IDSEQ) = HW(ind, hw::IDSEQ2) = HW(ind, hw::IDSEQ3) = 0;
        } else {
          pos = HW(ind, hw::IPTAB) + i1;
          HW(ind, hw::IDSEQ) = i1;
        }
      } else {
        // Without allocated extents the offset of a pair or triple cannot be worked out, so such a
        // table must be completed first (PTCL73).
        if (HW(ind, hw::NWALL) <= 0) {
          status = 7321;
          if (s.print > 0) line("     Pointer table is temporary and not completed." + name);
          return;
        }
        // The third bound is 1 for two values, which lets the one test below serve both cases.
        const std::array<i64, 3> b = {HW(ind, hw::NWALL), HW(ind, hw::NWALL2), nref == 3 ? HW(ind, hw::NWALL3) : 1};
        std::array<i64, 3> i = {HW(ind, hw::IDSEQ), HW(ind, hw::IDSEQ2), nref == 3 ? HW(ind, hw::IDSEQ3) : 0};
        if (b[1] < 1 || b[2] < 1 || !step(nref, order, b, i)) {
          end = true;
          // For two values the fastest digit is 0 and the other 1, so the next step raises it to
          // (1,1); for three, the zeros mean not begun. Either way a later call starts the group
          // again.
          if (nref == 2) i = order == 1 ? std::array<i64, 3>{1, 0, 0} : std::array<i64, 3>{0, 1, 0};
          else i = {0, 0, 0};
        } else {
          // The last reference value runs fastest in storage, whatever the walk order. With
          // extents 2, 3, 4 the record (2,1,3) is at 1*12 + 0*4 + 3 = 15 slots past IPTAB. The
          // 128-bit products keep large extents from overflowing before the limit is tested.
          const __int128 off2 = nref == 2 ? static_cast<__int128>(i[0] - 1) * b[1] + i[1]
                                          : static_cast<__int128>(i[0] - 1) * b[1] * b[2] +
                                                static_cast<__int128>(i[1] - 1) * b[2] + i[2];
          if (off2 > (static_cast<__int128>(1) << 60)) {
            status = -7324;
            line("     Error reading pointer table.");
            return error_return(routine, status);
          }
          pos = HW(ind, hw::IPTAB) + static_cast<i64>(off2);
        }
        // Stored before the slot is read, so an empty slot is stepped past and the loop does not
        // ask for it again.
        HW(ind, hw::IDSEQ) = i[0];
        HW(ind, hw::IDSEQ2) = i[1];
        HW(ind, hw::IDSEQ3) = nref == 3 ? i[2] : 0;
      }
      if (end) {
        status = 7303;
        if (s.print > 0) line("     End of data group type." + name);
        return;
      }
      std::vector<i64> slot;
      if (!io::read_slots(HW(ind, hw::IATAB), md, pos, 1, slot)) {
        status = -7324;
        line("     Error reading pointer table.");
        return error_return(routine, status);
      }
      if (slot[0] > 0) {
        addr = slot[0];
        break;
      }
    }
  }
  // The address comes from the file, by table or by chain, and is tested before anything is read
  // there. Clearing IPSEQ keeps the next call from following the same bad link.
  if (!io::inside(md, addr, 1, !dbl)) {
    status = -7324;
    line("     Error reading pointer table.");
    HW(ind, hw::IPSEQ) = 0;
    return error_return(routine, status);
  }
  // The chain word stands one file integer, K positions, before the record. Its link is saved for
  // the next call: above 0 gives +7351, more records follow, and 0 gives +7352, the last one. A
  // cut further down replaces either status by +7304, but the link stays saved.
  if (irec == 5) {
    i64 link = 0;
    if (!io::read_chain(md, addr - k, k, link)) {
      status = -7325;
      line("     Error reading addressable results file." + name);
      return error_return(routine, status);
    }
    HW(ind, hw::IPSEQ) = link;
    if (link > 0) status = 7351;
    else if (link == 0) status = 7352;
  }
  // The length word, then the record.
  i64 p = addr;
  double head = 0;
  if (dbl) {
    std::array<double, 1> h{};
    dov::MARD02(md, p, 1, h);
    head = h[0];
  } else {
    std::array<float, 1> h{};
    dov::MARS02(md, p, 1, h);
    head = h[0];
  }
  i64 l = 0;
  // A failed read gives -7325; a length that is no count, or is 0 or less, gives -7356. When
  // count_of fails L is still 0, and that is what the report shows.
  if (!io::dov_ok() || !count_of(head, l) || l <= 0) {
    if (!io::dov_ok()) {
      status = -7325;
      line("     Error reading addressable results file." + name + dov::I(nref, 8) + dov::I(irec, 8) + dov::I(ind, 8) +
           dov::I(HW(ind, hw::IDSEQ), 8));
      return error_return(routine, status);
    }
    status = -7356;
    line("     Record is empty or destroyed. IDGR:" + name);
    line("     POINTER:" + dov::I(addr, 12) + " NWG:" + dov::I(l, 8));
    line("     NREF:" + dov::I(nref, 4) + " IREF:" + dov::I(HW(ind, hw::IDSEQ), 8) + dov::I(HW(ind, hw::IDSEQ2), 8) +
         dov::I(HW(ind, hw::IDSEQ3), 8));
    return error_return(routine, status);
  }
  words = static_cast<int>(l);
  i64 n = l;
  // WORDS then tells what was delivered, while word 1 of the array still holds the record's full
  // length.
  if (l > arr.len) {
    status = 7304;
    n = arr.len;
    words = static_cast<int>(n);
  }
  // Back to the start, because the length word is itself word 1 of the record.
  p = addr;
  constexpr bool kFloat = std::is_same_v<Real, float>;
  // When file and caller have the same precision the words go straight into the caller's array;
  // otherwise they pass through a buffer.
  if (dbl == !kFloat) {
    if constexpr (kFloat) dov::MARS02(md, p, n, arr.a.subspan(0, static_cast<std::size_t>(n)));
    else dov::MARD02(md, p, n, arr.a.subspan(0, static_cast<std::size_t>(n)));
  } else {
    static std::vector<double> wide(kConvert);
    static std::vector<float> narrow(kConvert);
    // Converts in runs of at most 1028 words: 2500 words take 1028, 1028 and 444. The loop itself
    // does not step P, so it relies on MARD02 and MARS02 to move it on. The static buffers are
    // shared by later calls.
    for (i64 done = 0; done < n && io::dov_ok(); done += kConvert) {
      const i64 run = std::min(kConvert, n - done);
      if (dbl) {
        dov::MARD02(md, p, run, std::span<double>(wide).subspan(0, static_cast<std::size_t>(run)));
        for (i64 j = 0; j < run; ++j) arr.put(done + j + 1, wide[static_cast<std::size_t>(j)]);
      } else {
        dov::MARS02(md, p, run, std::span<float>(narrow).subspan(0, static_cast<std::size_t>(run)));
        for (i64 j = 0; j < run; ++j) arr.put(done + j + 1, narrow[static_cast<std::size_t>(j)]);
      }
    }
  }
  if (!io::dov_ok()) {
    status = -7325;
    line("     Error reading addressable results file." + name + dov::I(nref, 8) + dov::I(irec, 8) + dov::I(ind, 8) +
         dov::I(HW(ind, hw::IDSEQ), 8));
    return error_return(routine, status);
  }
  // Limited to the N words delivered, so a cut record has its texts put in order as far as they
  // were read.
  if constexpr (kFloat) TXTCHK(idgr, md, arr.a, static_cast<int>(n));
  if (s.print > 3) {
    std::string t(kFloat ? 21 : 19, ' ');
    t += name;
    for (i64 j = 1; j <= 4 && j <= n; ++j) t += plat::edit_e(arr.get(j), 16, 8);
    line(t);
  }
}

// ---- Sequential forms ----

template <class Real>
void grec_sequential(FileSlot& f, std::string& idgr, int& words, Array<Real>& arr, int& alen, int& status) {
  // Reads first lines until one begins a record for the caller. Control records (table
  // definitions, IRECSIZE, a FORMAT of this member's width) change the state and the loop goes on;
  // data, text, end records and a change of precision return.
  constexpr bool kFloat = std::is_same_v<Real, float>;
  const char* routine = grec_name<Real>();
  const LayerState& s = layer();
  Source src{f, routine, status};
  std::string name;
  std::array<double, 4> v{};
  // A line with a name met inside a record waits as the next record's first line.
  auto keep_pending = [&](const std::string& n, const double* vals) {
    f.record_name = n;
    for (int j = 0; j < 4; ++j) {
      // Kept in both precisions: with width 24 the values are taken back from LINE_VALUES,
      // otherwise from AHEAD.
      f.ahead[static_cast<std::size_t>(j)] = static_cast<float>(vals[j]);
      f.line_values[static_cast<std::size_t>(j)] = vals[j];
    }
  };
  // The next line of four values inside a record, stored from word P: false when the record
  // ended there (end of file, a read error, or a named line kept for the next record).
  auto next_group = [&](i64 p, i64 q) {
    if (s.print > 2) line(std::string("     ") + routine + ", IDGR: " + name + dov::I(p, 8) + dov::I(q, 8) + dov::I(4, 8));
    std::string key;
    std::array<double, 4> g{};
    const int ios = src.named(key, g.data(), src.width());
    // An end of file after whole lines ends this record normally. The name ENDFILE is left in the
    // slot, so the next call reports -7301 without reading.
    if (ios == plat::kIosEnd) {
      f.record_name = "ENDFILE ";
      f.ahead[0] = 0;
      return false;
    }
    if (ios != 0) {
      src.failed(ios);
      return false;
    }
    // These records carry no length: a name in the first eight columns shows that the line belongs
    // to the next record.
    if (!same_name(key, "")) {
      keep_pending(key, g.data());
      return false;
    }
    for (int j = 0; j < 4; ++j) arr.put(p + j, g[static_cast<std::size_t>(j)]);
    return true;
  };
  for (;;) {
    // A waiting line goes before the file, and its name is cleared at once so that it is used a
    // single time.
    if (f.record_name != kBlank8 && !same_name(f.record_name, "")) {
      name = f.record_name;
      f.record_name = kBlank8;
      for (int j = 0; j < 4; ++j)
        v[static_cast<std::size_t>(j)] = src.width() == 24 ? f.line_values[static_cast<std::size_t>(j)]
                                                            : static_cast<double>(f.ahead[static_cast<std::size_t>(j)]);
      if (same_name(name, "ENDFILE")) {
        status = -7301;
        line("     End of result file data.");
        return;
      }
    } else {
      if (const int ios = src.named(name, v.data(), src.width()); ios != 0) return src.failed(ios);
    }
    if constexpr (kFloat) {
      // Rounded to single before use, so the counts below come from the same numbers the caller
      // finds in the array.
      for (int j = 0; j < 4; ++j) v[static_cast<std::size_t>(j)] = static_cast<float>(v[static_cast<std::size_t>(j)]);
    }
    idgr = name;
    for (int j = 0; j < 4; ++j) arr.put(j + 1, v[static_cast<std::size_t>(j)]);
    if (s.print > 1) line(std::string("     ") + routine + ", IDGR: " + name);
    i64 n = 0;
    if (!count_of(v[0], n)) return src.failed(plat::kIosBadNumber);
    words = static_cast<int>(n);
    if constexpr (!kFloat) {
      // Text is packed into single words: the single-precision member reads it.
      if (n >= 0 && text_line(name)) {
        // The line goes back into the slot, so GREC73_R, called next after +7354, starts from it
        // and nothing is lost.
        keep_pending(name, v.data());
        words = 0;
        status = 7354;
        return;
      }
    }
    if (n < 0) {
      int ind = 0, nref = 0, irec = 0, st = 0;
      DGRLOC(name, ind, nref, irec, st);
      // A negative first value defines a pointer table, except on a formatted file read in single
      // precision when the name has an entry or its kind is 2, 3 or 4: that line is read as data.
      const bool definition = !kFloat || !src.fmt() || (ind == 0 && irec != 2 && irec != 3 && irec != 4);
      if (definition) {
        i64 c = 0, e1 = 0, e2 = 0, e3 = 0;
        // The short form holds the number of reference values in N itself: -1 gives 0, -2 gives 1
        // and -3 gives 2, with the extents in words 2 and 3. From -4 down, word 2 is the type code
        // and the extents start at word 3.
        if (n >= -3) {
          c = -1 - n;
          e1 = nearest(v[1]);
          e2 = nearest(v[2]);
        } else {
          c = nearest(v[1]);
          e1 = nearest(v[2]);
          e2 = nearest(v[3]);
          std::vector<double> more;
          // -N is the word count of the definition, four of which stand on the first line: for -6
          // two more are read, and word 5 is the third extent.
          if (n <= -5) {
            if (-n > arr.len) {
              status = -7304;
              line("     Record is too long to fit in record array.");
              line("     IDGR: " + name + " NWR: " + dov::I(-n, 6) + " NREC:" + dov::I(arr.len, 6));
              return error_return(routine, status);
            }
            more.resize(static_cast<std::size_t>(-n - 4));
            if (const int ios = src.values(more.data(), -n - 4, src.fmt() ? 16 : (kFloat ? 16 : 24)); ios != 0)
              return src.failed(ios);
            for (std::size_t j = 0; j < more.size(); ++j) arr.put(static_cast<i64>(j) + 5, more[j]);
            e3 = nearest(more[0]);
          }
          FileSlot* out = seq::output();
          const i64 at = c + 3;
          // The output's field width, where present, follows the C extents, in word C + 3: word 5
          // for two reference values, word 6 for three. Width 24 adds 200 to the code, which makes
          // the new table double precision; with no such word the output takes the input's width.
          if (n < -2 - c && at >= 5 && at <= -n) {
            const double wv = more[static_cast<std::size_t>(at - 5)];
            const i64 wd = kFloat ? nearest(wv) : static_cast<i64>(std::trunc(std::clamp(wv, -1e9, 1e9)));
            if (out != nullptr) out->field_width = wd;
            if (wd == 24) c += 200;
          } else if (out != nullptr) {
            out->field_width = f.field_width;
          }
        }
        const auto clip = [](i64 x) { return static_cast<int>(std::clamp<i64>(x, -2147483647, 2147483647)); };
        int pst = 0;
        PTAB73(name, {clip(e1), clip(e2), clip(e3)}, clip(c), pst);
        if (pst < 0) {
          status = pst;
          return error_return(routine, status);
        }
        // The definition itself is not handed to the caller; the loop goes on to the next record.
        continue;
      }
    }
    if (same_name(name, "IEND")) {
      if (n == 0 || n == 2 || n == 4) {
        status = 7301;
        if (s.print > 0) line("     End of result file data.");
      } else if (n == 1) {
        status = 7302;
        if (s.print > 0) line("     End of superelement results.");
      }
      return;
    }
    if (same_name(name, "IRECSIZE")) {
      // Sets how many values one unformatted continuation record holds, for the records that
      // follow.
      f.continuation = nearest(v[1]);
      continue;
    }
    if (same_name(name, "")) {
      line("     Unsupported data type ignored." + name);
      continue;
    }
    if (name.substr(0, 6) == "FORMAT") {
      const bool is16 = same_name(name, "FORMAT16"), is24 = same_name(name, "FORMAT24");
      // Clamped before the cast, since converting a number too large for the integer type is
      // undefined.
      const i64 e2 = static_cast<i64>(std::trunc(std::clamp(v[1], -1e9, 1e9)));
      const i64 e1 = static_cast<i64>(std::trunc(std::clamp(v[0], -1e9, 1e9)));
      bool mine = false, other = false;  // width of this member: read on; of the other: +7354
      if (is16 || is24) {
        f.field_width = is16 ? 16 : 24;
        mine = is16 == kFloat;
        other = !mine;
      } else if (e2 <= 16 || e2 == 24) {
        f.field_width = e1;
        mine = (e2 <= 16) == kFloat;
        other = !mine;
      }
      if (mine) continue;
      // The FORMAT line is used up and the new width is in the slot, so the other member's call
      // begins with the record after it.
      if (other) {
        words = 0;
        status = 7354;
        return;
      }
    }
    if (same_name(name, "TEXT") || same_name(name, "DATE")) {
      if (s.print > 0) line(std::string(kFloat ? 21 : 19, ' ') + name);
      // The first line's four values move up by one, to words 2..5, because word 1 becomes the
      // word count, which the file does not give for these records.
      for (int j = 0; j < 4; ++j) arr.put(j + 2, v[static_cast<std::size_t>(j)]);
      arr.put(1, 5);
      words = 5;
      const i64 m = std::max<i64>(nearest(v[2]), 0);
      i64 p = 6;
      // The array is full before line NEXT: the record stops there, +7304.
      auto stop_before = [&](i64 next) {
        status = 7304;
        // AHEAD carries the next and the last line number to GREM73, which reads on from there;
        // ALEN is lowered to the words in use.
        f.ahead[2] = static_cast<float>(next);
        f.ahead[3] = static_cast<float>(m);
        alen = static_cast<int>(p - 1);
        arr.put(1, words);
      };
      for (i64 j = 1; j <= m; ++j) {
        // Tested before the read, so the line stays on the file for GREM73. A line needs 19 words:
        // one line fits from length 24 on, and two lines make a record of 5 + 38 = 43 words. Later
        // lines have already passed the test at the end of the loop.
        if (p + 18 > arr.len) return stop_before(j);
        const i64 nw = take_text_line(src, arr, p);
        if (nw < 0) return;
        words += static_cast<int>(nw);
        if (j < m && p + 18 > arr.len) return stop_before(j + 1);
      }
      arr.put(1, words);
      return;
    }
    if (same_name(name, "BNWALO") || same_name(name, "BEWALO1")) {
      for (int j = 0; j < 4; ++j) arr.put(j + 2, v[static_cast<std::size_t>(j)]);
      const i64 a = nearest(v[2]), b = nearest(v[3]);
      // The size follows from the two counts and not from a length word: 2 and 3 give (2 + 1) * 3
      // = 9 values for BNWALO, (3 * 2 + 4) * 3 + 1 = 31 for BEWALO1. Five words go in front, so
      // word 1 becomes 14 or 36.
      i64 nv = same_name(name, "BNWALO") ? (a + 1) * b : (3 * a + 4) * b + 1;
      nv = std::clamp<i64>(nv, 0, 2000000000);
      arr.put(1, static_cast<double>(nv + 5));
      i64 w = nv + 5;
      if (w > arr.len) {
        status = 7304;
        w = arr.len;
      }
      words = static_cast<int>(w);
      std::vector<double> vals(static_cast<std::size_t>(std::max<i64>(w - 5, 0)));
      if (const int ios = src.values(vals.data(), w - 5, src.fmt() ? 16 : (kFloat ? 16 : 24)); ios != 0)
        return src.failed(ios);
      for (std::size_t j = 0; j < vals.size(); ++j) arr.put(static_cast<i64>(j) + 6, vals[j]);
      return;
    }
    // A data record.
    int ind = 0, nref = 0, irec = 0;
    // The lookup's status goes straight to the caller: a record read whole may come back with
    // +7309 or +7331, which does not mean its words are missing. An unknown name is read as a
    // length-word record.
    DGRLOC(name, ind, nref, irec, status);
    if (status == 7331) irec = nref = 0;
    if (irec == 4) {
      if (s.print > 2) line(std::string(kFloat ? 21 : 19, ' ') + name);
      const i64 c3 = std::max<i64>(nearest(v[2]), 0), c4 = std::max<i64>(nearest(v[3]), 0);
      // Each value packs a line count and a line length: 340 means three lines of 40 characters.
      // The L1 name lines come first, then the L2 text lines.
      const i64 l1 = c3 / 100, n1 = c3 % 100, l2 = c4 / 100, n2 = c4 % 100;
      i64 p = 5;
      std::string text;
      for (i64 j = 1; j <= l1 + l2; ++j) {
        const bool second = j > l1;
        const std::size_t nc = static_cast<std::size_t>(second ? n2 : n1);
        // A packed line takes one word more than its characters need: 40 characters use 11 words,
        // P to P + 10. An empty line is given room for two.
        if (p + (static_cast<i64>(nc) + 3) / 4 + (nc == 0 ? 1 : 0) > arr.len) {
          status = 7304;
          f.ahead[2] = static_cast<float>(second ? j - l1 : 1);
          f.ahead[3] = static_cast<float>(l2);
          alen = static_cast<int>(p - 1);
          arr.put(1, static_cast<double>(n));
          words = static_cast<int>(p - 1);
          return;
        }
        // The first eight columns of a formatted line are skipped; in an unformatted record the
        // text starts at once.
        if (const int ios = src.text(text, 8, nc); ios != 0) return src.failed(ios);
        const i64 nw = arr.pack(p, text);
        if (s.print > 2) line("        " + text);
        p += nw;
      }
      words = static_cast<int>(p - 1);
      arr.put(1, static_cast<double>(p - 1));
      return;
    }
    // The other kinds from 2 up have no length on the file, so word 1 is built here: 5 after the
    // first line, then 9, 13 and so on for each further line of four.
    if (irec >= 2) {
      for (int j = 0; j < 4; ++j) arr.put(j + 2, v[static_cast<std::size_t>(j)]);
      arr.put(1, 5);
      words = 5;
      i64 p = 6, q = 9;
      if (arr.len < 9) {
        status = 7304;
        alen = 5;
        return;
      }
      for (;;) {
        if (!next_group(p, q)) return;
        words = static_cast<int>(q);
        arr.put(1, static_cast<double>(q));
        p += 4;
        q += 4;
        // Stops while the next line is still unread. The record may in fact be over at this point;
        // GREM73 then meets the next name at once and returns +7332.
        if (q > arr.len) {
          status = 7304;
          alen = static_cast<int>(p - 1);
          return;
        }
      }
    }
    // A length-word record.
    if (src.fmt() || f.continuation < 1) {
      i64 c = n;
      f.ahead[0] = 0;
      if (n > arr.len) {
        status = 7304;
        // Cut at a multiple of four because a formatted line cannot be taken up halfway. For 2000
        // words and an array of 1025, 1024 are read and AHEAD keeps 976 for GREM73.
        c = 4 * (arr.len / 4);
        words = static_cast<int>(c);
        f.ahead[0] = static_cast<float>(n - c);
      }
      if (c <= 4) return;
      if (src.fmt()) {
        std::vector<double> vals(static_cast<std::size_t>(c - 4));
        if (const int ios = src.values(vals.data(), c - 4, src.width()); ios != 0) return src.failed(ios);
        for (std::size_t j = 0; j < vals.size(); ++j) arr.put(static_cast<i64>(j) + 5, vals[j]);
        return;
      }
      // Four values a record with a name field, until the words or the next first line.
      for (i64 p = 5, q = 8;; p += 4, q += 4) {
        // Tests for the whole group of four before reading it, so a stop here leaves its record on
        // the file.
        if (q > arr.len) {
          status = 7304;
          alen = static_cast<int>(p - 1);
          return;
        }
        if (!next_group(p, q)) return;
        if (q >= n) return;
      }
    }
    i64 r = n - 4, p = 5;
    const i64 size = f.continuation;
    std::vector<double> vals;
    while (r > 0) {
      const i64 m = std::min(r, size);
      // A continuation record is taken whole or left for GREM73. With 2504 words, size 1024 and an
      // array of 1028, the first block fills 5..1028; the next does not fit, and 1476 words are
      // noted as left.
      if (p + m - 1 > arr.len) {
        words = static_cast<int>(p - 1);
        f.ahead[0] = static_cast<float>(r);
        status = 7304;
        return;
      }
      vals.resize(static_cast<std::size_t>(m));
      if (const int ios = src.values(vals.data(), m, src.width()); ios != 0) return src.failed(ios);
      for (i64 j = 0; j < m; ++j) arr.put(p + j, vals[static_cast<std::size_t>(j)]);
      if (s.print > 2) line(std::string("     ") + routine + ", IDGR: " + name + dov::I(p, 8) + dov::I(p + m - 1, 8) + dov::I(m, 8));
      p += m;
      r -= m;
    }
    f.ahead[0] = static_cast<float>(r);
    return;
  }
}

// Common entry of both precisions. STATUS and WORDS are cleared first because the branches set
// them only where they have something to report.
template <class Real>
void grec(std::string& idgr, int& words, std::span<Real> array, int& alen, int& status) {
  status = 0;
  words = 0;
  FileSlot* f = seq::input();
  // With no input assigned the blank type matches no form and falls through to -7308.
  const std::string type = f != nullptr ? f->type : std::string(11, ' ');
  Array<Real> arr{array, std::clamp<i64>(alen, 0, static_cast<i64>(array.size()))};
  if (type == kAddressable) return grec_direct(idgr, words, arr, status);
  if (type == kFormatted || type == kUnformatted) return grec_sequential(*f, idgr, words, arr, alen, status);
  status = -7308;
  line("     Impossible file type for operation. " + type);
  error_return(grec_name<Real>(), status);
}

// ---- The rest of a sequential record (GREM73) ----

template <class Real>
void grem_seq(FileSlot& f, std::string_view idgr, int irec, int& nwr, int ipos, std::span<Real> array, int& nrec,
              int& status) {
  // Goes on where the last read of this slot stopped; the record is not searched for by name or
  // reference values, so IDGR and IREC must be those of the cut record.
  constexpr bool kFloat = std::is_same_v<Real, float>;
  const char* routine = kFloat ? "GREM73" : "GREM73_D";
  const LayerState& s = layer();
  const std::string name = name8(idgr);
  Array<Real> arr{array, std::clamp<i64>(nrec, 0, static_cast<i64>(array.size()))};
  Source src{f, routine, status};
  if (s.print > 3) line("     GREM73, IDGR: " + name);
  auto closing = [&]() {
    if (s.print > 3) {
      std::string t(19, ' ');
      t += name;
      for (i64 j = 1; j <= 4; ++j) t += plat::edit_e(arr.get(j), 16, 8);
      line(t);
    }
  };
  if (irec == 4) {
    if constexpr (!kFloat) {
      status = -7339;
      line("     Impossible data group type. IDGR: " + name);
      return error_return(routine, status);
    }
    // The next line to read and the last one, as the cut read left them in AHEAD.
    const i64 l1 = nearest(f.ahead[2]), l2 = nearest(f.ahead[3]);
    i64 ipb = 1;
    for (i64 j = l1; j <= l2; ++j) {
      if (ipb + 18 > arr.len) {
        status = 7304;
        f.ahead[2] = static_cast<float>(j);
        nrec = static_cast<int>(ipb - 1);
        return;
      }
      const i64 nw = take_text_line(src, arr, ipb);
      if (nw < 0) return;
      // Added to and not set, so in this branch NWR has to come in as 0.
      nwr += static_cast<int>(nw);
      // IPB already stands past the line just read, so the test asks whether another one of the
      // same NW words fits.
      if (j < l2 && ipb + nw - 1 > arr.len) {
        status = 7304;
        f.ahead[2] = static_cast<float>(j + 1);
        f.ahead[3] = static_cast<float>(l2);
        nrec = static_cast<int>(ipb - 1);
        return;
      }
    }
    f.ahead[2] = f.ahead[3] = 0;
    return;
  }
  if (irec >= 2) {
    i64 ipb = 1, last = 4;
    // No whole line of four fits, so none is read; NREC 0 tells the caller that nothing was taken.
    if (arr.len < 4) {
      status = 7304;
      nrec = 0;
      return;
    }
    for (;;) {
      if (s.print > 2) line("     GREM73, IDGR: " + name + dov::I(ipb, 8) + dov::I(last, 8) + dov::I(4, 8));
      std::string key;
      std::array<double, 4> g{};
      const int ios = src.named(key, g.data(), src.width());
      if (ios == plat::kIosEnd) {
        f.record_name = "ENDFILE ";
        f.ahead[0] = 0;
        return;
      }
      if (ios != 0) return src.failed(ios);
      // Stored before the name is looked at: when the line turns out to begin the next record, its
      // values stand in the array but NWR does not count them.
      for (int j = 0; j < 4; ++j) arr.put(ipb + j, g[static_cast<std::size_t>(j)]);
      if (!same_name(key, "")) {
        f.record_name = key;
        for (int j = 0; j < 4; ++j) {
          f.ahead[static_cast<std::size_t>(j)] = static_cast<float>(g[static_cast<std::size_t>(j)]);
          f.line_values[static_cast<std::size_t>(j)] = g[static_cast<std::size_t>(j)];
        }
        // Not one line was left, so the cut had fallen exactly at the record's end; MRES73 takes
        // +7332 as the record being complete.
        if (ipb == 1) status = 7332;
        return;
      }
      // Here NWR is a position in the record, not a count: from IPOS 1025 one line gives 4 + 1025
      // - 1 = 1028. The copy in MRES73 turns it back by taking off its start and adding 1.
      nwr = static_cast<int>(last + ipos - 1);
      ipb += 4;
      last += 4;
      if (last > arr.len) {
        status = 7304;
        nrec = static_cast<int>(ipb - 1);
        return;
      }
    }
  }
  // The words still to come of a length-word record, kept up to date by each stretch.
  i64 r = nearest(f.ahead[0]);
  auto too_long = [&]() {
    status = -7304;
    if (s.print > 0) {
      line("     Record is too long to fit in record array.");
      line("     IDGR: " + name + " NWR: " + dov::I(r, 6) + " NREC:" + dov::I(nrec, 6) + " LENREC:" + dov::I(f.continuation, 6));
    }
    error_return(routine, status);
  };
  if (src.fmt()) {
    i64 n = std::max<i64>(r, 0);
    if (r <= arr.len) {
      f.ahead[0] = 0;
    } else if (arr.len < 4) {
      return too_long();
    } else {
      status = 7304;
      // Whole lines again: with 3000 words left and room for 1024, 1024 are taken and 1976 remain.
      // Fewer than four places could never move the record on, hence the error above.
      n = 4 * (arr.len / 4);
      f.ahead[0] = static_cast<float>(r - n);
    }
    nwr = static_cast<int>(n);
    std::vector<double> vals(static_cast<std::size_t>(n));
    if (const int ios = src.values(vals.data(), n, src.width()); ios != 0) return src.failed(ios);
    for (i64 j = 0; j < n; ++j) arr.put(j + 1, vals[static_cast<std::size_t>(j)]);
    return closing();
  }
  const i64 size = f.continuation;
  // One block is one file record and cannot be split between calls. If neither the rest nor a
  // whole block fits, the stretch would deliver nothing, so it ends with -7304 instead of +7304.
  if (r > arr.len && size > arr.len) return too_long();
  // A size below 1 would leave R unchanged in the loop below.
  if (r > 0 && size < 1) return src.failed(seq::kIosBadLayout);
  i64 ipb = 1;
  std::vector<double> vals;
  while (r > 0) {
    const i64 n = std::min(r, size);
    const i64 last = ipb + n - 1;
    // With 1476 words left, size 1024 and room for 1028, the first block is stored and the second
    // would end at 1476, so the stretch stops with NWR 1024 and 452 words left.
    if (last > arr.len) {
      nwr = static_cast<int>(ipb - 1);
      f.ahead[0] = static_cast<float>(r);
      status = 7304;
      return closing();
    }
    vals.resize(static_cast<std::size_t>(n));
    if (const int ios = src.values(vals.data(), n, src.width()); ios != 0) return src.failed(ios);
    for (i64 j = 0; j < n; ++j) arr.put(ipb + j, vals[static_cast<std::size_t>(j)]);
    if (s.print > 2) line("     GREM73, IDGR: " + name + dov::I(ipb, 8) + dov::I(last, 8) + dov::I(n, 8));
    ipb += n;
    r -= n;
  }
  f.ahead[0] = static_cast<float>(r);
  nwr = static_cast<int>(ipb - 1);
  closing();
}

}  // namespace

void GREC73_R(std::string& idgr, int& words, std::span<float> array, int& alen, int& status) {
  grec<float>(idgr, words, array, alen, status);
}

void GREC73(std::string& idgr, int& words, std::span<double> array, int& alen, int& status) {
  grec<double>(idgr, words, array, alen, status);
}

namespace seq {

// The two overloads give GREM73 and GREM73_D the template above, which is local to this
// translation unit. F must be the slot the cut record was read from, as its AHEAD values are the
// starting point.
void grem_sequential(FileSlot& f, std::string_view idgr, int irec, int& nwr, int ipos, std::span<float> array,
                     int& nrec, int& status) {
  grem_seq<float>(f, idgr, irec, nwr, ipos, array, nrec, status);
}
void grem_sequential(FileSlot& f, std::string_view idgr, int irec, int& nwr, int ipos, std::span<double> array,
                     int& nrec, int& status) {
  grem_seq<double>(f, idgr, irec, nwr, ipos, array, nrec, status);
}

}  // namespace seq

}  // namespace res
