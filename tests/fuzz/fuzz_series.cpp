// The series readers, result alternatives and hotspot stresses on damaged records. The input is
// three bytes choosing the readers and where they look (see Choice), then a list of records (a
// group byte, a word count byte, then that many little-endian 4-byte reals), stored through the
// results layer with their reference words held to small values, the file saved and opened
// again; then the chosen readers run. The input chooses rather than every reader running over
// every place: that sweep (90 hotspot stresses among them) took more of an input's time than
// storing and reopening the file.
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

// What the first three bytes choose: a set of reader families (bit k of the first byte runs
// family k of read_chosen), the element or node and the station (second byte), and the
// hotspot, stress code and whether CALHOT runs within an all-hotspots sweep (third byte).
struct Choice {
  unsigned families = 0;
  int loc = 1, station = 1, ref = 1;
  int hotspot = 0, code = 1;
  bool sweep = false;
};
constexpr std::size_t kChoiceBytes = 3;
// The stress codes CALHOT knows, and one it does not.
constexpr std::array<int, 9> kStressCodes = {1, 2, 3, 6, 7, 11, 12, 23, 99};

Choice choose(const std::uint8_t* data, std::size_t size) {
  Choice c;
  if (size < kChoiceBytes) return c;
  c.families = data[0];
  c.loc = 1 + data[1] % 3;
  c.station = 1 + (data[1] / 3) % 2;
  c.ref = 1 + (data[1] / 6) % 4;
  c.hotspot = data[2] % 3;
  c.code = kStressCodes[(data[2] / 3) % kStressCodes.size()];
  c.sweep = (data[2] & 0x80) != 0;
  return c;
}

void read_chosen(const Choice& c) {
  int record = 0, n = 0, first = 0, last = 0, status = 0;
  int kind = 0, number = 0, point = 0, rtype = 0, comp = 0;
  rep::AltList alts;
  int count = 0, deflt = 0;
  rep::SeriesTitle title;
  auto runs = [&](int family) { return (c.families >> family & 1U) != 0; };
  if (runs(0)) app::REAHI2(c.ref, 1, 0.0F, 0.0F, kind, number, point, rtype, comp, n, first, last, status);
  if (runs(1)) {
    const std::vector<std::int32_t> records = {1, 2, 3};
    const std::vector<float> factors = {1.0F, -0.5F, 2.0F};
    app::CMBSER(3, records, factors, 0.0F, 0.0F, first, last, status);
  }
  if (runs(2)) {
    int found = 0;
    app::EXSELM(c.loc, found);
    app::EXSNOD(c.loc, found);
    app::STRPAV(c.loc, 40, alts, count, deflt);
    app::RTPNAV(c.loc, 40, alts, count, deflt);
  }
  if (runs(3)) app::RTYPAV(c.loc, c.station, 40, alts, count, deflt);
  if (runs(4)) {
    app::REAHIS(1, c.loc, c.station, 6, 1, 0.5F, 3.0F, 1, record, n, first, last, status);
    app::REAHIS(2, c.loc, c.station, 1, 1, 0.0F, 0.0F, 1, record, n, first, last, status);
  }
  if (runs(5)) {
    for (int type : {4, 5, 6}) app::CTYPAV(c.loc, c.station, type, 40, alts, count, deflt, status);
    app::CTPNAV(c.loc, 1, 40, alts, count, deflt, status);
  }
  if (runs(6)) {
    int nhot = 0;
    app::HOTSAV(c.loc, c.station, 2, nhot, 40, deflt, alts, count, status);
  }
  if (runs(7)) {
    // In a sweep the force series read for the first hotspot are kept for the next ones.
    if (c.sweep) {
      app::HotspotSweep(true);
      for (int hotspot = 0; hotspot <= 2; ++hotspot)
        app::CALHOT(hotspot, c.loc, c.station, c.code, 0.0F, 0.0F, n, title, first, last, status);
      app::HotspotSweep(false);
    } else {
      app::CALHOT(c.hotspot, c.loc, c.station, c.code, 0.0F, 0.0F, n, title, first, last, status);
    }
  }
  svc::MSGCLR();
}

}  // namespace

static int run_input(const std::uint8_t* data, std::size_t size) {
  const Choice choice = choose(data, size);
  const std::size_t skip = std::min(size, kChoiceBytes);
  data += skip;
  size -= skip;
  fuzz::reset_all();
  fuzz::run_counting_exits([&] {
    // The message module first: the toolkit's start-up reports through it.
    svc::TELUMA(6, 10, 10);
    int ncda = 10, status = 0;
    // The master file and the CD-file: without them no CD-array, so no pointer table, is had.
    const std::int32_t cd_units[] = {15, 16};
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
      read_chosen(choice);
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
