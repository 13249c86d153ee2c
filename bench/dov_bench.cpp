// Word reads of a 1 GiB file through the data handling system's buffer pool beside plain
// positioned reads of the same bytes. The file is created in the working directory (or in
// $DOV_BENCH_DIR) at the first benchmark and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dov/dovarea.h"
#include "dov/dovcat.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "dov/dovopen.h"
#include "dov/dovpar.h"
#include "dov/dovpool.h"
#include "platform/dovfile.h"
#include "scratch.h"

namespace {

using dov::i64;

// Compares reads through IBRD02 with dov_pread in three patterns: blocks in order, single words in
// order and single words at random. Each benchmark calls bench_file() before its timed loop, so
// building the file and opening the system, which happen on the first call, are not timed. Pool
// positions count words from 1, while dov_pread takes byte offsets from 0. No benchmark resets the
// pool, so its state carries over from one to the next.
constexpr i64 kWords = i64{1} << 27;  // 1 GiB of 8-byte words
// The file length is a multiple of this, 2^27 / 2^9 = 262,144 reads a pass, so no read runs over
// the end.
constexpr i64 kRun = 512;             // words per sequential read (4 KiB)

struct BenchFile {
  std::string name;
  // Negative until the file is built; bench_file() uses it as its ready mark.
  int fd = -1;
};

void remove_file();

BenchFile& bench_file() {
  static BenchFile f;
  if (f.fd >= 0) return f;
  f.name = (bench::scratch_folder(std::getenv("DOV_BENCH_DIR")) / "dov_bench_1g.dat").string();
  int err = 0;
  int fd = plat::dov_open(f.name, plat::DovOpen::CreateOrOpen, err);
  std::vector<i64> chunk(i64{1} << 20);
  for (i64 at = 0; at < kWords; at += static_cast<i64>(chunk.size())) {
    // Each word holds its own index from 0, so word 5 of the file is 5.
    for (std::size_t k = 0; k < chunk.size(); ++k) chunk[k] = at + static_cast<i64>(k);
    (void)plat::dov_pwrite(fd, chunk.data(), static_cast<i64>(chunk.size() * 8), at * 8, err);
  }
  (void)plat::dov_fsync(fd, err);  // the file on disk before any timing starts
  (void)plat::dov_close(fd, err);
  // This read-only descriptor stays open until exit and serves the dov_pread benchmarks.
  f.fd = plat::dov_open(f.name, plat::DovOpen::ReadOnly, err);
  // Registered after the static f is constructed, so the handler runs before f is destroyed and
  // can still use its name and descriptor.
  std::atexit(remove_file);

  // The system with one MD-file and the default pool (1,000,000 words, 968 buffers).
  dov::Params().IPSWAL = -1;
  dov::Params().IPSWMD = -1;
  dov::Params().IPSWSA = -1;
  dov::Params().IPSWCD = -1;
  i64 ncda = 10, nsf = 0, nwr = 1024;
  std::vector<i64> mnwsr, mnws{1}, mcdfu{0, 0}, mmdfu{11}, msfu;
  dov::OPEN00(ncda, 1, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
  (void)dov::ICLO00(1);
  i64 mx = 0, istat = 6;
  (void)dov::ICAT00(1, nwr, mx, 11, f.name, istat, 2);
  // Index 19 is the number the pool benchmarks pass to IBRD02, so the two must change together.
  dov::PkUNIT(19) = 1;
  dov::PkMaxLength(19) = -mx;  // read only
  dov::PkMRC(19) = kWords;
  return f;
}

void remove_file() {
  // The descriptor is already set when this runs at exit, so the call returns the existing entry
  // and builds nothing.
  BenchFile& f = bench_file();
  int err = 0;
  (void)plat::dov_close(f.fd, err);
  std::remove(f.name.c_str());
}

void BM_SequentialPool(benchmark::State& state) {
  (void)bench_file();
  std::vector<i64> a(kRun);
  i64 sum = 0;
  for (auto _ : state) {
    // The loop has no step of its own: it relies on IBRD02 to move ip past the words read, 1, 513,
    // 1025 and so on, until ip exceeds kWords.
    for (i64 ip = 1; ip <= kWords;) {
      if (dov::IBRD02(19, kRun, a, ip) != kRun) state.SkipWithError("read failed");
      // Only the first word of each block is summed, which keeps the work outside the read small.
      sum += a[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kWords * 8);
}

void BM_SequentialPread(benchmark::State& state) {
  const int fd = bench_file().fd;
  std::vector<i64> a(kRun);
  i64 sum = 0;
  int err = 0;
  for (auto _ : state) {
    for (i64 at = 0; at < kWords; at += kRun) {
      // Count and offset are in bytes, hence the factor 8 on both.
      if (plat::dov_pread(fd, a.data(), kRun * 8, at * 8, err) != kRun * 8)
        state.SkipWithError("read failed");
      sum += a[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kWords * 8);
}

void BM_SequentialWordPool(benchmark::State& state) {
  (void)bench_file();
  // An eighth of the file; BM_SequentialWordPread uses the same count, so the item rates compare.
  constexpr i64 kN = i64{1} << 24;  // 128 MiB, one word per call
  std::vector<i64> a(1);
  i64 sum = 0;
  for (auto _ : state) {
    for (i64 ip = 1; ip <= kN;) {
      (void)dov::IBRD02(19, 1, a, ip);
      sum += a[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kN);
}

void BM_SequentialWordPread(benchmark::State& state) {
  const int fd = bench_file().fd;
  constexpr i64 kN = i64{1} << 24;
  i64 w = 0, sum = 0;
  int err = 0;
  for (auto _ : state) {
    for (i64 at = 0; at < kN; ++at) {
      (void)plat::dov_pread(fd, &w, 8, at * 8, err);
      sum += w;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kN);
}

std::vector<i64> random_pointers() {
  // The fixed seed gives both random benchmarks the same 262,144 positions in the same order, from
  // 0 to kWords - 1.
  std::mt19937_64 rng(7);
  std::vector<i64> p(1 << 18);
  for (i64& x : p) x = static_cast<i64>(rng() % kWords);
  return p;
}

void BM_RandomWordPool(benchmark::State& state) {
  (void)bench_file();
  const auto ptrs = random_pointers();
  std::vector<i64> a(1);
  i64 sum = 0;
  for (auto _ : state) {
    for (i64 p : ptrs) {
      // A fresh variable for each read, one higher because pool positions start at 1; ptrs itself
      // stays unchanged for the next pass.
      i64 ip = p + 1;
      (void)dov::IBRD02(19, 1, a, ip);
      sum += a[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(ptrs.size()));
}

void BM_RandomWordPread(benchmark::State& state) {
  const int fd = bench_file().fd;
  const auto ptrs = random_pointers();
  i64 w = 0, sum = 0;
  int err = 0;
  for (auto _ : state) {
    for (i64 p : ptrs) {
      (void)plat::dov_pread(fd, &w, 8, p * 8, err);
      sum += w;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(ptrs.size()));
}

// Three passes are fixed here instead of letting the library choose a count; one pass of the block
// benchmarks alone reads the whole 1 GiB.
BENCHMARK(BM_SequentialPool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SequentialPread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SequentialWordPool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SequentialWordPread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RandomWordPool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RandomWordPread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
