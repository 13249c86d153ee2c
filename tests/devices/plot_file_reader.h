// Test-only reader of plot files: reads the 200-word records through the record layer, joins
// the words of the records before the first end record (-1.0 .. -200.0) into (x, y, code)
// triples, and counts the end records. print_plot_file gives the text an outside reader of the
// same file prints.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/pltcal.h"
#include "platform/recio.h"

namespace plftest {

struct Triple {
  float x = 0, y = 0, code = 0;
};

struct PlotFile {
  std::vector<Triple> triples;
  int end_records = 0;
  std::string error;   // empty when the file read cleanly
};

inline bool is_end_record(const std::vector<float>& w) {
  for (std::size_t i = 0; i < w.size(); ++i)
    if (w[i] != -static_cast<float>(i + 1)) return false;
  return true;
}

inline PlotFile read_plot_file(const std::string& path) {
  PlotFile f;
  const int unit = plat::ru_free_unit();
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = plat::OpenStatus::Old;
  spec.form = plat::Form::Unformatted;
  spec.read_only = true;
  if (plat::ru_open(unit, spec) != plat::kIosOk) {
    f.error = "cannot open " + path;
    return f;
  }
  std::vector<float> stream;
  for (std::vector<std::byte> bytes; plat::ru_read_record(unit, bytes) == plat::kIosOk;) {
    if (bytes.size() != 4u * dev::kPlotRecordWords) {
      f.error = "record of " + std::to_string(bytes.size()) + " bytes";
      break;
    }
    std::vector<float> w(dev::kPlotRecordWords);
    for (std::size_t i = 0; i < w.size(); ++i) {
      std::uint32_t v = 0;
      for (int b = 3; b >= 0; --b) v = (v << 8) | std::to_integer<std::uint32_t>(bytes[4 * i + b]);
      w[i] = std::bit_cast<float>(v);
    }
    if (is_end_record(w)) {
      f.end_records += 1;
    } else if (f.end_records > 0) {
      f.error = "a plot record after an end record";
    } else {
      stream.insert(stream.end(), w.begin(), w.end());
    }
  }
  (void)plat::ru_close(unit);
  for (std::size_t i = 0; i + 3 <= stream.size(); i += 3)
    f.triples.push_back({stream[i], stream[i + 1], stream[i + 2]});
  return f;
}

// One line a triple (3F12.4), then the number of end records (I6).
inline std::string print_plot_file(const PlotFile& f) {
  std::string out;
  char line[64];
  for (const Triple& t : f.triples) {
    std::snprintf(line, sizeof line, "%12.4f%12.4f%12.4f\n", static_cast<double>(t.x),
                  static_cast<double>(t.y), static_cast<double>(t.code));
    out += line;
  }
  std::snprintf(line, sizeof line, " END RECORDS%6d\n", f.end_records);
  return out + line;
}

}  // namespace plftest
