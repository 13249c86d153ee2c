// The plot-call layer of the plot file: packs (x, y, code) triples into 200-word unformatted
// records on a record I/O unit, and ends a plot with the end triple, zero triples to the end of
// its record, two end records of -1.0 .. -200.0 and a step back over the last of them.
#pragma once

#include <array>
#include <span>

namespace dev {

inline constexpr int kPlotRecordWords = 200;
// Codes of the triples.
inline constexpr float kPlotHeader = 6.0f, kPlotMove = 3.0f, kPlotDraw = 2.0f,
                       kPlotPen = 12.0f, kPlotFrame = 16.0f, kPlotEnd = 999.0f;

// Opens the plot on |UNIT| (listing every record on the output unit when UNIT < 0) and writes
// the header triple (IX, UNIT, 6.0); the unit in use again does nothing.
void PLOTS(int ix, int unit);
namespace detail {
// The layer's state: a plain object, as PLTCAL reads it for every triple.
struct PlotState {
  int unit = 0;
  bool listing = false;
  std::array<float, kPlotRecordWords> buffer{};
  int fill = 1;     // next word to fill
  int state = 0;    // 0 never opened, 1 open, 2 ended
  std::array<float, 10> stage{};
  bool failed = false;
};
extern PlotState g_plot;
inline PlotState& ps() { return g_plot; }
}  // namespace detail

// PLTCAL for a triple that does not fit before the last word of the record, or ends the plot.
void staged_triple(float x, float y, int code);
// Appends the triple (X, Y, CODE); a code of 32 and above ends the plot.
inline void PLTCAL(float x, float y, int code) {
  detail::PlotState& s = detail::ps();
  if (code < 32 && s.fill + 2 < kPlotRecordWords) {
    // The whole triple fits before the last word of the record: no write on the way.
    float* w = s.buffer.data() + (s.fill - 1);
    w[0] = x;
    w[1] = y;
    w[2] = static_cast<float>(code);
    s.fill += 3;
    return;
  }
  staged_triple(x, y, code);
}
// The words of the record in progress that PLTCAL would fill with whole triples of codes
// below 32 without a write: a multiple of 3, perhaps none.
[[nodiscard]] inline std::span<float> pltcal_room() {
  detail::PlotState& s = detail::ps();
  // A triple at word FILL fits when FILL + 2 is below the last word of the record.
  const int triples = (kPlotRecordWords - s.fill) / 3;
  return {s.buffer.data() + (s.fill - 1), static_cast<std::size_t>(3 * triples)};
}
// TRIPLES triples were stored at the start of pltcal_room(): the record goes on after them,
// as after as many PLTCAL calls.
inline void pltcal_filled(int triples) { detail::ps().fill += 3 * triples; }
// Pen change and new-frame triples.
void PLTPEN(int pen);
void PLTFRM();
// Moves N staged words into the record buffer, writing it when full.
void PLTPUT(int n);
// Zero triples to the end of the record in progress.
void PLTPAD();
// The two end records.
void PLTEND();
// Writes the record buffer (listing it first when listing is on).
void PLTWRT();
// Lists the record buffer on the output unit: as numbers and as four-character texts.
void PLTLST();

// True once a record write failed: nothing more is written until the next plot.
[[nodiscard]] bool pltcal_write_failed();
// Resets the layer (tests).
void pltcal_reset_for_tests();

}  // namespace dev
