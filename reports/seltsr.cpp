// The selection of one time series and the list of general series it keeps for the run.
//
// The dialogue is a walk over its questions; END at a question goes back to the one above it:
//   kind --ELEMENT--> element --> station --> element type --> component | hotspot --> reading
//   kind --NODE--> node --> node type --> component --> reading
//   kind --GENERAL--> general name --"("--> list of names --")"--> finish
//   kind --COMBINATION--> combination name --> reading
// A user error is reported (severity 2), the rest of the input line is discarded and the same
// question is asked again. Every return writes the pending line of the command log.
#include "reports/seltsr.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/names.h"

namespace rep {

namespace {

// Leads the user from question to question to one time series, reads it and describes it through
// the caller's arguments. Dialogue::run repeats next(step): a step asks or reads, stores what it
// got and names the step to follow, until Return. General series pass through the work arrays
// IDATA, PDATA and RDATA. What outlives a call is this state: the list filled by ask_list and read
// through SelectedSeries, ListTimes and ListValues, and the hotspot count that an all-hotspots
// sweep needs in its later calls.
struct SelectionState {
  SeriesList list;
  // T(·, k) and Y(·, k) of the listed series, allocated at the first list.
  std::vector<float> times, values;
  // Kept between calls because each call builds a new Dialogue, and the sweep needs the count when
  // it changes from the chord to the brace side.
  int hotspots = 0;  // n of the last hotspot question
};

SelectionState& state() {
  static SelectionState s;
  return s;
}

// K counts from 1 and column k starts at (k - 1) * kMaxReals, so column 3 skips two full columns.
// The span is empty before the first list and for k outside 1 to kMaxListed. K is not compared
// with nsel: a column past the end of the list shows zeros or the points of an earlier list.
std::span<const float> column(const std::vector<float>& all, int k) {
  if (all.empty() || k < 1 || k > sel::kMaxListed) return {};
  return std::span<const float>(all).subspan(static_cast<std::size_t>(k - 1) * kMaxReals, kMaxReals);
}

constexpr std::int32_t kTimeRangeType = 71;
constexpr std::int32_t kCombinationType = 72;
constexpr std::int32_t kGeneralType = 73;
constexpr int kNoFactors = 1477;  // CALHOT: the hotspot has no factors on that side
constexpr int kNameLength = 8;

enum class Step {
  Kind, Node, NodeType, NodeComponent, Element, Station, ElementType, ElementComponent, Hotspot,
  General, List, Combination, AllHotspots, Finish, Return
};

std::string prompt(int number) {
  std::string text;
  app::GETPRO(number, text);
  return text;
}

std::string trimmed(std::string_view s) {
  // The count 2 makes the NUL character part of the search set; without it the literal would end
  // at the NUL and only blanks would be trimmed.
  const std::size_t end = s.find_last_not_of(" \0", std::string_view::npos, 2);
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// The user error of the lines given, then the rest of the input line is discarded.
void user_error() {
  // The message must be complete, with its numbers and texts filled in, before this call. Callers
  // test CHKBRK afterwards, so that a command given up is not asked again.
  svc::MSGUSE(2);
  cmd::NEWTRY(1);
}

// Writes the pending line of the command log on every return.
struct LogOnReturn {
  ~LogOnReturn() { cmd::WRILOG(); }
};

// The description line: NAME, ": " and TEXT, cut to 72 characters; the ordinate line.
void general_title(std::string_view name, std::string_view text, SeriesTitle& title) {
  std::string one = trimmed(name) + ": " + trimmed(text);
  one.resize(kTitleLength, ' ');
  title[0] = one;
  title[1] = "ORDINATE";
  title[1].resize(kTitleLength, ' ');
}

// The defined time range; START and STOP 0 for the whole series.
void defined_range(float& start, float& stop) {
  std::string key = "TIMRANGE";
  std::string text;
  int ni = 0, np = 0, nr = 0, st = 0;
  app::GETDAT(key, kTimeRangeType, text, ni, np, nr, IDATA(), PDATA(), RDATA(), st);
  start = 0.0F;
  stop = 0.0F;
  if (st != 0) return;
  // Only the codes 1 to 3 supply limits. For another code, or when no range could be read, both
  // stay 0.
  if (IDATA()[0] >= 1 && IDATA()[0] <= 3) {
    start = PDATA()[0];
    stop = PDATA()[1];
  }
}

// The stored definition NAME of TYPE: its pointer, or NULPTR after the user error.
std::int32_t find_definition(std::string_view name, std::int32_t type, std::string_view none,
                             std::string_view other, std::string_view lost) {
  // The name is cut to 8 characters, raised to capitals and filled up with blanks: "wave1" is
  // looked up as "WAVE1   ".
  std::string key(name.substr(0, std::min<std::size_t>(name.size(), kNameLength)));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  key.resize(kNameLength, ' ');
  std::int32_t entry = store::NULPTR(), second = 0;
  store::GPENAM(key, kNameLength, entry, second);
  if (entry == store::NULPTR()) {
    svc::MSGPUT(none);
    user_error();
    return store::NULPTR();
  }
  std::int32_t stored = 0, pointer = store::NULPTR();
  store::GNAMP(entry, stored, pointer);
  if (stored != type) {
    svc::MSGPUT(other);
    svc::MSGTXT(key);
    user_error();
    return store::NULPTR();
  }
  // A name of the right type without data is reported through MSGSYS and not as a user error, so
  // the rest of the input line is not discarded here.
  if (pointer == store::NULPTR()) {
    svc::MSGPUT(lost);
    svc::MSGPUT("BUT NO DATA HAS BEEN STORED");
    svc::MSGSYS("SELTSR");
  }
  return pointer;
}

// The text of the last NXTALT answer, at most 8 characters.
std::string answered_name() {
  std::string text;
  int length = 0;
  cmd::GETATX(text, length);
  text = trimmed(text).substr(0, kNameLength);
  return text;
}

// The name of alternative IALT of ALTS without trailing blanks.
std::string chosen(const AltList& alts, int ialt) {
  // Alternatives count from 1. An answer typed as a number or a free text has IALT 0 and gives an
  // empty string, which matches no alternative.
  if (ialt < 1 || ialt > static_cast<int>(alts.size())) return {};
  return trimmed(alts[static_cast<std::size_t>(ialt - 1)]);
}

// The selection of one call: the arguments and the step reached.
class Dialogue {
 public:
  // The arguments are held as references: an answer is in the caller's variable as soon as it is
  // given, and stays there even if the user then goes back or gives up.
  Dialogue(int& mode, int& kind, int& number, int& station, int& rtype, int& comp, int& hcode, int& series,
           int& ntot, SeriesTitle& text, int& istart, int& istop, int& status)
      : mode_(mode), kind_(kind), number_(number), station_(station), rtype_(rtype), comp_(comp), hcode_(hcode),
        series_(series), ntot_(ntot), text_(text), istart_(istart), istop_(istop), status_(status) {}

  void run() {
    status_ = 0;
    Step step = first_step();
    while (step != Step::Return) step = next(step);
  }

 private:
  // Mode 3 and above resumes a running sweep, so the sweep flag is left as it is; every other call
  // switches it off. A kind already set skips the opening questions, and for an element or node
  // the number, station and type passed by the caller are then used unasked.
  Step first_step() {
    if (mode_ >= 3) return Step::AllHotspots;
    app::hotspot_sweep(false);
    switch (kind_) {
      case sel::kElement: return rtype_ == sel::kHotspotStress ? Step::Hotspot : Step::ElementComponent;
      case sel::kNode: return Step::NodeComponent;
      case sel::kGeneral: return Step::General;
      case sel::kCombination: return Step::Combination;
      default: return Step::Kind;
    }
  }

  Step next(Step step) {
    switch (step) {
      case Step::Kind: return ask_kind();
      case Step::Node: return ask_node();
      case Step::NodeType: return ask_node_type();
      case Step::NodeComponent: return ask_component(Step::NodeType);
      case Step::Element: return ask_element();
      case Step::Station: return ask_station();
      case Step::ElementType: return ask_element_type();
      case Step::ElementComponent: return ask_component(Step::ElementType);
      case Step::Hotspot: return ask_hotspot();
      case Step::General: return ask_general();
      case Step::List: return ask_list();
      case Step::Combination: return ask_combination();
      case Step::AllHotspots: return all_hotspots();
      case Step::Finish: return finish();
      case Step::Return: break;
    }
    return Step::Return;
  }

  // Asks from ALTS with DEFLT; false when the command was given up.
  static bool ask(int& ialt, int deflt, std::string_view question, const AltList& alts) {
    cmd::NXTALT(ialt, deflt, question, alts);
    return !cmd::CHKBRK();
  }

  Step ask_kind() {
    std::string question;
    AltList alts;
    int count = 0, deflt = 0;
    app::ALTSET(-4201, kMaxAlternatives, deflt, question, alts, count, kAltLength);
    if (mode_ == sel::kPart) {
      // No combination as a part of something else: END takes its place and is the default.
      alts.erase(alts.begin() + 3);
      // The alternative above is erased by position, the fourth, so the order of the alternatives
      // matters. The default must follow the shortened list to stay on its last entry.
      deflt = static_cast<int>(alts.size());
    }
    int ialt = deflt;
    if (!ask(ialt, deflt, question, alts)) return Step::Return;
    // Cleared so that finish can fill it in; END at this question therefore returns kNone.
    kind_ = sel::kNone;
    const std::string answer = chosen(alts, ialt);
    if (answer == "ELEMENT") return Step::Element;
    if (answer == "NODE") return Step::Node;
    if (answer == "GENERAL") return Step::General;
    if (answer == "COMBINATION-OF-TIME-SERIES") return Step::Combination;
    return Step::Return;
  }

  // The location question of QUESTION with END and an integer; false when given up; ENDED when
  // END was chosen.
  static bool ask_number(int question, int& number, bool& ended) {
    // IALT 0 means that an integer was typed instead of END, and only then is NUMBER written.
    const AltList alts = {"END"};
    int ialt = 1;
    cmd::SETNXF();
    cmd::ALWINT();
    if (!ask(ialt, 1, prompt(question), alts)) return false;
    ended = ialt != 0;
    if (!ended) number = cmd::GETAIN();
    return true;
  }

  Step ask_node() {
    bool ended = false;
    if (!ask_number(-4202, number_, ended)) return Step::Return;
    if (ended) return Step::Kind;
    int found = 0;
    app::EXSNOD(number_, found);
    if (found != 0) return Step::NodeType;
    svc::MSGPUT("SELECTED NODE NO. $$$$$$$$ DOES NOT EXIST ON");
    svc::MSGPUT("THE SELECTIVE RESULTS INTERFACE FILE");
    svc::MSGINT(number_);
    user_error();
    return cmd::CHKBRK() ? Step::Return : Step::Node;
  }

  Step ask_node_type() {
    AltList alts;
    int count = 0, deflt = 0;
    app::RTPNAV(number_, kMaxAlternatives, alts, count, deflt);
    alts.resize(static_cast<std::size_t>(count));
    int ialt = count;
    if (!ask(ialt, count, prompt(-4211), alts)) return Step::Return;
    const std::string answer = chosen(alts, ialt);
    // These codes and the 4 to 6 set for elements do not overlap, so rtype_ alone tells COMPNO
    // which quantity is meant. An answer outside the four names goes back to the node question.
    if (answer == "DISPLACEMENTS") rtype_ = 1;
    else if (answer == "VELOCITIES") rtype_ = 2;
    else if (answer == "ACCELERATIONS") rtype_ = 3;
    else if (answer == "REACTION-FORCES") rtype_ = 7;
    else return Step::Node;
    working_kind_ = sel::kNode;
    return Step::NodeComponent;
  }

  Step ask_element() {
    bool ended = false;
    if (!ask_number(-4205, number_, ended)) return Step::Return;
    if (ended) return Step::Kind;
    int found = 0;
    app::EXSELM(number_, found);
    if (found != 0) return Step::Station;
    svc::MSGPUT("SELECTED ELEMENT NO. $$$$$$$$ DOES NOT EXIST");
    svc::MSGPUT("ON THE SELECTIVE RESULTS INTERFACE FILE");
    svc::MSGINT(number_);
    user_error();
    return cmd::CHKBRK() ? Step::Return : Step::Element;
  }

  Step ask_station() {
    AltList alts;
    int count = 0, deflt = 0;
    app::STRPAV(number_, kMaxAlternatives, alts, count, deflt);
    alts.resize(static_cast<std::size_t>(count));
    int ialt = count;
    if (!ask(ialt, count, prompt(-4208), alts)) return Step::Return;
    const std::string answer = chosen(alts, ialt);
    if (answer == "END" || answer.size() < 2 || answer.substr(0, 2) != "ST") return Step::Element;
    int ierr = 0;
    // A station answer is "ST" and its number: "ST12" gives 12, while "ST" alone gives 0 without
    // calling TXTINT.
    const std::string digits = answer.substr(2, kNameLength);
    station_ = digits.empty() ? 0 : cmd::TXTINT(digits, ierr);
    return Step::ElementType;
  }

  Step ask_element_type() {
    AltList alts;
    int count = 0, deflt = 0;
    app::RTYPAV(number_, station_, kMaxAlternatives, alts, count, deflt);
    alts.resize(static_cast<std::size_t>(count));
    if (mode_ > sel::kPart) {
      std::string hotspot = "HOTSPOT-STRESS";
      hotspot.resize(kAltLength, ' ');
      // Inserted before the last entry, so that the last one, which is the default, keeps its
      // place: with three entries it becomes the fourth of four.
      alts.insert(alts.end() - 1, hotspot);
    }
    const int last = static_cast<int>(alts.size());
    int ialt = last;
    if (!ask(ialt, last, prompt(-4211), alts)) return Step::Return;
    const std::string answer = chosen(alts, ialt);
    working_kind_ = sel::kElement;
    if (answer == "STRESSES") rtype_ = 4;
    else if (answer == "STRAINS") rtype_ = 5;
    else if (answer == "FORCES") rtype_ = 6;
    else if (answer == "HOTSPOT-STRESS") rtype_ = sel::kHotspotStress;
    else return Step::Station;
    return rtype_ == sel::kHotspotStress ? Step::Hotspot : Step::ElementComponent;
  }

  // The component question of a node (BACK NodeType) or an element (BACK ElementType).
  Step ask_component(Step back) {
    // One routine serves both questions: BACK decides which availability routine is called, where
    // END leads and which kind is noted.
    const bool node = back == Step::NodeType;
    AltList alts;
    int count = 0, deflt = 0, st = 0;
    if (node) {
      app::CTPNAV(number_, rtype_, kMaxAlternatives, alts, count, deflt, st);
    } else {
      app::CTYPAV(number_, station_, rtype_, kMaxAlternatives, alts, count, deflt, st);
    }
    if (st < 0) return error_exit(st);
    alts.resize(static_cast<std::size_t>(count));
    int ialt = count;
    if (!ask(ialt, count, prompt(-4212), alts)) return Step::Return;
    const std::string answer = chosen(alts, ialt);
    if (answer == "END" || answer == "????") return back;
    const std::array<std::string, 1> names = {answer.substr(0, kNameLength)};
    std::array<std::int32_t, 1> numbers{};
    app::COMPNO(rtype_, 1, names, numbers, st);
    if (st < 0) return error_exit(st);
    comp_ = numbers[0];
    working_kind_ = node ? sel::kNode : sel::kElement;
    return read_location_series();
  }

  Step ask_hotspot() {
    AltList alts;
    int count = 0, deflt = 0, st = 0, n = 0;
    app::HOTSAV(number_, station_, mode_, n, kMaxAlternatives, deflt, alts, count, st);
    if (st < 0) return error_exit(st);
    state().hotspots = n;
    if (n == 0) {
      svc::MSGPUT("No transformation matrices stored for");
      svc::MSGPUT("element $$$$$$$$, station $$$$$$$$");
      svc::MSGINT(number_);
      svc::MSGINT(station_);
      user_error();
      return cmd::CHKBRK() ? Step::Return : Step::ElementType;
    }
    alts.resize(static_cast<std::size_t>(count));
    int ialt = deflt;
    cmd::ALWINT();
    if (!ask(ialt, deflt, prompt(-4215), alts)) return Step::Return;
    // IALT 0 is a typed hotspot number, which must lie in 1 to n: with n = 8, both 0 and 9 are
    // refused and the question is asked again.
    if (ialt == 0) {
      const int h = cmd::GETAIN();
      if (h < 1 || h > n) {
        if (h < 1) {
          svc::MSGPUT("HOTSPOT NUMBER $$$$$ IS LESS THAN");
          svc::MSGPUT("THE FIRST HOTSPOT NUMBER, 1");
          svc::MSGINT(h);
        } else {
          svc::MSGPUT("HOTSPOT NUMBER $$$$$ IS GREATER THAN");
          svc::MSGPUT("MAXIMUM HOTSPOT NUMBER, $$$ AVAILABLE");
          svc::MSGINT(h);
          svc::MSGINT(n);
        }
        user_error();
        return cmd::CHKBRK() ? Step::Return : Step::Hotspot;
      }
      return ask_hotspot_quantity(h);
    }
    const std::string answer = chosen(alts, ialt);
    if (answer == "ALL") {
      // The sweep counts down from the highest hotspot on the chord side. mode_ carries side and
      // hotspot together, as the base of the side plus the number.
      mode_ = n + sel::kChordBase;
      hcode_ = sel::kChord;
      app::hotspot_sweep(true);
      return Step::AllHotspots;
    }
    return Step::ElementType;
  }

  Step ask_hotspot_quantity(int h) {
    std::string question;
    AltList alts;
    int count = 0, deflt = 0;
    app::ALTSET(-4216, kMaxAlternatives, deflt, question, alts, count, kAltLength);
    int ialt = deflt;
    if (!ask(ialt, deflt, question, alts)) return Step::Return;
    static constexpr std::array<std::pair<std::string_view, int>, 8> kCodes = {
        {{"SIGXX", 3}, {"TAUXY", 6}, {"TAUXZ", 7}, {"TAUTXY", 23}, {"SIGBYX", 11}, {"SIGBZX", 12},
         {"BRACE", sel::kBrace}, {"CHORD", sel::kChord}}};
    const std::string answer = chosen(alts, ialt);
    for (const auto& [name, code] : kCodes)
      if (answer == name) hcode_ = code;
    float start = 0.0F, stop = 0.0F;
    defined_range(start, stop);
    // A hotspot series is not a list; clearing the count keeps SelectedSeries from showing the
    // names of an earlier selection.
    clear_list();
    app::CALHOT(h, number_, station_, hcode_, start, stop, ntot_, text_, istart_, istop_, status_);
    if (status_ < 0) return error_exit(status_);
    // kNoFactors is positive and so passes the test for negative statuses above. It is reported
    // and still goes back to the caller in status_, and because it is positive finish leaves kind_
    // alone.
    if (status_ == kNoFactors) {
      svc::MSGPUT("HOTSPOT $$$$$ OF ELEMENT $$$$$$$$, STATION $$$$$$$$ HAS NO STRESS");
      svc::MSGPUT("CONCENTRATION FACTORS ON THE $$$$$ SIDE");
      svc::MSGINT(h);
      svc::MSGINT(number_);
      svc::MSGINT(station_);
      svc::MSGTXT(hcode_ == sel::kBrace ? "BRACE" : "CHORD");
      svc::MSGUSE(2);
    }
    working_kind_ = sel::kElement;
    return Step::Finish;
  }

  Step all_hotspots() {
    float start = 0.0F, stop = 0.0F;
    defined_range(start, stop);
    clear_list();
    const int n = state().hotspots;
    // With n = 3 and no factors anywhere the order is chord 3, 2, 1, then brace 3, 2, 1. The
    // number is mode_ less the base of the side in hcode_, so the two must be changed together.
    while (mode_ > sel::kBraceBase) {
      const int h = hcode_ == sel::kChord ? mode_ - sel::kChordBase : mode_ - sel::kBraceBase;
      app::CALHOT(h, number_, station_, hcode_, start, stop, ntot_, text_, istart_, istop_, status_);
      if (status_ < 0) {
        app::hotspot_sweep(false);
        return error_exit(status_);
      }
      // A hotspot with factors ends this call with mode_ unchanged, so mode_ still tells which one
      // was computed. A further call with the same mode_ would compute it again.
      if (status_ != kNoFactors) {
        working_kind_ = sel::kElement;
        return Step::Finish;
      }
      // Skipped without a message. If the status were not cleared, it would still stand when the
      // last hotspot is skipped and the user then gives up at the question.
      status_ = 0;
      --mode_;
      if (mode_ == sel::kChordBase) {
        mode_ = n + sel::kBraceBase;
        hcode_ = sel::kBrace;
      }
    }
    // Every remaining hotspot lacked its factors: the hotspot question again.
    app::hotspot_sweep(false);
    return Step::Hotspot;
  }

  Step ask_general() {
    SelectionState& s = state();
    // Reset before the question is asked, so a return to this question drops the names listed so
    // far.
    s.list.nsel = 0;
    std::string question;
    AltList alts;
    int count = 0, deflt = 0;
    app::ALTSET(-4218, kMaxAlternatives, deflt, question, alts, count, kAltLength);
    int ialt = deflt;
    cmd::ALWTXT();
    if (!ask(ialt, deflt, question, alts)) return Step::Return;
    if (ialt != 0) return chosen(alts, ialt) == "(" ? Step::List : Step::Kind;
    const std::string name = answered_name();
    std::int32_t pointer = find_general(name);
    if (pointer == store::NULPTR()) return cmd::CHKBRK() ? Step::Return : Step::General;
    working_kind_ = sel::kGeneral;
    read_general(name, pointer);
    return Step::Finish;
  }

  Step ask_list() {
    SelectionState& s = state();
    const int nsel = s.list.nsel;
    std::string question;
    AltList alts;
    int count = 0, deflt = 0;
    app::ALTSET(-4219, kMaxAlternatives, deflt, question, alts, count, kAltLength);
    // The question changes when one place is left and again when none is. In the full state a
    // further name is refused below, and only an alternative such as ")" leads on.
    if (nsel == sel::kMaxListed - 1) question = "Name of last time series";
    if (nsel >= sel::kMaxListed) question = "End selection. Use )!";
    int ialt = deflt;
    cmd::ALWTXT();
    if (!ask(ialt, deflt, question, alts)) return Step::Return;
    if (ialt != 0) {
      // ")" before any name selects nothing.
      if (nsel == 0) {
        kind_ = sel::kNone;
        return Step::Return;
      }
      return Step::Finish;
    }
    const std::string name = answered_name();
    if (nsel >= sel::kMaxListed) {
      svc::MSGPUT("Max");
      svc::MSGAPI(1, sel::kMaxListed);
      svc::MSGAPP(1, "components can be selected.");
      user_error();
      return cmd::CHKBRK() ? Step::Return : Step::List;
    }
    const std::int32_t pointer = find_general(name);
    if (pointer == store::NULPTR()) return cmd::CHKBRK() ? Step::Return : Step::List;
    // Allocated at the first accepted name and not resized by later lists, so spans from ListTimes
    // and ListValues stay valid, though a new list overwrites their contents.
    if (s.times.empty()) {
      s.times.assign(static_cast<std::size_t>(sel::kMaxListed) * kMaxReals, 0.0F);
      s.values.assign(static_cast<std::size_t>(sel::kMaxListed) * kMaxReals, 0.0F);
    }
    working_kind_ = sel::kGeneral;
    read_general(name, pointer);
    const int k = nsel + 1;
    s.list.nsel = k;
    std::string kept = name;
    kept.resize(kNameLength, ' ');
    s.list.name[static_cast<std::size_t>(k - 1)] = kept;
    s.list.start[static_cast<std::size_t>(k - 1)] = istart_;
    s.list.stop[static_cast<std::size_t>(k - 1)] = istop_;
    s.list.total[static_cast<std::size_t>(k - 1)] = ntot_;
    // ISTART and ISTOP count from 1 and are held to the length of a column. With start 5 and stop
    // 10, indices 4 to 9 of the column are written; the others keep what an earlier list left
    // there.
    const int from = std::max(istart_, 1), to = std::min(istop_, kMaxReals);
    const std::size_t base = static_cast<std::size_t>(k - 1) * kMaxReals;
    // The times come from PDATA and the ordinates from RDATA as read_general left them, so the
    // copy must be made before anything else is read.
    for (int i = from; i <= to; ++i) {
      s.times[base + static_cast<std::size_t>(i - 1)] = PDATA()[static_cast<std::size_t>(i - 1)];
      s.values[base + static_cast<std::size_t>(i - 1)] = RDATA()[static_cast<std::size_t>(i - 1)];
    }
    // A nonzero status ends the list early; the series just read is already counted in nsel.
    if (status_ != 0) return Step::Finish;
    return Step::List;
  }

  Step ask_combination() {
    const AltList alts = {"END"};
    int ialt = 1;
    cmd::ALWTXT();
    if (!ask(ialt, 1, "Name of time series combination", alts)) return Step::Return;
    if (ialt != 0) return Step::Kind;
    const std::string name = answered_name();
    const std::int32_t pointer =
        find_definition(name, kCombinationType, "NO TIME SERIES COMBINATION STORED FOR THIS NAME.",
                        "$$$$$$$$ IS NOT A TIME SERIES COMBINATION",
                        "POINTER TO DATA INSTANT FOR TIME SERIES COMBINATION,");
    if (pointer == store::NULPTR()) return cmd::CHKBRK() ? Step::Return : Step::Combination;
    clear_list();
    std::string key = name;
    key.resize(kNameLength, ' ');
    app::GETORD(key, ntot_, text_, istart_, istop_, status_);
    working_kind_ = sel::kCombination;
    return Step::Finish;
  }

  static std::int32_t find_general(std::string_view name) {
    return find_definition(name, kGeneralType, "NO GENERAL TIME SERIES STORED FOR THIS NAME.",
                           "$$$$$$$$ IS NOT A GENERAL TIME SERIES",
                           "POINTER TO DATA INSTANT FOR GENERAL TIME SERIES,");
  }

  // The general series NAME of the definition at POINTER into the work arrays.
  void read_general(std::string_view name, std::int32_t pointer) {
    std::string keynam, description;
    int ni = 0, np = 0, nr = 0;
    app::GETRES(pointer, keynam, description, kGeneralType, ni, np, nr, IDATA(), PDATA(), RDATA());
    // The series number must be taken now, because defined_range below reads the time range into
    // the same IDATA.
    series_ = ni >= 1 ? IDATA()[0] : 0;
    general_title(name, description, text_);
    float start = 0.0F, stop = 0.0F;
    defined_range(start, stop);
    // REAHI2 gets the kind as a variable, and what stands in it afterwards goes to read_kind_,
    // which finish reports for a general series. After a negative status kGeneral is used.
    int kind = sel::kGeneral;
    app::REAHI2(series_, 1, start, stop, kind, number_, station_, rtype_, comp_, ntot_, istart_, istop_, status_);
    read_kind_ = status_ < 0 ? sel::kGeneral : kind;
  }

  Step read_location_series() {
    float start = 0.0F, stop = 0.0F;
    defined_range(start, stop);
    clear_list();
    app::REAHIS(working_kind_, number_, station_, rtype_, comp_, start, stop, 1, series_, ntot_, istart_, istop_,
                status_);
    // The labels are made only after a successful read; on a negative status text_ is not filled
    // here.
    if (status_ < 0) return error_exit(status_);
    std::array<int, 2> lengths{};
    app::RSPLAB(rtype_, comp_, number_, station_, text_, lengths);
    return Step::Finish;
  }

  Step finish() {
    // Only a kind still unset is filled in, so one given by the caller survives. A positive
    // status, such as that of a hotspot without factors, leaves it unset too.
    if (status_ <= 0 && kind_ == sel::kNone) kind_ = working_kind_ == sel::kGeneral ? read_kind_ : working_kind_;
    return Step::Return;
  }

  Step error_exit(int st) {
    // This way out skips finish, so kind_ keeps the value it had: kNone when the kind question was
    // asked in this call.
    status_ = st;
    app::MXPMSG(-53);
    svc::MSGTXT("SELTSR");
    svc::MSGINT(st);
    svc::MSGUSE(2);
    return Step::Return;
  }

  // Only the count goes to 0; names and points stay in memory but no longer belong to the list.
  static void clear_list() { state().list.nsel = 0; }

  int& mode_;
  int& kind_;
  int& number_;
  int& station_;
  int& rtype_;
  int& comp_;
  int& hcode_;
  int& series_;
  int& ntot_;
  SeriesTitle& text_;
  int& istart_;
  int& istop_;
  int& status_;
  // Set on the way and moved to kind_ only by finish, so a selection given up halfway does not
  // return a kind.
  int working_kind_ = sel::kNone;
  int read_kind_ = sel::kGeneral;
};

}  // namespace

void SELTSR(int& mode, int& kind, int& number, int& station, int& rtype, int& comp, int& hcode,
            int& series, int& ntot, SeriesTitle& text, int& istart, int& istop, int& status) {
  // A named object lives until SELTSR returns, so the log is written after the dialogue on every
  // path. An unnamed temporary would write it at once.
  const LogOnReturn log;
  Dialogue(mode, kind, number, station, rtype, comp, hcode, series, ntot, text, istart, istop, status).run();
}

// The reference shows the live list, which the next call of SELTSR can change; a caller that needs
// it longer must copy it.
const SeriesList& SelectedSeries() { return state().list; }
std::span<const float> ListTimes(int k) { return column(state().times, k); }
std::span<const float> ListValues(int k) { return column(state().values, k); }

// Replacing the state frees the point arrays, so spans taken earlier become invalid.
void seltsr_reset_for_tests() { state() = SelectionState{}; }

}  // namespace rep
