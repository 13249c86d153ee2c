// Test-only writer of addressable results files, built from the file layout alone (it uses
// nothing of the results layer or of the data handling system): a little-endian image of 8-byte
// file words holding two 4-byte single words each (the first in the low half), written as a
// whole. Keyword records are laid out from single word 1; PTAB and header records with their
// tables from integer word kDataStart on. Every address is recorded, so a test can damage any
// word afterwards (poke_single, poke_int, truncate) or write a byte-reversed copy.
//
// FourByteIntegers() writes the file of a system whose integers take one single word (its
// leading record says NSPI 1): integer words and single words coincide, so every address
// counts single words and the written length counts them too.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace restest {

struct GroupSpec {
  std::string name;
  std::int64_t code = 1;                // type code as stored (10 IREC + NREF)
  std::vector<std::int64_t> inuse{0};   // per reference value
  std::vector<std::int64_t> alloc{1};
  std::vector<std::int64_t> slots;      // slot 1.. of the table (slot 0 is 0)
  int nwh = 0;                          // 0: 5, or 7 / 9 for the expanded forms of NREF 2 / 3
  std::int64_t header = 0;              // out: the header record's integer address
};

struct SuperelementSpec {
  std::int64_t iref = 0;
  std::vector<GroupSpec> groups;
  std::int64_t ptab = 0;                // out: the PTAB record's integer address
};

class ResultsFileWriter {
 public:
  static constexpr std::int64_t kDataStart = 600;   // first integer word of the records
  static constexpr std::int64_t kWords = 2048;      // file words of a fresh image

  ResultsFileWriter() : words_(static_cast<std::size_t>(kWords), 0), integer_(static_cast<std::size_t>(kWords), false) {}
  static ResultsFileWriter FourByteIntegers() {
    ResultsFileWriter w;
    w.narrow_ = true;
    return w;
  }

  // ---- Single words (1-based) and integer words (1-based file words) ----
  void poke_single(std::int64_t sp, std::int32_t v) {
    grow((sp - 1) / 2 + 1);
    integer_[static_cast<std::size_t>((sp - 1) / 2)] = false;
    auto& w = words_[static_cast<std::size_t>((sp - 1) / 2)];
    const auto u = static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
    w = (sp - 1) % 2 == 0 ? (w & 0xffffffff00000000ULL) | u : (w & 0xffffffffULL) | (u << 32);
  }
  void poke_real(std::int64_t sp, float f) {
    std::int32_t v = 0;
    std::memcpy(&v, &f, 4);
    poke_single(sp, v);
  }
  void poke_int(std::int64_t ip, std::int64_t v) {
    if (narrow_) return poke_single(ip, static_cast<std::int32_t>(v));
    grow(ip);
    words_[static_cast<std::size_t>(ip - 1)] = static_cast<std::uint64_t>(v);
    integer_[static_cast<std::size_t>(ip - 1)] = true;
  }
  std::int32_t single(std::int64_t sp) const {
    const auto w = words_[static_cast<std::size_t>((sp - 1) / 2)];
    return static_cast<std::int32_t>((sp - 1) % 2 == 0 ? w & 0xffffffffULL : w >> 32);
  }
  // A text item of KEY at single word SP; its word count.
  int poke_text(std::int64_t sp, const std::string& key, int count_word = 0) {
    std::string t = key;
    const int nchar = static_cast<int>(t.size());
    const int nword = (nchar - 1) / 4 + 2;
    t.resize(static_cast<std::size_t>(4 * (nword - 1)), ' ');
    poke_single(sp, count_word != 0 ? count_word : 256 * nchar + nword);
    for (int k = 1; k < nword; ++k) {
      std::uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(t[4 * (k - 1) + b])) << (8 * b);
      poke_single(sp + k, static_cast<std::int32_t>(v));
    }
    return nword;
  }

  // ---- Keyword records ----
  // KEY (8 characters) with the words DATA (the length word first) at the key-table cursor.
  std::int64_t keyword(const std::string& key, const std::vector<std::int32_t>& data) {
    const std::int64_t at = cursor_;
    const int t = poke_text(at, key);
    for (std::size_t k = 0; k < data.size(); ++k) poke_single(at + t + static_cast<std::int64_t>(k), data[k]);
    cursor_ = at + t + static_cast<std::int64_t>(data.size());
    return at;
  }
  // The leading record with NSPI 2 and the written length (set again by image()).
  std::int64_t leading() {
    if (narrow_) return keyword("KAVRIN  ", {5, 0, 1, 1, 0});
    return keyword("KAVRIN  ", {7, 0, 1, 2, 0, 0, 0});
  }
  // An allocation record of a file that takes no allocations (its account kind 0).
  std::int64_t allocate() {
    std::vector<std::int32_t> d(21, 0);
    d[0] = 21;
    return keyword("ALLOCATE", d);
  }
  std::int64_t results(std::int64_t iref, std::int64_t p) {
    return keyword("RESULTS ", {5, static_cast<std::int32_t>(iref), lo(p), hi(p), 0});
  }
  std::int64_t iext(std::int64_t b, std::int64_t s) {
    return keyword("IEXT    ", {5, 0, lo(b), hi(b), static_cast<std::int32_t>(s)});
  }
  std::int64_t iend() { return keyword("IEND    ", {5, 0, 0, 0, 0}); }
  void move_cursor(std::int64_t sp) { cursor_ = sp; }
  std::int64_t cursor() const { return cursor_; }

  // ---- Header records and tables (integer words) ----
  // The header record NAME at the data cursor with its table; the record's address.
  std::int64_t header(const std::string& name, std::int64_t code, std::vector<std::int64_t> inuse,
                      std::vector<std::int64_t> alloc, const std::vector<std::int64_t>& slots, int nwh = 0) {
    const std::int64_t a = data_;
    const int nref = static_cast<int>(code % 10);
    inuse.resize(3, 0);
    alloc.resize(3, 0);
    if (nwh == 0) nwh = 5;
    std::vector<std::int64_t> ints = {nwh, code, a + 3 + nwh};
    auto pack = [&](const std::vector<std::int64_t>& v) {
      if (nref == 2) return v[0] * 100000 + v[1];
      if (nref == 3) return v[0] * 1000000 + v[1] * 1000 + v[2];
      return v[0];
    };
    if (nwh == 5) {
      ints.push_back(pack(inuse));
      ints.push_back(pack(alloc));
    } else {
      ints.insert(ints.end(), {inuse[0], alloc[0], inuse[1], alloc[1]});
      if (nwh == 9) ints.insert(ints.end(), {inuse[2], alloc[2]});
    }
    const std::int64_t sp = narrow_ ? a : 2 * (a - 1) + 1;
    std::string name8 = name;
    name8.resize(8, ' ');
    poke_text(sp, name8);
    if (!narrow_)
      for (int k = 3; k < 6; ++k) poke_single(sp + k, 0x20202020);
    for (std::size_t k = 0; k < ints.size(); ++k) poke_int(a + 3 + static_cast<std::int64_t>(k), ints[k]);
    std::int64_t size = alloc[0];
    if (nref == 2) size *= alloc[1];
    if (nref == 3) size *= alloc[1] * alloc[2];
    const std::int64_t table = a + 3 + nwh;
    poke_int(table, 0);
    for (std::size_t k = 0; k < slots.size(); ++k) poke_int(table + 1 + static_cast<std::int64_t>(k), slots[k]);
    data_ = table + std::max<std::int64_t>(size, static_cast<std::int64_t>(slots.size())) + 1;
    return a;
  }
  // A record of single words at the data cursor (its data pointer in single words, after
  // CHAIN single words of a chain word); the words are reals.
  std::int64_t record(const std::vector<float>& values, int chain = 0) {
    const std::int64_t sp = single_at_data() + chain;
    for (std::size_t k = 0; k < values.size(); ++k) poke_real(sp + static_cast<std::int64_t>(k), values[k]);
    move_past(chain + static_cast<std::int64_t>(values.size()));
    return sp;
  }
  // A record of raw single words at the data cursor (text words stay as packed), as record().
  std::int64_t record_bits(const std::vector<std::int32_t>& words, int chain = 0) {
    const std::int64_t sp = single_at_data() + chain;
    for (std::size_t k = 0; k < words.size(); ++k) poke_single(sp + static_cast<std::int64_t>(k), words[k]);
    move_past(chain + static_cast<std::int64_t>(words.size()));
    return sp;
  }
  // The words of a text record of one reference value (kind 41): NWR, IREF, name code, line
  // code, the name item (when NAME is not empty) and one item per line, each of its whole length.
  static std::vector<std::int32_t> text_record(int iref, const std::string& name, const std::vector<std::string>& lines) {
    std::vector<std::int32_t> w(4, 0);
    auto item = [&w](const std::string& t) {
      const int nword = (static_cast<int>(t.size()) - 1) / 4 + 2;
      w.push_back(256 * static_cast<int>(t.size()) + nword);
      for (int k = 1; k < nword; ++k) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) {
          const std::size_t c = static_cast<std::size_t>(4 * (k - 1) + b);
          v |= static_cast<std::uint32_t>(c < t.size() ? static_cast<unsigned char>(t[c]) : ' ') << (8 * b);
        }
        w.push_back(static_cast<std::int32_t>(v));
      }
    };
    if (!name.empty()) item(name);
    for (const std::string& l : lines) item(l);
    const auto bits = [](float f) {
      std::int32_t v = 0;
      std::memcpy(&v, &f, 4);
      return v;
    };
    w[0] = bits(static_cast<float>(w.size()));
    w[1] = bits(static_cast<float>(iref));
    w[2] = bits(name.empty() ? 0.0f : static_cast<float>(100 + name.size()));
    w[3] = bits(lines.empty() ? 0.0f : static_cast<float>(100 * lines.size() + lines[0].size()));
    return w;
  }
  // The records of a data group NAME of one reference value at the data cursor, RECORDS[i] for
  // reference i + 1 (an empty one leaves its slot 0); its group for superelement().
  GroupSpec group(const std::string& name, std::int64_t code, const std::vector<std::vector<float>>& records) {
    std::vector<std::int64_t> slots;
    for (const std::vector<float>& r : records) slots.push_back(r.empty() ? 0 : record(r));
    const auto n = static_cast<std::int64_t>(records.size());
    return {name, code, {n}, {n}, slots};
  }
  // A HIERARCH record of superelement IREF with its children (0 an empty position).
  static std::vector<float> hierarch(int iref, int type, int index, int flag, int parent, const std::vector<int>& children) {
    std::vector<float> w = {0, static_cast<float>(iref), static_cast<float>(type), static_cast<float>(index),
                            static_cast<float>(flag), 0, static_cast<float>(parent), static_cast<float>(children.size())};
    for (const int c : children) w.push_back(static_cast<float>(c));
    w[0] = static_cast<float>(w.size());
    return w;
  }
  // The superelement's header records, PTAB record and RESULTS record (at the key cursor).
  void superelement(SuperelementSpec& se) {
    std::vector<std::int64_t> slots;
    for (GroupSpec& g : se.groups) {
      g.header = header(g.name, g.code, g.inuse, g.alloc, g.slots, g.nwh);
      slots.push_back(g.header);
    }
    const auto n = static_cast<std::int64_t>(slots.size());
    se.ptab = header("PTAB    ", 1, {n}, {n}, slots);
    poke_int(se.ptab + 3 + 5, se.iref);
    results(se.iref, se.ptab);
  }
  std::int64_t data_cursor() const { return data_; }
  // Records from integer word IP on (for a key table longer than the records' start).
  void move_data(std::int64_t ip) { data_ = ip; }

  // The usual file: leading record, superelements in order, IEND.
  void standard(std::vector<SuperelementSpec>& ses) {
    leading();
    for (SuperelementSpec& se : ses) superelement(se);
    iend();
  }

  // ---- The file ----
  void truncate(std::int64_t file_words) {
    words_.resize(static_cast<std::size_t>(file_words));
    truncated_ = true;
  }
  std::vector<unsigned char> image() const {
    ResultsFileWriter c = *this;
    if (!truncated_) c.grow(static_cast<std::int64_t>((c.words_.size() + 1023) / 1024 * 1024));
    // The written length in the leading record.
    if (c.words_.size() >= 5 && c.single(1) == 2051 && c.single(4) == 7 && c.single(7) == 2) {
      const std::int64_t mrc = truncated_ ? mrc_ : static_cast<std::int64_t>(c.words_.size());
      c.poke_single(8, lo(mrc));
      c.poke_single(9, hi(mrc));
    }
    if (narrow_ && c.words_.size() >= 5 && c.single(1) == 2051 && c.single(4) == 5 && c.single(7) == 1)
      c.poke_single(5, lo(truncated_ ? mrc_ : 2 * static_cast<std::int64_t>(c.words_.size())));
    std::vector<unsigned char> bytes(c.words_.size() * 8);
    for (std::size_t k = 0; k < c.words_.size(); ++k)
      for (int b = 0; b < 8; ++b) bytes[8 * k + static_cast<std::size_t>(b)] = static_cast<unsigned char>(c.words_[k] >> (8 * b));
    return bytes;
  }
  // The written length claimed by a truncated file.
  void claim_length(std::int64_t mrc) { mrc_ = mrc; }
  // REVERSED: the file as a machine of the other byte order writes it (integers reversed as
  // 8 bytes, single words as 4 bytes).
  void write(const std::string& path, bool reversed = false) const {
    std::vector<unsigned char> bytes = image();
    if (reversed)
      for (std::size_t w = 0; 8 * w + 7 < bytes.size(); ++w) {
        unsigned char* b = &bytes[8 * w];
        if (w < integer_.size() && integer_[w]) {
          std::reverse(b, b + 8);
        } else {
          std::reverse(b, b + 4);
          std::reverse(b + 4, b + 8);
        }
      }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  // The single word at the data cursor, and the cursor moved past N single words and one more.
  std::int64_t single_at_data() const { return narrow_ ? data_ : 2 * (data_ - 1) + 1; }
  void move_past(std::int64_t n) { data_ += narrow_ ? n + 1 : (n + 1) / 2 + 1; }
  static std::int32_t lo(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(v) & 0xffffffffULL); }
  static std::int32_t hi(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(v) >> 32); }
  void grow(std::int64_t words) {
    if (words > static_cast<std::int64_t>(words_.size())) {
      words_.resize(static_cast<std::size_t>(words), 0);
      integer_.resize(static_cast<std::size_t>(words), false);
    }
  }
  std::vector<std::uint64_t> words_;
  std::vector<bool> integer_;  // the word was written as one 8-byte integer
  std::int64_t cursor_ = 1;
  std::int64_t data_ = kDataStart;
  std::int64_t mrc_ = 0;
  bool truncated_ = false;
  bool narrow_ = false;  // four-byte integers
};

// Test-only writer of sequential results files from their layouts alone: formatted lines (a
// name in columns 1-8 and numbers in 16- or 24-column exponent fields, continuation lines with
// 8 blanks first) or unformatted records (4-byte little-endian length markers around each
// record; a name of 8 characters, then 4- or 8-byte little-endian reals). Damage comes from
// raw lines and records, truncate() and poke().
class SequentialFileWriter {
 public:
  explicit SequentialFileWriter(bool formatted) : formatted_(formatted) {}

  // A line of NAME (8 characters) and up to four VALUES.
  void line(const std::string& name, const std::vector<double>& values, bool wide = false) {
    std::string n = name;
    n.resize(8, ' ');
    if (formatted_) {
      raw(n + fields(values, wide));
    } else {
      std::string b = n;
      for (double v : values) append_real(b, v, wide);
      raw(b);
    }
  }
  // Values only: formatted, continuation lines of four; unformatted, one record.
  void values(const std::vector<double>& values, bool wide = false) {
    if (formatted_) {
      for (std::size_t k = 0; k < values.size(); k += 4) {
        const std::vector<double> part(values.begin() + static_cast<std::ptrdiff_t>(k),
                                       values.begin() + static_cast<std::ptrdiff_t>(std::min(k + 4, values.size())));
        raw("        " + fields(part, wide));
      }
    } else {
      std::string b;
      for (double v : values) append_real(b, v, wide);
      raw(b);
    }
  }
  // A line of text as it stands, or an unformatted record of these bytes.
  void raw(const std::string& text) {
    if (formatted_) {
      bytes_ += text + "\n";
      return;
    }
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string m(4, '\0');
    for (int b = 0; b < 4; ++b) m[static_cast<std::size_t>(b)] = static_cast<char>((n >> (8 * b)) & 0xff);
    bytes_ += m + text + m;
  }
  void truncate(std::size_t size) { bytes_.resize(std::min(size, bytes_.size())); }
  void poke(std::size_t at, unsigned char v) { bytes_.at(at) = static_cast<char>(v); }
  std::size_t size() const { return bytes_.size(); }
  void write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }

 private:
  static std::string fields(const std::vector<double>& values, bool wide) {
    std::string t;
    char buf[64];
    for (double v : values) {
      std::snprintf(buf, sizeof buf, wide ? "%24.16E" : "%16.8E", v);
      t += buf;
    }
    return t;
  }
  static void append_real(std::string& b, double v, bool wide) {
    char c[8];
    if (wide) {
      std::memcpy(c, &v, 8);
    } else {
      const float f = static_cast<float>(v);
      std::memcpy(c, &f, 4);
    }
    b.append(c, wide ? 8 : 4);
  }
  bool formatted_;
  std::string bytes_;
};

}  // namespace restest

