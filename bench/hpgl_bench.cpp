// A polyline of 500,000 points written as a plot stream: through the graphics kernel to the
// HP-GL/2 driver (encoded form) and to the pen-plotter driver of the 7550 (plain relative
// moves), beside libplot writing the same polyline as HP-GL/2. Each file is written whole
// per iteration; bytes per second count the bytes of the file made.
#include <benchmark/benchmark.h>
#include <plot.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/drivers.h"
#include "devices/hpgl/drvhg2.h"
#include "devices/hpgl/drvhpl.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "platform/gfxfile.h"
#include "scratch.h"

namespace {

constexpr int kPoints = 500000;

// Point I of a sine of many periods across the unit square.
struct Xy {
  float x, y;
};
const std::vector<Xy>& curve() {
  static const std::vector<Xy> c = [] {
    std::vector<Xy> v(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const float x = static_cast<float>(i) / (kPoints - 1);
      v[static_cast<std::size_t>(i)] = {x, 0.5f + 0.45f * std::sin(400.0f * x)};
    }
    return v;
  }();
  return c;
}

std::string out_path(const char* name) { return (bench::scratch_folder() / name).string(); }

// The polyline through the kernel to DEVICE, one picture, into PATH; the file's size.
std::uintmax_t kernel_file(int device, const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + ".bak").c_str());
  gfx::gfx_reset_for_tests();
  dev::drvhg2_reset_for_tests();
  dev::drvhpl_reset_for_tests();
  plat::gf_reset_for_tests();
  dev::install_drivers();
  const std::int32_t opt[3] = {gfx::PLFNAM(1, path), 0, 1};  // no PCL wrapper; offline
  gfx::NITOPT(opt, 3);
  gfx::NITDEV(device);
  gfx::BGNPIC(1);
  const auto& c = curve();
  for (int i = 0; i < kPoints; ++i)
    gfx::LINE(c[static_cast<std::size_t>(i)].x, c[static_cast<std::size_t>(i)].y, i == 0 ? 0 : 1);
  gfx::ENDPIC();
  gfx::RLSDEV(device);
  return std::filesystem::file_size(path);
}

void run_kernel(benchmark::State& state, int device, const char* name) {
  const std::string path = out_path(name);
  std::uintmax_t bytes = 0;
  for (auto _ : state) bytes = kernel_file(device, path);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_Hpgl2Driver(benchmark::State& state) { run_kernel(state, 93, "curve.hpg2"); }
void BM_Plotter7550Driver(benchmark::State& state) { run_kernel(state, 80, "curve.hp70"); }

// The peer: libplot's HP-GL/2 plotter on the same points, in the same plotter space.
void BM_LibplotHpgl2(benchmark::State& state) {
  const std::string path = out_path("curve_libplot.hpgl");
  std::uintmax_t bytes = 0;
  const auto& c = curve();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "w");
    plPlotterParams* params = pl_newplparams();
    pl_setplparam(params, "HPGL_VERSION", const_cast<char*>("2"));
    pl_setplparam(params, "PAGESIZE", const_cast<char*>("a4"));
    plPlotter* p = pl_newpl_r("hpgl", nullptr, f, stderr, params);
    pl_openpl_r(p);
    pl_fspace_r(p, 0, 0, 1, 1);
    pl_fmove_r(p, c[0].x, c[0].y);
    for (int i = 1; i < kPoints; ++i)
      pl_fcont_r(p, c[static_cast<std::size_t>(i)].x, c[static_cast<std::size_t>(i)].y);
    pl_endpath_r(p);
    pl_closepl_r(p);
    pl_deletepl_r(p);
    pl_deleteplparams(params);
    std::fclose(f);
    bytes = std::filesystem::file_size(path);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_Hpgl2Driver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plotter7550Driver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplotHpgl2)->Unit(benchmark::kMillisecond);

}  // namespace
