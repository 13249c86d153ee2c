// Test-only builder of a results file with time series, element and node records and hotspot
// records, written through the results layer's own record storing and then opened again as
// DIVO opens a results file (OPEN73 "OLD", ASGN73 for input and output, the superelement
// selected). Use it in an AppTest after the data base is open.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "results/records.h"
#include "results/resfile.h"

namespace apptest {

class SeriesFile {
 public:
  static constexpr int kUnit = 1;  // the MD-file of the results file

  explicit SeriesFile(std::string name) : name_(std::move(name)) {
    std::string word(20, ' ');
    word.replace(0, 3, "NEW");
    res::OPEN73(kUnit, "", name_, ".DUV", word);
    assign();
  }

  // A record of a group of one reference value (kind 0: the reference in word 2; GELMNT1 and
  // GNODE are kind 3 with the reference in word 3). WORDS from word 2 on; word 1 is the count.
  void record(const std::string& idgr, std::vector<float> words, int tabcode = 1) {
    table(idgr, tabcode);
    words.insert(words.begin(), static_cast<float>(words.size() + 1));
    put(idgr, words);
  }
  // An element or node record REF for the user's NUMBER.
  void element(int ref, int number) { record("GELMNT1", {static_cast<float>(number), static_cast<float>(ref), 0, 0}, 31); }
  void node(int ref, int number) { record("GNODE", {static_cast<float>(number), static_cast<float>(ref), 0, 0}, 31); }

  struct Series {
    int location = 1;   // 1 element, 2 node, 11 general
    int loc_ref = 1;    // GELMNT1 / GNODE reference
    int point = 1;
    int form = 2;
    int rtype = 4;
    int comp = 1;
    std::vector<float> t, y;
    int block = 1000;        // values per block
    std::int64_t steps = -1; // claimed NSTEP (-1: the values given)
    bool ordinates = true;   // false: no RVORDINA blocks
  };
  // A series as RDSERIES record REF with abscissa and ordinate series REF; REF.
  int series(const Series& s) {
    const int ref = ++series_;
    const auto steps = static_cast<float>(s.steps >= 0 ? s.steps : static_cast<std::int64_t>(s.t.size()));
    const float tf = s.t.empty() ? 0.0F : s.t.front(), tl = s.t.empty() ? 0.0F : s.t.back();
    record("RDSERIES", {static_cast<float>(ref), 0, static_cast<float>(s.location), static_cast<float>(s.loc_ref),
                        static_cast<float>(s.point), static_cast<float>(s.form), static_cast<float>(s.rtype),
                        static_cast<float>(s.comp), tf, tl, steps, static_cast<float>(ref), static_cast<float>(ref)});
    blocks("RVABSCIS", ref, s.t, s.block);
    if (s.ordinates) blocks("RVORDINA", ref, s.y, s.block);
    return ref;
  }

  // Saves the superelement, closes the file and opens it again for reading.
  void finish() {
    int st = 0;
    res::PSEL73(1, st);
    ASSERT_GE(st, 0);
    res::CLOS73(kUnit, st);
    std::string word(20, ' ');
    word.replace(0, 3, "OLD");
    res::OPEN73(kUnit, "", name_, ".DUV", word);
    ASSERT_EQ(word.substr(0, 7), "RESULTS");
    assign();
    int se = 0;
    res::CSEL73(se, st);
    ASSERT_GE(st, 0);
    se = 1;
    res::CSEL73(se, st);
    ASSERT_GE(st, 0);
  }

  // N equally spaced times from T0 with step DT, and values f(i).
  static std::vector<float> times(int n, float t0, float dt) {
    std::vector<float> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = t0 + dt * static_cast<float>(i);
    return t;
  }

 private:
  void assign() {
    int in = kUnit, out = kUnit, st = 0;
    res::ASGN73(in, "KAVRIN", out, "KAVRIN", 0, st);
    ASSERT_GE(st, 0);
  }
  void table(const std::string& idgr, int tabcode) {
    if (tables_.count(idgr) != 0) return;
    int st = 0;
    res::PTAB73(idgr, {-1, 0, 0}, tabcode, st);
    ASSERT_GE(st, 0) << idgr;
    tables_[idgr] = true;
  }
  void put(const std::string& idgr, const std::vector<float>& words) {
    int st = 0;
    res::PRES73(idgr, static_cast<int>(words.size()), words, static_cast<int>(words.size()), st);
    ASSERT_EQ(st, 0) << idgr;
  }
  void blocks(const std::string& idgr, int id, const std::vector<float>& v, int block) {
    table(idgr, 2);
    for (std::size_t at = 0, b = 1; at < v.size(); at += static_cast<std::size_t>(block), ++b) {
      const std::size_t n = std::min(v.size() - at, static_cast<std::size_t>(block));
      std::vector<float> words = {static_cast<float>(4 + n), static_cast<float>(id), static_cast<float>(b), 0};
      words.insert(words.end(), v.begin() + static_cast<std::ptrdiff_t>(at),
                   v.begin() + static_cast<std::ptrdiff_t>(at + n));
      put(idgr, words);
    }
  }

  std::string name_;
  std::map<std::string, bool> tables_;
  int series_ = 0;
};

}  // namespace apptest
