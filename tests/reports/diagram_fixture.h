// Test support of the statistics diagrams: a recording device that keeps the strokes, texts,
// markers, colours and page clears it receives (and, apart, the line types and the colour codes
// of a device without a colour table), and a fixture that starts the program's modules
// up to a data base with a current selection, with the display and hardcopy parameters naming
// recording devices and hardware characters, so that every text reaches the device whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/defdialog.h"
#include "app/partab.h"
#include "app/resins.h"
#include "cmdinput/menu_hooks.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "reports/disspc.h"
#include "tests/app/app_fixture.h"
#include "tests/stats/message_capture.h"

namespace dgtest {

// What reached a recording device, in order.
struct Item {
  enum Kind { Move, Draw, Text, Marker, Colour, Clear, LineType, ColourCode } kind;
  float x = 0, y = 0;
  std::string text;
  int value = 0;
};
struct Device {
  std::vector<Item> items;
  int opens = 0;
  gfx::DeviceGeometry geometry{.width = 1.0F, .height = 1.0F, .metres_per_unit = 0.4F,
                               .unit_x = 0.001F, .unit_y = 0.001F};
  float x = 0, y = 0;   // the last position reached
  std::vector<gfx::Block> viewports;   // x extent, x centre, y extent, y centre, ...
  // Line types and colour codes, apart from the items: each with the number of items before it.
  struct Attribute {
    Item::Kind kind;
    int value;
    std::size_t at;
  };
  std::vector<Attribute> attributes;
  void attribute(Item::Kind kind, int value) { attributes.push_back({kind, value, items.size()}); }
};
template <int N>
Device& device() {
  static Device d;
  return d;
}

template <int N>
inline constexpr gfx::DriverOps kRecording{
    .open = [](const gfx::OpenRequest&) {
      ++device<N>().opens;
      return gfx::OpenAnswer{};
    },
    .inquire = [](gfx::DriverBlock& d) {
      gfx::answer_inquiry(d, gfx::DeviceCharacteristics{.colours = 64},
                          gfx::DeviceCharacteristics::kWords, device<N>().geometry,
                          gfx::DeviceGeometry::kReals);
    },
    .viewport = [](const gfx::Block& b) { device<N>().viewports.push_back(b); },
    .move = [](gfx::Point p) {
      device<N>().items.push_back({Item::Move, p.x, p.y, "", 0});
      device<N>().x = p.x;
      device<N>().y = p.y;
    },
    .draw = [](gfx::Point p) {
      device<N>().items.push_back({Item::Draw, p.x, p.y, "", 0});
      device<N>().x = p.x;
      device<N>().y = p.y;
    },
    .text = [](int, std::string_view chars) {
      device<N>().items.push_back({Item::Text, device<N>().x, device<N>().y, std::string(chars), 0});
    },
    .marker = [](int type) {
      device<N>().items.push_back({Item::Marker, device<N>().x, device<N>().y, "", type});
    },
    .line_type = [](int type) { device<N>().attribute(Item::LineType, type); },
    .colour_code = [](int code) { device<N>().attribute(Item::ColourCode, code); },
    .clear = [](int mode) { device<N>().items.push_back({Item::Clear, 0, 0, "", mode}); },
    .colour = [](int index) { device<N>().items.push_back({Item::Colour, 0, 0, "", index}); },
};
template <int N>
void recording_driver(int function_code) {
  gfx::run_driver(kRecording<N>, function_code);
}

// Device numbers of the two recorders: their driver codes have no driver of their own.
inline constexpr int kDisplay = 2, kHardcopy = 3;

class DiagramTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("DIAG");
    device<kDisplay>() = Device{};
    device<kHardcopy>() = Device{};
    gfx::set_driver(gfx::driver_code_of(kDisplay), recording_driver<kDisplay>);
    gfx::set_driver(gfx::driver_code_of(kHardcopy), recording_driver<kHardcopy>);
    app::PUTI(110, kDisplay);
    app::PUTI(111, kHardcopy);
    app::PUTI(148, 1);
    rep::disspc_reset_for_tests();
    stats_test::capture_messages();
  }
  static Device& display() { return device<kDisplay>(); }
  static Device& hardcopy() { return device<kHardcopy>(); }
  static std::string messages() { return stats_test::captured_text(); }

  // The work arrays hold TIMES and VALUES from index 1 (PDATA(1) is element 0).
  static void put_series(const std::vector<float>& times, const std::vector<float>& values) {
    app::ResultWorkArrays& w = app::ResultWork();
    std::copy(times.begin(), times.end(), w.pdata.begin());
    std::copy(values.begin(), values.end(), w.rdata.begin());
  }
  // A stored setting of data type 71 with the first integer VALUE (REMEADRI, SMOOTHNG, ...).
  static void define_setting(const std::string& key, std::int32_t value) {
    app::CreateDefinition({key, "SETTING", 71, {value}, {}, {}});
  }
  // An equally spaced series of N points from time 0 with step DT and values F(t).
  template <typename F>
  static void put_function(int n, float dt, F f) {
    app::ResultWorkArrays& w = app::ResultWork();
    for (int i = 0; i < n; ++i) {
      w.pdata[static_cast<std::size_t>(i)] = static_cast<float>(i) * dt;
      w.rdata[static_cast<std::size_t>(i)] = f(static_cast<float>(i) * dt);
    }
  }
  // The on-screen menu reported as enabled (the picture state word the diagrams ask for).
  static void menu_enabled() {
    cmd::MenuHooks hooks = cmd::Menu();
    hooks.GPIENA = [](int& flag) { flag = 1; };
    cmd::SetMenuHooks(hooks);
  }
  // The texts a device received, in order.
  static std::vector<std::string> texts(const Device& d) {
    std::vector<std::string> out;
    for (const Item& i : d.items)
      if (i.kind == Item::Text) out.push_back(i.text);
    return out;
  }
  // The first text that begins with PREFIX; empty when none.
  static std::string text_starting(const Device& d, std::string_view prefix) {
    for (const Item& i : d.items)
      if (i.kind == Item::Text && i.text.starts_with(prefix)) return i.text;
    return {};
  }
};

}  // namespace dgtest
