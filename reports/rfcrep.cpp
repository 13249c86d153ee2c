// The rainflow count and fatigue report and the total damage in all hotspots. The count tables
// belong to one call; nothing is kept between calls.
#include "reports/rfcrep.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/edit.h"
#include "reports/frame.h"
#include "services/grenot_util.h"
#include "services/teluma.h"
#include "services/tovrik.h"

namespace rep {
namespace {

// Runs a rainflow count over one series and prints its parameters, results and class tables; apart
// from that, prints the damage of each hotspot location. PRIRFC lets stats::RFPASS fill the local
// tables t, settles the damage outputs and only then decides whether to print, reading the results
// from t. Before a group of lines report_block is asked for room, and a false answer ends the
// report at once, with the damage outputs already set. PRIDAM does no counting: it lays out values
// its caller has gathered.
constexpr int kLine = 79;
constexpr std::string_view kSeparator = "            ";
constexpr std::string_view kCycleBorder =
    "+-------+----------------+-----------+------------+-------------+";
constexpr std::string_view kIntervalBorder =
    "+-------+--------------+----------------+----------+------------+";

// The resize pads and also cuts: a text of 60 characters gains 19 blanks, one of 90 loses its last
// 11. The table rows are 65 characters wide and fit.
std::string padded(std::string text) {
  text.resize(kLine, ' ');
  return text;
}

void line_out(std::string text, int mode) { OUTLIN(padded(std::move(text)), mode); }

std::string pe12(double v) { return plat::edit_e(v, 12, 5, 1); }

// The eight heading lines of a table (72 characters each).
std::vector<std::string> table_heading(std::string_view title,
                                       std::initializer_list<std::string_view> rows) {
  // Three lines come before ROWS: blank, title, blank. With the five rows both tables pass, that
  // makes eight, and FIRST in start_table counts from 0 over this whole list.
  std::vector<std::string> lines = {"", std::string(title.substr(0, 72)), ""};
  for (std::string_view r : rows) lines.emplace_back(r);
  for (std::string& l : lines) l.resize(72, ' ');
  return lines;
}

// The table heading: in the print file the heading of every page, in the print window the
// lines from FIRST on written once. False when the report must end.
bool start_table(int mode, const std::vector<std::string>& heading, std::size_t first) {
  // Mode 0 hands the heading to TABHDG before it asks for the block of 100 lines, so the heading
  // is known by then. FIRST plays no part in this branch.
  if (mode == 0) {
    svc::TABHDG(heading, static_cast<int>(heading.size()));
    return report_block(mode, 100);
  }
  for (std::size_t i = first; i < heading.size(); ++i) OUTLIN(heading[i], mode);
  return true;
}

const char* correction_line(int mode) {
  switch (mode) {
    case 0: return "NO MEAN STRESS CORRECTION PERFORMED";
    case 1: return "GERBER CONSIDERATION OF POSITIVE MEAN STRESSES";
    case 2: return "GERBER MEAN STRESS CONSIDERATION";
    case 3: return "LINEAR CONSIDERATION OF POSITIVE MEAN STRESSES";
    case 4: return "LINEAR MEAN STRESS CONSIDERATION";
    case 5: return "ONLY PART OF RANGE ON POSITIVE LOAD SIDE CONSIDERED";
    default: return nullptr;
  }
}

// The header block: counting parameters and S-N curve data. False when the report must end.
bool header(int mode, std::string_view title, int n, const stats::RainflowTables& t,
            const stats::RainflowParams& params, const stats::SnCurve& curve) {
  std::string first(title);
  first.resize(kLine, ' ');
  const std::vector<std::string> columns = {first, blank_line(kLine)};
  OUTHDG(mode, "RAINFLOW-COUNT-AND-FATIGUE-ANALYSIS", columns, 2, 0);
  if (!report_block(mode, 18)) return false;
  svc::MSGPUT("NUMBER OF LOAD SAMPLES TO BE COUNTED   : $$$$$$$$");
  svc::MSGINT(n);
  std::string samples(80, ' ');
  int length = 0;
  svc::MSGGET(samples, length);
  svc::MSGCLR();
  line_out(samples, mode);
  line_out("MAX EXPECTED STRESS AMPLITUDE          :" + plat::edit_g(t.amplitude, 14, 4), mode);
  line_out("GREATEST STRESS RANGE TO BE DISREGARDED:" + plat::edit_g(params.lower, 14, 4), mode);
  OUTLIN(kSeparator, mode);
  OUTLIN(kSeparator, mode);
  if (curve.kind > 0) {
    line_out("SN - C U R V E  D A T A :", mode);
    line_out("-------------------------", mode);
    line_out("FATIGUE THRESHOLD                      :" + plat::edit_g(curve.sd, 14, 4), mode);
    line_out("CORRESPONDING NUMBER OF CYCLES         :" + plat::edit_g(curve.nd, 14, 4), mode);
    line_out("SLOPE PARAMETER \"m\" OF THE SN - CURVE  :" + plat::edit_g(curve.m, 14, 4), mode);
    OUTLIN(kSeparator, mode);
  }
  OUTLIN(kSeparator, mode);
  // An unknown correction mode gives a null text and prints no line. Modes 0 and 5 print their
  // text alone, without a parameter line after it.
  if (const char* text = correction_line(params.mode)) line_out(text, mode);
  if (params.mode == 1 || params.mode == 2) {
    line_out("ULTIMATE TENSILE STRENGTH              :" + plat::edit_g(params.strength, 14, 4), mode);
    OUTLIN(kSeparator, mode);
  } else if (params.mode == 3 || params.mode == 4) {
    line_out("MEAN STRESS SENSITIVITY RATIO          :" + plat::edit_f(params.ratio, 7, 5), mode);
    OUTLIN(kSeparator, mode);
  }
  return true;
}

}  // namespace

void PRIRFC(int mode, std::string_view title, std::span<const float> values, float mean,
            int damage_only, const stats::RainflowParams& params, const stats::SnCurve& curve,
            float& damage, bool& damage_failed) {
  // Both outputs are set before RFPASS can fail, so after this early return the caller reads
  // damage 0 and no failure.
  damage = 0.0F;
  damage_failed = false;
  stats::RainflowTables t;
  if (stats::RFPASS(values, mean, params, curve, t) != stats::RainflowStatus::Done) return;
  const int n = static_cast<int>(values.size());
  const bool with_curve = curve.kind != 0;
  if (with_curve) {
    damage = static_cast<float>(t.damage_sum);
    damage_failed = t.damage_status != 0;
    if (damage_failed) {
      svc::MSGPUT("THE DAMAGE SUM HOLDS ONLY THE RANGE CLASSES SUMMED BEFORE THE ERROR");
      svc::MSGUSE(1);
    }
  }
  // This return stands after the damage block, so a hotspot sweep still gets its sum and the
  // warning about an incomplete one.
  if (damage_only != 0) return;
  if (!header(mode, title, n, t, params, curve)) return;

  if (!report_block(mode, 8)) return;
  line_out("R A I N F L O W  R E S U L T S :", mode);
  line_out("--------------------------------", mode);
  OUTLIN(kSeparator, mode);
  line_out("NUMBER OF DATA POINTS SAMPLED          :" + plat::edit_i(n, 7), mode);
  line_out("NUMBER OF STRESS CYCLES COUNTED        :" + plat::edit_f(t.total_cycles, 9, 1), mode);
  // A start level left unchanged is no stress: said as none found.
  const std::string none = "            NONE";
  // NONE is led by 12 blanks to fill the same 16 characters as the number it replaces.
  line_out("HIGHEST STRESS PEAK DETECTED           :" +
               (t.highest_level == stats::kNoPeakLevel ? none : plat::edit_g(t.highest_stress, 16, 8)),
           mode);
  line_out("LOWEST STRESS TROUGH DETECTED          :" +
               (t.lowest_level == stats::kNoTroughLevel ? none : plat::edit_g(t.lowest_stress, 16, 8)),
           mode);
  OUTLIN(kSeparator, mode);

  const auto cycle_heading = table_heading(
      title, {kCycleBorder, "| LEVEL |   MEAN STRESS  | NUMBER OF | CUMULATIVE | PARTIAL     |",
              "| NUM-  |   RANGE IN     | CYCLES IN | NO. OF     | MINER       |",
              "| BER   |   INTERVAL     | INTERVAL  | OF CYCLES  | DAMAGE      |", kCycleBorder});
  // FIRST is 3, which skips blank, title and blank in the print window, where the header block has
  // already shown the title. The interval table passes 0 and repeats them.
  if (!start_table(mode, cycle_heading, 3)) return;
  // A failed sum blanks the whole damage column and drops the sum line below, although the caller
  // still receives the partial sum.
  const bool damage_column = with_curve && !damage_failed;
  for (int k = 1; k <= stats::kRainflowClasses; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    // Cycles are printed with one decimal, so a class holding less than 0.1 is left out: 0.05
    // gives trunc(0.5) = 0 and is skipped, 0.5 gives 5 and is printed.
    if (std::trunc(10.0 * t.cycles[i]) <= 0) continue;
    if (!report_block(mode, 2)) return;
    // Class k covers 100 (k - 1) to 100 k in scaled units, and the column shows its middle turned
    // back into stress: with a scale of 10, class 1 gives 50 / 10 = 5 and class 2 gives 15.
    line_out("|  " + plat::edit_i(k, 3) + "  |   " + pe12((100.0 * k - 50.0) / t.scale) + " |  " +
                 plat::edit_f(t.cycles[i], 8, 1) + " |   " + plat::edit_f(t.cumulative[i], 8, 1) +
                 " |" + (damage_column ? pe12(t.damage[i]) : std::string(12, ' ')) + " |",
             mode);
  }
  line_out(std::string(kCycleBorder), mode);
  if (damage_column) {
    // Four lines cover the longest ending, that of curve kind 2: the sum, an empty row, the note
    // and the closing rule.
    if (!report_block(mode, 4)) return;
    line_out("|" + std::string(31, ' ') + "MINER DAMAGE SUM : " + pe12(t.damage_sum) + " |", mode);
    if (curve.kind == 2) {
      line_out("|" + std::string(63, ' ') + "|", mode);
      line_out("|   RANGES BELOW FATIGUE LIMIT CONTRIBUTE TO DAMAGE             |", mode);
    }
    line_out(std::string(65, '-'), mode);
  }
  // With a curve the report ends here, also when the sum failed; peaks and troughs are tabulated
  // only for a count without a curve.
  if (with_curve) return;

  const auto interval_heading = table_heading(
      title, {kIntervalBorder, "| LEVEL |    STRESS INTERVAL LIMITS     | NO. OF   | NO. OF     |",
              "| NUM-  +-------------------------------+ PEAKS IN | TROUGHS IN |",
              "| BER   |     LOWER    |     UPPER      | INTERVAL | INTERVAL   |",
              "+-------+--------------+----------------+----------+------------+"});
  if (!start_table(mode, interval_heading, 0)) return;
  for (int k = 1; k <= stats::kRainflowClasses; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (!report_block(mode, 1)) return;
    // The limits rise from -5000 in scaled units by 100 per class: class 1 is -5000 to -4900, and
    // class 50 ends at 0, where class 51 would start.
    line_out("|  " + plat::edit_i(k, 3) + "  | " + plat::edit_g((100.0 * k - 5100.0) / t.scale, 12, 5) +
                 " |   " + plat::edit_g((100.0 * k - 5000.0) / t.scale, 12, 5) + " | " +
                 plat::edit_f(t.peaks[i], 8, 1) + " |   " + plat::edit_f(t.troughs[i], 8, 1) + " |",
             mode);
  }
  line_out(std::string(kIntervalBorder), mode);
}

void PRIDAM(int element, int end_code, int brace, int chord, std::span<const HotspotDamage> damages,
            int mode) {
  clear_table_heading(mode);
  std::string first = padded("ELEMENT NUMBER:");
  svc::INTFLD(first, 17, 27, element);
  std::string second = padded("END OF ELEMENT:");
  if (end_code == 2) {
    put_text(second, 16, "    MIDDEL");
  } else {
    svc::INTFLD(second, 17, 27, end_code);
  }
  const std::vector<std::string> columns = {first, second};
  OUTHDG(mode, "TOTAL-DAMAGE-IN-ALL-HOTSPOTS", columns, 2, 0);
  // Only the exact values 1 and 0 select columns. With both 0 there is no column heading and the
  // lines carry the location number alone.
  const bool both = brace == 1 && chord == 1;
  const bool brace_only = brace == 1 && chord == 0;
  const bool chord_only = brace == 0 && chord == 1;
  if (both) {
    line_out("LOCATION    DAMAGE, BRACE SIDE    DAMAGE, CHORD SIDE", mode);
    line_out("--------    ------------------    ------------------", mode);
  } else if (brace_only || chord_only) {
    line_out(brace_only ? "LOCATION    DAMAGE, BRACE SIDE" : "LOCATION    DAMAGE, CHORD SIDE", mode);
    line_out("--------    ------------------", mode);
  }
  OUTLIN(kSeparator, mode);
  // A sum that stopped with an error is marked in the column after its value.
  auto value = [](std::string& line, int first_column, float d, bool failed) {
    svc::REAFLD(line, first_column, first_column + 10, 'E', 4, d);
    if (failed) put_text(line, first_column + 11, "*");
  };
  for (std::size_t k = 0; k < damages.size(); ++k) {
    if (!report_block(mode, 1)) return;
    std::string line = blank_line(kLine);
    // Locations are numbered from 1 by their place in DAMAGES, so the caller's order decides the
    // numbers. The field is two columns wide.
    svc::INTFLD(line, 3, 4, static_cast<std::int64_t>(k + 1));
    const HotspotDamage& d = damages[k];
    if (both) {
      value(line, 16, d.brace, d.brace_failed);
      value(line, 38, d.chord, d.chord_failed);
    } else if (brace_only) {
      value(line, 16, d.brace, d.brace_failed);
    } else if (chord_only) {
      value(line, 16, d.chord, d.chord_failed);
    }
    OUTLIN(line, mode);
  }
  OUTLIN(kSeparator, mode);
}

}  // namespace rep
