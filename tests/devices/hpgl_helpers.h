// Test support for HP-GL output checked with hp2xx: the vectors hp2xx decodes from a plot file
// (re-emitted as plain pen-up and pen-down moves in plotter units) and a rendering of the file
// as PNG, read back through pngtopnm.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/support/process.h"

namespace hpgltest {

// A point of a polyline; DOWN when the line is drawn to it.
struct Vec {
  float x = 0, y = 0;
  bool down = false;
};

inline bool have_tool(const std::string& path) { return std::filesystem::exists(path); }
inline bool have_hp2xx() {
  return have_tool("/usr/bin/hp2xx") && have_tool("/usr/bin/pngtopnm");
}

// Runs hp2xx on PATH in FOLDER; true when it ended with exit code 0.
inline bool run_hp2xx(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  std::vector<std::string> argv{"/usr/bin/hp2xx", "-q"};
  argv.insert(argv.end(), args.begin(), args.end());
  mxtest::ProcessSpec spec;
  spec.folder = folder;
  spec.output = folder / "hp2xx.log";
  spec.error = spec.output;
  return mxtest::run_process(argv, spec) == 0;
}

// The pen moves of PATH as hp2xx decodes them, in plotter units (true size).
inline std::vector<Vec> decode_with_hp2xx(const std::string& path, const std::string& folder) {
  const std::string out = folder + "decoded.hpgl";
  EXPECT_TRUE(run_hp2xx({"-t", "-m", "hpgl", "-f", out, path}, folder)) << path;
  std::vector<Vec> moves;
  std::stringstream ss(gfxtest::read_file(out));
  for (std::string cmd; std::getline(ss, cmd, ';');) {
    if (cmd.size() < 2 || (cmd.compare(0, 2, "PU") != 0 && cmd.compare(0, 2, "PD") != 0)) continue;
    const bool down = cmd[1] == 'D';
    std::replace(cmd.begin(), cmd.end(), ',', ' ');
    std::stringstream nums(cmd.substr(2));
    for (float x = 0, y = 0; nums >> x >> y;) moves.push_back({x, y, down});
  }
  return moves;
}

// The drawn segments of a list of pen moves.
struct Segment {
  Vec a, b;
};
inline std::vector<Segment> segments(const std::vector<Vec>& moves) {
  std::vector<Segment> out;
  for (std::size_t i = 1; i < moves.size(); ++i)
    if (moves[i].down) out.push_back({moves[i - 1], moves[i]});
  return out;
}

// Every segment drawn in DECODED is the one of EXPECTED in the same place, within TOLERANCE
// plotter units (segments of zero length are left out of both: hp2xx skips them).
// hp2xx puts the lower left corner of what is drawn at its origin: both lists are compared
// from that corner.
inline void expect_same_vectors(const std::vector<Vec>& decoded, const std::vector<Vec>& expected,
                                float tolerance) {
  auto drawn = [](const std::vector<Vec>& moves, float least) {
    std::vector<Segment> out;
    float x0 = 1e30f, y0 = 1e30f;
    for (const Segment& s : segments(moves))
      if (std::fabs(s.a.x - s.b.x) > least || std::fabs(s.a.y - s.b.y) > least) {
        out.push_back(s);
        x0 = std::min({x0, s.a.x, s.b.x});
        y0 = std::min({y0, s.a.y, s.b.y});
      }
    for (Segment& s : out)
      for (Vec* v : {&s.a, &s.b}) {
        v->x -= x0;
        v->y -= y0;
      }
    return out;
  };
  // hp2xx marks each pen-up move with a stroke of a hundredth of a unit: left out.
  const auto got = drawn(decoded, 0.5f), want = drawn(expected, tolerance);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].a.x, want[i].a.x, tolerance) << i;
    EXPECT_NEAR(got[i].a.y, want[i].a.y, tolerance) << i;
    EXPECT_NEAR(got[i].b.x, want[i].b.x, tolerance) << i;
    EXPECT_NEAR(got[i].b.y, want[i].b.y, tolerance) << i;
  }
}

// A grey map (P5) or pixel map (P6) read as grey levels.
struct Pgm {
  int width = 0, height = 0;
  std::vector<int> grey;
  [[nodiscard]] bool dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           grey[static_cast<std::size_t>(y) * width + x] < 128;
  }
};
inline Pgm read_pgm(const std::string& path) {
  const std::string data = gfxtest::read_file(path);
  std::stringstream ss(data);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  ss >> magic >> w >> h >> maxval;
  Pgm img;
  const std::size_t channels = magic == "P6" ? 3 : (magic == "P5" ? 1 : 0);
  const auto start = static_cast<std::size_t>(ss.tellg()) + 1;
  if (channels == 0 || maxval != 255 || data.size() < start + channels * w * h) return img;
  img.width = w;
  img.height = h;
  img.grey.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < img.grey.size(); ++i) {
    int sum = 0;
    for (std::size_t c = 0; c < channels; ++c)
      sum += static_cast<unsigned char>(data[start + channels * i + c]);
    img.grey[i] = sum / static_cast<int>(channels);
  }
  return img;
}

// hp2xx renders PATH as PNG (exit code 0); its dark pixels lie along the drawn lines of
// EXPECTED: the box of the dark pixels is the box of the drawing, and every drawn point has a
// dark pixel near it, while most of the picture stays light.
inline void expect_curve_rendered(const std::string& path, const std::string& folder,
                                  const std::vector<Vec>& expected) {
  const std::string png = folder + "render.png", ppm = folder + "render.ppm";
  ASSERT_TRUE(run_hp2xx({"-m", "png", "-d", "150", "-f", png, path}, folder)) << path;
  mxtest::ProcessSpec spec;
  spec.output = ppm;
  ASSERT_EQ(mxtest::run_process({"/usr/bin/pngtopnm", png}, spec), 0);
  const Pgm img = read_pgm(ppm);
  ASSERT_GT(img.width, 0);
  int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
  long dark = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.dark(x, y)) {
        ++dark;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  ASSERT_GT(dark, 0);
  EXPECT_LT(dark, static_cast<long>(img.width) * img.height / 5);
  float ex0 = 1e30f, ex1 = -1e30f, ey0 = 1e30f, ey1 = -1e30f;
  for (const Segment& s : segments(expected))
    for (const Vec& v : {s.a, s.b}) {
      ex0 = std::min(ex0, v.x);
      ex1 = std::max(ex1, v.x);
      ey0 = std::min(ey0, v.y);
      ey1 = std::max(ey1, v.y);
    }
  int missing = 0;
  for (const Segment& s : segments(expected)) {
    const int px = x0 + static_cast<int>(std::lround((s.b.x - ex0) / (ex1 - ex0) * (x1 - x0)));
    const int py = y1 - static_cast<int>(std::lround((s.b.y - ey0) / (ey1 - ey0) * (y1 - y0)));
    bool near = false;
    for (int dy = -2; dy <= 2 && !near; ++dy)
      for (int dx = -2; dx <= 2 && !near; ++dx) near = img.dark(px + dx, py + dy);
    if (!near) ++missing;
  }
  EXPECT_EQ(missing, 0) << path;
}

// A frame and a sine curve in a picture through the kernel; what was drawn, in library units.
inline std::vector<Vec> draw_sine() {
  const float w[4] = {0, 10, -1.25f, 1.25f};
  gfx::WINDW(w);
  gfx::BGNPIC(1);
  std::vector<Vec> drawn;
  auto line = [&](float x, float y, int code) {
    gfx::LINE(x, y, code);
    drawn.push_back({x, y, code != 0});
  };
  line(0.5f, -1, 0);
  for (auto [x, y] : {std::array<float, 2>{9.5f, -1}, {9.5f, 1}, {0.5f, 1}, {0.5f, -1}})
    line(x, y, 1);
  for (int i = 0; i < 200; ++i) {
    const float x = 0.5f + 9.0f * static_cast<float>(i) / 199;
    line(x, 0.9f * std::sin(x), i == 0 ? 0 : 1);
  }
  gfx::ENDPIC();
  return drawn;
}

// A plot on a new file in the scratch folder, through the real device kernel.
class HpglFileTest : public gfxtest::FileGfxTest {
 protected:
  // Opens DEVICE on a new file with options 2.. OPTIONS, runs DRAW, releases it; the file.
  std::string plot(int device, const std::string& name, std::vector<std::int32_t> options,
                   const std::function<void()>& draw) {
    path_ = dir_ + name;
    const int fd = gfx::PLFNAM(1, path_);
    EXPECT_GE(fd, 3);
    options.insert(options.begin(), fd);
    gfx::NITOPT(options, static_cast<int>(options.size()));
    gfx::NITDEV(device);
    draw();
    gfx::RLSDEV(device);
    return gfxtest::read_file(path_);
  }
  std::string path_;
};

}  // namespace hpgltest
