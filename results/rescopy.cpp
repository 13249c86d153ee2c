// Copying the input file's records to the output file in any pair of forms (MRES73).
//
// OPTION = 10 a + b: b 1 leaves out HIERARCH and HSUPTRAN, b 2 copies only them (addressable
// input); an OPTION below 10 with an addressable output first releases the output's data groups
// (the input's stay: they are what is copied). An addressable input is copied data group by
// data group of its current superelement, a sequential one record by record to its end
// record; records longer than the copy's array go on in stretches (GREM73 / PREM73). A
// sequential output ends with the record "IEND" 1, 0, 0, 0.
//
// Rules:
// 1. Nothing is written or released when the input and the output are one file (+7308).
// 2. A stretch that moves the record on by no word ends the copy (-7304), never a loop.
// 3. A long record with no reference values and no header entry takes the count of records
//    of its data group copied so far as its sequence number.
#include <algorithm>
#include <array>
#include <cmath>

#include "dov/dovpar.h"
#include "results/dgroups.h"
#include "results/records.h"
#include "results/resfile.h"
#include "results/resrel.h"
#include "results/resseq.h"

namespace res {
namespace {

struct Copy {
  std::array<float, 1028> single{};
  std::array<double, 1028> wide{};
  std::string name = std::string(8, ' ');
  int irec = 0, nref = 0, precision = 0;
  std::string counted = std::string(8, ' ');
  int count = 0;  // records of data group COUNTED copied
};

Copy& copy() {
  static Copy c;
  return c;
}

void failed(int& status, int value) {
  status = value;
  line(" *** ERROR RETURN FROM MRES73, ERROR FLAG =" + dov::I(status, 6));
}

// A one-record keyword of VALUES through PRES73_R; false after a negative status.
bool keyword(std::string_view name, std::vector<float> values, int& status) {
  int len = 1028, st = 0;
  PRES73_R(name, static_cast<int>(values.size()), values, len, st);
  if (st < 0) {
    failed(status, st);
    return false;
  }
  return true;
}

int array_length(int irec) { return irec >= 2 && irec <= 5 ? 1025 : 1028; }

// The rest of a long record NAME of WORDS words, of which the store took TAKEN; false when the
// copy ends (STATUS set).
template <class Real>
bool long_record(std::span<Real> a, const std::string& name, int words, int taken, bool out_direct, int& status) {
  Copy& c = copy();
  int start = std::min(words, taken) + 1;
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC(name, ind, nref, irec, st);
  if (st < 0) {
    failed(status, st);
    return false;
  }
  if (st == 7331) nref = 1;
  std::array<int, 4> iref{};
  if (nref == 0) {
    iref[0] = ind > 0 ? static_cast<int>(HW(ind, hw::IDSEQ)) : c.count;
  } else {
    for (int i = 1; i <= std::min(nref, 3); ++i) iref[static_cast<std::size_t>(i - 1)] = static_cast<int>(std::lround(static_cast<double>(a[static_cast<std::size_t>(i)])));
    if (irec == 3) iref[0] = static_cast<int>(std::lround(static_cast<double>(a[2])));
    if (irec == 5 && nref == 2) iref[1] = static_cast<int>(std::lround(static_cast<double>(a[5])));
  }
  const FileSlot* in = seq::input();
  const bool in_seq = in != nullptr && in->type != kAddressable;
  for (;;) {
    int nwr = 0, alen = 1024, gst = 0;
    if constexpr (std::is_same_v<Real, float>) GREM73(name, nwr, iref, nref, start, a, alen, gst);
    else GREM73_D(name, nwr, iref, nref, start, a, alen, gst);
    if (gst == 7332) return true;
    if (gst != 0 && gst != 7304 && gst != 7309 && gst != 7331) {
      failed(status, gst);
      return false;
    }
    int got = nwr;
    if (in_seq && irec >= 2 && irec != 4) got = std::max(nwr - start + 1, 0);
    if (in_seq && gst != 7304) {
      // A sequential record's last stretch: the words of this call are the rest.
      if (irec >= 2 && irec != 4 && got == 0) return true;
    }
    int nrec = got, pst = 0;
    const int nwg = out_direct ? start + got - 1 : got;
    if constexpr (std::is_same_v<Real, float>) PREM73(name, nwg, iref, nref, start, a, nrec, pst);
    else PREM73_D(name, nwg, iref, nref, start, a, nrec, pst);
    if (pst < 0) {
      failed(status, pst);
      return false;
    }
    if (pst == 7304 || gst == 7304) {
      const int step = std::min(got, nrec);
      if (step <= 0) {
        failed(status, -7304);
        return false;
      }
      start += step;
      continue;
    }
    if (pst == 0 || pst == 7309) return true;
    failed(status, pst);
    return false;
  }
}

// Copies records of GROUP (addressable input) or of the sequential input until the data group
// or the file ends. 0: go on; 1: the file's data ended; -1: the copy ends.
int copy_records(const std::string& group, bool direct, int& status) {
  Copy& c = copy();
  FileSlot* out = seq::output();
  const bool out_direct = out->type == kAddressable;
  const bool out_seq = !out_direct;
  bool dbl = c.precision == 2 || out->field_width > 20;
  // A sequential input always gets the whole array: 1028 = 4 + 1024 keeps the continuation
  // records of a long length-word record whole, and a self-delimited record still stops at
  // 4 k + 1 words.
  const auto length = [&]() { return direct ? array_length(c.irec) : 1028; };
  int dlen = length();
  for (;;) {
    std::string name = direct ? group : std::string(8, ' ');
    int words = 0, st = 0, alen = 0;
    if (!dbl) {
      alen = length();
      GREC73_R(name, words, c.single, alen, st);
    } else {
      alen = dlen;
      GREC73(name, words, c.wide, alen, st);
    }
    if (st == 0 || st == 7304 || st == 7309 || st == 7331 || st == 7351 || st == 7352) {
      if (!same_name(name, c.counted)) {
        c.counted = name8(name);
        c.count = 0;
      }
      ++c.count;
      int len = alen, pst = 0;
      if (!dbl) PRES73_R(name, words, std::span<const float>(c.single).subspan(0, static_cast<std::size_t>(std::clamp(alen, 0, 1028))), len, pst);
      else PRES73_D(name, words, std::span<const double>(c.wide).subspan(0, static_cast<std::size_t>(std::clamp(alen, 0, 1028))), len, pst);
      if (pst < 0) {
        failed(status, pst);
        return -1;
      }
      if (st != 7304) {
        if (pst == 0 || pst == 7305 || pst == 7307) continue;
        failed(status, pst);
        return -1;
      }
      const bool ok = dbl ? long_record<double>(c.wide, name8(name), words, len, out_direct, status)
                          : long_record<float>(c.single, name8(name), words, len, out_direct, status);
      if (!ok) return -1;
      continue;
    }
    if (st == 7303) {
      if (dbl && out_seq && out->field_width > 16 && !keyword("FORMAT16", {2.0f, 16.8f}, status)) return -1;
      if (dbl) out->field_width = 16;
      if (direct) return 0;
      continue;
    }
    if (st == 7301 || st == 7302) {
      status = st;
      return 1;
    }
    if (st == 7354) {
      dbl = !dbl;
      if (dbl) dlen = length();
      continue;
    }
    failed(status, st);
    return -1;
  }
}

}  // namespace

void MRES73(int option, int& status) {
  status = 0;
  LayerState& s = layer();
  FileSlot* in = seq::input();
  FileSlot* out = seq::output();
  const auto known = [](const FileSlot* f) {
    return f != nullptr && (f->type == kAddressable || f->type == kFormatted || f->type == kUnformatted);
  };
  if (s.print > 2 && in != nullptr && out != nullptr)
    line("     MRES73 opt" + dov::I(option, 4) + " from " + in->type + dov::I(in->unit, 4) + " to " + out->type +
         dov::I(out->unit, 4));
  if (!known(in) || !known(out)) {
    status = -7308;
    line(" *** Impossible file type for operation.");
    return failed(status, status);
  }
  const bool in_direct = in->type == kAddressable, out_direct = out->type == kAddressable;
  if (in->unit == out->unit && in_direct == out_direct) {
    status = 7308;
    line(" *** Impossible file type for operation.");
    line("     Input  file:" + in->type + " Unit" + dov::I(in->unit, 4));
    line("     Output file:" + out->type + " Unit" + dov::I(out->unit, 4));
    return failed(status, status);
  }
  Copy& c = copy();
  c.count = 0;
  c.counted = std::string(8, ' ');
  if (out->type == kUnformatted) {
    out->continuation = 1024;
    if (!keyword("IRECSIZE", {2.0f, 1024.0f, 0.0f, 0.0f}, status)) return;
  }
  if (option < 10 && out_direct) {
    // Only the output's data groups go: the input's are the ones to copy.
    const i64 keep = s.input;
    if (in_direct) s.input = 0;
    int st = 0;
    RSEL73(st);
    s.input = keep;
    if (st < 0) return failed(status, st);
  }
  const int b = option % 10;
  if (in_direct) {
    const i64 md = in->unit;
    for (i64 k = 1; k <= s.n; ++k) {
      const i64 ind = index_of(k);
      const std::string name = s.name[static_cast<std::size_t>(k)];
      const i64 code = HW(ind, hw::NRTAB);
      c.precision = static_cast<int>(std::max<i64>(1, code / 100));
      c.irec = static_cast<int>((code % 100) / 10);
      c.nref = static_cast<int>(code % 10);
      i64 tcode = code;
      const bool rvnoddis = same_name(name, "RVNODDIS");
      if (rvnoddis) tcode = 100 * c.precision + 10 * c.irec + c.nref;
      if (!rvnoddis && !out_direct && out->field_width > 16) {
        if (!keyword("FORMAT16", {16.8f}, status)) return;
        out->field_width = 16;
      }
      const bool hierarchy = same_name(name, "HIERARCH") || same_name(name, "HSUPTRAN");
      if (HW(ind, hw::IFTAB) != md || (b == 1 && hierarchy) || (b == 2 && !hierarchy) || HW(ind, hw::NWTAB) == 0)
        continue;
      if (HW(ind, hw::NWALL) < 0) {
        int st = 0;
        PTCL73(name, st);
        if (st < 0) return failed(status, st);
      }
      HW(ind, hw::IDSEQ) = 0;
      HW(ind, hw::IPSEQ) = 0;
      HW(ind, hw::IDSEQ2) = 0;
      HW(ind, hw::IDSEQ3) = 0;
      const auto clip = [](i64 v) { return static_cast<int>(std::clamp<i64>(v, 0, 2147483647)); };
      const std::array<int, 3> bounds = {clip(HW(ind, hw::NWTAB)), c.nref >= 2 ? clip(HW(ind, hw::NWTAB2)) : 0,
                                         c.nref == 3 ? clip(HW(ind, hw::NWTAB3)) : 0};
      if (out_direct || c.precision == 2 || c.irec == 4 || c.nref == 0 || c.nref == 2 || c.nref == 3) {
        int st = 0;
        PTAB73(name, bounds, static_cast<int>(tcode), st);
        if (st < 0) return failed(status, st);
      }
      if (copy_records(name, true, status) < 0) return;
    }
  } else if (copy_records(std::string(8, ' '), false, status) < 0) {
    return;
  }
  if (!out_direct) {
    int len = 1028, st = 0;
    const std::array<float, 4> end = {1.0f, 0.0f, 0.0f, 0.0f};
    PRES73_R("IEND", 4, end, len, st);
    status = st;
    if (st < 0) failed(status, st);
  }
}

void rescopy_reset_for_tests() { copy() = Copy{}; }

}  // namespace res
