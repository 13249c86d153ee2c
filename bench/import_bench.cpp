// The table import: a 500,000-step formatted table of a time and 3 columns imported by MOVTSW
// into a new addressable results file (opened, imported, saved and closed), beside a plain loop
// over the same file: line reads, std::from_chars per token, and positioned writes of the same
// floats in blocks of 1000 steps per column. Steps per second in the counters; the import's
// target is to stay within twice the plain loop's time.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tsrimp.h"
#include "app/tsrtab.h"
#include "cmdinput/cmdinput.h"
#include "dov/dovpar.h"
#include "platform/dovfile.h"
#include "platform/recio.h"
#include "results/duxtol.h"
#include "results/resfile.h"
#include "scratch.h"
#include "services/files.h"
#include "services/teluma.h"
#include "services/tovrik.h"

namespace {

constexpr int kSteps = 500000;
constexpr int kColumns = 3;
// Steps gathered per column before a write: a full block puts out four runs of 4000 bytes, time
// first and then the three columns.
constexpr int kBlock = 1000;
constexpr int kQuietUnit = 60;
constexpr int kAnswerUnit = 61;
constexpr int kTableUnit = 62;

std::string file_of(const char* name) { return (bench::scratch_folder() / name).string(); }

const std::string& table() {
  static const std::string path = [] {
    const std::string p = file_of("TABLE.DAT");
    std::ofstream out(p);
    out << "TIME SURGE HEAVE PITCH\n";
    char line[96];
    for (int i = 0; i < kSteps; ++i) {
      const double t = 0.05 * i;
      std::snprintf(line, sizeof line, "%.3f %.5f %.5f %.5f\n", t, 0.001 * (i % 977), -0.002 * (i % 353), 0.5 + 0.0001 * (i % 101));
      out << line;
    }
    return p;
  }();
  return path;
}

// The library may call a benchmark function several times while it settles the iteration count, so
// the set-up is guarded to run once per process.
void start() {
  static bool started = false;
  if (started) return;
  started = true;
  plat::OpenSpec quiet;
  // Messages are discarded unless IMPORT_BENCH_LOG names a file to keep them in.
  const char* log = std::getenv("IMPORT_BENCH_LOG");
  quiet.file = log != nullptr ? log : "/dev/null";
  (void)plat::ru_open(kQuietUnit, quiet);
  svc::PRTINI();
  svc::INIUNI(kQuietUnit);
  svc::TELUMA(kQuietUnit, 10, 10);
  cmd::CIRINI(10, 10000000, kAnswerUnit, kQuietUnit);
  int ncda = 10, st = 0;
  const std::int32_t cd[] = {15, 16};
  const std::int32_t md[] = {-13};
  res::DUXTOL(kQuietUnit, kQuietUnit, ncda, cd, 1, md, st);
  dov::Params().IW = kQuietUnit;
}

// The answers of the naming question (Specify, a blank name and description: no names).
void answers() {
  const std::string path = file_of("answers.txt");
  // The temporary stream is destroyed at the end of this statement, so the three empty lines are
  // written out before the unit is opened on them. The close that follows frees the unit from the
  // previous round; in the first round it has nothing to close, hence the ignored result.
  std::ofstream(path) << "\n\n\n";
  (void)plat::ru_close(kAnswerUnit);
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = plat::OpenStatus::Old;
  (void)plat::ru_open(kAnswerUnit, spec);
}

void BM_ImportTable(benchmark::State& state) {
  start();
  const std::string path = table();
  const std::string duv = file_of("IMPORT.DUV");
  for (auto _ : state) {
    // Writing the answers and resetting the table state are preparation for a round and stay out
    // of the measured time.
    state.PauseTiming();
    answers();
    app::tsrtab_reset_for_tests();
    state.ResumeTiming();
    std::string word = "NEW";
    word.resize(20, ' ');
    res::OPEN73(1, "", duv, "", word);
    int in = 1, out = 1, st = 0;
    res::ASGN73(in, "KAVRIN", out, "KAVRIN", 0, st);
    int ios = 0;
    svc::OPNRED(kTableUnit, "", path, "", "OLD", "FORMATTED", ios);
    app::MOVTSW(kTableUnit, st);
    // Reporting the error does not leave the round, so the results file is still closed below; the
    // loop ends afterwards.
    if (ios != 0 || st != 0) state.SkipWithError("import failed");
    res::CLOS73(1, st);
  }
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_PlainLoop(benchmark::State& state) {
  const std::string path = table();
  const std::string out = file_of("PLAIN.DAT");
  // Column c starts at element c * 1000, with time as column 0: step 5 of column 2 lies in element
  // 2005.
  std::vector<float> block(static_cast<std::size_t>(kColumns + 1) * kBlock);
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    int err = 0;
    // Removed first because the open accepts an existing file, and a round should start from an
    // empty one.
    std::remove(out.c_str());
    const int fd = plat::dov_open(out, plat::DovOpen::CreateOrOpen, err);
    char line[1025];
    int n = 0;
    std::int64_t at = 0;
    // Writes the n filled steps of every column one after another and moves the offset on, by
    // 16000 bytes for a full block.
    auto flush = [&] {
      for (int c = 0; c <= kColumns; ++c) {
        (void)plat::dov_pwrite(fd, &block[static_cast<std::size_t>(c) * kBlock], n * 4, at, err);
        at += n * 4;
      }
      n = 0;
    };
    while (std::fgets(line, sizeof line, f) != nullptr) {
      const char* p = line;
      const char* end = line + std::char_traits<char>::length(line);
      float v[kColumns + 1];
      int got = 0;
      while (got <= kColumns) {
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
        if (p >= end) break;
        const auto r = std::from_chars(p, end, v[got]);
        // On the heading, TIME is no number, so got stays 0 and the line is dropped below.
        if (r.ec != std::errc{}) break;
        p = r.ptr;
        ++got;
      }
      if (got != kColumns + 1) continue;  // the heading
      for (int c = 0; c <= kColumns; ++c) block[static_cast<std::size_t>(c) * kBlock + static_cast<std::size_t>(n)] = v[c];
      // The flush sets n back to 0; without that, step 1000 of one column would land on step 0 of
      // the next.
      if (++n == kBlock) flush();
    }
    // Writes a last partial block. With 500,000 steps the blocks come out even, so n is 0 here and
    // the lengths are zero.
    flush();
    (void)plat::dov_close(fd, err);
    std::fclose(f);
  }
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ImportTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
