// The shape and force-diagram data dialogue of DEFINE and CHANGE: a menu of the time steps
// ("PLOTSTEP"), the elements ("PLOTELEM") and the scaling factor ("PLOTSCAL") of the force
// diagrams and shape plots, asked again after each option until END.
//
// Rules that hold:
// 1. A list of steps or elements is built anew for each choice of its option (CHANGE does not
//    start from the stored one) and stored only at END of that option; an interrupt loses it.
// 2. The list never holds more than 50 steps, or 200 elements chosen by group or by number.
// 3. The counts of a group are computed in double and 64-bit integers, so that no range or
//    increment overflows; a zero increment adds nothing.
#include <array>
#include <initializer_list>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/appcommon.h"
#include "app/defdialog.h"
#include "app/definitions.h"
#include "app/resins.h"
#include "cmdinput/cmdinput.h"
#include "results/records.h"
#include "results/reslayer.h"
#include "services/teluma.h"
#include "store/bruvik.h"

namespace app {

namespace {

// Runs a menu loop in which open looks up the stored definition of the chosen option and leaves it
// in entry_, which store and scaling rely on afterwards. The step and element options gather
// floats in a local Selection until the list is ended, and the scaling option asks for two reals;
// each hands its result to store, which creates or replaces the definition. A failed question or a
// failed read of the results ends the whole dialogue, while a stored or empty list leads back to
// the menu. Option numbers less 1 index kOptions, so the two orders must stay the same.
enum Option { kSteps = 1, kElements, kScaling, kMenuEnd };
// kNumber means that a plain number was typed in place of a menu word; the value itself is then
// fetched with GETARE or GETAIN.
enum ListAnswer { kNumber = 0, kGroup = 1, kAll = 2, kListEnd = 3 };

constexpr int kMaxSteps = 50;
constexpr int kMaxElements = 200;
// Tested only for ALL, where it stands in for the element limit; elements picked by group or
// number are bounded by kMaxElements.
constexpr int kMaxNodesForAll = 400;
// An absolute tolerance, not a relative one. Neighbouring floats above 16 lie further apart than
// this, so up there only equal times count as the same step.
constexpr float kSameStep = 1e-6F;

struct OptionText {
  std::string_view keyword;  // the DEFINE keyword, which finds the layout
  std::array<std::string_view, 2> defined;
  std::array<std::string_view, 2> not_defined;
};

const std::array<OptionText, 3> kOptions = {{
    {"STEPS-ON-PLOT",
     {"THE STEPS SELECTED FOR THE PLOT OF SHAPE/FORCE DIAGRAM",
      "HAVE BEEN DEFINED, USE THE CHANGE COMMAND"},
     {"THE STEPS SELECTED FOR THE PLOT OF SHAPE/FORCE DIAGRAM",
      "HAVE NOT BEEN DEFINED, USE THE DEFINE COMMAND"}},
    {"STRUCTURE",
     {"THE ELEMENTS SELECTED FOR THE PLOT OF SHAPE/FORCE",
      "DIAGRAM HAVE BEEN DEFINED, USE THE CHANGE COMMAND"},
     {"THE ELEMENTS SELECTED FOR THE PLOT OF SHAPE/FORCE",
      "DIAGRAM HAVE NOT BEEN DEFINED, USE THE DEFINE COMMAND"}},
    {"SCALING-FACTOR",
     {"A SCALING FACTOR SELECTED FOR THE PLOT OF SHAPE/FORCE",
      "DIAGRAM HAS BEEN DEFINED, USE THE CHANGE COMMAND"},
     {"A SCALING FACTOR SELECTED FOR THE PLOT OF SHAPE/FORCE",
      "DIAGRAM HAS NOT BEEN DEFINED, USE THE DEFINE COMMAND"}},
}};

// Keywords in kOptions must match the setting definitions exactly. One without a match gets the
// first definition, and its data would go under that definition's key.
const SettingDefinition& layout_of(std::string_view keyword) {
  for (const SettingDefinition& s : kSettingDefinitions)
    if (s.keyword == keyword) return s;
  return kSettingDefinitions.front();
}

void warn(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) svc::MSGPUT(line);
  svc::MSGUSE(2);
}

// The list being built and whether ALL of the file was taken.
struct Selection {
  // Element numbers are held as floats too, because both kinds of list are stored as real data.
  // Whole numbers up to 16777216 keep their exact value in a float.
  std::vector<float> values;
  // Once set, further groups and single numbers are refused. The flag is stored beside the count.
  bool all = false;
};

// Why an option's list ended: stored or refused (back to the menu), or the handler ends.
enum class Outcome { Menu, EndHandler };

class PlotDialogue {
 public:
  // A mode other than kDefineMode is handled as CHANGE.
  explicit PlotDialogue(int mode) : define_(mode == kDefineMode) {}
  void run();

 private:
  [[nodiscard]] Outcome steps();
  [[nodiscard]] Outcome elements();
  [[nodiscard]] Outcome scaling();
  // The DEFINE/CHANGE test of OPTION; false when refused.
  [[nodiscard]] bool open(int option);
  void store(int option, std::vector<std::int32_t> idata, std::vector<float> pdata,
             std::vector<float> rdata);
  void step_group(Selection& s, float t1, float t2, float dt);
  void element_group(Selection& s, std::int32_t e1, std::int32_t e2, std::int32_t de);
  [[nodiscard]] bool all_steps(Selection& s);
  [[nodiscard]] bool all_elements(Selection& s);

  bool define_;
  DefinitionEntry entry_{};
};

bool PlotDialogue::open(int option) {
  const OptionText& o = kOptions[static_cast<std::size_t>(option - 1)];
  // Replaced before the tests below, so after a refusal entry_ still describes the refused option
  // until the next call of open.
  entry_ = FindDefinition(layout_of(o.keyword).key);
  if (define_ && entry_.exists()) {
    RefuseAnswer({o.defined[0], o.defined[1]});
    return false;
  }
  if (!define_ && !entry_.exists()) {
    RefuseAnswer({o.not_defined[0], o.not_defined[1]});
    return false;
  }
  // A definition can exist while its data pointer is null. CHANGE has this reported before the old
  // data is read or replaced.
  if (!define_ && entry_.pointer == store::NULPTR())
    MissingInstance({"POINTER TO DATA INSTANT FOR SHAPE/FORCE DIAGRAM DATA,",
                     "BUT NO DATA HAS BEEN STORED"},
                    "MXTDEF");
  return true;
}

// Steps and elements pass their count and ALL flag in IDATA and the list in RDATA; scaling passes
// its two numbers in PDATA. The vectors are taken by value, so the moves below leave the caller's
// list intact.
void PlotDialogue::store(int option, std::vector<std::int32_t> idata, std::vector<float> pdata,
                         std::vector<float> rdata) {
  const SettingDefinition& s = layout_of(kOptions[static_cast<std::size_t>(option - 1)].keyword);
  Definition d;
  d.key = std::string(s.key);
  d.text = std::string(s.text);
  // CHANGE keeps the type of the stored definition; only a new one gets kSettingsType.
  d.type = define_ ? kSettingsType : entry_.type;
  d.idata = std::move(idata);
  d.pdata = std::move(pdata);
  d.rdata = std::move(rdata);
  if (define_) {
    CreateDefinition(d);
  } else {
    ReplaceDefinition(entry_, d);
  }
}

void PlotDialogue::run() {
  for (;;) {
    int option = kMenuEnd;
    // The range test handles END and also protects the index option - 1 that open and store use in
    // kOptions.
    if (!AskSet(option, -4401) || option < kSteps || option > kScaling) return;
    // A refused option is not fatal: the menu is asked again.
    if (!open(option)) continue;
    Outcome outcome = Outcome::Menu;
    if (option == kSteps) outcome = steps();
    if (option == kElements) outcome = elements();
    if (option == kScaling) outcome = scaling();
    if (outcome == Outcome::EndHandler) return;
  }
}

bool near_any(const std::vector<float>& list, float t) {
  for (float v : list)
    if (std::fabs(v - t) < kSameStep) return true;
  return false;
}

void PlotDialogue::step_group(Selection& s, float t1, float t2, float dt) {
  if (dt == 0.0F) {
    warn({"STEP INCREMENT MUST NOT BE ZERO"});
    return;
  }
  // Rounds to the nearest whole number of increments, so the last step can pass T2: 0 to 1 by 0.25
  // gives 5 steps, while 0 to 1 by 0.375 gives 2.67, rounded to 3, hence 4 steps ending at 1.125.
  // An increment pointing away from T2 gives a count of zero or less when the range is at least
  // one increment long, and nothing is added.
  const double m = std::round((static_cast<double>(t2) - t1) / dt) + 1.0;
  // The count stays a double because a tiny increment can make it larger than a 64-bit integer
  // holds; the limit on the list ends such a loop early.
  for (std::int64_t j = 0; static_cast<double>(j) < m; ++j) {
    // Multiplying from T1 keeps rounding errors from piling up, as they would with repeated
    // addition.
    const float t = static_cast<float>(j) * dt + t1;
    // Steps added before the limit stay in the list, and the message names the first one that
    // found no room.
    if (s.values.size() + 1 > kMaxSteps) {
      svc::MSGPUT("MAXIMUM NUMBER OF TIME STEPS ON A PLOT IS 50");
      svc::MSGPUT("THE USER HAS AT STEP $$$$$$G$$$ SELECT THAT NUMBER");
      svc::MSGREA(t);
      svc::MSGUSE(2);
      return;
    }
    for (float v : s.values) {
      if (std::fabs(v - t) >= kSameStep) continue;
      svc::MSGPUT("TIME STEP $$$$$$G$$$ HAS ALREADY BEEN SELECTED");
      svc::MSGREA(t);
      svc::MSGUSE(2);
    }
    s.values.push_back(t);
  }
}

// A word of the record buffer read as an integer; false when it is not one.
bool record_int(const std::vector<float>& record, int nwr, int word, std::int64_t& out) {
  // WORD counts from 1. When the record is too short or the word is not an integer, OUT is left as
  // it was.
  res::i64 v = 0;
  if (word > nwr || !res::real_to_int(record[static_cast<std::size_t>(word - 1)], v)) return false;
  out = v;
  return true;
}

// False means a failed read and ends the dialogue; a file with too many steps returns true and
// leaves the selection as it was.
bool PlotDialogue::all_steps(Selection& s) {
  std::vector<float>& record = ResultWork().record;
  int nwr = 0, status = 0;
  // Only the first series record is consulted: its word 12 gives the number of steps and word 13
  // the abscissa record that holds their times.
  const std::array<int, 1> first = {1};
  res::GRES73("RDSERIES", nwr, first, 1, record, kRecordBufferWords, status);
  std::int64_t m = 0, ident = 0;
  // Both words must be taken out now, because the next read overwrites the same shared buffer.
  if (status != 0 || !record_int(record, nwr, 12, m) || !record_int(record, nwr, 13, ident))
    return false;
  if (m > kMaxSteps) {
    svc::MSGPUT("MAXIMUM NUMBER OF TIME STEPS ON A PLOT IS 50");
    svc::MSGPUT("THE NUMBER OF STEPS AVAILABLE IS $$$$$$$$");
    svc::MSGPUT("THE USER HAS TO SELECT A SET OF THESE");
    svc::MSGINT(m);
    svc::MSGUSE(2);
    cmd::NEWTRY(1);
    // The steps chosen before stay in the list.
    return true;
  }
  const std::array<int, 2> abscissas = {static_cast<int>(ident), 1};
  res::GRES73("RVABSCIS", nwr, abscissas, 2, record, kRecordBufferWords, status);
  // Four words precede the times, so 50 steps need a record of at least 54 words. A negative count
  // would make the range below run backwards.
  if (status != 0 || m < 0 || nwr < m + 4) return false;
  // Replaces the steps chosen so far instead of adding to them.
  s.values.assign(record.begin() + 4, record.begin() + 4 + m);
  s.all = true;
  return true;
}

Outcome PlotDialogue::steps() {
  Selection s;
  for (;;) {
    int answer = kListEnd;
    // Lets the next question take a real number besides the menu words, so it comes before AskSet
    // in each round.
    cmd::ALWREA();
    if (!AskSet(answer, -4402)) return Outcome::EndHandler;
    if (answer == kAll) {
      if (!all_steps(s)) return Outcome::EndHandler;
    } else if (answer == kGroup) {
      if (s.all) {
        RefuseAnswer({"ALL TIME STEPS HAVE ALREADY BEEN SELECTED"});
        continue;
      }
      float t1 = 0.0F, t2 = 0.0F, dt = 0.0F;
      if (!AskReal(t1, 0.0F, false, PromptText(-4403)) ||
          !AskReal(t2, 0.0F, false, PromptText(-4404)) ||
          !AskReal(dt, 0.0F, false, PromptText(-4405)))
        return Outcome::EndHandler;
      step_group(s, t1, t2, dt);
    } else if (answer == kNumber) {
      const float t = cmd::GETARE();
      if (s.all) {
        RefuseAnswer({"ALL TIME STEPS HAVE ALREADY BEEN SELECTED"});
      } else if (s.values.size() + 1 > kMaxSteps) {
        RefuseAnswer({"MAXIMUM NUMBER OF TIME STEPS ON A PLOT IS 50",
                      "THE USER HAS ALREADY SELECT THAT MUCH"});
      } else if (near_any(s.values, t)) {
        RefuseAnswer({"THIS TIME STEP HAS ALREADY BEEN SELECTED"});
      } else {
        s.values.push_back(t);
      }
    } else {
      // Steps taken with ALL keep the order of the file.
      if (!s.all) SRTROW(1, 1, static_cast<int>(s.values.size()), s.values);
      if (s.values.empty()) {
        // The END stays in the command log: a replay ends the option the same way.
        warn({"NO TIME STEPS HAVE BEEN SELECTED", "NO CHANGES IN THE DATA STORAGE IS DONE"});
        return Outcome::Menu;
      }
      const auto n = static_cast<std::int32_t>(s.values.size());
      // Three steps picked one by one are stored with the integers 3 and 0; fifty taken with ALL
      // give 50 and 1.
      store(kSteps, {n, s.all ? 1 : 0}, {}, s.values);
      return Outcome::Menu;
    }
  }
}

void element_limit(std::int64_t e) {
  svc::MSGPUT("MAX. NO. OF ELEMENTS FOR MAX. NO. OF NODES ON A PLOT");
  svc::MSGPUT("IS 50. THIS IS REACHED BY ELEMENT $$$$$$$$");
  svc::MSGINT(e);
  svc::MSGUSE(2);
}

void PlotDialogue::element_group(Selection& s, std::int32_t e1, std::int32_t e2,
                                 std::int32_t de) {
  if (de == 0) {
    warn({"ELEMENT INCREMENT MUST NOT BE ZERO"});
    return;
  }
  // The division drops the remainder, so the group does not pass E2: 1 to 10 by 3 gives 12 / 3 = 4
  // elements, 1 to 9 by 3 gives 11 / 3 = 3, ending at 7. A falling range works with a negative
  // increment: 10 to 1 by -3 gives -12 / -3 = 4.
  const std::int64_t m = (static_cast<std::int64_t>(e2) - e1 + de) / de;
  for (std::int64_t j = 0; j < m; ++j) {
    const std::int64_t e = e1 + j * de;
    if (s.values.size() + 1 > kMaxElements) {
      element_limit(e);
      return;
    }
    s.values.push_back(static_cast<float>(e));
  }
}

bool PlotDialogue::all_elements(Selection& s) {
  int nodes = 0, nref = 0, status = 0;
  std::array<int, 3> extent{};
  res::GNRC73("GNODE", nodes, extent, nref, status);
  if (status < 0) return false;
  // A positive status means that there are no such records, which is not an error here; only a
  // negative one ends the dialogue.
  if (status > 0) nodes = 0;
  if (nodes > kMaxNodesForAll) {
    svc::MSGPUT("MAXIMUM NUMBER OF NODES ON A PLOT IS 400");
    svc::MSGPUT("THE NUMBER OF NODES AVAILABLE IS $$$$$$$$");
    svc::MSGPUT("THE USER HAS TO SELECT A SET OF THESE");
    svc::MSGINT(nodes);
    svc::MSGUSE(2);
    cmd::NEWTRY(1);
    return true;
  }
  // The element count is not held against kMaxElements: with ALL, the node test above is the
  // limit.
  int m = 0;
  res::GNRC73("GELMNT1", m, extent, nref, status);
  if (status < 0) return false;
  if (status > 0) m = 0;
  std::vector<float>& record = ResultWork().record;
  // Collected apart from the selection, so a read that fails halfway leaves the earlier choice
  // untouched.
  std::vector<float> values;
  for (int i = 1; i <= m; ++i) {
    const std::array<int, 1> iref = {i};
    int nwr = 0;
    res::GRES73("GELMNT1", nwr, iref, 1, record, kRecordBufferWords, status);
    // The element number is word 2 of its record, hence the need for at least two words.
    if (status != 0 || nwr < 2) return false;
    values.push_back(record[1]);
  }
  s.values = std::move(values);
  s.all = true;
  return true;
}

Outcome PlotDialogue::elements() {
  Selection s;
  for (;;) {
    int answer = kListEnd;
    cmd::ALWINT();
    if (!AskSet(answer, -4406)) return Outcome::EndHandler;
    if (answer == kAll) {
      if (!all_elements(s)) return Outcome::EndHandler;
    } else if (answer == kGroup) {
      if (s.all) {
        RefuseAnswer({"ALL ELEMENTS HAVE ALREADY BEEN SELECTED"});
        continue;
      }
      std::int32_t e1 = 0, e2 = 0, de = 0;
      if (!AskInteger(e1, PromptText(-4407)) || !AskInteger(e2, PromptText(-4408)) ||
          !AskInteger(de, PromptText(-4411)))
        return Outcome::EndHandler;
      element_group(s, e1, e2, de);
    } else if (answer == kNumber) {
      const std::int32_t e = cmd::GETAIN();
      if (s.all) {
        RefuseAnswer({"ALL ELEMENTS HAVE ALREADY BEEN SELECTED"});
      } else if (s.values.size() + 1 > kMaxElements) {
        element_limit(e);
        cmd::NEWTRY(1);
      } else {
        s.values.push_back(static_cast<float>(e));
      }
    } else {
      if (s.values.empty()) {
        warn({"NO ELEMENTS HAVE BEEN SELECTED", "NO CHANGES IN THE DATA STORAGE IS DONE"});
        return Outcome::Menu;
      }
      const auto n = static_cast<std::int32_t>(s.values.size());
      store(kElements, {n, s.all ? 1 : 0}, {}, s.values);
      return Outcome::Menu;
    }
  }
}

Outcome PlotDialogue::scaling() {
  float factor = 1.0F, reference = 1.0F;
  if (!define_) {
    ResultWorkArrays& w = ResultWork();
    std::string keynam, text;
    int ni = 0, np = 0, nr = 0;
    GETRES(entry_.pointer, keynam, text, entry_.type, ni, np, nr, w.idata, w.pdata, w.rdata);
    // A stored definition with fewer than two reals keeps 1.0 for what is missing, the same value
    // DEFINE starts from.
    if (np > 0) factor = w.pdata[0];
    if (np > 1) reference = w.pdata[1];
  }
  // Each value serves as its own default, so CHANGE offers the stored numbers. If the first
  // question fails, the second is not asked and nothing is stored.
  if (!AskReal(factor, factor, true, PromptText(-2406)) ||
      !AskReal(reference, reference, true, PromptText(-4410)))
    return Outcome::EndHandler;
  store(kScaling, {}, {factor, reference}, {});
  return Outcome::Menu;
}

}  // namespace

// The object lives for one call, so no entry or selection carries over to the next dialogue.
void DefinePlotData(int mode) { PlotDialogue(mode).run(); }

}  // namespace app
