// Test fixture of the data handling system: a fresh state, a private folder for files and the
// print unit captured in a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dov/dovalloc.h"
#include "dov/dovarea.h"
#include "dov/dovcda.h"
#include "dov/dovcat.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "dov/dovmdf.h"
#include "dov/dovopen.h"
#include "dov/dovpar.h"
#include "dov/dovpool.h"
#include "platform/dovfile.h"
#include "platform/sysfile.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "tests/support/test_support.h"

namespace dovtest {

using dov::i64;
namespace fs = std::filesystem;

constexpr int kPrintUnit = 77;
constexpr int kPagedUnit = 78;

class DovTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    mxtest::reset_all_modules();
    dov::dov_reset_all_for_tests();
    plat::clear_faults();
    plat::dov_reset_for_tests();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("dovtest-" + std::to_string(rd()));
    fs::create_directories(dir);
    plat::OpenSpec spec;
    spec.file = (dir / "print.txt").string();
    spec.status = plat::OpenStatus::Unknown;
    ASSERT_EQ(plat::ru_open(kPrintUnit, spec), 0);
    dov::Params().IW = kPrintUnit;
    spec.file = (dir / "paged.txt").string();
    ASSERT_EQ(plat::ru_open(kPagedUnit, spec), 0);
    svc::PRTINI();
    svc::INIUNI(kPagedUnit);
    svc::teluma_reset_for_tests();
    svc::TELUMA(kPagedUnit, 10, 10);
  }

  void TearDown() override {
    // The files of an open system are closed: the next test's scratch files take their names.
    if (dov::Params().is_open) {
      dov::Params().IERR = 0;
      dov::MACL02(0);
    }
    (void)plat::ru_close(kPrintUnit);
    (void)plat::ru_close(kPagedUnit);
    plat::clear_faults();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Everything written on the print unit so far.
  std::string printed() {
    (void)plat::ru_flush(kPrintUnit);
    std::ifstream in(dir / "print.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Everything written through the paged print output.
  std::string paged() {
    (void)plat::ru_flush(kPagedUnit);
    std::ifstream in(dir / "paged.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void write_bytes(const std::string& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<unsigned char> read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Opens the system with MD-files on scratch files (units 11, 12, ...) and no CD storage.
  void open_system(i64 nmdf, i64 lengt, i64 nwr) {
    i64 v = lengt;
    dov::IDHS00("LENGT", v, 1);
    v = nwr;
    dov::IDHS00("NWR", v, 1);
    i64 ncda = 10, nsf = 0, n = nwr;
    std::vector<i64> mnws(static_cast<std::size_t>(nmdf), 1), mmdfu;
    for (i64 j = 0; j < nmdf; ++j) mmdfu.push_back(11 + j);
    std::vector<i64> mnwsr, mcdfu{0, 0}, msfu;
    dov::OPEN00(ncda, nmdf, nsf, n, mnwsr, mnws, mcdfu, mmdfu, msfu);
    ASSERT_EQ(dov::Params().IERR, 0) << printed();
  }

  // Opens the system with NMDF MD-files on scratch files (units 11, 12, ...), each taking
  // allocations, and NCDA CD-arrays on a master file and a CD-file (units 15 and 16).
  void open_storage(i64 nmdf, i64 lengt, i64 nwr, i64 ncda) {
    i64 v = lengt;
    dov::IDHS00("LENGT", v, 1);
    v = nwr;
    dov::IDHS00("NWR", v, 1);
    i64 cdas = ncda, nsf = 0, n = nwr;
    std::vector<i64> mnws(static_cast<std::size_t>(nmdf), 1), mmdfu;
    for (i64 j = 0; j < nmdf; ++j) mmdfu.push_back(11 + j);
    std::vector<i64> mnwsr, mcdfu{15, 16}, msfu;
    dov::OPEN00(cdas, nmdf, nsf, n, mnwsr, mnws, mcdfu, mmdfu, msfu);
    ASSERT_EQ(dov::Params().IERR, 0) << printed();
  }

  // Puts the named file NAME behind MD-file J's packet (as the MD-file open does).
  void attach_named(i64 j, const std::string& name, i64 istat, i64 mrc) {
    const i64 indx = 19 * j;
    (void)dov::ICLO00(indx - 18);
    i64 mx = 0;
    ASSERT_EQ(dov::ICAT00(indx - 18, dov::Params().NWR, mx, 10 + j, name, istat, 2), 0)
        << printed();
    dov::PkUNIT(indx) = indx - 18;
    dov::PkMaxLength(indx) = mx;
    dov::PkMRC(indx) = mrc;
  }
};

}  // namespace dovtest
