// A dump of a program data base file through the store API: every instance of the main
// directory's types and, per selection, of the program's data types and the name types, one
// line each with its type, pointer and data words. Two data bases with equal dumps hold the
// same contents.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/dbase.h"
#include "platform/recio.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/names.h"

namespace e2e_test {

inline void dump_type(std::int32_t type, std::ostringstream& out) {
  for (std::int32_t p = store::GPTNXT(type, 1); p != store::NULPTR();
       p = store::GPTNXT(type, p)) {
    store::PoolPos pos = 0;
    int size = 0;
    store::BUFDAT(type, p, pos, size);
    std::vector<std::int32_t> words(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0) store::GEINAR(pos, 0, size, words);
    out << "type " << type << " pointer " << p << ":";
    for (std::int32_t w : words) out << ' ' << w;
    out << '\n';
  }
}

// Opens the data base file PATH read-only on UNIT with the store started afresh; an empty text,
// or the reason it cannot be read. HEADER: its identification and version.
inline std::string open_for_dump(const std::string& path, int unit, std::string& header) {
  plat::ru_reset_for_tests();
  svc::teluma_reset_for_tests();
  svc::TELUMA(0, 5, 5);
  store::bruvik_reset_for_tests();
  store::ludra_reset_for_tests();
  store::BRUVIK(4, 4, 4, 4, 4, 8);
  store::NITPGA("RB3320", 0, 20, 20, 1, 1, 4);
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = plat::OpenStatus::Old;
  spec.read_only = true;
  spec.form = plat::Form::Unformatted;
  spec.access = plat::Access::Direct;
  spec.record_length = 65536;
  if (plat::ru_open(unit, spec) != 0) return "ERROR: cannot open " + path;
  std::string ident(10, ' ');
  std::int32_t version = 0;
  int status = 0;
  store::NPGFIL(unit, -1, 0, ident, version, status);
  if (status != 0) return "ERROR: not a data base: " + path;
  header = "identification " + ident + " version " + std::to_string(version);
  return "";
}

// Calls EACH(a, b) with every selection (A, B) current in turn, then closes the file.
template <typename F>
void for_each_selection(int unit, F each) {
  int selections = 0, records = 0, status = 0;
  store::CNTSEL(selections, records, status);
  for (int rank = 1; rank <= selections; ++rank) {
    std::int32_t a = 0, b = 0;
    store::GSELNO(rank, a, b, status);
    store::CURSEL(a, b, status);
    each(a, b);
  }
  store::CURSEL(-1, 0, status);
  store::CLSFIL(unit, -1);
  (void)plat::ru_close(unit);
}

// The dump of the data base file PATH, or a line beginning "ERROR" when it cannot be read.
inline std::string DumpDataBase(const std::string& path) {
  constexpr int kUnit = 41;
  std::string header;
  if (std::string error = open_for_dump(path, kUnit, header); !error.empty()) return error;
  std::ostringstream out;
  out << header << '\n';
  for (std::int32_t type : {1000, 1010, 1020, 1030}) dump_type(type, out);
  for_each_selection(kUnit, [&](std::int32_t a, std::int32_t b) {
    out << "selection " << a << ' ' << b << '\n';
    for (std::int32_t type : app::kProgramTypes) dump_type(type, out);
    dump_type(store::kNameEntryType, out);
    dump_type(store::kNameNodeType, out);
  });
  return out.str();
}

// The result instances of the data base file PATH, one line each: "selection A B", then
// "KEY type T 'TEXT' i IDATA... p PDATA..." (texts without trailing blanks, reals as written
// by the stream). WITH_RDATA adds " r RDATA..." to each line.
inline std::string DescribeDataBase(const std::string& path, bool with_rdata = false) {
  constexpr int kUnit = 42;
  std::string header;
  if (std::string error = open_for_dump(path, kUnit, header); !error.empty()) return error;
  std::ostringstream out;
  auto text = [](const std::vector<std::int32_t>& w, std::size_t from) {
    std::string t;
    for (std::size_t k = from; k < from + 20 && k < w.size(); ++k)
      for (int b = 3; b >= 0; --b) t.push_back(static_cast<char>((static_cast<std::uint32_t>(w[k]) >> (8 * b)) & 0xFF));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    return t;
  };
  for_each_selection(kUnit, [&](std::int32_t a, std::int32_t b) {
    out << "selection " << a << ' ' << b << '\n';
    for (std::int32_t type : app::kProgramTypes) {
      for (std::int32_t p = store::GPTNXT(type, 1); p != store::NULPTR(); p = store::GPTNXT(type, p)) {
        store::PoolPos pos = 0;
        int size = 0;
        store::BUFDAT(type, p, pos, size);
        std::vector<std::int32_t> w(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) store::GEINAR(pos, 0, size, w);
        if (w.size() < 44) continue;
        out << text(w, 0) << " type " << w[40] << " '" << text(w, 20) << "' i";
        const std::size_t ni = static_cast<std::size_t>(w[41]), np = static_cast<std::size_t>(w[42]);
        for (std::size_t k = 0; k < ni && 44 + k < w.size(); ++k) out << ' ' << w[44 + k];
        out << " p";
        for (std::size_t k = 0; k < np && 44 + ni + k < w.size(); ++k) {
          float f = 0.0F;
          std::memcpy(&f, &w[44 + ni + k], 4);
          out << ' ' << f;
        }
        if (with_rdata) {
          out << " r";
          const std::size_t nr = static_cast<std::size_t>(w[43]);
          for (std::size_t k = 0; k < nr && 44 + ni + np + k < w.size(); ++k) {
            float f = 0.0F;
            std::memcpy(&f, &w[44 + ni + np + k], 4);
            out << ' ' << f;
          }
        }
        out << '\n';
      }
    }
  });
  return out.str();
}

}  // namespace e2e_test
