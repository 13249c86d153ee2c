// The keyed data store against SQLite on the same work: 100,000 keyed instances of 20 words
// created, each found by its key, all walked, then the file closed and opened again and walked
// once more. SQLite keeps them in one table with an integer primary key and an 80-byte blob,
// inserted in one transaction, with a page cache the size of the store's pool. Arg 0: keys
// ascending in creation order; Arg 1: shuffled keys. Phase times are processor time in
// milliseconds (the machine may be busy with other work); BM_StoreVsSqlite runs the two in
// turn in every iteration and reports each phase as the ratio store / SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "scratch.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/memarea.h"

namespace {

constexpr int kCount = 100000;
constexpr int kWords = 20;
constexpr int kUnit = 31;
constexpr std::int32_t kType = 1;

// Processor time of the process: a phase's own work, whatever else the machine runs.
struct Clock {
  using time_point = std::clock_t;
  static time_point now() { return std::clock(); }
};

// SQLite gets a page cache as large as the store's default pool (150 records of 64 KiB).
constexpr const char* kCachePragma = "PRAGMA cache_size = -9600";

double ms_since(Clock::time_point t0) {
  return 1000.0 * static_cast<double>(Clock::now() - t0) / CLOCKS_PER_SEC;
}

std::vector<std::int32_t> make_keys(bool shuffled) {
  std::vector<std::int32_t> keys(kCount);
  std::iota(keys.begin(), keys.end(), 1);
  if (shuffled) std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

std::filesystem::path bench_dir() { return bench::scratch_folder(); }

int open_unit(const std::string& path, plat::OpenStatus status) {
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = status;
  spec.form = plat::Form::Unformatted;
  spec.access = plat::Access::Direct;
  spec.record_length = 65536;
  return plat::ru_open(kUnit, spec);
}

struct Phases {
  double create = 0, find = 0, walk = 0, reopen = 0;
};

void report(benchmark::State& state, const Phases& sum) {
  const double n = static_cast<double>(state.iterations());
  state.counters["create_ms"] = sum.create / n;
  state.counters["find_ms"] = sum.find / n;
  state.counters["walk_ms"] = sum.walk / n;
  state.counters["reopen_walk_ms"] = sum.reopen / n;
}

// One round of the four phases on the store, added to SUM.
void store_round(const std::vector<std::int32_t>& keys, Phases& sum, std::int64_t& check,
                 benchmark::State& state) {
  const std::string path = (bench_dir() / "BENCH.MOD").string();
  {
    std::filesystem::remove(path);
    plat::ru_reset_for_tests();
    svc::teluma_reset_for_tests();
    svc::TELUMA(6, 5, 5);
    store::bruvik_reset_for_tests();
    store::memarea_reset_for_tests();
    store::BRUVIK(4, 4, 4, 4, 4, 8);
    if (open_unit(path, plat::OpenStatus::New) != 0) state.SkipWithError("open");
    int st = 0;
    std::int32_t id = 0, prev = 0, next = 0;
    store::NITFIL(kUnit, -1, st);
    (void)store::NEWDIR(kUnit, -1, 1, st);
    store::CURDIR(kUnit, -1, 1, id, prev, next, st);
    // The program's own data types: size word, pointer check, list, one search key.
    store::NEWTYP(kType, 1, 1, 1, 1, 0, 1, 0, st);

    auto t0 = Clock::now();
    std::int32_t words[kWords];
    for (int i = 0; i < kCount; ++i) {
      const std::int32_t p = store::NEWDAT(kType, kWords, st);
      store::PoolPos pos = 0;
      int size = 0;
      store::BUFDAT(kType, p, pos, size);
      for (int j = 0; j < kWords; ++j) words[j] = keys[i] + j;
      store::PUINAR(pos, 0, size, words);
      store::CNGKEY(kType, p, 1, keys[i]);
    }
    store::SAVFIL();  // the end of the creation, as SQLite's COMMIT: keys merged, records written
    sum.create += ms_since(t0);

    t0 = Clock::now();
    for (int i = 0; i < kCount; ++i) {
      int rank = 0;
      const std::int32_t p = store::GPTKEY(kType, 1, keys[i], rank);
      if (p == -1) state.SkipWithError("key not found");
      store::PoolPos pos = 0;
      int size = 0;
      store::BUFDAT(kType, p, pos, size);
      store::GEINAR(pos, 0, size, words);
      check += words[kWords - 1];
    }
    sum.find += ms_since(t0);

    auto walk = [&] {
      int visited = 0;
      for (std::int32_t p = store::GPTNXT(kType, 1); p != -1; p = store::GPTNXT(kType, p)) {
        ++visited;
        store::PoolPos pos = 0;
        int size = 0;
        store::BUFDAT(kType, p, pos, size);
        store::GEINAR(pos, 0, size, words);
        check += words[0];
      }
      if (visited != kCount) state.SkipWithError("walk missed instances");
    };
    t0 = Clock::now();
    walk();
    sum.walk += ms_since(t0);

    t0 = Clock::now();
    store::SAVFIL();
    store::CLSFIL(kUnit, -1);
    (void)plat::ru_close(kUnit);
    if (open_unit(path, plat::OpenStatus::Old) != 0) state.SkipWithError("reopen");
    store::CURDIR(kUnit, -1, 1, id, prev, next, st);
    walk();
    sum.reopen += ms_since(t0);
    store::CLSFIL(kUnit, -1);
    (void)plat::ru_close(kUnit);
  }
  std::filesystem::remove(path);
}

// The same round on SQLite.
void sqlite_round(const std::vector<std::int32_t>& keys, Phases& sum, std::int64_t& check,
                  benchmark::State& state) {
  const std::string path = (bench_dir() / "bench.sqlite").string();
  {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, kCachePragma, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)", nullptr, nullptr, nullptr);

    auto t0 = Clock::now();
    std::int32_t words[kWords];
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < kCount; ++i) {
      for (int j = 0; j < kWords; ++j) words[j] = keys[i] + j;
      sqlite3_bind_int(ins, 1, keys[i]);
      sqlite3_bind_blob(ins, 2, words, sizeof words, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sum.create += ms_since(t0);

    // The lookups run in one read transaction too, so SQLite takes its file lock only once.
    t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &sel, nullptr);
    for (int i = 0; i < kCount; ++i) {
      sqlite3_bind_int(sel, 1, keys[i]);
      if (sqlite3_step(sel) == SQLITE_ROW) {
        const auto* v = static_cast<const std::int32_t*>(sqlite3_column_blob(sel, 0));
        check += v[kWords - 1];
      } else {
        state.SkipWithError("key not found");
      }
      sqlite3_reset(sel);
    }
    sqlite3_finalize(sel);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sum.find += ms_since(t0);

    auto walk = [&](sqlite3* d) {
      sqlite3_stmt* all = nullptr;
      sqlite3_prepare_v2(d, "SELECT k, v FROM t", -1, &all, nullptr);
      int visited = 0;
      while (sqlite3_step(all) == SQLITE_ROW) {
        ++visited;
        const auto* v = static_cast<const std::int32_t*>(sqlite3_column_blob(all, 1));
        check += v[0];
      }
      sqlite3_finalize(all);
      if (visited != kCount) state.SkipWithError("walk missed rows");
    };
    t0 = Clock::now();
    walk(db);
    sum.walk += ms_since(t0);

    t0 = Clock::now();
    sqlite3_close(db);
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, kCachePragma, nullptr, nullptr, nullptr);
    walk(db);
    sum.reopen += ms_since(t0);
    sqlite3_close(db);
  }
  std::filesystem::remove(path);
}

using Round = void (*)(const std::vector<std::int32_t>&, Phases&, std::int64_t&, benchmark::State&);

// One side alone, its phase times as counters.
void run_rounds(benchmark::State& state, Round round) {
  const auto keys = make_keys(state.range(0) != 0);
  Phases sum;
  std::int64_t check = 0;
  for (auto _ : state) round(keys, sum, check, state);
  benchmark::DoNotOptimize(check);
  report(state, sum);
}

void BM_Store(benchmark::State& state) { run_rounds(state, store_round); }
void BM_Sqlite(benchmark::State& state) { run_rounds(state, sqlite_round); }

// SQLite and the store in turn, each iteration one round of each: the phases as ratios.
void BM_StoreVsSqlite(benchmark::State& state) {
  const auto keys = make_keys(state.range(0) != 0);
  Phases ours, peer;
  std::int64_t check = 0;
  for (auto _ : state) {
    sqlite_round(keys, peer, check, state);
    store_round(keys, ours, check, state);
  }
  benchmark::DoNotOptimize(check);
  state.counters["create"] = ours.create / peer.create;
  state.counters["find"] = ours.find / peer.find;
  state.counters["walk"] = ours.walk / peer.walk;
  state.counters["reopen_walk"] = ours.reopen / peer.reopen;
}

BENCHMARK(BM_Store)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreVsSqlite)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
