// A polyline of 500,000 points through the kernel to the plot file, solid and dashed (line
// type 4), beside the I/O floor: the same number of triples written as 200-word records with
// plain record writes of the record layer. The same polyline through the kernel into a driver
// that does nothing shows the kernel's own share: one position at a time when that driver does
// not take runs, in runs (as the plot file takes them) when it does.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "devices/drivers.h"
#include "devices/plotfile/drvplf.h"
#include "devices/plotfile/pltcal.h"
#include "graphics/drvcom.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "platform/recio.h"
#include "scratch.h"

namespace {

constexpr int kPoints = 500000;
constexpr int kPlotFile = 13;
constexpr int kUnit = 18;

std::string out_path(const char* name) { return (bench::scratch_folder() / name).string(); }

void open_unit(const std::string& path) {
  std::filesystem::remove(path);
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = plat::OpenStatus::New;
  spec.form = plat::Form::Unformatted;
  if (plat::ru_open(kUnit, spec) != plat::kIosOk) std::abort();
}

// The polyline: a zigzag across the plot, each segment about 0.2 cm long.
std::array<float, 2> point(int i) {
  const float x = static_cast<float>(i % 2000) * 0.0004f + 0.1f;
  const float y = 0.1f + 0.0015f * static_cast<float>(i % 2) + 0.0004f * static_cast<float>(i / 2000);
  return {x, y};
}

void no_driver(int) {}

enum class Driver { PlotFile, Null, NullTakingRuns };

void kernel_polyline(benchmark::State& state, int line_code, const char* name,
                     Driver driver = Driver::PlotFile) {
  const std::string path = out_path(name);
  for (auto _ : state) {
    gfx::gfx_reset_for_tests();
    dev::drvplf_reset_for_tests();
    dev::pltcal_reset_for_tests();
    dev::install_drivers();
    if (driver != Driver::PlotFile)
      gfx::set_driver(gfx::driver_code_of(kPlotFile), no_driver, driver == Driver::NullTakingRuns);
    open_unit(path);
    const std::int32_t opt[1] = {kUnit};
    gfx::NITOPT(opt, 1);
    gfx::NITDEV(kPlotFile);
    gfx::BGNPIC(1);
    const auto p0 = point(0);
    gfx::LINE(p0[0], p0[1], 0);
    for (int i = 1; i < kPoints; ++i) {
      const auto p = point(i);
      gfx::LINE(p[0], p[1], line_code);
    }
    gfx::ENDPIC();
    gfx::RLSDEV(kPlotFile);
    if (plat::ru_close(kUnit) != plat::kIosOk) std::abort();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_PlotFileSolid(benchmark::State& state) { kernel_polyline(state, 1, "solid.plo"); }
void BM_PlotFileDashed(benchmark::State& state) { kernel_polyline(state, 4, "dashed.plo"); }
void BM_KernelToNullDriver(benchmark::State& state) {
  kernel_polyline(state, 1, "null.plo", Driver::Null);
}
void BM_KernelToNullRunDriver(benchmark::State& state) {
  kernel_polyline(state, 1, "nullrun.plo", Driver::NullTakingRuns);
}

// The floor: as many triples as the solid polyline writes, packed into 200-word records and
// written with ru_write_record, with nothing computed on the way.
void BM_RecordWritesFloor(benchmark::State& state) {
  const std::string path = out_path("floor.plo");
  for (auto _ : state) {
    open_unit(path);
    std::array<float, dev::kPlotRecordWords> words{};
    std::array<std::byte, 4 * dev::kPlotRecordWords> bytes{};
    int fill = 0;
    auto put = [&](float v) {
      words[static_cast<std::size_t>(fill++)] = v;
      if (fill < dev::kPlotRecordWords) return;
      for (int i = 0; i < dev::kPlotRecordWords; ++i) {
        const auto u = std::bit_cast<std::uint32_t>(words[static_cast<std::size_t>(i)]);
        for (int b = 0; b < 4; ++b)
          bytes[static_cast<std::size_t>(4 * i + b)] = static_cast<std::byte>((u >> (8 * b)) & 0xFF);
      }
      if (plat::ru_write_record(kUnit, bytes) != plat::kIosOk) std::abort();
      fill = 0;
    };
    for (int i = 0; i < kPoints; ++i) {
      const auto p = point(i);
      put(p[0] * 80);
      put(p[1] * 80);
      put(i == 0 ? 3.0f : 2.0f);
    }
    while (fill != 0) put(0);
    if (plat::ru_close(kUnit) != plat::kIosOk) std::abort();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK(BM_RecordWritesFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotFileSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotFileDashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelToNullDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelToNullRunDriver)->Unit(benchmark::kMillisecond);

}  // namespace
