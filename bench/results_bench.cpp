// A 500,000-value series as 500 records of 1004 words: written by PRES73 to a new addressable
// results file (saved and closed) and read back by GRES73 and by GREM73 in stretches, beside
// positioned writes and reads of the same bytes; copied by MRES73 to the formatted form and
// back, beside a std::to_chars / std::from_chars loop over the same lines; and a time series of
// 500,000 steps (abscissas and ordinates in blocks of 1000 values) read into the work arrays by
// REAHI2, beside positioned reads of the same value bytes into two arrays. Files live in the
// run's scratch folder (in the page cache).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/resins.h"
#include "app/series.h"
#include "dov/dovpar.h"
#include "platform/dovfile.h"
#include "platform/recio.h"
#include "results/duxtol.h"
#include "results/records.h"
#include "results/resfile.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "scratch.h"

namespace {

// A series is 500 * 1004 * 4 = 2,008,000 bytes, the figure every record benchmark reports per
// pass. The byte count and the file offsets are widened to 64 bits before multiplying, so larger
// constants do not overflow an int.
constexpr int kRecords = 500;
constexpr int kWords = 1004;
constexpr std::int64_t kBytes = std::int64_t{kRecords} * kWords * 4;
constexpr int kQuietUnit = 60;

std::string file_of(const char* name) { return (bench::scratch_folder() / name).string(); }

// Sets up the message unit and the results layer once per process. Each benchmark that goes
// through that layer calls it first; the peers do without it. The static flag turns later calls
// into no-ops, so the benchmarks can run in any order or be filtered.
void start() {
  static bool started = false;
  if (started) return;
  started = true;
  plat::OpenSpec quiet;
  // Messages are discarded unless RESULTS_BENCH_LOG names a file to collect them, which helps when
  // a benchmark fails.
  const char* log = std::getenv("RESULTS_BENCH_LOG");
  quiet.file = log != nullptr ? log : "/dev/null";
  (void)plat::ru_open(kQuietUnit, quiet);
  svc::PRTINI();
  svc::INIUNI(kQuietUnit);
  svc::TELUMA(kQuietUnit, 10, 10);
  int ncda = 10, st = 0;
  const std::int32_t cd[] = {15, 16};
  const std::int32_t md[] = {-12, -13};
  res::DUXTOL(kQuietUnit, kQuietUnit, ncda, cd, 2, md, st);
  dov::Params().IW = kQuietUnit;
}

// The status goes to OPEN73 as a 20-character word padded with blanks: "NEW" becomes three letters
// and 17 blanks. The word is passed on and returned, and the callers here ignore it.
std::string open(const std::string& path, const char* status) {
  std::string word = status;
  word.resize(20, ' ');
  res::OPEN73(1, "", path, "", word);
  return word;
}

// One buffer serves all records: the first word holds the length 1004, the second the record
// number, and word k (from 0) holds k / 2, so the last is 501.5. Only the second word changes
// between records.
void write_series(const std::string& path) {
  (void)open(path, "NEW");
  std::vector<float> rec(kWords);
  for (int k = 0; k < kWords; ++k) rec[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k);
  rec[0] = kWords;
  int st = 0;
  for (int r = 1; r <= kRecords; ++r) {
    rec[1] = static_cast<float>(r);
    res::PRES73("RVORDINA", kWords, rec, kWords, st);
  }
  // PSEL73 comes before CLOS73 wherever a results file has been written; the paths that only read
  // close without it.
  res::PSEL73(1, st);
  res::CLOS73(1, st);
}

void BM_WriteRecords(benchmark::State& state) {
  start();
  const std::string path = file_of("W.DUV");
  for (auto _ : state) write_series(path);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_WritePeer(benchmark::State& state) {
  const std::string path = file_of("P.DAT");
  std::vector<float> rec(kWords, 1.0f);
  for (auto _ : state) {
    int err = 0;
    // CreateOrOpen would otherwise reuse the previous pass's file, and the writes would overwrite
    // existing blocks instead of growing a new file.
    std::remove(path.c_str());
    const int fd = plat::dov_open(path, plat::DovOpen::CreateOrOpen, err);
    for (int r = 0; r < kRecords; ++r)
      (void)plat::dov_pwrite(fd, rec.data(), kWords * 4, std::int64_t{r} * kWords * 4, err);
    // The results file's save ends with one fsync of the file; so does the peer, so that both
    // wait for the disk alike.
    (void)plat::dov_fsync(fd, err);
    (void)plat::dov_close(fd, err);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ReadRecords(benchmark::State& state) {
  start();
  const std::string path = file_of("R.DUV");
  // The file is written once, outside the timing; each timed pass then opens, selects, reads 500
  // records and closes.
  write_series(path);
  std::vector<float> rec(kWords);
  double sum = 0;
  for (auto _ : state) {
    (void)open(path, "OLD");
    int iref = 0, st = 0;
    res::CSEL73(iref, st);
    for (int r = 1; r <= kRecords; ++r) {
      int nwr = 0;
      // The references 1 to 500 are the numbers write_series put in the second word of the
      // records.
      const int ref[] = {r};
      res::GRES73("RVORDINA", nwr, ref, 1, rec, kWords, st);
      sum += rec[static_cast<std::size_t>(kWords - 1)];
    }
    res::CLOS73(1, st);
  }
  // Using the sum keeps the compiler from dropping the reads' results. Each pass should add 500 *
  // 501.5 = 250,750.
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ReadPeer(benchmark::State& state) {
  const std::string path = file_of("Q.DAT");
  std::vector<float> rec(kWords, 1.0f);
  int err = 0;
  {
    // The file is filled and closed before timing, so a timed pass covers its own open, reads and
    // close, as in BM_ReadRecords.
    const int fd = plat::dov_open(path, plat::DovOpen::CreateOrOpen, err);
    for (int r = 0; r < kRecords; ++r)
      (void)plat::dov_pwrite(fd, rec.data(), kWords * 4, std::int64_t{r} * kWords * 4, err);
    (void)plat::dov_close(fd, err);
  }
  double sum = 0;
  for (auto _ : state) {
    const int fd = plat::dov_open(path, plat::DovOpen::ReadOnly, err);
    for (int r = 0; r < kRecords; ++r) {
      (void)plat::dov_pread(fd, rec.data(), kWords * 4, std::int64_t{r} * kWords * 4, err);
      sum += rec[static_cast<std::size_t>(kWords - 1)];
    }
    (void)plat::dov_close(fd, err);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ReadStretches(benchmark::State& state) {
  start();
  const std::string path = file_of("S.DUV");
  write_series(path);
  std::vector<float> part(kWords / 2);
  double sum = 0;
  for (auto _ : state) {
    (void)open(path, "OLD");
    int iref = 0, st = 0;
    res::CSEL73(iref, st);
    for (int r = 1; r <= kRecords; ++r) {
      const int ref[] = {r};
      // Positions count from 1 and a stretch is 502 words, so ipos takes 1 and 503 and stops at
      // 1005. The two stretches cover the record exactly only while kWords is even.
      for (int ipos = 1; ipos <= kWords; ipos += kWords / 2) {
        int nwr = 0, nrec = kWords / 2;
        res::GREM73("RVORDINA", nwr, ref, 1, ipos, part, nrec, st);
        sum += part[0];
      }
    }
    res::CLOS73(1, st);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The copy writes lines on unit 61 and reads them back on unit 62, both clear of the message unit
// 60.
constexpr int kFmtUnit = 61;

// The series to formatted lines and back into a new addressable file.
void BM_CopyFormatted(benchmark::State& state) {
  start();
  const std::string direct = file_of("C.DUV"), lines = file_of("C.FMT"), back = file_of("B.DUV");
  write_series(direct);
  for (auto _ : state) {
    int st = 0;
    (void)open(direct, "OLD");
    int iref = 0;
    res::CSEL73(iref, st);
    plat::OpenSpec out{lines, plat::OpenStatus::Unknown, plat::Form::Formatted};
    (void)plat::ru_open(kFmtUnit, out);
    int none = 0, u = kFmtUnit;
    // The source comes first and the target second: here the open results file goes to the
    // formatted unit, and the second leg swaps the two pairs.
    res::ASGN73(none, "DEFAULT", u, "FORMATTED", 0, st);
    res::MRES73(10, st);
    (void)plat::ru_close(kFmtUnit);
    res::CLOS73(1, st);
    // Each pass opens this file as NEW, so the one left by the pass before has to go first.
    std::remove(back.c_str());
    (void)open(back, "NEW");
    plat::OpenSpec in{lines, plat::OpenStatus::Old, plat::Form::Formatted};
    (void)plat::ru_open(kFmtUnit + 1, in);
    int v = kFmtUnit + 1;
    res::ASGN73(v, "FORMATTED", none, "DEFAULT", 0, st);
    res::MRES73(10, st);
    res::PSEL73(1, st);
    (void)plat::ru_close(kFmtUnit + 1);
    res::CLOS73(1, st);
  }
  // The series is counted once per pass although it is copied out and back; BM_CopyPeer counts the
  // same way.
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The same values as lines of four 16-column fields behind 8 blanks, written with
// std::to_chars and read back with std::from_chars.
void BM_CopyPeer(benchmark::State& state) {
  const std::string path = file_of("P.FMT");
  std::vector<float> values(std::size_t{kRecords} * kWords);
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = 0.5f * static_cast<float>(k % kWords);
  double sum = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string line;
    char buf[32];
    for (std::size_t k = 0; k < values.size(); k += 4) {
      line.assign(8, ' ');
      for (std::size_t j = k; j < k + 4 && j < values.size(); ++j) {
        // Eight decimals give 14 characters, as in 5.01500000e+02, so two blanks fill the
        // 16-column field. A value needing more than 16 characters would make the padding count
        // wrap.
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(values[j]), std::chars_format::scientific, 8);
        line.append(static_cast<std::size_t>(16 - (r.ptr - buf)), ' ');
        line.append(buf, r.ptr);
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    // A line is 8 + 4 * 16 characters and a newline, 73 in all, so one fgets takes it whole. The
    // 502,000 values fill 125,500 lines with no short last line.
    char in[128];
    while (std::fgets(in, sizeof in, f) != nullptr) {
      for (int j = 0; j < 4; ++j) {
        // std::from_chars does not skip leading blanks, so the pointer is moved to the first
        // digit; the end bound keeps the parse inside its own field.
        const char* b = in + 8 + 16 * j;
        while (*b == ' ') ++b;
        double v = 0;
        std::from_chars(b, in + 8 + 16 * (j + 1), v);
        sum += v;
      }
    }
    std::fclose(f);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

constexpr int kSteps = 500000;
constexpr int kBlock = 1000;
// Only the 4,000,000 bytes of values are counted, not the four leading words of each block.
constexpr std::int64_t kSeriesBytes = std::int64_t{2} * kSteps * 4;

// The series header and its blocks, written through the results layer.
void write_time_series(const std::string& path) {
  (void)open(path, "NEW");
  int st = 0;
  res::PTAB73("RDSERIES", {-1, 0, 0}, 1, st);
  res::PTAB73("RVABSCIS", {-1, 0, 0}, 2, st);
  res::PTAB73("RVORDINA", {-1, 0, 0}, 2, st);
  // The first word is the header's own length, 14. The counts are stored as floats, which hold
  // whole numbers exactly up to 16,777,216.
  const std::vector<float> header = {14, 1, 0, 11, 0, 0, 2, 1, 1, 0, kSteps - 1, kSteps, 1, 1};
  res::PRES73("RDSERIES", 14, header, 14, st);
  std::vector<float> rec(4 + kBlock);
  for (const char* group : {"RVABSCIS", "RVORDINA"})
    for (int b = 1; b <= kSteps / kBlock; ++b) {
      rec[0] = 4 + kBlock;
      rec[1] = 1;
      rec[2] = static_cast<float>(b);
      // Values run on across blocks: block 2 starts at 1000 and block 500 ends at 499,999. Both
      // groups hold the same numbers, each equal to its step index, and the fourth word stays
      // zero.
      for (int k = 0; k < kBlock; ++k) rec[static_cast<std::size_t>(4 + k)] = static_cast<float>((b - 1) * kBlock + k);
      res::PRES73(group, 4 + kBlock, rec, 4 + kBlock, st);
    }
  res::PSEL73(1, st);
  res::CLOS73(1, st);
}

void BM_ReadSeries(benchmark::State& state) {
  start();
  const std::string path = file_of("T.DUV");
  write_time_series(path);
  (void)open(path, "OLD");
  int iref = 0, st = 0;
  res::CSEL73(iref, st);
  // REAHI2 is handed no arrays; its values are picked up from this shared work area after the
  // call.
  app::ResultWorkArrays& w = app::ResultWork();
  double sum = 0;
  for (auto _ : state) {
    int kind = 0, number = 0, point = 0, rtype = 0, comp = 0, n = 0, first = 0, last = 0, status = 0;
    app::REAHI2(1, 1, 0, 0, kind, number, point, rtype, comp, n, first, last, status);
    // A partial read would look fast, so the count must be 500,000 and the status zero.
    if (n != kSteps || status != 0) state.SkipWithError("series not read whole");
    sum += w.pdata[kSteps - 1] + w.rdata[kSteps - 1];
  }
  res::CLOS73(1, st);
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kSeriesBytes);
}

// The same value bytes by positioned reads: 1000 blocks of 1000 values into two arrays.
void BM_ReadSeriesPeer(benchmark::State& state) {
  const std::string path = file_of("T.DAT");
  constexpr int kRecordWords = 4 + kBlock;
  std::vector<float> rec(kRecordWords, 1.0f);
  int err = 0;
  // The file stays open across all passes, matching BM_ReadSeries, so opening is not timed on
  // either side.
  const int fd = plat::dov_open(path, plat::DovOpen::CreateOrOpen, err);
  for (int r = 0; r < 2 * kSteps / kBlock; ++r)
    (void)plat::dov_pwrite(fd, rec.data(), kRecordWords * 4, std::int64_t{r} * kRecordWords * 4, err);
  std::vector<float> x(kSteps), y(kSteps);
  double sum = 0;
  for (auto _ : state) {
    for (int r = 0; r < 2 * kSteps / kBlock; ++r) {
      // Records 0 to 499 fill x and 500 to 999 fill y: record 500 lands at y[0], record 999 at
      // y[499,000]. The 16 bytes added to the read offset skip the four leading words.
      float* to = (r < kSteps / kBlock ? x.data() : y.data()) + std::int64_t{r % (kSteps / kBlock)} * kBlock;
      (void)plat::dov_pread(fd, to, kBlock * 4, std::int64_t{r} * kRecordWords * 4 + 16, err);
    }
    sum += x[kSteps - 1] + y[kSteps - 1];
  }
  (void)plat::dov_close(fd, err);
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kSeriesBytes);
}

}  // namespace

BENCHMARK(BM_ReadSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSeriesPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStretches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFormatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeer)->Unit(benchmark::kMillisecond);
