// A 500,000-point polyline written as a binary and as a clear-text metafile: through the
// graphics kernel to the metafile driver (devices 335 and 435), beside libplot writing the same
// polyline in the same two encodings. Bytes per second count the file each one writes.
#include <benchmark/benchmark.h>
#include <plot.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/scratch.h"
#include "devices/drivers.h"
#include "devices/cgm/drvcgm.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "platform/gfxfile.h"
#include "platform/recio.h"

namespace {

// Times two ways of writing one polyline to a metafile. Both ours() and peer() take their points
// from px() and py(), and both do the setup, the drawing and the closing of the file inside the
// timed loop, so an iteration covers a complete file. The file size is read once the output is
// released, and the files are removed after the last iteration.
constexpr int kPoints = 500000;
// The encoding makes up the hundreds of the device number: 100 * 3 + 35 = 335 and 100 * 4 + 35 =
// 435.
constexpr int kMetafile = 35;

// Point I of the polyline in the unit square.
float px(int i) { return static_cast<float>(i) / kPoints; }
// The curve stays between 0.1 and 0.9, inside the unit square; 500,000 steps of 0.001 radian give
// about 80 waves.
float py(int i) { return 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.001f); }

std::string out_path(const char* name) { return (bench::scratch_folder() / name).string(); }

// The resets come first, so that the drivers are installed into fresh state; each iteration of
// ours() starts this way.
void setup_library() {
  gfx::gfx_reset_for_tests();
  dev::drvcgm_reset_for_tests();
  plat::gf_reset_for_tests();
  dev::install_drivers();
}

void ours(benchmark::State& state, int encoding, const char* name) {
  const std::string path = out_path(name);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    setup_library();
    int output = 0;
    // Encoding 4 writes to a record unit that is opened here, the other encoding to the number
    // PLFNAM returns for the path; either one is passed on as the first option.
    if (encoding == 4) {
      output = plat::ru_free_unit();
      plat::OpenSpec spec;
      spec.file = path;
      spec.status = plat::OpenStatus::Unknown;
      if (plat::ru_open(output, spec) != 0) {
        // SkipWithError does not leave the loop by itself, so the break is needed.
        state.SkipWithError("cannot open the clear-text file");
        break;
      }
    } else {
      output = gfx::PLFNAM(1, path);
    }
    const std::int32_t opt[3] = {output, 0, encoding};
    gfx::NITOPT(opt, 3);
    gfx::NITDEV(100 * encoding + kMetafile);
    gfx::BGNPIC(1);
    gfx::LINE(px(0), py(0), 0);
    // Point 0 went out above with a last argument of 0; the other 499,999 follow with 1.
    for (int i = 1; i < kPoints; ++i) gfx::LINE(px(i), py(i), 1);
    gfx::ENDPIC();
    gfx::RLSDEV(100 * encoding + kMetafile);
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  // The size from the last iteration stands for every iteration, as each writes the same picture.
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::remove(path.c_str());
  std::remove((path + ".bak").c_str());
}

// The peer: libplot's metafile plotter, the same points in the same unit square.
void peer(benchmark::State& state, const char* encoding, const char* name) {
  const std::string path = out_path(name);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Mode "wb" empties the file left by the previous iteration, so the size covers one picture.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      state.SkipWithError("cannot open the peer's file");
      break;
    }
    plPlotterParams* params = pl_newplparams();
    pl_setplparam(params, "CGM_ENCODING", const_cast<char*>(encoding));
    pl_setplparam(params, "PAGESIZE", const_cast<char*>("a4"));
    plPlotter* plotter = pl_newpl_r("cgm", nullptr, f, stderr, params);
    pl_openpl_r(plotter);
    pl_fspace_r(plotter, 0, 0, 1, 1);
    pl_fmove_r(plotter, px(0), py(0));
    for (int i = 1; i < kPoints; ++i) pl_fcont_r(plotter, px(i), py(i));
    pl_endpath_r(plotter);
    pl_closepl_r(plotter);
    // The plotter is deleted while its stream is still open; fclose then flushes the stream before
    // the size is read.
    pl_deletepl_r(plotter);
    pl_deleteplparams(params);
    std::fclose(f);
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::remove(path.c_str());
}

void BM_CgmBinary(benchmark::State& state) { ours(state, 3, "ours.cgm"); }
void BM_CgmClearText(benchmark::State& state) { ours(state, 4, "ours.cgmt"); }
void BM_LibplotBinary(benchmark::State& state) { peer(state, "binary", "peer.cgm"); }
void BM_LibplotClearText(benchmark::State& state) { peer(state, "clear_text", "peer.cgmt"); }

BENCHMARK(BM_CgmBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplotBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgmClearText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplotClearText)->Unit(benchmark::kMillisecond);

}  // namespace
