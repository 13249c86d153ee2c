// A dump of a program data base file through the store API: every instance of the main
// directory's types and, per selection, of the program's data types and the name types, one
// line each with its type, pointer and data words. Two data bases with equal dumps hold the
// same contents.
#pragma once

#include <cstdint>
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

// The dump of the data base file PATH, or a line beginning "ERROR" when it cannot be read.
inline std::string DumpDataBase(const std::string& path) {
  constexpr int kUnit = 41;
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
  if (plat::ru_open(kUnit, spec) != 0) return "ERROR: cannot open " + path;
  std::string ident(10, ' ');
  std::int32_t version = 0;
  int status = 0;
  store::NPGFIL(kUnit, -1, 0, ident, version, status);
  if (status != 0) return "ERROR: not a data base: " + path;
  std::ostringstream out;
  out << "identification " << ident << " version " << version << '\n';
  for (std::int32_t type : {1000, 1010, 1020, 1030}) dump_type(type, out);
  int selections = 0, records = 0;
  store::CNTSEL(selections, records, status);
  for (int rank = 1; rank <= selections; ++rank) {
    std::int32_t a = 0, b = 0;
    store::GSELNO(rank, a, b, status);
    store::CURSEL(a, b, status);
    out << "selection " << a << ' ' << b << '\n';
    for (std::int32_t type : app::kProgramTypes) dump_type(type, out);
    dump_type(store::kNameEntryType, out);
    dump_type(store::kNameNodeType, out);
  }
  store::CURSEL(-1, 0, status);
  store::CLSFIL(kUnit, -1);
  (void)plat::ru_close(kUnit);
  return out.str();
}

}  // namespace e2e_test
