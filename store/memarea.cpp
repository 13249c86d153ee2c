// Word-area memory service: a table of owned areas indexed by handle - 1. Freed handles are
// reused lowest first so the table stays small.
#include "store/memarea.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace store {
namespace {

struct Area {
  std::unique_ptr<std::int32_t[]> words;
  std::int64_t size = 0;
};

struct MemAreaState {
  std::vector<Area> areas;  // handle h is areas[h - 1]; an empty entry is a free handle
  // Tests that allocate the same large area again and again (the fuzz targets' buffer pool)
  // keep the largest freed one here; IMEMAL of that size clears it and hands it out again.
  bool keep_freed = false;
  Area spare;
};

MemAreaState& state() {
  static MemAreaState s;
  return s;
}

}  // namespace

std::int32_t IMEMAL(std::int64_t n, std::int32_t& area) {
  area = 0;
  if (n < 1) return 0;
  Area a;
  if (state().spare.size == n) {
    a = std::move(state().spare);
    state().spare = Area{};
    std::memset(a.words.get(), 0, sizeof(std::int32_t) * static_cast<std::size_t>(n));
  } else {
    a.words.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(n)]());
    if (!a.words) return 0;
    a.size = n;
  }
  auto& areas = state().areas;
  std::size_t slot = 0;
  while (slot < areas.size() && areas[slot].words) ++slot;
  if (slot == areas.size()) {
    if (areas.size() >= 0x7fffffffU) return 0;
    areas.emplace_back();
  }
  areas[slot] = std::move(a);
  area = static_cast<std::int32_t>(slot + 1);
  return area;
}

void MEMALO(std::int64_t n, std::int32_t& area) { (void)IMEMAL(n, area); }

void MEMFRE(std::int32_t& area) {
  auto& areas = state().areas;
  if (area >= 1 && static_cast<std::size_t>(area) <= areas.size()) {
    Area& a = areas[area - 1];
    if (state().keep_freed && a.size > state().spare.size) state().spare = std::move(a);
    a = Area{};
    while (!areas.empty() && !areas.back().words) areas.pop_back();
  }
  area = 0;
}

std::span<std::int32_t> MEMWDS(std::int32_t area) {
  auto& areas = state().areas;
  if (area < 1 || static_cast<std::size_t>(area) > areas.size()) return {};
  Area& a = areas[area - 1];
  if (!a.words) return {};
  return {a.words.get(), static_cast<std::size_t>(a.size)};
}

void memarea_reset_for_tests() { state().areas.clear(); }

void memarea_keep_freed_for_tests(bool keep) {
  state().keep_freed = keep;
  if (!keep) state().spare = Area{};
}

}  // namespace store
