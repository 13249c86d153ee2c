// Test support for PostScript output checked with ghostscript: rendering a page to a pixel map,
// the boxes ghostscript finds painted, and the boxes a file declares.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/graphics/gfx_fixture.h"
#include "tests/support/process.h"

namespace gstest {

using gfxtest::read_file;

struct Ppm {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  [[nodiscard]] bool dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return p[0] + p[1] + p[2] < 3 * 200;
  }
};

inline Ppm read_ppm(const std::string& path) {
  const std::string data = read_file(path);
  Ppm img;
  std::size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
      if (pos >= data.size() || data[pos] != '#') break;
      while (pos < data.size() && data[pos] != '\n') ++pos;  // a comment line
    }
    std::size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return img;
  img.width = std::stoi(token());
  img.height = std::stoi(token());
  (void)token();
  ++pos;
  img.rgb.assign(data.begin() + static_cast<long>(pos), data.end());
  if (img.rgb.size() < static_cast<std::size_t>(3 * img.width * img.height)) img.width = img.height = 0;
  return img;
}

struct Box {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};

inline std::vector<Box> boxes(const std::string& text, const std::string& key) {
  std::vector<Box> out;
  const std::regex re(key + ":? +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// Ghostscript's path, looked up on PATH once; empty when it is not installed.
inline const std::string& gs_path() {
  static const std::string path = [] {
    const char* dirs = std::getenv("PATH");
    std::string list = dirs != nullptr ? dirs : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::filesystem::path candidate = std::filesystem::path(list.substr(start, end - start)) / "gs";
      std::error_code ec;
      if (end > start && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
      start = end + 1;
    }
    return std::string();
  }();
  return path;
}

// Ghostscript run in batch mode with ARGS (no shell), its standard output and error to the files
// OUT and ERR (empty: /dev/null): its exit code, -1 when it could not be started.
inline int run_gs(const std::vector<std::string>& args, const std::string& out = "",
                  const std::string& err = "") {
  if (gs_path().empty()) return -1;
  std::vector<std::string> argv{gs_path(), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
  argv.insert(argv.end(), args.begin(), args.end());
  mxtest::ProcessSpec spec;
  spec.output = out.empty() ? std::filesystem::path("/dev/null") : std::filesystem::path(out);
  spec.error = err.empty() ? std::filesystem::path("/dev/null") : std::filesystem::path(err);
  return mxtest::run_process(argv, spec);
}

// Page 1 (or every page with ALL_PAGES) of the file at PATH rendered on an A4 page at DPI into
// the file OUT, in the pixel format of DEVICE.
inline int render_a4(const std::string& path, const std::string& out, int dpi,
                     const std::string& device = "ppmraw", bool all_pages = false) {
  std::vector<std::string> args{"-sDEVICE=" + device, "-r" + std::to_string(dpi),
                                "-dDEVICEWIDTHPOINTS=595", "-dDEVICEHEIGHTPOINTS=842",
                                "-dFIXEDMEDIA"};
  if (!all_pages) {
    args.push_back("-dFirstPage=1");
    args.push_back("-dLastPage=1");
  }
  args.push_back("-sOutputFile=" + out);
  args.push_back(path);
  return run_gs(args);
}

// The boxes ghostscript finds painted in the file at PATH (one a sheet); none when it fails.
inline std::vector<Box> painted_boxes(const std::string& path) {
  const std::string out = path + ".bbox";
  if (run_gs({"-sDEVICE=bbox", path}, "", out) != 0) return {};
  return boxes(read_file(out), "%%HiResBoundingBox");
}

inline bool have_ghostscript() { return !gs_path().empty(); }

}  // namespace gstest
