// Result alternatives and response labels, from a scan of the series records.
#include "app/resalts.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/compnames.h"
#include "app/resins.h"
#include "app/series.h"
#include "results/records.h"
#include "services/teluma.h"

namespace app {

namespace {

using Header = std::array<std::int32_t, rds::kOrdinates + 1>;

// Reads IDGR / REF into the record buffer; its words, or the layer's status (negative).
int read_into_buffer(std::string_view idgr, int ref) {
  int nwr = 0, st = 0;
  const std::array<int, 1> iref = {ref};
  res::GRES73(idgr, nwr, iref, 1, ResultWork().record, kRecordBufferWords, st);
  // A positive status becomes negative, 3 turning into -3, so callers need to test only for values
  // below zero. A record that cannot be found thus counts as a failure.
  if (st != 0) return st < 0 ? st : -st;
  // Bounds the word count by the buffer size, so that callers can use it as the limit of what they
  // read.
  return std::clamp(nwr, 0, kRecordBufferWords);
}

// Calls VISIT(header) for every series record of location KIND (1 element, 2 node) whose
// element or node record carries NUMBER, in record order, while VISIT returns true. Returns 0,
// or the results layer's (negative) status of a failing read.
template <typename Visit>
int scan(int kind, int number, Visit visit) {
  int nrec = 0, nref = 0, st = 0;
  std::array<int, 3> extent{};
  res::GNRC73("RDSERIES", nrec, extent, nref, st);
  if (st < 0) return st;
  if (st > 0) return 0;  // no series records
  // Remembers the last element or node looked up. Successive series at the same location then need
  // one location read instead of one each.
  int known_ref = 0;
  std::int32_t known_number = 0;
  for (int ref = 1; ref <= nrec; ++ref) {
    const int nwr = read_into_buffer("RDSERIES", ref);
    if (nwr < 0) return nwr;
    // The header is copied out because the location read below overwrites the shared buffer.
    // Indexes equal the word numbers of the record, so w[0] stays unused.
    Header w{};
    for (int k = 1; k <= rds::kOrdinates; ++k)
      w[static_cast<std::size_t>(k)] = record_integer(ResultWork().record, nwr, k);
    // Series of the other kind are dropped before their location record is read.
    if (w[rds::kLocation] != kind) continue;
    const int loc = w[rds::kLocationRef];
    // The test for 0 forces a read at the first match, even if the record's own reference is 0 and
    // would equal the starting value.
    if (known_ref == 0 || loc != known_ref) {
      const int lw = read_into_buffer(kind == rds::kElement ? "GELMNT1" : "GNODE", loc);
      if (lw < 0) return lw;
      // Set only after a successful read, so the remembered reference and number belong together.
      known_ref = loc;
      known_number = record_integer(ResultWork().record, lw, 2);
    }
    if (known_number != number) continue;
    // Stopping early is a normal end and gives status 0, so callers cannot mistake it for a failed
    // read.
    if (!visit(w)) break;
  }
  return 0;
}

// The list under construction: "????" until the first name, then the names met, then "END".
class ListBuilder {
 public:
  // Keeps references to the caller's list and count and updates them while names are added, so the
  // builder must not outlive them. The default alternative is the first one.
  ListBuilder(rep::AltList& alts, int& count, int& deflt, int malt) : alts_(alts), count_(count), malt_(malt) {
    alts_.assign(1, entry("????"));
    count_ = 1;
    deflt = 1;
  }
  // False when the name is new but the list is full.
  bool add(std::string_view name) {
    // Names are compared after being cut or padded to kAltLength; two that differ only beyond that
    // length count as one.
    const std::string e = entry(name);
    if (std::find(alts_.begin(), alts_.begin() + n_, e) != alts_.begin() + n_) return true;
    // One place is kept for "END": with a limit of 5, the fifth different name is turned away. A
    // limit of 0 means no limit.
    if (malt_ > 0 && n_ >= malt_ - 1) return false;
    if (n_ == 0) {
      alts_[0] = e;
    } else {
      alts_.push_back(e);
    }
    ++n_;
    count_ = n_;
    return true;
  }
  [[nodiscard]] int names() const { return n_; }
  // After the scan: "END" closes the list.
  void close() {
    // With no names, "END" replaces the placeholder and the count is 1; three names give a count
    // of 4.
    if (n_ == 0) {
      alts_[0] = entry("END");
    } else {
      alts_.push_back(entry("END"));
    }
    count_ = n_ + 1;
  }
  // After a failure: the names so far, or "????".
  void abandon() { count_ = std::max(n_, 1); }

 private:
  static std::string entry(std::string_view text) {
    std::string e(text.substr(0, std::min<std::size_t>(text.size(), rep::kAltLength)));
    e.resize(rep::kAltLength, ' ');
    return e;
  }
  rep::AltList& alts_;
  int& count_;
  int malt_;
  int n_ = 0;
};

void report_too_many_components(int entry, int malt) {
  svc::MSGPUT("NO. OF COMPONENTS: $$$$$$$$, FOUND ON THE SELEC. RESULTS INTERF. FILE ");
  svc::MSGPUT("IS GTR THAN 'MALT': $$$$$$$$, WHICH IS A PROGRAM RESTRICTION.");
  svc::MSGPUT("ONLY THE FIRST $$$$$$$$ ALTERNATIVES ARE TAKEN INTO CONSIDERATION");
  svc::MSGINT(entry);
  svc::MSGINT(malt);
  svc::MSGINT(malt);
  svc::MSGUSE(3);
}

// Ends every list the same way. Only a scan without a read failure gets its "END"; after a failure
// the caller is left with the names met so far and no closing entry.
void finish(ListBuilder& list, int failure, std::string_view routine) {
  if (failure < 0) {
    report_layer_failure(routine, failure);
    list.abandon();
    return;
  }
  list.close();
}

void exists(int kind, int number, int& found) {
  found = 0;
  // The first match settles the question, so the visit stops the scan there. A failed read gives
  // "not found" without a message.
  const int st = scan(kind, number, [&](const Header&) {
    found = 1;
    return false;
  });
  if (st < 0) found = 0;
}

// Indexed by the result type itself, with an unused entry at 0 so that types 1 to 7 need no
// offset.
constexpr std::array<std::string_view, 8> kTypeNames = {"",         "DISPLACEMENTS", "VELOCITIES", "ACCELERATIONS",
                                                        "STRESSES", "STRAINS",       "FORCES",     "REACTION-FORCES"};
// Components of each result type in the lists and labels.
constexpr std::array<int, 8> kComponents = {0, 6, 6, 6, 26, 26, 19, 6};

// Together with node_type this guards the tables above: a type read from the file is tested before
// it is used as an index.
bool element_type(int t) { return t == 4 || t == 5 || t == 6; }
bool node_type(int t) { return t == 1 || t == 2 || t == 3 || t == 7; }

// Leaves the message open: the caller adds its own lines and values and then closes it with
// MSGUSE. The integers must be given in the order of their fields in the text.
void report_element_record(int element, int point, int record) {
  svc::MSGPUT("FOR ELEM. $$$$$$$$, STRESS P. NO. $$$$$, (RDSERIES REC. NO. $$$$$$$$).");
  svc::MSGINT(element);
  svc::MSGINT(point);
  svc::MSGINT(record);
}
void report_node_record(int node, int record) {
  svc::MSGPUT("FOR NODE $$$$$$$$, (RDSERIES REC. NO. $$$$$$$$).");
  svc::MSGINT(node);
  svc::MSGINT(record);
}
// Closes the message, so it has to come after report_element_record or report_node_record.
void report_component(int comp, int bound) {
  svc::MSGPUT("COMPONENT NO. (ICOMP) IS $$$$$$$$ . IT SHOULD BE IN THE REGION [1,$$$]");
  svc::MSGINT(comp);
  svc::MSGINT(bound);
  svc::MSGUSE(2);
}

// The 8-character component names of result types TYPES, indexed [type][component - 1]; the
// component-name status (negative on failure).
int component_names(std::initializer_list<int> types, std::array<std::vector<std::string>, 8>& names) {
  // Types that were not asked for keep an empty vector in NAMES, so callers may index only the
  // types they listed.
  for (const int t : types) {
    const int n = kComponents[static_cast<std::size_t>(t)];
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) numbers[static_cast<std::size_t>(k)] = k + 1;
    names[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(n), std::string(8, ' '));
    int st = 0;
    CMPNAM(t, n, numbers, names[static_cast<std::size_t>(t)], st);
    // Stops at the first failure and leaves the remaining types empty; the callers then give up
    // their list without using the names.
    if (st < 0) return st;
  }
  return 0;
}

std::string_view without_trailing_blanks(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

}  // namespace

std::string label_number(int number) {
  char field[16];
  // Right-justifies in 8 places and strips the blanks again below: 42 becomes "42", while
  // 123456789 needs nine places and becomes eight asterisks. The 16-character field has room for
  // the longest 32-bit number with its sign.
  std::snprintf(field, sizeof field, "%8d", number);
  std::string text(field);
  if (text.size() > 8) text = std::string(8, '*');
  const std::size_t lead = text.find_first_not_of(' ');
  return lead == std::string::npos ? std::string("N.N.") : text.substr(lead);
}

// Gives the location reference from the first matching series, 0 when the element has none, or a
// negative status when a read fails; callers have to tell these three apart.
int element_series_reference(int element) {
  int ref = 0;
  const int st = scan(rds::kElement, element, [&](const Header& w) {
    ref = w[rds::kLocationRef];
    return false;
  });
  return st < 0 ? st : ref;
}

void EXSELM(int element, int& found) { exists(rds::kElement, element, found); }
void EXSNOD(int node, int& found) { exists(rds::kNode, node, found); }

void STRPAV(int element, int malt, rep::AltList& alts, int& count, int& deflt) {
  ListBuilder list(alts, count, deflt, malt);
  const int st = scan(rds::kElement, element, [&](const Header& w) {
    const int point = w[rds::kPoint];
    // Point 12 is listed as "ST12", and a point number below 1 as plain "ST".
    const std::string name = point < 1 ? std::string("ST") : ("ST" + label_number(point)).substr(0, 8);
    // False comes back only for a new name that finds no room. The scan then stops after the
    // message, and the list is still closed with "END".
    if (list.add(name)) return true;
    svc::MSGPUT("NUMBER OF STRESS POINTS FOUND ON SELECTIVE");
    svc::MSGPUT("RES. INTERF. FILE FOR SELECTED ELEM. IS");
    svc::MSGPUT("GREATER THAN $$$$$$$$, ONLY THE FIRST");
    svc::MSGPUT("$$$$$$$$ GIVEN AS ALTERNATIVES TO CHOOSE");
    svc::MSGINT(malt);
    svc::MSGINT(malt);
    svc::MSGUSE(2);
    return false;
  });
  finish(list, st, "STRPAV");
}

void RTYPAV(int element, int point, int /*malt*/, rep::AltList& alts, int& count, int& deflt) {
  // Passes 0 for no limit: element_type lets through three types, so the list cannot grow beyond
  // three names and "END".
  ListBuilder list(alts, count, deflt, 0);
  const int st = scan(rds::kElement, element, [&](const Header& w) {
    if (w[rds::kPoint] != point) return true;
    const int type = w[rds::kType];
    // A bad type is reported and its record skipped, but the scan goes on, so one faulty record
    // does not hide the types that follow.
    if (!element_type(type)) {
      svc::MSGPUT("ERROR DETECTED ON THE SELECT. RESULTS INTERFACE FILE. TIME SERIES");
      report_element_record(element, point, w[rds::kNumber]);
      svc::MSGPUT("VALUE FOR ORDINATE (ITYORD) IS EQUAL TO$$$$$$$$, LEGAL VALUES ARE 4,5");
      svc::MSGPUT("OR 6 (STRESS, STRAIN, OR FORCE)");
      svc::MSGINT(type);
      svc::MSGUSE(2);
      return true;
    }
    (void)list.add(kTypeNames[static_cast<std::size_t>(type)]);
    return true;
  });
  finish(list, st, "RTYPAV");
}

void RTPNAV(int node, int /*malt*/, rep::AltList& alts, int& count, int& deflt) {
  // No limit is needed here either, since node_type admits four types.
  ListBuilder list(alts, count, deflt, 0);
  const int st = scan(rds::kNode, node, [&](const Header& w) {
    const int type = w[rds::kType];
    if (!node_type(type)) {
      svc::MSGPUT("ERROR DETECTED ON THE SELECTIVE RESULTS INTERFACE FILE. TIME SERIES");
      report_node_record(node, w[rds::kNumber]);
      svc::MSGPUT("VALUE FOR ORDINATE (ITYORD) IS EQUAL TO$$$$$$$$, LEGAL VALUES ARE 1,2,");
      svc::MSGPUT("3 OR 7 (DISPL.,VELOC.,ACCELER. OR REACT.FORCES).");
      svc::MSGINT(type);
      svc::MSGUSE(2);
      return true;
    }
    (void)list.add(kTypeNames[static_cast<std::size_t>(type)]);
    return true;
  });
  finish(list, st, "RTPNAV");
}

void CTYPAV(int element, int point, int rtype, int malt, rep::AltList& alts, int& count, int& deflt,
            int& status) {
  status = 0;
  ListBuilder list(alts, count, deflt, malt);
  std::array<std::vector<std::string>, 8> names;
  // Names are fetched before the scan starts, so that the visit only has to index them, and a
  // failure here ends the routine before any series record is read.
  if (const int st = component_names({4, 5, 6}, names); st < 0) {
    report_layer_failure("CTYPAV", st);
    list.abandon();
    status = st;
    return;
  }
  const int st = scan(rds::kElement, element, [&](const Header& w) {
    // The last test depends on the caller's RTYPE, not on the record. It keeps an unsuitable type
    // from indexing the names and gives a list with "END" alone.
    if (w[rds::kPoint] != point || w[rds::kType] != rtype || !element_type(rtype)) return true;
    const int comp = w[rds::kComponent];
    const int bound = kComponents[static_cast<std::size_t>(rtype)];
    // Components count from 1 and index the names less 1, so both ends must be checked before the
    // lookup below.
    if (comp < 1 || comp > bound) {
      svc::MSGPUT("ERROR DETECTED ON THE SELECTIVE RESULTS INTERFACE FILE. TIME SERIES");
      report_element_record(element, point, w[rds::kNumber]);
      report_component(comp, bound);
      return true;
    }
    if (list.add(names[static_cast<std::size_t>(rtype)][static_cast<std::size_t>(comp - 1)])) return true;
    report_too_many_components(list.names() + 1, malt);
    return false;
  });
  finish(list, st, "CTYPAV");
}

void CTPNAV(int node, int rtype, int malt, rep::AltList& alts, int& count, int& deflt, int& status) {
  status = 0;
  ListBuilder list(alts, count, deflt, malt);
  std::array<std::vector<std::string>, 8> names;
  if (const int st = component_names({1, 2, 3, 7}, names); st < 0) {
    report_layer_failure("CTPNAV", st);
    list.abandon();
    status = st;
    return;
  }
  const int st = scan(rds::kNode, node, [&](const Header& w) {
    if (w[rds::kType] != rtype || !node_type(rtype)) return true;
    const int comp = w[rds::kComponent];
    // The four node types have six components each in kComponents, which is why one fixed bound
    // serves them all.
    if (comp < 1 || comp > 6) {
      svc::MSGPUT("ERROR DETECTED ON THE SELECTIVE RESULTS INTERFACE FILE. TIME SERIES");
      report_node_record(node, w[rds::kNumber]);
      report_component(comp, 6);
      return true;
    }
    if (list.add(names[static_cast<std::size_t>(rtype)][static_cast<std::size_t>(comp - 1)])) return true;
    report_too_many_components(list.names() + 1, malt);
    return false;
  });
  finish(list, st, "CTPNAV");
}

void RSPLAB(int rtype, int comp, int number, int point, rep::SeriesTitle& labels,
            std::array<int, 2>& lengths) {
  struct Words {
    std::string_view begins, title, location;
  };
  static constexpr std::array<Words, 8> kWords = {{{"", "", ""},
                                                  {"Displacement ", "DISPLACEMENT", "node "},
                                                  {"Velocity ", "VELOCITY", "node "},
                                                  {"Acceleration ", "ACCELERATION", "node "},
                                                  {"Stress ", "STRESS", "element "},
                                                  {"Strain ", "STRAIN", "element "},
                                                  {"Force ", "FORCE", "element "},
                                                  {"Reaction force ", "REACTION FORCE", "node "}}};
  static constexpr std::array<int, 8> kBound = {0, 6, 6, 6, 26, 26, 19, 19};
  auto set = [&](std::string one, std::string two) {
    // The lengths are taken before the padding; afterwards both strings have kTitleLength
    // characters and the real length is lost.
    lengths = {static_cast<int>(std::min<std::size_t>(one.size(), rep::kTitleLength)),
               static_cast<int>(std::min<std::size_t>(two.size(), rep::kTitleLength))};
    one.resize(rep::kTitleLength, ' ');
    two.resize(rep::kTitleLength, ' ');
    labels = {one, two};
  };
  const std::string general = "Node or element response";
  // A type or component out of range gets the general text for both label and title, so the caller
  // has something to print. The type is tested first because it indexes kBound.
  if (rtype < 1 || rtype > 7 || comp < 1 || comp > kBound[static_cast<std::size_t>(rtype)]) return set(general, general);
  std::array<std::string, 1> name = {std::string(8, ' ')};
  const std::array<std::int32_t, 1> numbers = {comp};
  int st = 0;
  CMPNAM(rtype, 1, numbers, name, st);
  // Any status other than 0 falls back to the general text, whereas component_names gives up only
  // on a negative one.
  if (st != 0) return set(general, general);
  const Words& w = kWords[static_cast<std::size_t>(rtype)];
  // With a component named "X", type 1 at node 12 gives "Displacement X node 12"; type 4 at
  // element 7, point 3 gives "Stress X element 7 resultpoint 3".
  std::string one = std::string(w.begins) + std::string(without_trailing_blanks(name[0])) + " " +
                    std::string(w.location) + label_number(number);
  // POINT is used for the element types only; for node results its value has no effect.
  if (element_type(rtype)) one += " resultpoint " + label_number(point);
  set(one, std::string(w.title));
}

}  // namespace app
