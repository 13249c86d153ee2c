// Time-series readers. Rules that always hold:
//   1. Every record is read into the record buffer with the limit 5000; a word beyond the words
//      a read delivered counts as 0, so a short record never shows an earlier record's words.
//   2. Values land in PDATA/RDATA from position 1 on and never past place 500000; N is the
//      number of places both arrays received, never more than the blocks delivered.
//   3. On every return with a negative status N is 0, first 1 and last 0.
#include "app/series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/altsef.h"
#include "app/resins.h"
#include "app/tables.h"
#include "results/records.h"
#include "services/teluma.h"
#include "stats/numerical.h"

namespace app {

namespace {

constexpr int kRangeOption = 0;  // IDATA(1) of TIMRANGE: 1..3 limits given, 4 all
constexpr int kAllOfSeries = 4;
constexpr std::int32_t kTimeRangeType = 71;
constexpr std::int32_t kCombinationType = 72;

std::span<float> record_buffer() { return ResultWork().record; }

// Reads the record IDGR / REF into the record buffer: its words, or the layer's status (< 0
// after a report naming ROUTINE) when it is not read.
int read_record(std::string_view idgr, int ref, std::string_view routine) {
  int nwr = 0, st = 0;
  const std::array<int, 1> iref = {ref};
  res::GRES73(idgr, nwr, iref, 1, record_buffer(), kRecordBufferWords, st);
  if (st != 0) {
    const int failure = st < 0 ? st : -st;
    report_layer_failure(routine, failure);
    return failure;
  }
  return std::clamp(nwr, 0, kRecordBufferWords);
}

// The first 14 words of an RDSERIES record as integers (index = word number).
using HeaderWords = std::array<std::int32_t, 15>;
HeaderWords header_words(int nwr) {
  HeaderWords w{};
  for (int k = 1; k <= rds::kOrdinates; ++k) w[static_cast<std::size_t>(k)] = record_integer(record_buffer(), nwr, k);
  return w;
}

// Word 2 (the user's number) of the element (KIND 1) or node record REF; false after a report.
bool location_number(int kind, int ref, std::string_view routine, std::int32_t& number) {
  const int nwr = read_record(kind == rds::kElement ? "GELMNT1" : "GNODE", ref, routine);
  if (nwr < 0) return false;
  number = record_integer(record_buffer(), nwr, 2);
  return true;
}

void failed(int& n, int& first, int& last, int& status, int why) {
  n = 0;
  first = 1;
  last = 0;
  status = why;
}

// The value blocks of series ID of IDGR into OUT from place 1, at most STEPS values and
// OUT's size; the number delivered. A block the layer does not deliver ends the reading.
int read_blocks(std::string_view idgr, int id, std::int64_t steps, std::span<float> out) {
  const std::int64_t room = std::min<std::int64_t>(steps, static_cast<std::int64_t>(out.size()));
  std::int64_t pos = 0;
  for (int block = 1; pos < room; ++block) {
    const std::array<int, 2> iref = {id, block};
    int nwr = 0, st = 0;
    int nrec = static_cast<int>(room - pos);
    res::GREM73(idgr, nwr, iref, 2, kFirstValueWord, out.subspan(static_cast<std::size_t>(pos)), nrec, st);
    if ((st != 0 && st != 7304) || nwr <= 0) break;
    pos += std::min<std::int64_t>(nwr, room - pos);
    if (st == 7304) break;
  }
  return static_cast<int>(pos);
}

void range_report(std::string_view l1, std::string_view l2, std::string_view l3, float a, float b,
                  int severity) {
  svc::MSGPUT(l1);
  svc::MSGPUT(l2);
  if (!l3.empty()) svc::MSGPUT(l3);
  svc::MSGREA(a);
  svc::MSGREA(b);
  svc::MSGUSE(severity);
}

void report_no_values_after(float start, float last_x) {
  range_report("NO ABSCISSA VALUES LARGER THAN THE DEFINED TIME-RANGE START: $$$$F$$,",
               "USE COMMAND 'CHANGE TIME-RANGE'. LARGEST ABSCISSA IN SPECIFIED TIME",
               "SERIES IS: $$$$F$$", start, last_x, 2);
}

void report_too_long() {
  svc::MSGPUT("SINCE LENGTH OF TIME SERIES IS GREATER THAN 'MXR': $$$$$$$$,");
  svc::MSGPUT("THE 'MXR' FIRST VALUES ARE DIVO INTO 'MARLINEX'.");
  svc::MSGPUT("'MXR' IS LENGTH OF THE BUFFER TO DIVO TIME SERIES INTO.");
  svc::MSGINT(kMaxReals);
  svc::MSGUSE(2);
}

struct Clip {
  int first = 1, last = 0, status = 0;
};

// First and last index of X(1..N) inside START..STOP, with the range reports when REPORT.
// START_AS_PASSED: the note on an early start compares the start even when it is not given.
Clip clip(std::span<const float> x, int n, float start, float stop, bool report, bool start_as_passed,
          bool too_long) {
  Clip c;
  const float tiny = stats::R1MACH(1);
  const bool has_start = std::fabs(start) > tiny;
  const bool has_stop = std::fabs(stop) > tiny;
  if (too_long && report) report_too_long();
  if (n <= 0) return c;
  const float x1 = x[0];
  const float xn = x[static_cast<std::size_t>(n - 1)];
  auto last_not_after = [&] {
    for (int i = n; i >= 1; --i)
      if (x[static_cast<std::size_t>(i - 1)] <= stop) return i;
    return 0;
  };
  auto first_not_before = [&] {
    for (int i = 1; i <= n; ++i)
      if (x[static_cast<std::size_t>(i - 1)] >= start) return i;
    return 0;
  };
  c.first = 1;
  c.last = n;
  if (has_start && start > xn) {
    // Also with no stop: a first index of 0 would point before the arrays.
    if (report) report_no_values_after(start, xn);
    c = Clip{1, 0, kOutsideRange};
  } else if (has_start && has_stop && stop < x1) {
    if (report)
      range_report("NO ABSCISSA VALUES SMALLER THAN THE DEFINED TIME-RANGE STOP: $$$$F$$,",
                   "USE COMMAND 'CHANGE TIME-RANGE'. SMALLEST ABSCISSA IN SPECIFIED TIME",
                   "SERIES IS: $$$$F$$", stop, x1, 2);
    c = Clip{1, 0, kOutsideRange};
  } else {
    if (has_stop) c.last = last_not_after();
    if (has_start) c.first = first_not_before();
  }
  if (report) {
    if ((has_start || start_as_passed) && start < x1)
      range_report("DEFINED TIME-RANGE START: $$$$F$$ IS LESS THAN FIRST TIME",
                   "INSTANT IN TIME SERIES: $$$$F$$", "", start, x1, 0);
    if (stop > xn)
      range_report("DEFINED TIME-RANGE STOP: $$$$F$$ IS GREATER THAN LAST TIME",
                   "INSTANT IN TIME SERIES: $$$$F$$", "", stop, xn, 0);
  }
  return c;
}

// Reads the values of the series with header W into the work arrays and clips them.
void read_values(const HeaderWords& w, float start, float stop, bool report, bool start_as_passed,
                 int& n, int& first, int& last, int& status) {
  ResultWorkArrays& work = ResultWork();
  const std::int64_t steps = std::max<std::int32_t>(w[rds::kSteps], 0);
  const int nx = read_blocks("RVABSCIS", w[rds::kAbscissas], steps, work.pdata);
  const int ny = read_blocks("RVORDINA", w[rds::kOrdinates], steps, work.rdata);
  n = std::min(nx, ny);
  const bool short_series = n < std::min<std::int64_t>(steps, kMaxReals);
  if (short_series) {
    // The header claims more values than its blocks deliver: a block is missing. The values
    // stored are read and the status says so, so that a report does not pass them off as
    // the series.
    svc::MSGPUT("TIME SERIES (RDSERIES REC. NO. $$$$$$$$) HOLDS $$$$$$$$ VALUES,");
    svc::MSGPUT("ITS HEADER CLAIMS $$$$$$$$$$");
    svc::MSGINT(w[rds::kNumber]);
    svc::MSGINT(n);
    svc::MSGINT(steps);
    svc::MSGUSE(2);
  }
  const bool too_long = steps > kMaxReals && n == kMaxReals;
  const Clip c = clip(work.pdata, n, start, stop, report, start_as_passed, too_long);
  first = c.first;
  last = c.last;
  status = c.status == kSeriesDone && short_series ? kShortSeries : c.status;
}

// The time range of the stored TIMRANGE (none: the whole series), read through the work arrays.
void defined_range(float& start, float& stop) {
  ResultWorkArrays& work = ResultWork();
  std::string key = "TIMRANGE";
  std::string text;
  int ni = 0, np = 0, nr = 0, st = 0;
  GETDAT(key, kTimeRangeType, text, ni, np, nr, work.idata, work.pdata, work.rdata, st);
  start = 0.0F;
  stop = 0.0F;
  if (st != 0 || ni < 1 || work.idata[kRangeOption] == kAllOfSeries) return;
  if (np >= 1) start = work.pdata[0];
  if (np >= 2) stop = work.pdata[1];
}

void report_no_step(int record) {
  svc::MSGPUT("TIME SERIES NO. $$$$$$$$ OF THE COMBINATION HAS NO TIME STEP");
  svc::MSGPUT("INSIDE THE DEFINED TIME-RANGE");
  svc::MSGINT(record);
  svc::MSGUSE(2);
}

}  // namespace

std::int32_t record_integer(std::span<const float> record, int nwr, int word) {
  if (word < 1 || word > nwr || word > static_cast<int>(record.size())) return 0;
  const double v = std::nearbyint(static_cast<double>(record[static_cast<std::size_t>(word - 1)]));
  if (std::isnan(v)) return 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(v, kLow, kHigh));
}

void report_layer_failure(std::string_view routine, int status) {
  MXPMSG(-53);
  svc::MSGTXT(routine);
  svc::MSGINT(status);
  svc::MSGUSE(5);
}

void REAHIS(int kind, int number, int point, int rtype, int comp, float start, float stop,
            int msgflag, int& record, int& n, int& first, int& last, int& status) {
  status = kSeriesDone;
  int nrec = 0, nref = 0, st = 0;
  std::array<int, 3> extent{};
  res::GNRC73("RDSERIES", nrec, extent, nref, st);
  if (st < 0) {
    report_layer_failure("REAHIS", st);
    return failed(n, first, last, status, kReadFailure);
  }
  if (st > 0) nrec = 0;  // the file holds no series records
  for (int ref = 1; ref <= nrec; ++ref) {
    const int nwr = read_record("RDSERIES", ref, "REAHIS");
    if (nwr < 0) return failed(n, first, last, status, kReadFailure);
    const HeaderWords w = header_words(nwr);
    record = w[rds::kNumber];
    if (w[rds::kLocation] != kind || (kind != rds::kElement && kind != rds::kNode) || w[rds::kForm] != 2 ||
        w[rds::kType] != rtype || w[rds::kComponent] != comp || (kind == rds::kElement && w[rds::kPoint] != point))
      continue;
    std::int32_t user = 0;
    if (!location_number(kind, w[rds::kLocationRef], "REAHIS", user)) return failed(n, first, last, status, kReadFailure);
    if (user != number) continue;
    read_values(w, start, stop, msgflag == 1, false, n, first, last, status);
    return;
  }
  svc::MSGPUT("THE SPECIFIED TIME SERIES IS NOT AVAILABLE");
  svc::MSGPUT("ON THE RESULTS INTERFACE FILE");
  svc::MSGUSE(4);
  failed(n, first, last, status, kSeriesMissing);
}

void REAHI2(int record, int readflag, float start, float stop, int& kind, int& number, int& point,
            int& rtype, int& comp, int& n, int& first, int& last, int& status) {
  status = kSeriesDone;
  const int nwr = read_record("RDSERIES", record, "REAHI2");
  if (nwr < 0) return failed(n, first, last, status, kReadFailure);
  const HeaderWords w = header_words(nwr);
  kind = w[rds::kLocation];
  point = w[rds::kPoint];
  rtype = w[rds::kType];
  comp = w[rds::kComponent];
  if (kind == rds::kElement || kind == rds::kNode) {
    std::int32_t user = 0;
    if (!location_number(kind, w[rds::kLocationRef], "REAHI2", user)) return failed(n, first, last, status, kReadFailure);
    number = user;
  }
  if (readflag == 0) return;
  read_values(w, start, stop, true, true, n, first, last, status);
}

void GETORD(std::string_view name, int& count, rep::SeriesTitle& title, int& first, int& last,
            int& status) {
  float start = 0.0F, stop = 0.0F;
  defined_range(start, stop);
  ResultWorkArrays& work = ResultWork();
  std::string key(name.substr(0, std::min<std::size_t>(name.size(), 8)));
  key.resize(8, ' ');
  std::string text;
  int ni = 0, np = 0, nr = 0;
  GETDAT(key, kCombinationType, text, ni, np, nr, work.idata, work.pdata, work.rdata, status);
  count = 0;
  first = 1;
  last = 0;
  if (status != 0) return;
  const int nsel = std::clamp(ni >= 1 ? work.idata[0] : 0, 0, std::min({kMaxCombined, np, nr}));
  std::vector<std::int32_t> records(static_cast<std::size_t>(nsel));
  std::vector<float> factors(static_cast<std::size_t>(nsel));
  for (int k = 0; k < nsel; ++k) {
    records[static_cast<std::size_t>(k)] = record_integer(work.pdata, np, k + 1);
    factors[static_cast<std::size_t>(k)] = work.rdata[static_cast<std::size_t>(k)];
  }
  std::string line1 = std::string(name.substr(0, name.find_last_not_of(' ') + 1));
  std::string described = text.substr(0, std::min(text.size(), text.find_last_not_of(' ') + 1));
  line1 += ": " + described;
  line1.resize(rep::kTitleLength, ' ');
  title[0] = line1;
  title[1] = "ORDINATE";
  title[1].resize(rep::kTitleLength, ' ');
  CMBSER(nsel, records, factors, start, stop, first, last, status);
  count = last - first + 1;
}

void CMBSER(int nsel, std::span<const std::int32_t> records, std::span<const float> factors,
            float start, float stop, int& first, int& last, int& status) {
  status = kSeriesDone;
  first = 1;
  last = 0;
  nsel = std::clamp(nsel, 0, static_cast<int>(std::min(records.size(), factors.size())));
  ResultWorkArrays& work = ResultWork();
  struct Component {
    std::vector<float> x, y;
    float factor = 0.0F;
  };
  std::vector<Component> parts(static_cast<std::size_t>(nsel));
  double t0 = 0.0, t1 = 0.0, dt = 0.0;
  for (int k = 0; k < nsel; ++k) {
    int kind = 0, number = 0, point = 0, rtype = 0, comp = 0, n = 0, f = 0, l = 0, st = 0;
    const int record = records[static_cast<std::size_t>(k)];
    REAHI2(record, 1, start, stop, kind, number, point, rtype, comp, n, f, l, st);
    if (st != 0) {
      status = st;
      return;
    }
    // A component needs two values and a rising time inside the range for its step.
    const float tf = f >= 1 && f <= n ? work.pdata[static_cast<std::size_t>(f - 1)] : 0.0F;
    const float tl = l >= 1 && l <= n ? work.pdata[static_cast<std::size_t>(l - 1)] : 0.0F;
    const double step = l > f && f >= 1 ? (static_cast<double>(tl) - tf) / (l - f) : 0.0;
    // (A time that is no number, from a damaged file, places its sample nowhere on the grid.)
    const bool timed = step > 0.0 && l <= n &&
                       std::all_of(work.pdata.begin() + (f - 1), work.pdata.begin() + l,
                                   [](float t) { return std::isfinite(t); });
    if (!timed || !std::isfinite(step)) {
      report_no_step(record);
      status = kOutsideRange;
      return;
    }
    Component& c = parts[static_cast<std::size_t>(k)];
    c.x.assign(work.pdata.begin() + (f - 1), work.pdata.begin() + l);
    c.y.assign(work.rdata.begin() + (f - 1), work.rdata.begin() + l);
    c.factor = factors[static_cast<std::size_t>(k)];
    t0 = k == 0 ? tf : std::min<double>(t0, tf);
    t1 = k == 0 ? tl : std::max<double>(t1, tl);
    dt = k == 0 ? step : std::min(dt, step);
  }
  if (nsel == 0) return;
  const float grid0 = static_cast<float>(t0);
  const float grid_step = static_cast<float>(dt);
  const double places = std::nearbyint((t1 - t0) / dt) + 1.0;
  int ng = kMaxReals;
  if (!(places <= kMaxReals)) {
    report_too_long();
  } else {
    ng = static_cast<int>(places);
  }
  auto grid_x = [&](std::int64_t j) { return grid0 + static_cast<float>(j - 1) * grid_step; };
  const float tol = grid_step * 0.00005F;
  // The grid point at or before X; a time within the tolerance of the next point is on it.
  auto grid_index = [&](float x) {
    const double q = std::trunc((static_cast<double>(x) - grid0) / grid_step);
    std::int64_t j = static_cast<std::int64_t>(std::clamp(q, -1.0, static_cast<double>(kMaxReals) + 1.0)) + 1;
    if (x >= grid_x(j + 1) - tol) ++j;
    return j;
  };
  std::span<float> gx = std::span<float>(work.pdata).subspan(0, static_cast<std::size_t>(ng));
  std::span<float> gy = std::span<float>(work.rdata).subspan(0, static_cast<std::size_t>(ng));
  std::vector<char> covered(static_cast<std::size_t>(ng), 0);
  for (int j = 1; j <= ng; ++j) {
    gx[static_cast<std::size_t>(j - 1)] = grid_x(j);
    gy[static_cast<std::size_t>(j - 1)] = 0.0F;
  }
  for (const Component& c : parts) {
    float xp = c.x[0], yp = c.y[0];
    const std::int64_t jprev = grid_index(xp);
    // A first sample on a grid point covers that point.
    std::int64_t jstart = xp <= grid_x(jprev) + tol ? jprev : jprev + 1;
    const std::size_t m = c.x.size();
    for (std::size_t s = 1; s < m; ++s) {
      const float x = c.x[s], y = c.y[s];
      const std::int64_t jcur = grid_index(x);
      const std::int64_t from = std::max<std::int64_t>(jstart, 1), to = std::min<std::int64_t>(jcur, ng);
      for (std::int64_t j = from; j <= to; ++j) {
        const float xj = gx[static_cast<std::size_t>(j - 1)];
        const float value = x != xp ? yp + (y - yp) * (xj - xp) / (x - xp) : y;
        covered[static_cast<std::size_t>(j - 1)] = 1;
        gy[static_cast<std::size_t>(j - 1)] += c.factor * value;
      }
      xp = x;
      yp = y;
      jstart = std::max(jcur, jstart - 1) + 1;
    }
  }
  int kept = 0;
  for (int j = 0; j < ng; ++j) {
    if (covered[static_cast<std::size_t>(j)] == 0) continue;
    gx[static_cast<std::size_t>(kept)] = gx[static_cast<std::size_t>(j)];
    gy[static_cast<std::size_t>(kept)] = gy[static_cast<std::size_t>(j)];
    ++kept;
  }
  first = 1;
  last = kept;
}

}  // namespace app
