// Text records (PTXT73, GTXT73; see records.h).
//
// Kind 40 (NREF 0): NWR, IREF(1), IREF(2), line count, declared line length, then one text
// item per line (at most 80 characters). Kind 41 (NREF 1): NWR, IREF(1), name code
// 100 items + length, line code 100 lines + length (lengths at most 64), name items, lines.
//
// Rules:
// 1. A record that would not fit its 1024 words is refused before anything is written.
// 2. An item is unpacked only when its count word and all its words lie inside the record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "dov/dovtext.h"
#include "platform/edit.h"
#include "results/dgroups.h"
#include "results/records.h"
#include "results/resfile.h"
#include "results/resio.h"
#include "results/resseq.h"
#include "platform/recio.h"

namespace res {
namespace {

// One record in memory: numbers are stored as floats, text items as raw integer bits in the same
// words. IPB is the 1-based position of the next item, so IPB - 1 words are in use.
struct TextBuffer {
  std::array<float, kTextBuffer> words{};
  i64 ipb = 0;
};

// One buffer serves all calls of PTXT73 and keeps its contents between them, hence the fill with
// zeros before use. Reading has its own, so a GTXT73 does not disturb it.
TextBuffer& put_buffer() {
  static TextBuffer b;
  return b;
}
TextBuffer& get_buffer() {
  static TextBuffer b;
  return b;
}

// Copies the bits; a numeric conversion of the float would destroy the count word of an item. K
// must lie between 1 and kTextBuffer.
std::int32_t word_at(const TextBuffer& b, i64 k) {
  std::int32_t v = 0;
  std::memcpy(&v, &b.words[static_cast<std::size_t>(k - 1)], 4);
  return v;
}

// An index outside the slots gives blanks, which the callers refuse like an impossible type.
// PTXT73 can therefore use the output slot after its type test without a null check.
std::string slot_type(i64 index) {
  if (index < 1 || index > kSlotCount) return std::string(11, ' ');
  return layer().slot[static_cast<std::size_t>(index)].type;
}

// References the caller did not give count as 0.
int ref_at(std::span<const int> iref, int k) {
  return k < static_cast<int>(iref.size()) ? iref[static_cast<std::size_t>(k)] : 0;
}

// Packs TEXT as an item at word IPB; false when it would pass the buffer.
bool pack(TextBuffer& b, const std::string& text) {
  // Room for the count word and 80 characters in 20 words.
  std::array<std::int32_t, 21> item{};
  std::string t = text;
  i64 nchar = 0, nword = 0;
  dov::CHRINT(t, nchar, item, nword, 1);
  // IPB + NWORD - 1 is the last word the item would take. On refusal neither the buffer nor IPB
  // has changed.
  if (b.ipb + nword - 1 > kTextBuffer) return false;
  std::memcpy(&b.words[static_cast<std::size_t>(b.ipb - 1)], item.data(), static_cast<std::size_t>(4 * nword));
  b.ipb += nword;
  return true;
}

std::string cut_or_pad(std::string_view text, std::size_t n) {
  std::string t(text.substr(0, std::min(text.size(), n)));
  t.resize(n, ' ');
  return t;
}

// The formatted text record (kinds 40 and 41) and the unformatted kind 40 on the sequential
// output F; a failed write gives -7316 / -7317.
void text_sequential(FileSlot& f, std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname,
                     int ntname, std::span<const std::string> lines, int nline, int dnref, int& status) {
  status = 0;
  if (dnref != 0 && dnref != 1) return;
  // The length of the first line stands for all lines, both here and in the records built in the
  // buffer.
  const std::size_t declared = lines.empty() ? 0 : lines[0].size();
  const bool fmt = seq::formatted(f);
  const int unit = static_cast<int>(f.unit);
  // Turns a status above 0 into the error code and its report, and returns false so that each step
  // can leave at once. Lines already written stay in the file.
  const auto put = [&](int ios) {
    if (ios <= 0) return true;
    seq::write_failed(f, ios, status);
    error_return("PTXT73", status);
    return false;
  };
  std::vector<double> v;
  if (dnref == 0) {
    // With a single reference the second is written as 0. The word count NWR is not part of a
    // sequential kind 40 head.
    v = {static_cast<double>(ref_at(iref, 0)), nref == 1 ? 0.0 : static_cast<double>(ref_at(iref, 1)),
         static_cast<double>(nline), static_cast<double>(declared)};
  } else {
    const int nc = static_cast<int>(std::min<std::size_t>(tname.size(), 64));
    const int lw = static_cast<int>(std::min<std::size_t>(declared, 64));
    // The first value is 4.0 in place of the word count. One name of 8 characters gives the code
    // 108, and three lines of 72 characters give 364, as the length is limited to 64.
    v = {4.0, static_cast<double>(ref_at(iref, 0)), ntname == 0 ? 0.0 : 100.0 * ntname + nc,
         nline == 0 ? 0.0 : 100.0 * nline + lw};
  }
  const std::string n8 = name8(idgr);
  if (fmt) {
    std::string first = n8;
    for (double x : v) seq::append_e(first, x, 16);
    if (!put(plat::ru_write_line(unit, first))) return;
  } else {
    if (layer().print > 2) line("     PTXT73, IDGR: " + n8);
    if (!put(seq::write_named(unit, n8, v, false))) return;
  }
  if (dnref == 0) {
    for (int k = 0; k < nline; ++k) {
      const std::string& l = lines[static_cast<std::size_t>(k)];
      // The formatted line works like a Fortran A72 field: a line of 70 characters gets two
      // leading blanks, a longer one loses what is behind column 72. The unformatted record holds
      // the line at its own length.
      std::string t = !fmt ? l : l.size() < 72 ? std::string(72 - l.size(), ' ') + l : l.substr(0, 72);
      if (!put(fmt ? plat::ru_write_line(unit, t) : seq::write_chars(unit, t))) return;
      if (layer().print > 2) line("        " + l);
    }
    return;
  }
  // The caller sends kind 41 here on the formatted form alone, so these lines need no unformatted
  // variant.
  for (int k = 0; k < ntname; ++k) {
    if (!put(plat::ru_write_line(unit, "        " + std::string(tname)))) return;
    if (layer().print > 2) line("        " + std::string(tname));
  }
  for (int k = 0; k < nline; ++k) {
    const std::string& l = lines[static_cast<std::size_t>(k)];
    if (!put(plat::ru_write_line(unit, "        " + l))) return;
    if (layer().print > 2) line("        " + l);
  }
}

}  // namespace

// Writes a text record by one of two ways. Formatted output and unformatted kind 40 go straight to
// text_sequential; addressable files and unformatted kind 41 are packed into the buffer and handed
// to PRES73 as one record. On an addressable file a missing pointer table is made first.
void PTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname, int ntname,
            std::span<const std::string> lines, int nline, int& status) {
  status = 0;
  LayerState& s = layer();
  const std::string type = slot_type(s.output);
  auto type_error = [&]() {
    status = -7301;
    line("     Impossible data group type.");
    error_return("PTXT73", status);
  };
  const bool sequential = type == kFormatted || type == kUnformatted;
  if (type != kAddressable && !sequential) {
    status = -7308;
    line("     Impossible file type.");
    return error_return("PTXT73", status);
  }
  // Brings the count down to the lines really given, so the loops below can index LINES without
  // checks.
  nline = std::clamp(nline, 0, static_cast<int>(lines.size()));
  ntname = std::max(ntname, 0);
  const std::size_t declared = lines.empty() ? 0 : lines[0].size();
  int ind = 0, dnref = 0, irec = 0;
  if (sequential) {
    DGRLOC(idgr, ind, dnref, irec, status);
    // A name unknown to the tables is taken as kind 41 and goes on; the positive status is kept
    // for the caller.
    if (status == 7331) {
      irec = 4;
      dnref = 1;
    }
    if (status < 0) return;
    if (irec != 4) return type_error();
    // text_sequential starts by setting the status to 0, so the notice from DGRLOC is put back
    // after a successful write.
    const int kept = status;
    if (type == kFormatted || dnref == 0) {
      text_sequential(*seq::output(), idgr, iref, nref, tname, ntname, lines, nline, dnref, status);
      if (status == 0) status = kept;
      return;
    }
  } else {
    DGRFND(idgr, ind, dnref, irec, status);
  }
  if (!sequential && (status == 7331 || status == 7309)) {
    // Refused before PTAB73, so no table is made for a name whose kind is not text.
    if (status == 7309 && irec != 4) return type_error();
    // An unknown name gets kind 41; a known one without a table keeps its own, so IREC 4 and NREF
    // 0 give 40.
    const int code = status == 7331 ? 41 : 10 * irec + dnref;
    int st = 0;
    PTAB73(idgr, {-1, 0, 0}, code, st);
    if (st < 0) {
      status = st;
      return;
    }
    // Looked up again because the table just made now supplies the kind that the rest of the
    // method works with.
    DGRFND(idgr, ind, dnref, irec, status);
  }
  if (status < 0) return;
  if (irec != 4) return type_error();
  if (dnref != 0 && dnref != 1) {
    status = 0;
    return;
  }
  TextBuffer& b = put_buffer();
  b.words.fill(0.0f);
  bool fits = true;
  if (dnref == 0) {
    b.words[1] = static_cast<float>(ref_at(iref, 0));
    b.words[2] = nref == 1 ? 0.0f : static_cast<float>(ref_at(iref, 1));
    b.words[3] = static_cast<float>(nline);
    b.words[4] = static_cast<float>(declared);
    // Words 1 to 5 are the head; word 1 is filled last, when the length is known.
    b.ipb = 6;
    for (int k = 0; k < nline && fits; ++k) {
      fits = pack(b, lines[static_cast<std::size_t>(k)]);
      if (fits && s.print > 2) line(plat::edit_a(lines[static_cast<std::size_t>(k)], 72));
    }
  } else {
    b.words[1] = static_cast<float>(ref_at(iref, 0));
    std::size_t ncn = tname.find_last_not_of(' ') == std::string_view::npos ? 0 : tname.find_last_not_of(' ') + 1;
    // On an addressable file trailing blanks are dropped, but the length stays between 8 and 64
    // and within TNAME. In a 16-character TNAME, 4 used characters give 8 and 12 give 12.
    ncn = std::min<std::size_t>(std::min<std::size_t>(std::max<std::size_t>(ncn, 8), 64), tname.size());
    // On the sequential form the name keeps its trailing blanks, as it does in text_sequential.
    if (sequential) ncn = std::min<std::size_t>(tname.size(), 64);
    const std::size_t lw = std::min<std::size_t>(declared, 64);
    b.words[2] = ntname == 0 ? 0.0f : static_cast<float>(100 * ntname + static_cast<int>(ncn));
    b.words[3] = nline == 0 ? 0.0f : static_cast<float>(100 * nline + static_cast<int>(lw));
    b.ipb = 5;
    const std::string nm = cut_or_pad(tname, ncn);
    for (int k = 0; k < ntname && fits; ++k) {
      fits = pack(b, nm);
      if (fits && s.print > 2) line("        " + nm);
    }
    for (int k = 0; k < nline && fits; ++k) {
      // The items must agree with the length declared in word 4, so each line is cut or padded to
      // it.
      const std::string ln = cut_or_pad(lines[static_cast<std::size_t>(k)], lw);
      fits = pack(b, ln);
      if (fits && s.print > 2) line("        " + ln);
    }
  }
  // The buffer is handed on only when all items fit, so a record that is too long leaves no part
  // of itself behind.
  if (!fits) {
    status = -7304;
    line("     Record is too long to fit in record array.");
    return error_return("PTXT73", status);
  }
  // IPB stands one past the last item. Three items of 19 words after a five-word head leave it at
  // 63, which gives 62 words.
  const int nwr = static_cast<int>(b.ipb - 1);
  b.words[0] = static_cast<float>(nwr);
  PRES73(idgr, nwr, b.words, kTextBuffer, status);
}

// Reads the whole record into the buffer with GRES73, asks DGRLOC for the kind, then unpacks the
// items in order. TNAME and the strings in LINES keep the sizes the caller gave them as their
// declared lengths. NTNAME and NLINE start at 0 and come back as the numbers of items delivered.
void GTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string& tname, int& ntname,
            int maxlin, std::span<std::string> lines, int& nline, int& status) {
  status = 0;
  ntname = nline = 0;
  LayerState& s = layer();
  const std::string type = slot_type(s.input);
  if (type != kAddressable) {
    status = -7308;
    line("     Impossible file type for operation." + type);
    return error_return("GTXT73", status);
  }
  const std::string name = name8(idgr);
  if (s.print > 3) {
    std::string t = "     GTXT73, IDGR: " + name;
    for (int k = 0; k < std::max(nref, 1) && k < static_cast<int>(iref.size()); ++k) t += dov::I(iref[static_cast<std::size_t>(k)], 8);
    line(t);
  }
  TextBuffer& b = get_buffer();
  int nread = 0;
  GRES73(idgr, nread, iref, nref, b.words, kTextBuffer, status);
  if (status < 0) return error_return("GTXT73", status);
  if (status > 0) {
    // These three statuses go back to the caller with both counts at 0; other positive ones are
    // dropped and the record is decoded.
    if (status == 7305 || status == 7306 || status == 7309) return;
    status = 0;
  }
  int ind = 0, dnref = 0, irec = 0;
  DGRLOC(idgr, ind, dnref, irec, status);
  if (status < 0) return error_return("GTXT73", status);
  if (ind == 0) {
    status = 7309;
    if (s.print > 0) line("     Pointer table does not exist, IDGR:" + name);
    return;
  }
  status = 0;
  if (irec != 4) {
    status = -7301;
    line("     Impossible data group type.");
    return error_return("GTXT73", status);
  }
  i64 nwr = 0;
  if (!real_to_int(b.words[0], nwr)) nwr = 0;
  // The length stated in the record is not allowed to exceed the words read. The buffer is not
  // cleared between calls, so this also keeps words of an earlier record from being decoded.
  nwr = std::clamp<i64>(nwr, 0, nread);
  maxlin = std::clamp(maxlin, 0, static_cast<int>(lines.size()));
  const std::size_t declared = lines.empty() ? 0 : lines[0].size();
  // Word W as a whole number, or 0 when it lies past the record or does not convert.
  auto nearest = [&](int w) {
    i64 v = 0;
    return w <= nwr && real_to_int(b.words[static_cast<std::size_t>(w - 1)], v) ? v : 0;
  };
  if (dnref == 0) {
    nline = static_cast<int>(std::max<i64>(nearest(4), 0));
    const i64 len = nearest(5);
    b.ipb = 6;
    // A declared length above the caller's gives a notice, while the number of lines is cut to
    // MAXLIN.
    if (len > static_cast<i64>(declared) || nline > maxlin) {
      if (s.print > 2) line("     Data group longer than buffer.");
      nline = std::min(nline, maxlin);
    }
  } else if (dnref == 1) {
    b.ipb = 5;
    const i64 x = nearest(3), y = nearest(4);
    // Count and length share one number: 108 is one name of 8 characters, 364 three lines of 64.
    ntname = static_cast<int>(std::max<i64>(x / 100, 0));
    nline = static_cast<int>(std::max<i64>(y / 100, 0));
    if (y % 100 > static_cast<i64>(declared) || nline > maxlin || x % 100 > static_cast<i64>(tname.size()) || ntname >= 2) {
      if (s.print > 2) line("     Data group longer than buffer.");
      ntname = std::min(ntname, 1);
      nline = std::min(nline, maxlin);
    }
    // Without lines in the record the caller's first line is blanked, so old text does not stay in
    // it.
    if (maxlin > 0 && nline == 0) lines[0].assign(declared, ' ');
  }
  // The item at IPB into TEXT (its length kept); false when the item is not inside the record.
  auto unpack = [&](std::string& text, int index) {
    // The low byte of the count word is the item's length in words, itself included. An IPB past
    // the record gives 0 and so takes the error path below without reading the buffer.
    const i64 len = b.ipb <= nwr ? word_at(b, b.ipb) % 256 : 0;
    if (len < 2 || b.ipb + len - 1 > nwr) {
      status = -7335;
      line("     Error decoding Text record, IDGR:" + name);
      line("     IPB" + dov::I(b.ipb, 12) + " NWR" + dov::I(nwr, 12) + " TNAME" + tname);
      line("     ILINE" + dov::I(index, 12) + text);
      error_return("GTXT73", status);
      return false;
    }
    std::array<std::int32_t, 21> item{};
    // ITEM holds 21 words, so no more are copied, while IPB moves on by the full length to reach
    // the next item.
    std::memcpy(item.data(), &b.words[static_cast<std::size_t>(b.ipb - 1)], static_cast<std::size_t>(4 * std::min<i64>(len, 21)));
    i64 nchar = 0, nword = 0;
    dov::CHRINT(text, nchar, item, nword, 2);
    b.ipb += len;
    if (s.print > 2) line(plat::edit_a(text, 72));
    return true;
  };
  if (dnref == 1) {
    for (int k = 1; k <= ntname; ++k) {
      tname.assign(tname.size(), ' ');
      if (!unpack(tname, k)) {
        // A name that cannot be decoded leaves the place of the lines unknown, so nothing is
        // returned.
        ntname = nline = 0;
        return;
      }
    }
  }
  if (dnref == 0 || dnref == 1) {
    for (int k = 1; k <= nline; ++k) {
      std::string& ln = lines[static_cast<std::size_t>(k - 1)];
      if (dnref == 1) ln.assign(declared, ' ');
      // Brings the line back to the declared length before it is unpacked.
      ln.resize(declared, ' ');
      if (!unpack(ln, k)) {
        // The lines before the bad one are kept and counted.
        nline = k - 1;
        return;
      }
    }
  } else {
    ntname = nline = 0;
  }
  // Asked after the decoding, so the counts and texts are already set when this error is returned.
  if (!io::dov_ok()) {
    status = -7325;
    line("     Error reading from results file.");
    error_return("GTXT73", status);
  }
}

}  // namespace res
