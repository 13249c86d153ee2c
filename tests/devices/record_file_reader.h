// Test-only reader of driver-record files: checks the tag of every record, joins the records'
// instruction words and splits them into instructions by their instruction words.
// print_record_file gives the text an outside reader of the same file prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/plotfile/drvrec.h"
#include "tests/devices/word_records.h"

namespace rectest {

struct RecordFile {
  std::vector<std::vector<std::int32_t>> records;   // each whole, tag included
  std::vector<std::int32_t> stream;                  // words 2..280 of every record
  std::string error;                                 // empty when the file read cleanly
};

inline RecordFile read_record_file(const std::string& path) {
  RecordFile f;
  wordtest::for_each_record(path, dev::kRecordWords, f.error, [&](const auto& words) {
    std::vector<std::int32_t> w(words.begin(), words.end());
    if (w[0] != dev::kRecordTag) f.error = "record without the tag";
    f.stream.insert(f.stream.end(), w.begin() + 1, w.end());
    f.records.push_back(std::move(w));
  });
  return f;
}

// Parameter words that follow instruction word W.
inline int parameters_of(std::int32_t w) {
  switch (w & 15) {
    case 4: case 11: return w >> 8;
    case 5: return (w & dev::kShortPosition) != 0 ? 2 : 3;
    case 7: return ((w >> 8) + 1) / 2;
    case 14: case 15: return 1;
    default: return 0;
  }
}

// The instructions of STREAM; the zero words after the last one end it.
inline std::vector<std::vector<std::int32_t>> instructions(const std::vector<std::int32_t>& stream) {
  std::vector<std::vector<std::int32_t>> out;
  std::size_t last = stream.size();
  while (last > 0 && stream[last - 1] == 0) --last;
  for (std::size_t i = 0; i < last;) {
    const std::size_t n = 1 + static_cast<std::size_t>(parameters_of(stream[i]));
    const std::size_t end = std::min(i + n, stream.size());
    out.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(i),
                     stream.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return out;
}

// Each record: " RECORD" (I6), its tag as four characters, then words 2..280 (10I12).
inline std::string print_record_file(const RecordFile& f) {
  std::string out;
  char field[32];
  for (std::size_t r = 0; r < f.records.size(); ++r) {
    const auto tag = static_cast<std::uint32_t>(f.records[r][0]);
    std::string text;
    for (int b = 0; b < 4; ++b) text += static_cast<char>((tag >> (8 * b)) & 0xFF);
    std::snprintf(field, sizeof field, " RECORD%6zu ", r + 1);
    out += field + text + "\n";
    for (std::size_t i = 1; i < f.records[r].size(); ++i) {
      std::snprintf(field, sizeof field, "%12d", f.records[r][i]);
      out += field;
      if (i % 10 == 0 || i + 1 == f.records[r].size()) out += "\n";
    }
  }
  return out;
}

}  // namespace rectest
