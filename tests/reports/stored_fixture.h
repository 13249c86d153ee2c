// Test support of the diagrams that read stored definitions and results-file series: the
// diagram fixture with definitions made directly in the data base, a stand-in series reader
// and station list fed by the test, and the menu flag forced on.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/resins.h"
#include "cmdinput/menu_hooks.h"
#include "reports/apphooks.h"
#include "store/names.h"
#include "diagram_fixture.h"

namespace dgtest {

// A series the stand-in reader hands out, by kind, number, point (0 for nodes) and component.
using SeriesKey = std::tuple<int, int, int, int>;
struct Series {
  std::vector<float> t, y;
};
inline std::map<SeriesKey, Series>& stored_series() {
  static std::map<SeriesKey, Series> s;
  return s;
}
inline std::vector<std::string>& station_list() {
  static std::vector<std::string> s;
  return s;
}

inline void stand_in_reahis(int kind, int number, int point, int /*rtype*/, int comp, float,
                            float, int, int& record, int& n, int& first, int& last, int& status) {
  const auto it = stored_series().find({kind, number, kind == 1 ? point : 0, comp});
  record = 0;
  if (it == stored_series().end()) {
    n = 0, first = 1, last = 0, status = -1;
    return;
  }
  const Series& s = it->second;
  app::ResultWorkArrays& w = app::ResultWork();
  std::copy(s.t.begin(), s.t.end(), w.pdata.begin());
  std::copy(s.y.begin(), s.y.end(), w.rdata.begin());
  n = static_cast<int>(s.t.size());
  first = 1, last = n, status = 0;
}
inline void stand_in_strpav(int, int, rep::AltList& alts, int& count, int& deflt) {
  alts = station_list();
  count = static_cast<int>(alts.size());
  deflt = count;
}

class StoredDiagramTest : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    stored_series().clear();
    station_list() = {"ST1", "ST2", "END"};
    rep::AppHooks h = rep::AppCalls();
    h.REAHIS = stand_in_reahis;
    h.STRPAV = stand_in_strpav;
    rep::SetAppHooks(h);
  }
  // An instance of TYPE under the name KEY (a later one under the same name replaces it).
  static void create(const std::string& key, int type, const std::vector<std::int32_t>& idata,
                     const std::vector<float>& pdata, const std::vector<float>& rdata) {
    std::int32_t entry = 0, second = 0, pointer = 0;
    int status = 0;
    store::NEWNAM(key, 8, entry, second, status);
    ASSERT_EQ(status, 0);
    app::NEWRES(1, key, "", type, static_cast<int>(idata.size()), static_cast<int>(pdata.size()),
                static_cast<int>(rdata.size()), idata, pdata, rdata, pointer, status);
    ASSERT_EQ(status, 0);
    store::PNAMP(entry, type, pointer);
  }
  // A definition of data type 71.
  static void define(const std::string& key, const std::vector<std::int32_t>& idata,
                     const std::vector<float>& pdata, const std::vector<float>& rdata) {
    create(key, 71, idata, pdata, rdata);
  }
  // A list definition: IDATA(1) the count, RDATA the values.
  static void store_list(const std::string& key, const std::vector<float>& values) {
    define(key, {static_cast<std::int32_t>(values.size())}, {}, values);
  }
  // The menu flag the diagrams read, forced on (the screen menu is not in the program yet).
  static void force_menu() {
    cmd::MenuHooks h;
    h.GPIENA = [](int& flag) { flag = 1; };
    cmd::SetMenuHooks(h);
  }
  static bool has_text(const Device& d, std::string_view t) {
    const auto all = texts(d);
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& s) { return s.find(t) != std::string::npos; });
  }
  // The values of the items of KIND in order (line types and colour codes from the attributes).
  static std::vector<int> values(const Device& d, Item::Kind kind) {
    std::vector<int> out;
    for (const Item& i : d.items)
      if (i.kind == kind) out.push_back(i.value);
    for (const Device::Attribute& a : d.attributes)
      if (a.kind == kind) out.push_back(a.value);
    return out;
  }
};

}  // namespace dgtest
