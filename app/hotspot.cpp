// Hotspot stresses. Rules that always hold:
//   1. Every word taken from an RDBFOST or RDMATRIX record lies inside the words read; an offset
//      beyond them fails the call (-1) with its lines in the message buffer.
//   2. The factors are set afresh on every call: nothing of an earlier call is used.
//   3. The kept force series of a sweep are used only for the same element, station,
//      component, time range and superelement of the same input file, and only while the
//      sweep runs.
#include "app/hotspot.h"

#include <array>
#include <algorithm>
#include <string>
#include <vector>

#include "app/compnames.h"
#include "app/resalts.h"
#include "app/resins.h"
#include "app/series.h"
#include "results/records.h"
#include "results/reslayer.h"
#include "services/teluma.h"

namespace app {

namespace {

constexpr int kSeriesForces = 6;  // result type of the force series
// Result type under which CMPNAM looks up the stress component's name for the title.
constexpr int kStresses = 4;
// Upper bound for the (kind, reference) pairs taken from one station of an RDBFOST record.
constexpr int kMaxPairs = 20;
constexpr int kRowValues = 6;      // NXX, NXY, NXZ, MXX, MXY, MXZ
// Matrix kinds in the pairs: 2 holds the factors by hotspot, 3 the 6 by 6 transformation, 4 the
// factors of a brace or chord side. Pairs of other kinds are passed over.
constexpr int kScfKind = 2, kTransformKind = 3, kSideKind = 4;

// A record read into a copy of its words (1-based access; 0 beyond the words read).
struct Words {
  std::vector<float> w;
  [[nodiscard]] int size() const { return static_cast<int>(w.size()); }
  [[nodiscard]] bool has(int word) const { return word >= 1 && word <= size(); }
  [[nodiscard]] float real(int word) const { return has(word) ? w[static_cast<std::size_t>(word - 1)] : 0.0F; }
  [[nodiscard]] std::int32_t integer(int word) const { return record_integer(w, size(), word); }
};

// Reads IDGR / REF; the layer's status (0 read).
int read(std::string_view idgr, int ref, Words& out) {
  std::span<float> buffer = ResultWork().record;
  int nwr = 0, st = 0;
  const std::array<int, 1> iref = {ref};
  res::GRES73(idgr, nwr, iref, 1, buffer, kRecordBufferWords, st);
  // Callers tell the two failures apart by sign: negative is a results-layer failure, positive
  // means that the record is not there.
  if (st != 0) return st;
  // The count is held to the buffer's size before it is used as a copy length.
  nwr = std::clamp(nwr, 0, kRecordBufferWords);
  // Each read fills the same shared buffer, so the words are copied out; RDBFOST must survive the
  // reads of RDBHSLOC and RDMATRIX that follow.
  out.w.assign(buffer.begin(), buffer.begin() + nwr);
  return 0;
}

// The station's records as both routines need them. STATUS 0 found; -1 after H1-H3 (issued);
// another negative value a results-layer failure (not yet reported).
struct Station {
  // Stays false when the element has no reference, which is no error here: HOTSAV then reports 0
  // hotspots and CALHOT ends at its missing-factors message.
  bool element_found = false;
  Words fost;
  int nmat = 0;
  int offset = 0;  // o of the station
  int nhot = 0;
};

// Follows the element's reference to RDBFOST, finds the station's block there and takes the
// hotspot count from the RDBHSLOC record it points to. Besides the statuses above it returns -2
// for a record that is too short, with the message lines still waiting: HOTSAV issues them, CALHOT
// leaves them to its caller. FOR_HOTSAV affects one message text only.
int find_station(int element, int station, bool for_hotsav, Station& out) {
  const int ref = element_series_reference(element);
  if (ref < 0) return ref;
  if (ref == 0) return 0;
  out.element_found = true;
  if (const int st = read("RDBFOST", ref, out.fost); st != 0) {
    if (st < 0) return st;
    svc::MSGPUT("NO TRANSFORMATION MATRICES STORED FOR ELEMENT");
    svc::MSGPUT("$$$$$$$$ HOTSPOT STRESSES CANNOT BE CALCULATED");
    svc::MSGINT(element);
    svc::MSGUSE(2);
    return -1;
  }
  const int nstat = out.fost.integer(3);
  // A negative count becomes 0, which leaves the station without matrices.
  out.nmat = std::clamp(out.fost.integer(4), 0, kMaxPairs);
  if (station < 1 || station > nstat) {
    svc::MSGPUT("TRANSFORMATON MATRICES GIVEN FOR $$ STATIONS,");
    svc::MSGPUT("GIVEN STATION $$ CANNOT BE USED");
    svc::MSGINT(nstat);
    svc::MSGINT(station);
    svc::MSGUSE(2);
    return -1;
  }
  // A station takes 2 + 2 * NMAT words. With 2 matrices, station 3 has offset 2 * 6 = 12: its
  // RDBHSLOC reference is word 18, its pairs are words 19-20 and 21-22, and the record must hold
  // 22 words.
  out.offset = (station - 1) * (2 + 2 * out.nmat);
  const int loc_word = 6 + out.offset;
  // Testing the last word of the last pair covers every word of the station that is read later.
  if (!out.fost.has(loc_word + 2 * out.nmat)) {
    svc::MSGPUT("TRANSFORMATION RECORD OF ELEMENT $$$$$$$$ HOLDS $$$$$$$$ WORDS,");
    svc::MSGPUT("STATION $$$$$$$$ NEEDS $$$$$$$$");
    svc::MSGINT(element);
    svc::MSGINT(out.fost.size());
    svc::MSGINT(station);
    svc::MSGINT(loc_word + 2 * out.nmat);
    return -2;  // the lines stay in the buffer; a failure of -1 for the caller
  }
  Words hsloc;
  if (const int st = read("RDBHSLOC", out.fost.integer(loc_word), hsloc); st != 0) {
    if (st < 0) return st;
    svc::MSGPUT(for_hotsav ? "ERROR DETECTED ON THE RESUTS INTERFACE FILE" : "ERROR DETECTED ON THE RESULTS INTERFACE FILE");
    svc::MSGPUT("POINTER TO RDBHSLOC FOUND, BUT NO RECORD STORED");
    svc::MSGUSE(2);
    return -1;
  }
  out.nhot = std::max(hsloc.integer(5), 0);
  return 0;
}

// Lines H4 into the message buffer (left there for the caller).
void put_rows_lines(int rows, int hotspot, int columns) {
  svc::MSGPUT("NUMBER OF HOTSPOT ON THE SCF RECORD IS $$$$");
  svc::MSGPUT("HOTSPOT NUMBER REQUESTED IS $$$$");
  svc::MSGPUT("NUMBER OF COMPONENTS ARE $$, SHOULD BE 6");
  svc::MSGINT(rows);
  svc::MSGINT(hotspot);
  svc::MSGINT(columns);
}

// The force series of a sweep, by element, station, component, time range and file.
struct KeptSeries {
  // Down to SUPERELEMENT the fields are the key, and all of them must match; the rest is what
  // REAHIS returned, with X the abscissae (PDATA) and Y the unscaled force ordinates (RDATA).
  int element = 0, station = 0, comp = 0;
  float start = 0.0F, stop = 0.0F;
  res::i64 unit = 0, superelement = 0;
  int record = 0, n = 0, first = 1, last = 0, status = 0;
  std::vector<float> x, y;
};

// SUM collects the scaled components of a side stress; it is allocated once and zeroed by each
// CALHOT.
struct HotspotState {
  bool sweeping = false;
  std::vector<KeptSeries> kept;
  std::vector<float> sum = std::vector<float>(static_cast<std::size_t>(kMaxReals), 0.0F);
};

HotspotState& state() {
  static HotspotState s;
  return s;
}

// Identifies the current input by unit and superelement, so that a kept series is not reused after
// a change of file. Slots count from 1; without a valid slot the pair is 0 and -1.
void input_file(res::i64& unit, res::i64& superelement) {
  const res::LayerState& l = res::layer();
  unit = 0;
  superelement = -1;
  if (l.input < 1 || l.input > res::kSlotCount) return;
  unit = l.slot[static_cast<std::size_t>(l.input)].unit;
  superelement = l.slot[static_cast<std::size_t>(l.input)].superelement;
}

// REAHIS of the force component COMP at the element station, silent; from the kept series of
// the sweep when it holds it.
void force_series(int element, int station, int comp, float start, float stop, int& record, int& n, int& first,
                  int& last, int& status) {
  HotspotState& s = state();
  res::i64 unit = 0, se = 0;
  input_file(unit, se);
  ResultWorkArrays& work = ResultWork();
  if (s.sweeping) {
    for (const KeptSeries& k : s.kept) {
      // Times are compared exactly: a sweep passes the same values for each hotspot, and the least
      // difference only costs another read.
      if (k.element != element || k.station != station || k.comp != comp || k.start != start || k.stop != stop ||
          k.unit != unit || k.superelement != se)
        continue;
      // Copied, not handed out: CALHOT scales RDATA in place, and the kept forces must stay
      // unscaled for the next hotspot.
      std::copy(k.x.begin(), k.x.end(), work.pdata.begin());
      std::copy(k.y.begin(), k.y.end(), work.rdata.begin());
      record = k.record;
      n = k.n;
      first = k.first;
      last = k.last;
      status = k.status;
      return;
    }
  }
  REAHIS(1, element, station, kSeriesForces, comp, start, stop, 2, record, n, first, last, status);
  // Outside a sweep nothing is kept, and a failed read is tried again at the next hotspot.
  if (!s.sweeping || status < 0) return;
  // A station of another element or time range starts the kept series anew.
  constexpr std::size_t kKeptPerStation = 3;
  // A side stress needs three series (NXX, MXY, MXZ), so hotspot 1 reads three and the following
  // hotspots of that station read none. A fourth, different series empties the store first.
  if (s.kept.size() >= kKeptPerStation) s.kept.clear();
  KeptSeries k{element, station, comp, start, stop, unit, se, record, n, first, last, status, {}, {}};
  // Must happen before returning, while RDATA still holds the forces as read.
  k.x.assign(work.pdata.begin(), work.pdata.begin() + n);
  k.y.assign(work.rdata.begin(), work.rdata.begin() + n);
  s.kept.push_back(std::move(k));
}

// A negative COMPNO status comes back in place of the component number, so callers test the sign
// before using it.
int force_component(std::string_view name) {
  const std::array<std::string, 1> names = {std::string(name)};
  std::array<std::int32_t, 1> numbers{};
  int st = 0;
  COMPNO(kSeriesForces, 1, names, numbers, st);
  return st < 0 ? st : numbers[0];
}

void report_missing_component(std::string_view name, int element) {
  svc::MSGPUT("COMPONENT $$$$$$$$ DOES NOT EXISTS FOR ELEMENT $$$$$$$$");
  svc::MSGTXT(name);
  svc::MSGINT(element);
  svc::MSGUSE(4);
}

// Ties a stress code to the one force component behind it and to that force's place in the
// hotspot's row of factors. Code 11, for example, scales MXY by the fifth value.
struct Single {
  int code;
  std::string_view force;
  int scf;  // the SCF value used, 1..6
};
constexpr std::array<Single, 6> kSingles = {{{3, "NXX", 1}, {6, "NXY", 2}, {7, "NXZ", 3}, {23, "MXX", 4},
                                              {11, "MXY", 5}, {12, "MXZ", 6}}};

// Fails the call: message -53 with the status when it is a results-layer status.
int failure(int st) {
  if (st != -1) report_layer_failure("CALHOT", st);
  return st;
}

}  // namespace

// Offers the answers to the hotspot question: END, the last and the default, with ALL before it
// when MODE is 2 (COUNT and DEFLT are then 2, otherwise 1). The hotspots are returned as a number
// in NHOT, not as list entries. A station that cannot be used gives its message and returns NHOT 0
// with STATUS still 0 and ALTS unchanged; only a results-layer failure sets STATUS.
void HOTSAV(int element, int station, int mode, int& nhot, int /*malt*/, int& deflt, rep::AltList& alts,
            int& count, int& status) {
  status = 0;
  nhot = 0;
  count = 1;
  deflt = 1;
  Station found;
  const int st = find_station(element, station, true, found);
  if (st == -1 || st == -2) {
    if (st == -2) svc::MSGUSE(2);
    return;
  }
  if (st < 0) {
    report_layer_failure("HOTSAV", st);
    status = st;
    return;
  }
  nhot = found.element_found ? found.nhot : 0;
  auto entry = [](std::string_view text) {
    std::string e(text);
    e.resize(rep::kAltLength, ' ');
    return e;
  };
  alts.clear();
  if (mode == 2) alts.push_back(entry("ALL"));
  alts.push_back(entry("END"));
  count = static_cast<int>(alts.size());
  deflt = count;
}

// Collects the factors of the hotspot from the station's matrices, reads the force series and
// leaves the stress in the shared work arrays: abscissae in PDATA, ordinates in RDATA, valid from
// FIRST to LAST. A side code sums three scaled forces, any other code scales one. STATUS is
// negative on failure, kOtherSide when the factors belong to the opposite side, otherwise the
// highest status of the series read.
void CALHOT(int hotspot, int element, int station, int code, float start, float stop, int& n,
            rep::SeriesTitle& title, int& first, int& last, int& status) {
  status = 0;
  const bool sides = code == kBraceSide || code == kChordSide;
  const Single* single = nullptr;
  for (const Single& s : kSingles)
    if (s.code == code) single = &s;
  if (!sides && single == nullptr) {
    report_layer_failure("CALHOT", -1);
    status = -1;
    return;
  }
  // Step 1-3: the factors of this call.
  std::array<float, 3> scf = {1.0F, 1.0F, 1.0F};
  // DIAGONAL comes from the kind 2 matrix and SCF from kind 4. SCF starts at 1, so without a kind
  // 4 matrix it changes nothing in the product.
  std::array<float, 3> diagonal{};
  float factor = 0.0F;
  bool have_scf = false;
  int transform = 0, chord_element = 0;
  std::array<std::array<float, 3>, 3> m{};
  Station found;
  int st = find_station(element, station, false, found);
  if (st == -1 || st == -2) {
    status = -1;
    return;
  }
  if (st < 0) {
    status = failure(st);
    return;
  }
  if (found.element_found) {
    std::vector<std::pair<int, int>> pairs;
    for (int k = 1; k <= found.nmat; ++k) {
      const int at = 7 + found.offset + 2 * (k - 1);
      pairs.emplace_back(found.fost.integer(at), found.fost.integer(at + 1));
    }
    // When a station lists a kind twice, the later pair replaces the factors of the earlier one.
    for (const auto& [kind, ref] : pairs) {
      // Reference 0 marks a pair without a matrix.
      if (ref == 0) continue;
      // A single component needs kind 2 alone; the other records are not even read, so they cannot
      // make it fail.
      if (kind != kScfKind && (!sides || (kind != kTransformKind && kind != kSideKind))) continue;
      Words mat;
      if (st = read("RDMATRIX", ref, mat); st != 0) {
        // A missing record has a positive status, which would look like success to the caller, so
        // its sign is turned: 4 becomes -4.
        status = failure(st < 0 ? st : -st);
        return;
      }
      const int size = mat.integer(5);
      // The size word packs rows and columns in two digits each: 1206 means 12 rows of 6 columns.
      // Digits above the fourth are dropped.
      const int rows = (size % 10000) / 100, columns = size % 100;
      if (kind == kTransformKind) {
        // Elements start at word 6, so element (6,6) is word 5 + 6 + 30 = 41 and the record must
        // reach that far.
        if (rows != 6 || columns != 6 || !mat.has(5 + 6 + 6 * 5)) {
          svc::MSGPUT("NUMBER OF FORCE COMPONENTS ARE $$, SHOULD BE 6");
          svc::MSGPUT("NUMBER OF STRESS COMPONENTS ARE $$, SHOULD BE 6");
          svc::MSGINT(rows);
          svc::MSGINT(columns);
          status = -1;
          return;
        }
        transform = ref;
        chord_element = mat.integer(4);
        // Of the six components only NXX, MXY and MXZ (1, 5, 6) enter a side stress, so a 3 by 3
        // part is cut out. Element (5,6), for instance, is word 5 + 5 + 6 * 5 = 40.
        constexpr std::array<int, 3> p = {1, 5, 6};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                mat.real(5 + p[static_cast<std::size_t>(i)] + 6 * (p[static_cast<std::size_t>(j)] - 1));
        continue;
      }
      int row = 1;
      if (kind == kSideKind) {
        // Side 1 serves the brace and side 2 the chord, and either matrix has a single block. Any
        // other value means a block for each side, and CODE itself is then the block number.
        const int side = mat.integer(4);
        if ((side == 1 && code == kChordSide) || (side == 2 && code == kBraceSide)) {
          status = kOtherSide;
          return;
        }
        row = side == 1 || side == 2 ? 1 : code;
      }
      // Rows of six values start at word 6. For kind 2, hotspot 3 begins at 6 + 2 * 6 = 18. For
      // kind 4 whole blocks are skipped first: in block 2 of an 8-row matrix the same hotspot
      // begins at 6 + 48 + 12 = 66.
      const long base = kind == kSideKind ? 6L + static_cast<long>(row - 1) * columns * rows +
                                                static_cast<long>(hotspot - 1) * columns
                                          : 6L + static_cast<long>(hotspot - 1) * columns;
      // Checked before any factor is taken; BASE + 5 is the last word of the hotspot's row.
      if (hotspot < 1 || hotspot > rows || columns != kRowValues || base + 5 > mat.size()) {
        put_rows_lines(rows, hotspot, columns);
        status = -1;
        return;
      }
      const int b = static_cast<int>(base);
      if (kind == kSideKind) {
        // Offsets 0, 4 and 5 in the row are NXX, MXY and MXZ.
        scf = {mat.real(b), mat.real(b + 4), mat.real(b + 5)};
      } else if (sides) {
        diagonal = {mat.real(b), mat.real(b + 4), mat.real(b + 5)};
        have_scf = true;
      } else {
        factor = mat.real(b + single->scf - 1);
        have_scf = true;
      }
    }
  }
  // Only a kind 2 matrix satisfies this; side factors or a transformation alone do not. The lines
  // stay in the message buffer for the caller.
  if (!have_scf) {
    svc::MSGPUT("NO STRESS CONCENTRATION FACTORS (MATRIX KIND 2) STORED FOR");
    svc::MSGPUT("ELEMENT $$$$$$$$, STATION $$$$$$$$");
    svc::MSGINT(element);
    svc::MSGINT(station);
    status = -1;
    return;
  }

  // Step 4: the series.
  ResultWorkArrays& work = ResultWork();
  std::vector<float>& sum = state().sum;
  std::fill(sum.begin(), sum.end(), 0.0F);
  int positive = 0;
  n = 0;
  first = 1;
  last = 0;
  if (sides) {
    // With a transformation the side factors are first multiplied by it, then by DIAGONAL. A first
    // matrix row of (1, 0, 0.5) with SCF (2, 3, 4) gives 2 + 0 + 2 = 4, and a diagonal value of
    // 1.5 makes the NXX factor 6.
    std::array<float, 3> q = scf;
    if (transform > 0)
      for (int a = 0; a < 3; ++a) {
        q[static_cast<std::size_t>(a)] = 0.0F;
        for (int b = 0; b < 3; ++b)
          q[static_cast<std::size_t>(a)] += m[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] *
                                            scf[static_cast<std::size_t>(b)];
      }
    const std::array<float, 3> f = {q[0] * diagonal[0], q[1] * diagonal[1], q[2] * diagonal[2]};
    // MXZ has to stay last: each read overwrites RDATA, so the first two are gathered in SUM and
    // the third is combined with it in place.
    constexpr std::array<std::string_view, 3> kForces = {"NXX", "MXY", "MXZ"};
    bool any = false, third = false;
    for (int c = 0; c < 3; ++c) {
      const int comp = force_component(kForces[static_cast<std::size_t>(c)]);
      if (comp < 0) {
        status = failure(comp);
        return;
      }
      int record = 0, nc = 0, fc = 1, lc = 0, sc = 0;
      force_series(element, station, comp, start, stop, record, nc, fc, lc, sc);
      // A missing component is reported and adds nothing; the stress is formed from those that are
      // present.
      if (sc == kSeriesMissing) {
        report_missing_component(kForces[static_cast<std::size_t>(c)], element);
        continue;
      }
      if (sc < 0) {
        status = failure(sc);
        return;
      }
      positive = std::max(positive, sc);
      any = true;
      // The range is that of the last component present; all three are asked for over the same
      // times.
      n = nc;
      first = fc;
      last = lc;
      const float fk = f[static_cast<std::size_t>(c)];
      for (int i = std::max(fc, 1); i <= lc; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        // With factors 2, 1.5 and 8 and forces 10, 4 and 1, SUM grows to 20 and then 26, and the
        // MXZ pass writes 8 + 26 = 34 to RDATA.
        if (c < 2) {
          sum[k] += fk * work.rdata[k];
        } else {
          work.rdata[k] = fk * work.rdata[k] + sum[k];
        }
      }
      third = c == 2;
    }
    if (!any) {
      status = -1;
      return;
    }
    // Without the MXZ series the ordinate is the sum of the components present.
    if (!third)
      for (int i = std::max(first, 1); i <= last; ++i) work.rdata[static_cast<std::size_t>(i - 1)] = sum[static_cast<std::size_t>(i - 1)];
  } else {
    const int comp = force_component(single->force);
    if (comp < 0) {
      status = failure(comp);
      return;
    }
    int record = 0, sc = 0;
    force_series(element, station, comp, start, stop, record, n, first, last, sc);
    // Unlike in the sum above, the one force asked for has no substitute, so its absence fails the
    // call.
    if (sc == kSeriesMissing) {
      report_missing_component(single->force, element);
      status = -1;
      return;
    }
    if (sc < 0) {
      status = failure(sc);
      return;
    }
    positive = sc;
    // One factor for the whole series, applied in place; a kept series is a separate copy and is
    // not touched.
    for (int i = std::max(first, 1); i <= last; ++i) work.rdata[static_cast<std::size_t>(i - 1)] *= factor;
  }

  // Step 5: the title.
  std::string one;
  if (sides) {
    one = "STRESS_SIGS_ELEMENT_";
  } else {
    std::array<std::string, 1> name = {std::string(8, ' ')};
    // Stress codes lie 2 above the component numbers: code 3 is component 1, code 12 is component
    // 10.
    const std::array<std::int32_t, 1> numbers = {code - 2};
    int cs = 0;
    CMPNAM(kStresses, 1, numbers, name, cs);
    if (cs < 0) {
      status = failure(cs);
      return;
    }
    one = "STRESS_" + name[0].substr(0, name[0].find_last_not_of(' ') + 1) + "_ELEMENT_";
  }
  one += label_number(element) + "_ST_" + label_number(station) + "_HOTSPOT_" + label_number(hotspot);
  if (code == kBraceSide) {
    one += "_BRACE";
  } else if (code == kChordSide && transform > 0) {
    Words chord;
    // The transformation record gives a reference to the chord element, and word 2 of GELMNT1 the
    // number to show; if that record cannot be read, the reference itself is shown.
    const int number = read("GELMNT1", chord_element, chord) == 0 ? chord.integer(2) : chord_element;
    one += "_CHORD_" + label_number(number);
  }
  one.resize(rep::kTitleLength, ' ');
  title[0] = one;
  title[1] = "STRESS";
  title[1].resize(rep::kTitleLength, ' ');
  status = positive;
}

// Call with true before a run of CALHOT over hotspots and with false after it. Both calls drop the
// kept series, so nothing passes from one sweep to the next.
void HotspotSweep(bool running) {
  HotspotState& s = state();
  s.sweeping = running;
  s.kept.clear();
}

// SUM needs no reset because CALHOT zeroes it before use.
void hotspot_reset_for_tests() {
  HotspotState& s = state();
  s.sweeping = false;
  s.kept.clear();
}

}  // namespace app
