// The PRINT command's handler. Its working state lives for the run: the selection outputs, so
// that the next selection of the same kind starts lower in the dialogue, and the S-N curve in
// force. The hotspot sweep state belongs to one RAINFLOW-COUNTING call:
//   mode 2 --SELTSR answers ALL--> mode 102 + h (chord side, from the highest hotspot down)
//   --after 102 + 1--> mode 2 + h (brace side) --after 2 + 1--> PRIDAM, back to mode 2.
#include "app/mxtpri.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "app/appcommon.h"
#include "app/altsef.h"
#include "app/dbase.h"
#include "app/defdialog.h"
#include "app/definitions.h"
#include "app/heading.h"
#include "app/resins.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "reports/evsrep.h"
#include "reports/frame.h"
#include "reports/listrep.h"
#include "reports/rfcrep.h"
#include "reports/seltsr.h"
#include "reports/serstat.h"
#include "results/reslist.h"
#include "results/resfile.h"
#include "services/teluma.h"
#include "store/bruvik.h"

namespace app {
namespace {

constexpr int kSettingsType = 71;
constexpr int kTransferType = 54;
constexpr int kCombinationType = 72;
constexpr int kGeneralType = 73;
// Unlike the constants above, which are matched against a definition's type, this one is matched
// against the rtype of a selected series, where it helps decide whether an S-N curve is needed.
constexpr int kStressType = 4;

// The outputs of the last selection, kept for the next one.
struct Selection {
  // Goes both ways: select_series sets it before the call, and rainflow reads back what SELTSR
  // left in it to learn whether a hotspot sweep has begun.
  int mode = rep::sel::kSingle;
  int kind = 0, number = 0, station = 0, rtype = 0, comp = 0, hcode = 0;
  // first and last are 1-based, inclusive positions in the work arrays; the initial 0 and 0 count
  // as an empty range in selected().
  int series = 0, ntot = 0, first = 0, last = 0, status = 0;
  rep::SeriesTitle title = {std::string(rep::kTitleLength, ' '), std::string(rep::kTitleLength, ' ')};
};

struct PrintState {
  Selection sel;
  stats::SnCurve curve;  // the S-N curve in force (kind 0: none)
};

// The callers hold references into this one object across several calls, so a later selection
// shows through a reference taken earlier.
PrintState& state() {
  static PrintState s;
  return s;
}

// SELTSR with the kept outputs; false when the data type ends (interrupt, a failed or empty
// selection).
bool select_series(int mode) {
  // s refers to the kept state, so whatever SELTSR writes here is also its input on the next call.
  // Only mode is set afresh by the caller.
  Selection& s = state().sel;
  s.mode = mode;
  rep::SELTSR(s.mode, s.kind, s.number, s.station, s.rtype, s.comp, s.hcode, s.series, s.ntot,
              s.title, s.first, s.last, s.status);
  return !cmd::CHKBRK() && s.status == 0 && s.kind != rep::sel::kNone;
}

// The selected points first..last of the work arrays (empty when the indices hold none).
std::span<float> selected(std::vector<float>& all) {
  const Selection& s = state().sel;
  // Stale or unset indices give an empty span instead of reaching outside the vector. With 10
  // points, first 3 and last 5 pass the test and give offset 2 and length 3, that is points 3, 4
  // and 5.
  if (s.first < 1 || s.last < s.first || s.last > static_cast<int>(all.size())) return {};
  return std::span<float>(all).subspan(static_cast<std::size_t>(s.first - 1),
                                       static_cast<std::size_t>(s.last - s.first + 1));
}

// A stored setting of data type 71 read into scratch arrays, so that the selected series in
// the work arrays stays whole. False when it does not exist (or holds another data type).
struct Setting {
  std::array<std::int32_t, kMaxIdata> idata{};
  std::array<float, 16> pdata{};
};
// The text, the counts and the rdata values are read into locals and dropped; only the integers
// and the pdata reals reach the caller. Callers use out for a setting's value only after a true
// result, or rely on it starting zeroed.
bool read_setting(std::string_view key, Setting& out) {
  std::string keyword(key);
  std::string text(kMaxResultText, ' ');
  int ni = 0, np = 0, nr = 0, status = 0;
  std::array<float, 16> rdata{};
  GETDAT(keyword, kSettingsType, text, ni, np, nr, out.idata, out.pdata, rdata, status);
  return status == 0;
}

// One scratch Setting serves all three reads, which works because each value is copied out before
// the next read. A setting that is not stored leaves its defined flag false and its value at the
// default of SeriesSettings.
rep::SeriesSettings series_settings() {
  rep::SeriesSettings s;
  Setting v;
  if ((s.removal_defined = read_setting("REMEADRI", v))) s.removal_option = v.idata[0];
  if ((s.smoothing_defined = read_setting("SMOOTHNG", v))) s.smoothing = v.idata[0];
  if ((s.averaging_defined = read_setting("AVERAGNG", v))) s.averaging = v.idata[0];
  return s;
}

rep::ExtremeSettings extreme_settings() {
  rep::ExtremeSettings s;
  Setting v;
  if ((s.removal_defined = read_setting("REMEADRI", v))) s.removal_option = v.idata[0];
  // The duration is a real and so comes from pdata, while the removal option is an integer code
  // from idata.
  if ((s.duration_defined = read_setting("SEASTDUR", v))) s.duration_seconds = v.pdata[0];
  return s;
}

// Brings a name to exactly kKeyNameLength characters, cutting a longer one and padding a shorter
// one with blanks, which is the form the report routines are given here.
std::string key_of(std::string_view text) {
  std::string key(text.substr(0, kKeyNameLength));
  key.resize(kKeyNameLength, ' ');
  return key;
}

// Fetches the name behind an answer of 0, so it belongs directly after a question that was
// preceded by ALWTXT. The padding blanks are trimmed off before the name is looked up.
std::string typed_answer() {
  std::string typed(kKeyNameLength, ' ');
  int length = 0;
  cmd::GETATX(typed, length);
  return std::string(trimmed(typed));
}

void transfer_functions(int screen) {
  const std::vector<std::string> list = {"OVERVIEW", "ALL", "END"};
  for (;;) {
    // Answer 1 is OVERVIEW, 2 is ALL and the default, 3 is END, and 0 means that a name was typed
    // instead.
    int answer = 2;
    cmd::ALWTXT();
    if (!AskAlternative(answer, 2, PromptText(-4111), list) || answer == 3) return;
    std::string key = answer == 1 ? key_of("OVERVIEW") : key_of("ALL");
    if (answer == 0) {
      const std::string name = typed_answer();
      const DefinitionEntry e = FindDefinition(name);
      if (!e.exists() || e.type != kTransferType) {
        // A name that exists with another data type gets message -51, an unknown one -23. Either
        // way the question is put again and nothing is printed.
        MXPMSG(e.exists() ? -51 : -23);
        svc::MSGTXT(name);
        svc::MSGUSE(2);
        continue;
      }
      key = key_of(name);
    }
    int stop = 0;
    rep::PRIRVA(screen, key, 1, 0.0F, stop);
    if (cmd::CHKBRK()) return;
  }
}

void statistics(int screen, int index) {
  for (;;) {
    if (!select_series(rep::sel::kSingle)) return;
    ResultWorkArrays& w = ResultWork();
    // Read again for each selection, after the series is in the work arrays; read_setting uses its
    // own arrays, so the series is still intact when the report gets it.
    const rep::SeriesSettings settings = series_settings();
    const std::string& title = state().sel.title[0];
    if (index == print::kStatistics) {
      rep::PRITSS(title, selected(w.pdata), selected(w.rdata), settings, screen);
    } else {
      rep::PRISPS(title, selected(w.pdata), selected(w.rdata), settings, screen);
    }
    if (cmd::CHKBRK()) return;
  }
}

void extremes(int screen) {
  for (;;) {
    if (!select_series(rep::sel::kSingle)) return;
    int distribution = 1;
    if (!AskSet(distribution, -4301)) return;
    int kind = rep::kGlobalMaxima;
    float window = 0.0F, lower = 0.2F;
    // The short-circuit keeps the questions in order and stops at the first one given up, which
    // ends the data type without a report.
    if (!AskSet(kind, -4302) || !AskReal(window, 0.0F, true, PromptText(-4303)) ||
        !AskReal(lower, 0.2F, true, PromptText(-4304))) {
      return;
    }
    ResultWorkArrays& w = ResultWork();
    // The dialogue asks for the lower fraction to leave out, but the report takes its complement:
    // the default 0.2 is passed on as 0.8.
    rep::PRIEVS(state().sel.title[0], selected(w.pdata), selected(w.rdata), extreme_settings(),
                distribution, kind, window, 1.0F - lower, screen);
    if (cmd::CHKBRK()) return;
  }
}

// The S-N curve question: in a sweep a name must be typed; otherwise NONE is the default. False
// when the command was given up.
bool ask_sn_curve(bool sweep) {
  // A reference to the kept curve, so an accepted answer stays in force for later reports; a
  // question given up leaves the earlier curve as it was.
  stats::SnCurve& curve = state().curve;
  const std::vector<std::string> none = {"NONE"};
  for (;;) {
    std::string name;
    if (sweep) {
      std::string answer(kKeyNameLength, ' ');
      int length = 0;
      cmd::CLRNXF();
      cmd::NXTTXT(answer, length, "", PromptText(-4114));
      // Paired with CLRNXF above and placed before the interrupt test, so that the interrupted
      // return passes through it as well.
      cmd::SETNXF();
      if (cmd::CHKBRK()) return false;
      name = std::string(trimmed(answer));
    } else {
      int answer = 1;
      cmd::ALWTXT();
      if (!AskAlternative(answer, 1, PromptText(-4114), none)) return false;
      if (answer != 0) {
        // NONE replaces a curve kept from an earlier question with the empty one of kind 0.
        curve = stats::SnCurve{};
        return true;
      }
      name = typed_answer();
    }
    const DefinitionEntry e = FindDefinition(name);
    if (!e.exists()) {
      RefuseAnswer({"NO SN-CURVE STORED FOR THIS NAME.", "TRY AGAIN OR USE THE DEFINE COMMAND"});
      if (cmd::CHKBRK()) return false;
      continue;
    }
    if (e.pointer == store::NULPTR()) {
      MissingInstance({"POINTER TO DATA INSTANT FOR THE SN-CURVE,", "BUT NO DATA HAS BEEN STORED"},
                      "MXTPRI");
    }
    if (e.type != kSettingsType) {
      svc::MSGPUT("$$$$$$$$ IS NOT A SN-CURVE");
      svc::MSGTXT(name);
      svc::MSGUSE(2);
      cmd::NEWTRY(1);
      if (cmd::CHKBRK()) return false;
      continue;
    }
    Setting v;
    (void)read_setting(name, v);
    // The stored layout is the curve kind in the first integer, then sd, nd and m in the first
    // three reals.
    curve = stats::SnCurve{.kind = v.idata[0], .sd = v.pdata[0], .nd = v.pdata[1], .m = v.pdata[2]};
    return true;
  }
}

// The mean of the selected ordinates; 0 for an empty range.
float selected_mean() {
  const std::span<float> y = selected(ResultWork().rdata);
  // Guards the division below, since selected() returns an empty span for indices that do not fit
  // the work array.
  if (y.empty()) return 0.0F;
  float sum = 0.0F;
  for (const float v : y) sum += v;
  return sum / static_cast<float>(y.size());
}

// Each pass selects one series and counts it. Outside a sweep the user steers the selections; in a
// sweep this loop does, by counting mode down and handing it to the next select_series, while the
// damages gather for one closing table.
void rainflow(int screen) {
  Setting v;
  // Option 4 stands in when no removal setting is stored; as only 1 and 3 lead to a mean being
  // computed below, the mean is then 0.
  const int removal = read_setting("REMEADRI", v) ? v.idata[0] : 4;
  stats::RainflowParams params;
  if (read_setting("RAINPARA", v)) {
    params = {.mode = v.idata[0], .lower = v.pdata[0], .strength = v.pdata[1], .ratio = v.pdata[2]};
  }
  int mode = rep::sel::kAllOffered;
  int hotspots = 0;
  bool sweep = false;
  std::array<int, 2> side_flags{};
  std::vector<rep::HotspotDamage> damages;
  const Selection& s = state().sel;
  for (;;) {
    if (!select_series(mode)) return;
    // SELTSR may have changed the mode, which is how an answer of ALL turns into a sweep.
    mode = s.mode;
    const bool in_sweep = mode >= 3;
    const bool chord = mode >= rep::sel::kChordBase;
    // With the bases 102 and 2, mode 105 is hotspot 3 on the chord side and mode 5 is hotspot 3 on
    // the brace side.
    const int hotspot = mode - (chord ? rep::sel::kChordBase : rep::sel::kBraceBase);
    const bool stress = s.kind == rep::sel::kCombination || s.kind == rep::sel::kGeneral ||
                        s.rtype == kStressType || s.rtype == rep::sel::kHotspotStress;
    // A zero count marks that no sweep is running. The curve is therefore asked once at the start
    // of a sweep and applies to all its hotspots, but again for each stress series selected
    // singly.
    if (hotspots == 0 && stress) {
      sweep = in_sweep;
      if (sweep) {
        // The sweep starts at its highest hotspot: that is the count.
        hotspots = hotspot;
        damages.assign(static_cast<std::size_t>(std::max(hotspots, 0)), rep::HotspotDamage{});
      }
      if (!ask_sn_curve(sweep)) return;
    }
    // Only removal options 1 and 3 need the mean; for the others 0 is passed and the series is not
    // summed.
    const float mean = removal == 1 || removal == 3 ? selected_mean() : 0.0F;
    float damage = 0.0F;
    bool failed = false;
    rep::PRIRFC(screen, s.title[0], selected(ResultWork().rdata), mean, sweep ? 1 : 0, params,
                state().curve, damage, failed);
    if (cmd::CHKBRK()) return;
    if (!sweep) continue;
    // Keeps the index hotspot - 1 inside damages, which was sized from the first hotspot of the
    // sweep.
    if (hotspot >= 1 && hotspot <= hotspots) {
      rep::HotspotDamage& d = damages[static_cast<std::size_t>(hotspot - 1)];
      (chord ? d.chord : d.brace) = damage;
      (chord ? d.chord_failed : d.brace_failed) = failed;
      // Records that this side was counted, for PRIDAM. A sweep that starts on the brace side
      // leaves the chord flag at 0.
      side_flags[chord ? 1 : 0] = 1;
    }
    // For three hotspots starting on the chord side the modes run 105, 104, 103; the step to 102
    // becomes 5, then 5, 4, 3 follow, and the step to 2 prints the table.
    --mode;
    if (mode == rep::sel::kChordBase) {
      // The chord side is done: the brace side follows from its highest hotspot.
      mode = hotspots + rep::sel::kBraceBase;
      // The kept hcode is an input of the next SELTSR call and would otherwise still be the one
      // from the chord side.
      state().sel.hcode = rep::sel::kBrace;
    }
    if (mode == rep::sel::kBraceBase) {
      rep::PRIDAM(s.number, s.station, side_flags[0], side_flags[1], damages, screen);
      if (cmd::CHKBRK()) return;
      // Clearing the count with the flag lets the next selection start a new sweep and ask for its
      // curve. mode already equals the brace base, 2, so that selection is again open to the user.
      sweep = false;
      hotspots = 0;
      side_flags = {};
      damages.clear();
    }
  }
}

// The stored combinations (data type 72) or general series (73) by name or ALL.
void listings(int screen, int index) {
  const bool combination = index == print::kCombination;
  const std::string_view what = combination ? "TIME SERIES COMBINATION" : "GENERAL TIME SERIES";
  int deflt = 0, count = 0;
  std::string prompt;
  std::vector<std::string> list;
  ALTSET(combination ? -4115 : -4217, 20, deflt, prompt, list, count);
  list.resize(static_cast<std::size_t>(std::max(count, 0)));
  // ALL goes in before the last entry so that the closing alternative stays last, as end relies
  // on: a set holding just END becomes ALL, END with end = 2. The size test avoids stepping back
  // from the start of an empty list.
  list.insert(list.end() - (list.empty() ? 0 : 1), "ALL");
  const int end = static_cast<int>(list.size());
  for (;;) {
    int answer = end;
    cmd::ALWTXT();
    if (!AskAlternative(answer, end, trimmed(prompt), list) || answer == end) return;
    // Stands for a listed answer other than the last; a typed name that passes the tests below
    // replaces it.
    std::string key = key_of("ALL");
    if (answer == 0) {
      const std::string name = typed_answer();
      const DefinitionEntry e = FindDefinition(name);
      if (!e.exists()) {
        RefuseAnswer({combination ? "NO TIME SERIES COMBINATION STORED FOR THIS NAME."
                                  : "NO GENERAL TIME SERIES STORED FOR THIS NAME."});
        if (cmd::CHKBRK()) return;
        continue;
      }
      if (e.pointer == store::NULPTR()) {
        MissingInstance({combination ? "POINTER TO DATA INSTANT FOR TIME SERIES COMBINATION,"
                                     : "POINTER TO DATA INSTANT FOR GENERAL TIME SERIES,",
                         "BUT NO DATA HAS BEEN STORED"},
                        "MXTPRI");
      }
      if (e.type != (combination ? kCombinationType : kGeneralType)) {
        svc::MSGPUT("$$$$$$$$ IS NOT A " + std::string(what));
        svc::MSGTXT(name);
        svc::MSGUSE(2);
        cmd::NEWTRY(1);
        if (cmd::CHKBRK()) return;
        continue;
      }
      key = key_of(name);
    }
    if (combination) {
      rep::PRITSC(key, screen);
    } else {
      rep::PRIGTS(key, screen);
    }
    if (cmd::CHKBRK()) return;
  }
}

// Two message lines are queued, and MSGINT fills the field in the second before MSGUSE issues both
// with severity 5.
void report_status(std::string_view line, int status) {
  svc::MSGPUT(line);
  svc::MSGPUT("ISTAT = $$$$$$$$");
  svc::MSGINT(status);
  svc::MSGUSE(5);
}

// The superelement listing; the current superelement is selected again afterwards.
void superelements() {
  const int current = integer_parameter(param::kCurrentSuperelement);
  int top = 0, status = 0;
  res::CSEL73(top, status);
  if (status < 0) {
    report_status("ERROR IN SELECTING SUPERELEMENT HIERARCHY", status);
    return;
  }
  // The list must have its full capacity before GESLST fills it; count then tells how many entries
  // are valid.
  std::vector<int> list(res::kListCapacity, 0);
  int count = 0;
  res::GESLST(1, list, count, status);
  if (status < 0) return;
  int listed = 0;
  res::DUXLST(integer_parameter(param::kOutputUnit), list, count, listed);
  int again = current;
  res::CSEL73(again, status);
}

void run(int screen, int index) {
  // Every data type reads the name tree or the results file of the current selection.
  if (!SelectionCurrent()) {
    MXPMSG(-19);
    svc::MSGUSE(2);
    cmd::CLRALV();
    cmd::TRMSTA();
    return;
  }
  // The elemental, nodal and superelement reports are called once, while the other data types loop
  // in their own dialogue until it ends.
  switch (index) {
    case print::kTransferFunction: transfer_functions(screen); return;
    case print::kStatistics:
    case print::kSpectrum: statistics(screen, index); return;
    case print::kExtremes: extremes(screen); return;
    case print::kRainflow: rainflow(screen); return;
    case print::kCombination:
    case print::kGeneral: listings(screen, index); return;
    case print::kElemental: rep::PRIETS(1, screen); return;
    case print::kNodal: rep::PRIETS(2, screen); return;
    case print::kSuperelements: superelements(); return;
    default:
      MXPMSG(-53);
      svc::MSGTXT("MXTPRI");
      svc::MSGINT(index);
      svc::MSGUSE(5);
      return;
  }
}

}  // namespace

// Keeping the dialogue in run() lets its many early returns all reach the one log call here.
void MXTPRI(int screen, int index) {
  run(screen, index);
  cmd::WRILOG();
}

void ConnectReportFrame() {
  // The explicit int& matters: without it the lambda would return a copy, and the report frame
  // could not change the flag itself.
  rep::SetFrameHooks({.new_print_file = [] () -> int& { return PageResetFlag(); },
                      .number_format = [] {
                        // The parameter is read at each call, so a number format changed during
                        // the run takes effect without connecting the hooks again.
                        const std::string letter = text_parameter(param::kNumberFormat, 1);
                        return letter[0];
                      }});
}

// Assigns over the existing object, dropping both the kept selection and the S-N curve, so
// references obtained from state() remain valid.
void mxtpri_reset_for_tests() { state() = PrintState{}; }

}  // namespace app
