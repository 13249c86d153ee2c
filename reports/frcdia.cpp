// Force diagrams and shape plots. The stored steps and elements are copied as soon as they are
// read: every later definition read and series read overwrites the work arrays they came in.
//
// Geometry: a GELMNT1 record holds the element number in word 2 and its type in word 4; beam
// types 10 and 15 have their end nodes in words 6 and 7, type 23 in words 6 and 8, each the
// reference of the node's GCOORD (x, y, z in words 3-5) and GNODE (node number in word 2)
// records.
#include "reports/frcdia.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include "cmdinput/cmdinput.h"
#include "graphics/dgpack.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "reports/apphooks.h"
#include "reports/dgsetup.h"
#include "results/records.h"
#include "services/teluma.h"

namespace rep {

namespace {

constexpr int kDefinitionType = 71;
constexpr int kForces = 6, kDisplacements = 1;
constexpr float kStepTolerance = 0.001F;
constexpr int kRecordWords = 5000;
constexpr int kStationAlternatives = 20;

// A message line: TEMPLATE with its "$" fields filled in order.
using Field = std::variant<std::int64_t, float, std::string_view>;
// The fields must come in the order of the template's "$" groups, since nothing here checks their
// number or kind. The line is only composed; the caller's MSGUSE finishes the message, so several
// lines can share one.
void put_line(std::string_view templ, std::initializer_list<Field> fields = {}) {
  svc::MSGPUT(templ);
  for (const Field& f : fields) {
    if (const auto* i = std::get_if<std::int64_t>(&f)) svc::MSGINT(*i);
    else if (const auto* r = std::get_if<float>(&f)) svc::MSGREA(*r);
    else svc::MSGTXT(std::get<std::string_view>(f));
  }
}
void refuse(std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) svc::MSGPUT(l);
  svc::MSGUSE(2);
}
std::string formatted_line(std::string_view templ, std::initializer_list<Field> fields) {
  put_line(templ, fields);
  std::string line(72, ' ');
  int length = 0;
  svc::MSGGET(line, length);
  return line;
}

// Cutting comes before trimming, so a blank-padded keyword equals its table entry: "NXX     "
// gives "NXX". A blank name becomes empty and matches no entry.
std::string first8(std::string_view name) {
  std::string t(name.substr(0, std::min<std::size_t>(name.size(), 8)));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The stored time steps and elements, copied out of the work arrays.
struct Selection {
  // Both lists keep their stored order, which matters: the first element gives DISDIA its origin,
  // DISSHA joins consecutive elements at shared nodes, and the first step is the default reference
  // step.
  std::vector<float> steps;
  std::vector<std::int32_t> elements;
};

// A definition of data type 71 into the work arrays; false when there is none (1) or it has
// another type (2, reported by the reader).
bool read_definition(std::string_view key) {
  std::string keyword(key);
  std::string text;
  int ni = 0, np = 0, nr = 0, status = 0;
  app::GETDAT(keyword, kDefinitionType, text, ni, np, nr, IDATA(), PDATA(), RDATA(), status);
  return status == 0;
}

// The count in IDATA(1) and that many reals of RDATA; empty when not defined.
std::optional<std::vector<float>> read_list(std::string_view key) {
  if (!read_definition(key)) return std::nullopt;
  // The stored count is held to the size of RDATA, so the copy below stays within the array. Zero
  // or less counts as not defined, which lets callers use front() and back() unchecked.
  const int n = std::clamp(IDATA()[0], 0, static_cast<int>(RDATA().size()));
  if (n < 1) return std::nullopt;
  return std::vector<float>(RDATA().begin(), RDATA().begin() + n);
}

std::optional<Selection> read_selection() {
  const auto steps = read_list("PLOTSTEP");
  if (!steps) {
    refuse({"NO TIME STEPS HAVE BEEN SPECIFIED"});
    return std::nullopt;
  }
  const auto elements = read_list("PLOTELEM");
  if (!elements) {
    refuse({"NO ELEMENTS HAVE BEEN SPECIFIED"});
    return std::nullopt;
  }
  Selection s;
  s.steps = *steps;
  for (float e : *elements) s.elements.push_back(static_cast<std::int32_t>(std::lround(e)));
  return s;
}

// The ends of the stored lists are shown, not the smallest and largest: elements 30, 10, 20 give
// 30 TO 20. Both lists must be non-empty, as read_list ensures.
std::string range_heading(const Selection& s) {
  return formatted_line("ELEMENT $$$$$$$$ TO $$$$$$$$, STEP $$$$$$G$$$ TO $$$$$$G$$$",
                        {std::int64_t{s.elements.front()}, std::int64_t{s.elements.back()},
                         s.steps.front(), s.steps.back()});
}

// ---- Geometry of the results file ----

struct Beam {
  int type = 0;
  int node1 = 0, node2 = 0;   // GCOORD / GNODE references
  // These types must agree with those whose node words load picks out; a type added here alone
  // would pass with both references still 0.
  [[nodiscard]] bool is_beam() const { return type == 10 || type == 15 || type == 23; }
};

enum class Found { kYes, kMissing, kFailed };

// The GELMNT1 records of the selected elements, in one walk over the data group.
class Elements {
 public:
  // False when the data group cannot be counted or read (the results layer reports it).
  bool load(const std::vector<std::int32_t>& wanted) {
    int nrec = 0, nref = 0, status = 0;
    std::array<int, 3> iref{};
    res::GNRC73("GELMNT1", nrec, iref, nref, status);
    if (status != 0) return false;
    // An entry is true while its element has not been met. The map folds repeated numbers, so LEFT
    // counts distinct elements: 11, 12, 11 gives 2, and the walk ends at the second hit. An
    // element without a record is no failure here.
    std::map<std::int32_t, bool> open;
    for (std::int32_t e : wanted) open[e] = true;
    std::size_t left = open.size();
    std::vector<float> rec(kRecordWords, 0.0F);
    for (int r = 1; r <= nrec && left > 0; ++r) {
      int nwr = 0;
      const int ref[1] = {r};
      res::GRES73("GELMNT1", nwr, ref, 1, rec, kRecordWords, status);
      if (status < 0) return false;
      if (status > 0 || nwr < 4) continue;
      // W counts from 1. A word beyond the NWR words read gives 0, because REC is reused and could
      // still hold words of a longer record read before.
      const auto word = [&](int w) { return w <= nwr ? static_cast<int>(std::lround(rec[w - 1])) : 0; };
      const std::int32_t number = word(2);
      auto it = open.find(number);
      if (it == open.end() || !it->second) continue;
      it->second = false;
      --left;
      Beam b;
      b.type = word(4);
      if (b.type == 10 || b.type == 15) {
        b.node1 = word(6);
        b.node2 = word(7);
      } else if (b.type == 23) {
        b.node1 = word(6);
        b.node2 = word(8);
      }
      beams_[number] = b;
    }
    return true;
  }
  [[nodiscard]] const Beam* find(std::int32_t element) const {
    const auto it = beams_.find(element);
    return it == beams_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::int32_t, Beam> beams_;
};

void element_not_found(std::int32_t element) {
  put_line("ELEMENT $$$$$$$$ IS NOT ON THE RESULTS INTERFACE FILE", {std::int64_t{element}});
  svc::MSGUSE(2);
}
void not_a_beam(std::int32_t element) {
  put_line("ELEMENT $$$$$$$$ IS NOT A BEAM ELEMENT", {std::int64_t{element}});
  svc::MSGUSE(2);
}

// Words of record REF of data group NAME; empty on a read failure or a missing record (a
// missing record is reported here, a failure by the results layer).
std::optional<std::vector<float>> read_record(std::string_view name, int ref, int words) {
  std::vector<float> rec(kRecordWords, 0.0F);
  int nwr = 0, status = 0;
  const int iref[1] = {ref};
  res::GRES73(name, nwr, iref, 1, rec, kRecordWords, status);
  // A record shorter than WORDS counts as missing, so a caller may index up to WORDS - 1 without a
  // test of its own. A negative status returns below without a message from here.
  if (status > 0 || (status == 0 && nwr < words)) {
    put_line("RECORD $$$$$$$$ OF $$$$$$$$ IS NOT ON THE RESULTS INTERFACE FILE",
             {std::int64_t{ref}, name});
    svc::MSGUSE(2);
  }
  if (status != 0 || nwr < words) return std::nullopt;
  rec.resize(static_cast<std::size_t>(nwr));
  return rec;
}

std::optional<std::array<float, 3>> coordinates(int node) {
  const auto rec = read_record("GCOORD", node, 5);
  if (!rec) return std::nullopt;
  return std::array<float, 3>{(*rec)[2], (*rec)[3], (*rec)[4]};
}

// ---- Series ----

// The sample of the read series FIRST..LAST whose time matches STEP; 0 when none.
int matching_sample(float step, int first, int last) {
  // PDATA holds the times of the series read last, and the index returned, counted from 1, also
  // picks the value in RDATA. Callers must use it before another read. If two samples lie within
  // the tolerance, the first wins.
  const std::span<const float> t = PDATA();
  for (int i = std::max(first, 1); i <= last && i <= static_cast<int>(t.size()); ++i)
    if (std::fabs(t[static_cast<std::size_t>(i - 1)] - step) < kStepTolerance) return i;
  return 0;
}

void step_not_found(float step, int first, int last, std::string_view ending) {
  const std::span<const float> t = PDATA();
  const float from = first >= 1 && first <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(first - 1)] : 0.0F;
  const float to = last >= 1 && last <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(last - 1)] : 0.0F;
  put_line("TIME STEP: $$$$$$G$$$ IS NOT FOUND. THE AVAILABLE", {step});
  put_line("RANGE IS STEP: $$$$$$G$$$ TO STEP: $$$$$$G$$$", {from, to});
  svc::MSGPUT(ending);
  svc::MSGUSE(2);
}

int component_number(int rtype, std::string_view name) {
  const std::string names[1] = {std::string(name)};
  std::int32_t numbers[1] = {0};
  int status = 0;
  app::COMPNO(rtype, 1, names, numbers, status);
  return numbers[0];
}

// The station of the element's end node ALTERNATIVE (1 the first, 0 the one before the last)
// from its stress-point alternatives; STATION stays when the text is not ST1..ST3.
void station_of(std::int32_t element, bool first_node, int& station) {
  AltList alts;
  int count = 0, deflt = 0;
  app::STRPAV(element, kStationAlternatives, alts, count, deflt);
  // K counts from 1. With four alternatives the first end takes number 1 and the second end number
  // 3; with a single one the second end gets K = 0 and the station stays.
  const int k = first_node ? 1 : count - 1;
  if (k < 1 || k > static_cast<int>(alts.size())) return;
  std::string t = alts[static_cast<std::size_t>(k - 1)];
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t == "ST1") station = 1;
  else if (t == "ST2") station = 2;
  else if (t == "ST3") station = 3;
}

// A range of drawn values; values at or above the package's gap marker are left out, as the
// curves leave them out.
struct Range {
  // LO and HI mean nothing until SET is true. If no value is accepted they remain 0, which
  // widen_force_range turns into -1..1.
  float lo = 0, hi = 0;
  bool set = false;
  void add(float v) {
    // The negated comparison also rejects a NaN, for which V < kUndef is false; written as V >=
    // kUndef the test would let it into the range.
    if (!(v < gfx::kUndef)) return;
    if (!set) {
      lo = hi = v;
      set = true;
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

struct ForceTexts {
  std::string_view component, heading, title;
};
constexpr std::array<ForceTexts, 7> kForceTexts = {{
    {"NXXE", "FORCE DIAGRAM FOR EFFECTIVE AXIAL FORCE", "EFFECTIVE AXIAL FORCE"},
    {"NXX", "FORCE DIAGRAM FOR AXIAL FORCE", "AXIAL FORCE"},
    {"NXY", "FORCE DIAGRAM FOR SHEAR FORCE IN Y-DIRECTION", "SHEAR FORCE IN Y-DIRECTION"},
    {"NXZ", "FORCE DIAGRAM FOR SHEAR FORCE IN Z-DIRECTION", "SHEAR FORCE IN Z-DIRECTION"},
    {"MXX", "FORCE DIAGRAM FOR TORTIONAL MOMENT", "TORTIONAL MOMENT"},
    {"MXY", "FORCE DIAGRAM FOR MOMENT ABOUT Y-AXIS", "MOMENT ABOUT Y-AXIS"},
    {"MXZ", "FORCE DIAGRAM FOR MOMENT ABOUT Z-AXIS", "MOMENT ABOUT Z-AXIS"},
}};

struct PlaneTexts {
  // A word and its component must belong to the same axis, since DISSHA adds the displacement
  // COMP1 to the coordinate in WORD1, and likewise for the second pair. Words count from 1: X, Y,
  // Z are 3, 4, 5.
  std::string_view plane, heading;
  int word1;                  // GCOORD word of the horizontal coordinate
  std::string_view comp1;
  int word2;
  std::string_view comp2, xtitle, ytitle;
};
constexpr std::array<PlaneTexts, 6> kPlaneTexts = {{
    {"XY-PLANE", "SHAPE PLOT IN THE XY-PLANE", 3, "X", 4, "Y", "POSITION ALONG GLOBAL X-AXIS",
     "POSITION ALONG GLOBAL Y-AXIS"},
    {"XZ-PLANE", "SHAPE PLOT IN THE XZ-PLANE", 3, "X", 5, "Z", "POSITION ALONG GLOBAL X-AXIS",
     "POSITION ALONG GLOBAL Z-AXIS"},
    {"YZ-PLANE", "SHAPE PLOT IN THE YZ-PLANE", 4, "Y", 5, "Z", "POSITION ALONG GLOBAL Y-AXIS",
     "POSITION ALONG GLOBAL Z-AXIS"},
    {"YX-PLANE", "SHAPE PLOT IN THE YX-PLANE", 4, "Y", 3, "X", "POSITION ALONG GLOBAL Y-AXIS",
     "POSITION ALONG GLOBAL X-AXIS"},
    {"ZX-PLANE", "SHAPE PLOT IN THE ZX-PLANE", 5, "Z", 3, "X", "POSITION ALONG GLOBAL Z-AXIS",
     "POSITION ALONG GLOBAL X-AXIS"},
    {"ZY-PLANE", "SHAPE PLOT IN THE ZY-PLANE", 5, "Z", 4, "Y", "POSITION ALONG GLOBAL Z-AXIS",
     "POSITION ALONG GLOBAL Y-AXIS"},
}};

int picture_state() {
  int flag = 0;
  cmd::GETPST(flag);
  return flag;
}

constexpr std::string_view kAlongStructure = "POSITION ALONG STRUCTURE";

}  // namespace

void widen_force_range(float& ymin, float& ymax) {
  // The sign test keeps the division away from YMIN = 0. For 100..105 the ratio is 1.05 and the
  // range becomes 90..115.5; 100..200 has ratio 2 and stays.
  if (ymin > 0.0F) {
    if (ymax / ymin < 1.1F) {
      ymin *= 0.9F;
      ymax *= 1.1F;
    }
  } else if (ymax < 0.0F) {
    // With both ends negative the ratio is turned round so that it is at least 1: -105..-100 gives
    // 1.05 and becomes -115.5..-90.
    if (ymin / ymax < 1.1F) {
      ymin *= 1.1F;
      ymax *= 0.9F;
    }
  } else if (ymin == 0.0F && ymax == 0.0F) {
    ymin = -1.0F;
    ymax = 1.0F;
  }
}

void DISFOR(std::string_view component, int mode, int ipap) { DISDIA(component, mode, ipap); }

// Takes the two ends of the selected elements in turn: distance from the origin, force series at
// the end's station, then the value at each step, so one point fills one place in every curve.
// PLTSFD is called last, and an error on the way leaves nothing drawn.
void DISDIA(std::string_view component, int mode, int ipap) {
  const int menu = picture_state();
  const auto sel = read_selection();
  if (!sel) return;
  const std::string head3 = range_heading(*sel);
  const std::string name = first8(component);
  const auto texts = std::find_if(kForceTexts.begin(), kForceTexts.end(),
                                  [&](const ForceTexts& t) { return t.component == name; });
  if (texts == kForceTexts.end()) {
    refuse({"GIVEN COMPONENT MAY NOT PLOTTED", "FATAL ERROR IN S/R DISDIA"});
    return;
  }
  Elements elements;
  if (!elements.load(sel->elements)) return;

  // The origin: the first end node of the first selected element.
  const Beam* first = elements.find(sel->elements.front());
  if (first == nullptr) return element_not_found(sel->elements.front());
  if (!first->is_beam()) return not_a_beam(sel->elements.front());
  const auto origin = coordinates(first->node1);
  if (!origin) return;

  const int ns = static_cast<int>(sel->steps.size());
  const int comp = component_number(kForces, name);
  CurveTables tables;
  // Two points are reserved for an element and both are kept even where neighbours share a node:
  // their forces may differ there, and the curve then shows a vertical step.
  tables.resize(ns, 2 * static_cast<int>(sel->elements.size()));
  Range x, y;
  int p = 0;
  int station = 1;
  for (std::int32_t e : sel->elements) {
    const Beam* beam = elements.find(e);
    if (beam == nullptr) return element_not_found(e);
    if (!beam->is_beam()) return;
    for (int end = 1; end <= 2; ++end) {
      ++p;
      const auto c = coordinates(end == 1 ? beam->node1 : beam->node2);
      if (!c) return;
      const float dx = (*c)[0] - (*origin)[0], dy = (*c)[1] - (*origin)[1],
                  dz = (*c)[2] - (*origin)[2];
      // This is the straight distance from the origin node, not the length along the elements:
      // offsets 3, 4 and 0 give 5. On a chain that bends back it can decrease.
      const float position = std::sqrt(dx * dx + dy * dy + dz * dz);
      station_of(e, end == 1, station);
      int record = 0, n = 0, ifirst = 0, ilast = 0, status = 0;
      // The leading 1 goes with an element number and a station; DISSHA passes 2 with a node
      // number instead. Afterwards the times are in PDATA and the values in RDATA, used from
      // IFIRST to ILAST.
      app::REAHIS(1, e, station, kForces, comp, 0.0F, 0.0F, 0, record, n, ifirst, ilast, status);
      if (status < 0) {
        put_line("ERROR READING TIME SERIES FOR ELEMENT $$$$$$$$,", {std::int64_t{e}});
        put_line("STATION $$, COMPONENT $$$$$$$$", {std::int64_t{station}, std::string_view(name)});
        svc::MSGUSE(2);
        return;
      }
      for (int t = 1; t <= ns; ++t) {
        const float step = sel->steps[static_cast<std::size_t>(t - 1)];
        const int i = matching_sample(step, ifirst, ilast);
        if (i == 0) return step_not_found(step, ifirst, ilast, "DISPLAY OF DIAGRAM TERMINATED");
        const float v = RDATA()[static_cast<std::size_t>(i - 1)];
        tables.a[tables.at(p, t)] = position;
        tables.b[tables.at(p, t)] = v;
        if (!x.set) x.add(0.0F);
        x.add(position);
        y.add(v);
      }
    }
  }
  std::array<float, 2> xr{x.lo, x.hi}, yr{y.lo, y.hi};
  widen_force_range(yr[0], yr[1]);
  const std::string head2 = text72(texts->heading);
  PLTSFD(ns, p, 2, mode, ipap, 2, xr, yr, 1.0F, sel->steps.front(), head2, head3,
         text72(kAlongStructure), text72(texts->title), tables);
  if (mode == kModePlot && menu != 0) {
    // The second drawing, on the display, starts again from X and Y, because the first call may
    // have replaced XR and YR by the axis ends it drew with.
    std::array<float, 2> xr1{x.lo, x.hi}, yr1{y.lo, y.hi};
    widen_force_range(yr1[0], yr1[1]);
    PLTSFD(ns, p, 2, kModeDisplay, ipap, 2, xr1, yr1, 1.0F, sel->steps.front(), head2, head3,
           text72(kAlongStructure), text72(texts->title), tables);
  }
}

// For each new node this reads the coordinates, the node number and then one displacement series
// for each of the two axes. As in DISDIA, drawing comes last, so an error returns with nothing
// drawn.
void DISSHA(std::string_view plane, int mode, int ipap) {
  const int menu = picture_state();
  const auto sel = read_selection();
  if (!sel) return;
  // Without PLOTSCAL the scale is 1 and the formula below reduces to coordinate plus displacement;
  // the reference step then does not affect the shape, but it must still be found in the series.
  float scale = 1.0F, refstep = sel->steps.front();
  if (read_definition("PLOTSCAL")) {
    scale = PDATA()[0];
    refstep = PDATA()[1];
  }
  const std::string head3 = range_heading(*sel);
  const std::string name = first8(plane);
  const auto texts = std::find_if(kPlaneTexts.begin(), kPlaneTexts.end(),
                                  [&](const PlaneTexts& t) { return t.plane == name; });
  if (texts == kPlaneTexts.end()) {
    refuse({"GIVEN PLANE IS NOT AVAILABLE", "FATAL ERROR IN S/R DISSHA"});
    return;
  }
  Elements elements;
  if (!elements.load(sel->elements)) return;

  const int ns = static_cast<int>(sel->steps.size());
  const std::array<int, 2> words = {texts->word1, texts->word2};
  const std::array<int, 2> comps = {component_number(kDisplacements, texts->comp1),
                                    component_number(kDisplacements, texts->comp2)};
  CurveTables tables;
  tables.resize(ns, 2 * static_cast<int>(sel->elements.size()));
  Range x, y;
  int p = 0;
  int previous_last = 0;   // GCOORD reference of the last node of the element before
  for (std::int32_t e : sel->elements) {
    const Beam* beam = elements.find(e);
    if (beam == nullptr) return element_not_found(e);
    if (!beam->is_beam()) return not_a_beam(e);
    int last = beam->node2;
    for (int end = 1; end <= 2; ++end) {
      const int node = end == 1 ? beam->node1 : beam->node2;
      // The node that closed the previous element is already a point. With elements 1-2 and 2-3
      // the second adds node 3 alone. With 1-2 and 3-2 it adds node 3 at its first end and skips
      // node 2 at its second, and LAST becomes node 3, where the next element joins.
      if (node == previous_last) {
        if (end == 2) last = beam->node1;
        continue;
      }
      ++p;
      const auto rec = read_record("GCOORD", node, 5);
      if (!rec) return;
      const std::array<float, 2> c = {(*rec)[static_cast<std::size_t>(words[0] - 1)],
                                      (*rec)[static_cast<std::size_t>(words[1] - 1)]};
      if (p == 1) {
        x.add(c[0]);
        y.add(c[1]);
      }
      const auto gnode = read_record("GNODE", node, 2);
      if (!gnode) return;
      // Elements refer to a node by record reference, whereas the series is asked for by the node
      // number in word 2 of GNODE.
      const auto number = static_cast<std::int32_t>(std::lround((*gnode)[1]));
      // Pass 0 fills the horizontal table A, pass 1 the vertical table B. The second series
      // overwrites the first, so reference and step values are taken within one pass.
      for (int k = 0; k < 2; ++k) {
        const std::string_view comp_name = k == 0 ? texts->comp1 : texts->comp2;
        int record = 0, n = 0, ifirst = 0, ilast = 0, status = 0;
        app::REAHIS(2, number, 0, kDisplacements, comps[static_cast<std::size_t>(k)], 0.0F, 0.0F,
                    0, record, n, ifirst, ilast, status);
        if (status < 0) {
          svc::MSGPUT("ERROR READING TIME SERIES FOR");
          put_line("ELEMENT $$$$$$$$, NODE $$$$$$$$,", {std::int64_t{e}, std::int64_t{number}});
          put_line("COMPONENT $", {comp_name});
          svc::MSGUSE(2);
          return;
        }
        const int r = matching_sample(refstep, ifirst, ilast);
        if (r == 0) {
          put_line("ERROR IN FINDING THE REFERENCE STEP $$$$$$G$$$", {refstep});
          svc::MSGUSE(2);
          return;
        }
        const float at_ref = RDATA()[static_cast<std::size_t>(r - 1)];
        for (int t = 1; t <= ns; ++t) {
          const float step = sel->steps[static_cast<std::size_t>(t - 1)];
          const int i = matching_sample(step, ifirst, ilast);
          if (i == 0) return step_not_found(step, ifirst, ilast, "DISPLAY OF SHAPE TERMINATED");
          // The movement since the reference step is magnified, not the whole displacement.
          // Coordinate 100, displacement 2 at the reference step and 2.5 at the drawn step give,
          // with scale 10, 100 + 2 + 10 * 0.5 = 107.
          const float v = c[static_cast<std::size_t>(k)] + at_ref +
                          scale * (RDATA()[static_cast<std::size_t>(i - 1)] - at_ref);
          if (k == 0) {
            tables.a[tables.at(p, t)] = v;
            x.add(v);
          } else {
            tables.b[tables.at(p, t)] = v;
            y.add(v);
          }
        }
      }
    }
    previous_last = last;
  }
  // The tables were sized for two points an element; shared nodes leave fewer.
  CurveTables drawn;
  // An index depends on the points per curve, so the values are moved, not just cut off. Three
  // elements in a chain reserve 6 places but fill 4: curve 2 starts at index 6 in TABLES and at 4
  // in DRAWN.
  drawn.resize(ns, p);
  for (int t = 1; t <= ns; ++t)
    for (int q = 1; q <= p; ++q) {
      drawn.a[drawn.at(q, t)] = tables.a[tables.at(q, t)];
      drawn.b[drawn.at(q, t)] = tables.b[tables.at(q, t)];
    }
  const std::string head2 = text72(texts->heading);
  std::array<float, 2> xr{x.lo, x.hi}, yr{y.lo, y.hi};
  PLTSFD(ns, p, 2, mode, ipap, 1, xr, yr, scale, refstep, head2, head3, text72(texts->xtitle),
         text72(texts->ytitle), drawn);
  if (mode == kModePlot && menu != 0) {
    std::array<float, 2> xr1{x.lo, x.hi}, yr1{y.lo, y.hi};
    PLTSFD(ns, p, 2, kModeDisplay, ipap, 1, xr1, yr1, scale, refstep, head2, head3,
           text72(texts->xtitle), text72(texts->ytitle), drawn);
  }
}

// Character size, COTIND index and rotation are set just before the calls they are meant for, so
// moving a call past one of these settings changes how it is drawn.
void PLTSFD(int ncurv, int npts, int orient, int mode, int ipap, int legend,
            std::span<float, 2> xrange, std::span<float, 2> yrange, float scale, float refstep,
            std::string_view head2, std::string_view head3, std::string_view xtitle,
            std::string_view ytitle, const CurveTables& tables) {
  const DiagramSettings set = read_diagram_settings();
  if (set.x_fixed()) {
    xrange[0] = set.xmin;
    xrange[1] = set.xmax;
  }
  if (set.y_fixed()) {
    yrange[0] = set.ymin;
    yrange[1] = set.ymax;
  }
  // This comes after the fixed ends are stored, so it works on the values DEFAXA receives, whether
  // from the data or from the settings.
  separate_axis_ends(xrange[0], xrange[1]);
  separate_axis_ends(yrange[0], yrange[1]);
  diagram_device_setup(set, mode == kModePlot ? kModePlot : kModeDisplay, ipap);
  gfx::BGNPIC(1);
  gfx::CSIZES(0.0125F, 0.025F);
  gfx::DEFPAG(0.15F, 0.8F, 1);
  gfx::DEFPAG(0.15F, 0.8F, 2);
  // Orientation 2 (the only one the diagrams use): A along the horizontal axis.
  const bool a_horizontal = orient != 1;
  // Axis 1 is horizontal, axis 2 vertical. Another orientation swaps the ranges here and the
  // tables ahead of the curve loop, and the two swaps must agree.
  gfx::DEFAXA(a_horizontal ? xrange : yrange, 2, 1);
  gfx::DEFAXA(a_horizontal ? yrange : xrange, 2, 2);

  std::array<std::string, 2> title;
  title[0].assign(72, ' ');
  title[1].assign(72, ' ');
  int nlines = 0;
  app::GETTIT(title, nlines);
  gfx::COTIND(5);
  gfx::LINE(0.5F, 0.95F, 0);
  gfx::HEADNG(title[0]);
  gfx::LINE(0.5F, 0.92F, 0);
  gfx::HEADNG(head2);
  gfx::LINE(0.5F, 0.89F, 0);
  gfx::HEADNG(head3);
  if (legend == 1) {
    gfx::LINE(0.25F, 0.06F, 0);
    gfx::CHARC("Scaling factor used:");
    gfx::CHARE(scale, 10, 3);
    gfx::LINE(0.25F, 0.03F, 0);
    gfx::CHARC("Reference step     :");
    gfx::CHARE(refstep, 10, 3);
  }
  gfx::CSIZES(0.0083F, 0.0167F);
  gfx::COTIND(1);
  gfx::AXIS(1, 1);
  gfx::AXTIC(4);
  gfx::AXALAB();
  gfx::CSIZES(0.0125F, 0.025F);
  gfx::COTIND(3);
  gfx::AXTIT(xtitle);
  gfx::CSIZES(0.0083F, 0.0167F);
  gfx::COTIND(1);
  gfx::AXIS(1, 2);
  gfx::CROTAD(-90.0F);
  gfx::AXALAB();
  gfx::CROTAD(0.0F);
  gfx::CSIZES(0.0125F, 0.025F);
  gfx::COTIND(3);
  gfx::AXTIT(ytitle);
  gfx::COTIND(1);
  gfx::AXIS(1, -1);
  gfx::AXIS(1, -2);
  if (set.grid_on()) {
    gfx::SELAX(1);
    gfx::AXGRD(1, 3);
    gfx::SELAX(2);
    gfx::AXGRD(1, 3);
  }
  gfx::COTIND(7);
  // Up to four curves get different codes: three curves take 1, 3 and 4. With five or more, every
  // curve is drawn with code 1.
  constexpr std::array<int, 4> kFewCurveCodes = {1, 3, 4, 5};
  const std::span<const float> along = a_horizontal ? tables.a : tables.b;
  const std::span<const float> across = a_horizontal ? tables.b : tables.a;
  for (int t = 1; t <= ncurv && npts > 0; ++t) {
    const int code = ncurv <= 4 ? kFewCurveCodes[static_cast<std::size_t>(t - 1)] : 1;
    // The points of a curve lie side by side, so AT(1, T) is its start: with 4 points a curve,
    // curve 3 begins at index 8.
    draw_in_chunks(along, across, tables.at(1, t), static_cast<std::size_t>(npts), code);
  }
  gfx::COTIND(1);
  gfx::ENDPIC();
}

}  // namespace rep
