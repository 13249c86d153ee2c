// The series readers, result alternatives and hotspot stresses on damaged records: the input is
// a list of records (a group byte, a word count byte, then that many little-endian 4-byte
// reals), stored through the results layer with their reference words held to small values,
// the file saved and opened again; then every reader runs over small element, node, station
// and hotspot numbers and the stress codes.
#include "fuzz_support.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/hotspot.h"
#include "app/resalts.h"
#include "app/series.h"
#include "results/records.h"
#include "results/resfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

namespace {

struct Group {
  const char* name;
  int refs;      // reference values
  int ref_word;  // first reference word
  int tabcode;
};
constexpr std::array<Group, 8> kGroups = {{{"RDSERIES", 1, 2, 1},
                                           {"GELMNT1", 1, 3, 31},
                                           {"GNODE", 1, 3, 31},
                                           {"RVABSCIS", 2, 2, 2},
                                           {"RVORDINA", 2, 2, 2},
                                           {"RDBFOST", 1, 2, 1},
                                           {"RDBHSLOC", 1, 2, 1},
                                           {"RDMATRIX", 1, 2, 1}}};

void store_records(const std::uint8_t* data, std::size_t size) {
  std::array<bool, kGroups.size()> made{};
  std::size_t at = 0;
  for (int records = 0; records < 64 && at + 2 <= size; ++records) {
    const Group& g = kGroups[data[at] % kGroups.size()];
    const int n = 1 + data[at + 1] % 64;
    at += 2;
    std::vector<float> words(static_cast<std::size_t>(n + 1), 0.0F);
    for (int k = 1; k <= n && at + 4 <= size; ++k, at += 4) std::memcpy(&words[static_cast<std::size_t>(k)], data + at, 4);
    words.resize(std::max<std::size_t>(words.size(), static_cast<std::size_t>(g.ref_word + g.refs)), 0.0F);
    words[0] = static_cast<float>(words.size());
    for (int r = 0; r < g.refs; ++r) {
      float& ref = words[static_cast<std::size_t>(g.ref_word - 1 + r)];
      const int v = std::isfinite(ref) ? static_cast<int>(std::fmod(std::fabs(ref), 8.0F)) : 0;
      ref = static_cast<float>(1 + v);
    }
    int st = 0;
    const std::size_t gi = static_cast<std::size_t>(&g - kGroups.data());
    if (!made[gi]) {
      res::PTAB73(g.name, {-1, 0, 0}, g.tabcode, st);
      if (st < 0) continue;
      made[gi] = true;
    }
    res::PRES73(g.name, static_cast<int>(words.size()), words, static_cast<int>(words.size()), st);
  }
}

void read_all() {
  int record = 0, n = 0, first = 0, last = 0, status = 0;
  int kind = 0, number = 0, point = 0, rtype = 0, comp = 0;
  rep::AltList alts;
  int count = 0, deflt = 0;
  rep::SeriesTitle title;
  for (int ref = 1; ref <= 4; ++ref) app::REAHI2(ref, 1, 0.0F, 0.0F, kind, number, point, rtype, comp, n, first, last, status);
  const std::vector<std::int32_t> records = {1, 2, 3};
  const std::vector<float> factors = {1.0F, -0.5F, 2.0F};
  app::CMBSER(3, records, factors, 0.0F, 0.0F, first, last, status);
  for (int loc = 1; loc <= 3; ++loc) {
    int found = 0;
    app::EXSELM(loc, found);
    app::EXSNOD(loc, found);
    app::STRPAV(loc, 40, alts, count, deflt);
    app::RTPNAV(loc, 40, alts, count, deflt);
    for (int station = 1; station <= 2; ++station) {
      app::RTYPAV(loc, station, 40, alts, count, deflt);
      app::REAHIS(1, loc, station, 6, 1, 0.5F, 3.0F, 1, record, n, first, last, status);
      app::REAHIS(2, loc, station, 1, 1, 0.0F, 0.0F, 1, record, n, first, last, status);
      for (int type : {4, 5, 6}) app::CTYPAV(loc, station, type, 40, alts, count, deflt, status);
      app::CTPNAV(loc, 1, 40, alts, count, deflt, status);
      int nhot = 0;
      app::HOTSAV(loc, station, 2, nhot, 40, deflt, alts, count, status);
      app::HotspotSweep(true);
      for (int hotspot = 0; hotspot <= 2; ++hotspot)
        for (int code : {1, 2, 3, 11, 99}) app::CALHOT(hotspot, loc, station, code, 0.0F, 0.0F, n, title, first, last, status);
      app::HotspotSweep(false);
      svc::MSGCLR();
    }
  }
}

}  // namespace

static int run_input(const std::uint8_t* data, std::size_t size) {
  fuzz::reset_all();
  fuzz::run_counting_exits([&] {
    // The message module first: the toolkit's start-up reports through it.
    svc::TELUMA(6, 10, 10);
    int ncda = 10, status = 0;
    const std::int32_t cd_units[] = {0, 0};
    const std::int32_t md_units[] = {-12};
    res::DUXTOL(6, -1, ncda, cd_units, 1, md_units, status);
    if (status != 0) return;
    std::string word = "NEW                 ";
    std::remove("series.duv");
    res::OPEN73(1, "", "series.duv", "", word);
    store_records(data, size);
    int st = 0;
    res::PSEL73(1, st);
    res::CLOS73(1, st);
    word = "OLD                 ";
    res::OPEN73(1, "", "series.duv", "", word);
    if (word.starts_with("RESULTS")) {
      int iref = 0;
      res::CSEL73(iref, st);
      iref = 1;
      res::CSEL73(iref, st);
      read_all();
    }
    res::CLOS73(1, st);
  });
  if (dov::Params().is_open) {
    dov::Params().IERR = 0;
    dov::MACL02(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
