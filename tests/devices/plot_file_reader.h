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

#include "devices/plotfile/pltcal.h"
#include "tests/devices/word_records.h"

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
  std::vector<float> stream;
  wordtest::for_each_record(path, dev::kPlotRecordWords, f.error, [&](const auto& words) {
    std::vector<float> w(words.size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = std::bit_cast<float>(words[i]);
    if (is_end_record(w)) {
      f.end_records += 1;
    } else if (f.end_records > 0) {
      f.error = "a plot record after an end record";
    } else {
      stream.insert(stream.end(), w.begin(), w.end());
    }
  });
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
