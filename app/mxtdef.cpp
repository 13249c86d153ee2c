// The DEFINE and CHANGE handler: its frame, the six setting dialogues and the named
// definitions (see mxtdef.h).
//
// Rules that hold:
// 1. Nothing of a dialogue is stored before its last answer: an interrupt, END or a given-up
//    command leaves the data base as it was before that definition.
// 2. DEFINE stores only under a key name not in the name tree; CHANGE only under one that is,
//    with the data type the dialogue needs.
// 3. A refused answer is a warning of severity 2 followed by NEWTRY(1), and the question comes
//    again (a setting refused for DEFINE/CHANGE ends the call instead).
#include "app/mxtdef.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/altsef.h"
#include "app/appcommon.h"
#include "app/compnames.h"
#include "app/defdialog.h"
#include "app/definitions.h"
#include "app/resins.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "reports/savres.h"
#include "reports/seltsr.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "stats/numerical.h"
#include "stats/transfer.h"
#include "store/bruvik.h"

namespace app {

namespace {

// Dispatch codes of MXTDEF, counted from 1. The first six double as positions: open_setting and
// start_setting use index - 1 into kSettingLines and kSettingDefinitions, so a setting added or
// moved here must move in both tables too. kEnd has to stay last, since MXTDEF takes it as the
// upper limit of a valid index.
enum Index {
  kSmoothing = 1,
  kAveraging,
  kSeastate,
  kTimeRange,
  kRemoval,
  kRainflow,
  kSnCurve,
  kPlotData,
  kCombination,
  kTransfer,
  kEnd
};

// The refusal and system-error lines of a setting dialogue.
struct SettingLines {
  std::array<std::string_view, 2> defined;      // DEFINE of a stored setting
  std::array<std::string_view, 2> not_defined;  // CHANGE of a setting never stored
  std::array<std::string_view, 2> no_data;      // a name entry without its instance
};

// One row per setting in the order kSmoothing to kRainflow. An empty second string marks a
// one-line message; put_lines leaves it out.
const std::array<SettingLines, 6> kSettingLines = {{
    {{"THE SMOOTHING OF RESPONSE SPECTRUM HAS BEEN DEFINED", "USE THE 'CHANGE SMOOTHING' COMMAND"},
     {"THE SMOOTHING OF RESPONSE SPECTRUM HAS NOT BEEN DEFINED",
      "USE THE 'DEFINE SMOOTHING' COMMAND"},
     {"POINTER TO DATA INSTANT FOR SMOOTHING DEFINED, BUT NO DATAHAS BEEN STORED", ""}},
    {{"THE AVERAGING OF RESPONSE SPECTRUM HAS BEEN DEFINED", "USE THE 'CHANGE AVERAGING' COMMAND"},
     {"THE AVERAGING OF RESPONSE SPECTRUM HAS NOT BEEN DEFINED",
      "USE THE 'DEFINE AVERAGING' COMMAND"},
     {"POINTER TO DATA INSTANT FOR AVERAGING DEFINED, BUT NO DATAHAS BEEN STORED", ""}},
    {{"THE SEA STATE DURATION HAS BEEN DEFINED", "USE THE 'CHANGE SEASTATE-DURATION' COMMAND"},
     {"THE SEA STATE DURATION HAS NOT BEEN DEFINED", "USE THE 'DEFINE SEASTATE-DURATION' COMMAND"},
     {"POINTER TO DATA INSTANT FOR SEA STATE DURATION DEFINED,", "BUT NO DATA HAS BEEN STORED"}},
    {{"THE TIME RANGE HAS BEEN DEFINED", "USE THE 'CHANGE TIME-RANGE' COMMAND"},
     {"THE TIME RANGE HAS NOT BEEN DEFINED", "USE THE 'DEFINE TIME-RANGE' COMMAND"},
     {"POINTER TO DATA INSTANT FOR TIME RANGE DEFINED, BUT NO DATA HAS BEEN STORED", ""}},
    {{"THE REMOVAL OF MEAN AND DRIFT HAS BEEN DEFINED",
      "USE THE 'CHANGE REMOVAL-OF-MEAN-AND-DRIFT' COMMAND"},
     {"THE REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED",
      "USE THE 'DEFINE REMOVAL-OF-MEAN-AND-DRIFT' COMMAND"},
     {"POINTER TO DATA INSTANT FOR REMOVING OF MEAN AND DRIFT ,", "BUT NO DATA HAS BEEN STORED"}},
    {{"THE RAINFLOW PARAMETERS HAS BEEN DEFINED", "USE THE 'CHANGE RAINFLOW-COUNTING' COMMAND"},
     {"THE RAINFLOW PARAMETERS HAS NOT BEEN DEFINED",
      "USE THE 'DEFINE RAINFLOW-COUNTING' COMMAND"},
     {"POINTER TO DATA INSTANT FOR RAINFLOW PARAMETERS DEFINED,", "BUT NO DATA HAS BEEN STORED"}},
}};

constexpr std::string_view kRainflowPrompt = "Lower range to be included in the analysis";

void put_lines(const std::array<std::string_view, 2>& lines) {
  for (std::string_view line : lines)
    if (!line.empty()) svc::MSGPUT(line);
}

// Does not repeat the question itself: open_setting returns false after it and the whole dialogue
// ends.
void refuse_lines(const std::array<std::string_view, 2>& lines) {
  put_lines(lines);
  svc::MSGUSE(2);
  cmd::NEWTRY(1);
}

// open_setting relies on this not returning: it goes straight on to fetch, which would otherwise
// read through a null pointer.
[[noreturn]] void no_data(const std::array<std::string_view, 2>& lines) {
  put_lines(lines);
  svc::MSGSYS("MXTDEF");
}

// The stored instance at E into D (its key, text and the three parts at their stored sizes).
void fetch(const DefinitionEntry& e, Definition& d) {
  // The read goes through the shared work arrays, so whatever a selection left there is
  // overwritten. Only the first ni, np and nr values are copied out, and D no longer depends on
  // the arrays afterwards.
  ResultWorkArrays& w = ResultWork();
  std::string keynam, text;
  int ni = 0, np = 0, nr = 0;
  GETRES(e.pointer, keynam, text, e.type, ni, np, nr, w.idata, w.pdata, w.rdata);
  d.key = keynam;
  d.text = text;
  d.type = e.type;
  d.idata.assign(w.idata.begin(), w.idata.begin() + ni);
  d.pdata.assign(w.pdata.begin(), w.pdata.begin() + np);
  d.rdata.assign(w.rdata.begin(), w.rdata.begin() + nr);
}

// A new definition D of data type 71 in the layout of setting INDEX.
void start_setting(int index, Definition& d) {
  const SettingDefinition& s = kSettingDefinitions[static_cast<std::size_t>(index - 1)];
  d.key = std::string(s.key);
  d.text = std::string(s.text);
  d.type = kSettingsType;
  d.idata.assign(static_cast<std::size_t>(s.ni), 0);
  d.pdata.assign(static_cast<std::size_t>(s.np), 0.0F);
  // A negative nr counts as no values; cast unclamped to size_t it would ask for an enormous
  // vector.
  d.rdata.assign(static_cast<std::size_t>(std::max(s.nr, 0)), 0.0F);
}

// Value K (from 0) of V, or 0 when V holds fewer.
template <typename T>
T value_at(const std::vector<T>& v, std::size_t k) {
  return k < v.size() ? v[k] : T{};
}
// Counterpart of value_at: a position beyond the end is dropped and the vector never grows, so an
// instance goes back with the part sizes it was read or started with.
template <typename T>
void set_value(std::vector<T>& v, std::size_t k, T value) {
  if (k < v.size()) v[k] = value;
}

// Runs the dialogues of one MXTDEF call. A setting passes through open_setting, ask_setting and
// store; the named kinds each have a loop over names. The question methods return false when the
// dialogue is to be given up, and the caller must then return without storing.
class Handler {
 public:
  explicit Handler(int mode) : mode_(mode), e_(stats::R1MACH(1)) {}

  void setting(int index);
  void sn_curves();
  void combinations();
  void transfer_functions();

 private:
  [[nodiscard]] bool define() const { return mode_ == kDefineMode; }
  // The DEFINE/CHANGE test of setting INDEX; D the definition to edit. False when refused.
  [[nodiscard]] bool open_setting(int index, Definition& d, DefinitionEntry& e);
  [[nodiscard]] bool ask_setting(int index, Definition& d);
  [[nodiscard]] bool ask_time_range(Definition& d);
  [[nodiscard]] bool ask_sn_curve(Definition& d);
  [[nodiscard]] bool ask_positive(float& value, float bound, std::string_view prompt,
                                  std::string_view refusal);
  void store(const DefinitionEntry& e, const Definition& d);

  // One selection of a series with the answers of the previous one (KIND as given); false when
  // the command ends (interrupt or a failed selection).
  [[nodiscard]] bool select(int kind);
  [[nodiscard]] bool ask_coherence(const std::string& transfer, std::string& name,
                                   std::string& text);

  int mode_;
  // R1MACH(1) is by convention the smallest positive normalized number, so a test against it turns
  // away zero and negatives but hardly any real input.
  float e_;  // the bound of "greater than zero"
  // The answers of the last series selection, handed back to the next one.
  struct Selected {
    int mode = 0, kind = 0, number = 0, station = 0, rtype = 0, comp = 0, hcode = 0;
    int series = 0, ntot = 0, istart = 0, istop = 0;
    rep::SeriesTitle title;
  } sel_;
};

// DEFINE is refused by an entry of any data type under the key, CHANGE by a missing entry or one
// of another type. E is filled in both modes, because store later decides from it between creating
// and overwriting.
bool Handler::open_setting(int index, Definition& d, DefinitionEntry& e) {
  const SettingLines& lines = kSettingLines[static_cast<std::size_t>(index - 1)];
  const SettingDefinition& s = kSettingDefinitions[static_cast<std::size_t>(index - 1)];
  e = FindDefinition(s.key);
  if (define()) {
    if (e.exists()) {
      refuse_lines(lines.defined);
      return false;
    }
    start_setting(index, d);
    return true;
  }
  if (!e.exists() || e.type != kSettingsType) {
    refuse_lines(lines.not_defined);
    return false;
  }
  if (e.pointer == store::NULPTR()) no_data(lines.no_data);
  fetch(e, d);
  return true;
}

// An existing entry has its instance overwritten at its pointer, with part sizes taken from D;
// without an entry a new definition is created.
void Handler::store(const DefinitionEntry& e, const Definition& d) {
  if (e.exists()) {
    PUTRES(e.pointer, 0, d.key, d.text, d.type, static_cast<int>(d.idata.size()),
           static_cast<int>(d.pdata.size()), static_cast<int>(d.rdata.size()), d.idata, d.pdata,
           d.rdata);
    return;
  }
  CreateDefinition(d);
}

// D and E are made afresh on each pass. After a refused sea state duration of 0, say, the next
// question therefore starts from the stored value (CHANGE) or the initial one (DEFINE), not from
// the refused answer.
void Handler::setting(int index) {
  for (;;) {
    Definition d;
    DefinitionEntry e{};
    if (!open_setting(index, d, e)) return;
    if (!ask_setting(index, d)) return;
    // A refused sea-state duration starts again from the DEFINE/CHANGE test.
    if (index == kSeastate && value_at(d.pdata, 0) <= e_) {
      RefuseWithMessage(-33);
      continue;
    }
    store(e, d);
    return;
  }
}

bool Handler::ask_setting(int index, Definition& d) {
  const std::int32_t stored = value_at(d.idata, 0);
  int answer = 0;
  switch (index) {
    case kSmoothing: {
      // CHANGE offers the setting that is not stored.
      const int deflt = define() ? 1 : (stored == 2 ? 1 : 2);
      if (!AskSet(answer, -4104, deflt)) return false;
      set_value(d.idata, 0, answer);
      return true;
    }
    case kAveraging: {
      int deflt = 1;
      // An averaging is either a typed integer, stored as it is, or the named alternative, stored
      // as 0. With 4 stored, CHANGE hands 4 to PUTAIN and makes 0, the code for a typed integer,
      // the default answer.
      if (!define() && stored != 0) {
        cmd::PUTAIN(stored);
        deflt = 0;
      }
      cmd::ALWINT();
      if (!AskSet(answer, -4113, deflt)) return false;
      // Answer 0 means that an integer was given, and GETAIN fetches it; any other answer stores
      // 0. Typing 8 thus stores 8.
      set_value(d.idata, 0, answer == 0 ? cmd::GETAIN() : 0);
      return true;
    }
    case kSeastate: {
      float value = value_at(d.pdata, 0);
      // The third argument tells whether a default is offered: DEFINE has no earlier duration to
      // propose, CHANGE proposes the stored one.
      if (!AskReal(value, value, !define(), PromptText(-5107))) return false;
      set_value(d.pdata, 0, value);
      return true;
    }
    case kTimeRange:
      return ask_time_range(d);
    case kRemoval: {
      // The conditional applies to the whole chain of || tests: DEFINE, or a stored value outside
      // 1..4, gives 3, while a stored 2 under CHANGE gives 2.
      const int deflt = define() || stored < 1 || stored > 4 ? 3 : stored;
      if (!AskSet(answer, -4108, deflt)) return false;
      set_value(d.idata, 0, answer);
      return true;
    }
    case kRainflow: {
      float value = define() ? 0.0F : value_at(d.pdata, 0);
      if (!AskReal(value, value, true, kRainflowPrompt)) return false;
      set_value(d.pdata, 0, value);
      return true;
    }
    default:
      return false;
  }
}

// Option 1 asks for both bounds, 2 for the lower only, 3 for the upper only and 4 for none. The
// bounds are pdata[0] and pdata[1], asked in that order because the upper one is checked against
// the lower.
bool Handler::ask_time_range(Definition& d) {
  const std::int32_t stored = value_at(d.idata, 0);
  int option = 0;
  const int deflt = define() || stored < 1 || stored > 4 ? 1 : stored;
  if (!AskSet(option, -4105, deflt)) return false;
  set_value(d.idata, 0, option);
  if (option == 4) {
    // Plain 0 means no bound given. A zero typed by the user is stored as -2e instead, so the two
    // can be told apart.
    set_value(d.pdata, 0, 0.0F);
    set_value(d.pdata, 1, 0.0F);
    return true;
  }
  for (int k = 1; k <= 2; ++k) {
    const bool asked = k == 1 ? (option == 1 || option == 2) : (option == 1 || option == 3);
    if (!asked) continue;
    for (;;) {
      // The factor 2.1 in the test below is just wide enough to catch the stored -2e. A typed 0 is
      // kept as -2e, offered as 0.0 at the next CHANGE, and becomes -2e again when accepted.
      float deflt_value = define() ? 0.0F : value_at(d.pdata, static_cast<std::size_t>(k - 1));
      // A stored zero (-2e) is offered as 0.0.
      if (std::fabs(deflt_value) <= 2.1F * e_) deflt_value = 0.0F;
      float value = deflt_value;
      if (!AskReal(value, deflt_value, true, PromptText(-(4105 + k)))) return false;
      // A given zero stays distinct from a value not given.
      if (std::fabs(value) <= e_) value = -2.0F * e_;
      // The value enters D before it is checked, so under CHANGE a refused upper bound is the
      // default of the repeated question. The data base is untouched until store runs.
      set_value(d.pdata, static_cast<std::size_t>(k - 1), value);
      // The upper bound must be strictly greater: with a lower bound of 10, an answer of 10 or 8
      // is refused and only the upper bound is asked again. Two typed zeros are refused too, both
      // being -2e.
      if (k == 1 || value > value_at(d.pdata, 0)) break;
      RefuseWithMessage(-31);
    }
  }
  return true;
}

// Asks until the answer is strictly above BOUND. VALUE changes only on acceptance, so after a
// refusal CHANGE still offers the earlier value and not the refused one.
bool Handler::ask_positive(float& value, float bound, std::string_view prompt,
                           std::string_view refusal) {
  for (;;) {
    float answer = value;
    if (!AskReal(answer, value, !define(), prompt)) return false;
    if (answer > bound) {
      value = answer;
      return true;
    }
    RefuseAnswer({refusal});
  }
}

bool Handler::ask_sn_curve(Definition& d) {
  static const std::vector<std::string> kDamage = {"MINER-SUM-CALCULATION",
                                                   "EXTENDED-MINER-SUM-CALCULATION"};
  const std::int32_t stored = value_at(d.idata, 0);
  int answer = 0;
  if (!AskAlternative(answer, define() || stored < 1 || stored > 2 ? 1 : stored,
                      "Damage calculation parameter", kDamage))
    return false;
  set_value(d.idata, 0, answer);
  constexpr std::string_view kLimit = "LIMIT HAS TO BE GREATER THAN ZERO";
  float limit = value_at(d.pdata, 0), cycles = value_at(d.pdata, 1),
        slope = value_at(d.pdata, 2);
  // The || chain stops at the first question given up. The three numbers are collected in locals
  // and reach D only when all are accepted, as pdata[0] limit, pdata[1] cycles and pdata[2] slope.
  if (!ask_positive(limit, e_, "Fatigue limit as stress range greater than zero", kLimit) ||
      !ask_positive(cycles, 0.0F, "Corresponding number of cycles",
                    "NO. OF CYCLES HAS TO BE GREATER THAN ZERO") ||
      !ask_positive(slope, e_, "Slope parameter \"m\" of SN-curve (in log-log form)", kLimit))
    return false;
  set_value(d.pdata, 0, limit);
  set_value(d.pdata, 1, cycles);
  set_value(d.pdata, 2, slope);
  return true;
}

// One command can handle several curves. Each is stored before the next name is asked, so giving
// up during the third leaves the first two in the data base.
void Handler::sn_curves() {
  std::string name;
  while (AskName(-4114, name)) {
    if (!AcceptName(name)) continue;
    const DefinitionEntry e = FindDefinition(name);
    Definition d;
    if (define()) {
      if (e.exists()) {
        RefuseAnswer({"THIS SN-CURVE HAS BEEN DEFINED", "USE THE 'CHANGE SN-CURVE' COMMAND"});
        continue;
      }
      d.key = name;
      d.text = std::string(kSnCurveText);
      d.type = kSettingsType;
      d.idata.assign(kSnCurveNi, 0);
      d.pdata.assign(kSnCurveNp, 0.0F);
    } else {
      if (!e.exists()) {
        RefuseAnswer({"THIS SN-CURVE HAS NOT BEEN DEFINED", "USE THE 'DEFINE SN-CURVE' COMMAND"});
        continue;
      }
      if (e.pointer == store::NULPTR())
        MissingInstance({"POINTER TO DATA INSTANT FOR SN-CURVE DEFINED,",
                         "BUT NO DATA HAS BEEN STORED"},
                        "MXTDEF");
      if (e.type != kSettingsType) {
        // MSGTXT fills the $ field of the line put before it, so the order MSGPUT, MSGTXT, MSGUSE
        // matters.
        svc::MSGPUT("$$$$$$$$ IS NOT SN-CURVE");
        svc::MSGTXT(name);
        svc::MSGUSE(2);
        cmd::NEWTRY(1);
        continue;
      }
      fetch(e, d);
    }
    if (!ask_sn_curve(d)) return;
    store(define() ? DefinitionEntry{store::NULPTR(), 0, store::NULPTR()} : e, d);
  }
}

// SELTSR takes the members of sel_ as both input and output, which is how the last answers become
// the next starting values; mode and kind are therefore set again before each call. A result of
// true does not mean that a series was chosen: the kind may be kNone, which callers must test.
bool Handler::select(int kind) {
  sel_.mode = rep::sel::kPart;
  sel_.kind = kind;
  int status = 0;
  rep::SELTSR(sel_.mode, sel_.kind, sel_.number, sel_.station, sel_.rtype, sel_.comp,
              sel_.hcode, sel_.series, sel_.ntot, sel_.title, sel_.istart, sel_.istop, status);
  // The interrupt is tested before the status, so an interrupted selection ends the command
  // without the clean-up meant for a failed one.
  if (cmd::CHKBRK()) return false;
  if (status == 0) return true;
  // The selection reported its failure: the command ends, and the rest of its line with it.
  cmd::CLRALV();
  cmd::TRMSTA();
  return false;
}

// CHANGE reuses only the old text, as the default; the series and factors are asked anew and
// replace the stored list completely. The kind of one component is proposed for the next and goes
// back to kNone before another name.
void Handler::combinations() {
  std::string name;
  int kind = rep::sel::kNone;
  while (AskName(-4115, name)) {
    if (!AcceptName(name)) continue;
    const DefinitionEntry e = FindDefinition(name);
    Definition d;
    std::string deflt(kCombinationText);
    if (define()) {
      if (e.exists()) {
        RefuseWithMessage(-21);
        continue;
      }
    } else {
      if (!e.exists()) {
        RefuseAnswer({"NO TIME SERIES COMBINATION STORED FOR THIS NAME."});
        continue;
      }
      if (e.pointer == store::NULPTR())
        MissingInstance({"POINTER TO DATA INSTANT FOR TIME SERIES COMBINATION,",
                         "BUT NO DATA HAS BEEN STORED"},
                        "MXTPRI");
      if (e.type != kCombinationType) {
        svc::MSGPUT("$$$$$$$$ IS NOT A TIME SERIES COMBINATION");
        svc::MSGTXT(name);
        svc::MSGUSE(2);
        cmd::NEWTRY(1);
        continue;
      }
      fetch(e, d);
      deflt = d.text;
    }
    std::string text;
    if (!AskText(text, kMaxResultText, deflt, PromptText(-4103))) return;
    std::vector<float> series, factors;
    for (;;) {
      if (!select(kind)) return;
      kind = sel_.kind;
      if (kind == rep::sel::kNone) break;
      // Tested after the selection, so choosing kNone as the 201st answer ends the list quietly. A
      // real 201st series is dropped with a warning, and the combination is stored with the 200
      // already collected.
      if (series.size() == kMaxCombinationComponents) {
        // The readers combine at most 200 series.
        MXPMSG(-24);
        svc::MSGINT(kMaxCombinationComponents);
        svc::MSGUSE(2);
        break;
      }
      float factor = 0.0F;
      if (!AskReal(factor, 0.0F, false, PromptText(-2406))) return;
      // Series numbers are kept as floats because they go into the real part pdata. Both vectors
      // grow together, so factor k belongs to series k.
      series.push_back(static_cast<float>(sel_.series));
      factors.push_back(factor);
    }
    kind = rep::sel::kNone;
    Definition c;
    c.key = name;
    c.text = text;
    c.type = kCombinationType;
    // The count must be read before the move below empties the vector. Series 12 with factor 0.5
    // and series 15 with factor 1 give idata {2}, pdata {12, 15} and rdata {0.5, 1}.
    c.idata = {static_cast<std::int32_t>(series.size())};
    c.pdata = std::move(series);
    c.rdata = std::move(factors);
    if (define()) {
      CreateDefinition(c);
    } else {
      // The number of components may differ from that of the stored instance, so the entry goes to
      // ReplaceDefinition and not through store.
      ReplaceDefinition(e, c);
    }
  }
}

bool Handler::ask_coherence(const std::string& transfer, std::string& name, std::string& text) {
  for (;;) {
    cmd::ALWTXT();
    int answer = 1;
    if (!AskSet(answer, -4110)) return false;
    // Nonzero means no coherence function: NAME is left empty, and transfer_functions tests just
    // that before saving. Zero means a typed name, which GETATX fetches.
    if (answer != 0) {
      name.clear();
      return true;
    }
    std::string typed(kKeyNameLength, ' ');
    int length = 0;
    cmd::GETATX(typed, length);
    name = std::string(trimmed(typed));
    if (!AcceptName(name)) continue;
    // The transfer function's own name would take its entry from it.
    if (FindDefinition(name).exists() || SameName(name, transfer)) {
      RefuseWithMessage(-21);
      continue;
    }
    break;
  }
  // The message buffer serves here only to build the default text: for transfer function TRF1 it
  // is "COHERENCE FUNCTION FOR TRF1". MSGCLR then removes the line so that it does not appear with
  // a later message.
  svc::MSGPUT("COHERENCE FUNCTION FOR $$$$$$$$");
  svc::MSGTXT(transfer);
  std::string deflt(kMaxResultText, ' ');
  int length = 0;
  svc::MSGGET(deflt, length);
  svc::MSGCLR();
  return AskText(text, kMaxResultText, deflt, PromptText(-4103));
}

// The first integer of the stored definition KEY, for the transfer function's estimate.
stats::StoredOption stored_option(std::string_view key) {
  std::string keyword(key);
  std::string text;
  int ni = 0, np = 0, nr = 0;
  // Small arrays of their own: the work arrays hold the wave series.
  std::vector<std::int32_t> idata(kMaxIdata, 0);
  std::vector<float> pdata(kMaxIdata, 0.0F), rdata(kMaxIdata, 0.0F);
  stats::StoredOption o;
  // The status is passed on for the estimate to judge, and the value is 0 when no integer came
  // back.
  GETDAT(keyword, kSettingsType, text, ni, np, nr, idata, pdata, rdata, o.status);
  o.value = ni > 0 ? idata[0] : 0;
  return o;
}

// For each name the texts are asked first, then the response and the wave series are selected, the
// estimate is made and the results are saved. The order of the selections matters: the response is
// copied out, while the wave series is used directly from the shared work arrays.
void Handler::transfer_functions() {
  // Lines of the estimate: at most 125000 + 1 (more are refused by the estimator).
  constexpr std::size_t kLines = 125001;
  std::string name;
  int kind = rep::sel::kNone;
  while (AskName(-4109, name)) {
    if (!AcceptName(name)) continue;
    if (FindDefinition(name).exists()) {
      RefuseWithMessage(-21);
      continue;
    }
    std::string text, coherence, coherence_text;
    if (!AskText(text, kMaxResultText, kTransferText, PromptText(-4103)) ||
        !ask_coherence(name, coherence, coherence_text))
      return;
    // The response: the OUTPUT series, kept while the wave series is selected.
    if (!select(kind)) return;
    kind = sel_.kind;
    if (kind == rep::sel::kNone) return;
    ResultWorkArrays& w = ResultWork();
    // The clamp keeps the copies inside the arrays whatever count the selection returns; a
    // negative count copies nothing.
    const std::size_t n = static_cast<std::size_t>(std::clamp(sel_.ntot, 0, kMaxReals));
    // Times go to tout and values to xout. Without these copies the wave selection would overwrite
    // the response.
    std::vector<float> tout(kMaxReals, 0.0F), xout(kMaxReals, 0.0F);
    std::copy_n(w.pdata.begin(), n, tout.begin());
    std::copy_n(w.rdata.begin(), n, xout.begin());
    std::string label;
    if (kind == rep::sel::kElement || kind == rep::sel::kNode) {
      std::array<std::string, 1> names = {std::string(kKeyNameLength, ' ')};
      int status = 0;
      CMPNAM(sel_.rtype, 1, std::array<std::int32_t, 1>{sel_.comp}, names, status);
      label = names[0];
    } else {
      label = sel_.title[0].substr(0, std::min<std::size_t>(sel_.title[0].size(), kKeyNameLength));
    }
    // The wave series: the INPUT series, a general series.
    do {
      // The label names the response in the prompt. Answering kNone here repeats the question,
      // whereas kNone for the response ends the command.
      svc::MSGPUT("Select Wave Time Series for Seastate from which $$$$$$$$ Time");
      svc::MSGPUT("Series is resulting. Response Type for Seastate Time Series");
      svc::MSGPUT("is 'GENERAL'");
      svc::MSGTXT(label);
      svc::MSGUSE(0);
      if (!select(rep::sel::kGeneral)) return;
    } while (sel_.kind == rep::sel::kNone);
    stats::TransferOptions options;
    options.removal = stored_option("REMEADRI");
    options.smoothing = stored_option("SMOOTHNG");
    options.averaging = stored_option("AVERAGNG");
    std::vector<float> hre(kLines), him(kLines), coh(kLines), f(kLines);
    int lines = 0;
    // sel_ now describes the wave series, so the range passed is the one from that selection; the
    // response comes from the copies.
    const stats::TransferStatus done =
        stats::CALTRF(sel_.istart, sel_.istop, w.pdata, w.rdata, tout, xout, options, hre, him,
                      coh, f, lines);
    if (done != stats::TransferStatus::Done) {
      // Reported by the estimate, but for too few lines; nothing is stored.
      if (done == stats::TransferStatus::NoLines) {
        svc::MSGPUT("TOO FEW FREQUENCY LINES, NO TRANSFER FUNCTION IS STORED");
        svc::MSGUSE(2);
      }
      continue;
    }
    // The line at frequency 0 is not stored.
    const auto from_second = [&](const std::vector<float>& v) {
      // Skips element 0 and takes the next LINES elements: with lines = 3, elements 1, 2 and 3.
      // The arrays thus need LINES + 1 places, which is why kLines is one above 125000.
      return std::span<const float>(v).subspan(1, static_cast<std::size_t>(lines));
    };
    rep::SAVRES(1, name, text, lines, 1, from_second(hre), from_second(him), from_second(f));
    if (!coherence.empty())
      rep::SAVRES(1, coherence, coherence_text, lines, 2, from_second(coh), from_second(him),
                  from_second(f));
  }
}

}  // namespace

// Recognizes a keyword or its abbreviation at the start of TEXT, in capitals only, and gives 0 for
// anything else, including empty text. The head holds five characters, one more than the longest
// word, so that the blank after a full AUTO can be checked.
void KEYTST(std::string_view text, int& code) {
  std::string head(5, ' ');
  for (std::size_t k = 0; k < head.size() && k < text.size(); ++k) head[k] = text[k];
  struct Word {
    std::string_view word;
    std::size_t shortest;
    int code;
  };
  constexpr std::array<Word, 4> kWords = {
      {{"END", 1, 1}, {"AUTO", 2, 4}, {"ALL", 1, 2}, {"NONE", 1, 3}}};
  for (const Word& w : kWords) {
    // Tries the full word first, then shorter forms down to the shortest allowed. That minimum
    // must be at least 1, as an unsigned n would never fall below 0.
    for (std::size_t n = w.word.size(); n >= w.shortest; --n) {
      // The blank rules out longer words: "ENDS" gives 0. "AU" matches AUTO and gives 4, while "A"
      // is too short for AUTO and falls through to ALL, giving 2.
      if (head.compare(0, n, w.word.substr(0, n)) == 0 && head[n] == ' ') {
        code = w.code;
        return;
      }
    }
  }
  code = 0;
}

void MXTDEF(int mode, int index) {
  ResultWorkArrays& w = ResultWork();
  std::fill_n(w.idata.begin(), 10, 0);
  std::fill_n(w.pdata.begin(), 10, 0.0F);
  std::fill_n(w.rdata.begin(), 10, 0.0F);
  if (index < 1 || index > kEnd) {
    MXPMSG(-53);
    svc::MSGTXT("MXTDEF");
    svc::MSGINT(index);
    svc::MSGUSE(5);
  } else if (mode == kDefineMode || mode == kChangeMode) {
    // A new handler for each call, so the remembered series selection starts from zeros and does
    // not carry over between commands.
    Handler h(mode);
    switch (index) {
      case kSnCurve:
        h.sn_curves();
        break;
      case kPlotData:
        DefinePlotData(mode);
        break;
      case kCombination:
        h.combinations();
        break;
      case kTransfer:
        // Transfer functions can only be defined; CHANGE with this index asks nothing.
        if (mode == kDefineMode) h.transfer_functions();
        break;
      case kEnd:
        break;
      default:
        h.setting(index);
        break;
    }
  }
  cmd::WRILOG();
}

}  // namespace app
