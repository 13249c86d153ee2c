// The selection of one time series and the list of general series it keeps for the run.
#include "reports/seltsr.h"

#include <vector>

#include "services/teluma.h"

namespace rep {

namespace {

struct SelectionState {
  SeriesList list;
  // T(·, k) and Y(·, k) of the listed series, allocated at the first list.
  std::vector<float> times, values;
};

SelectionState& state() {
  static SelectionState s;
  return s;
}

std::span<const float> column(const std::vector<float>& all, int k) {
  if (all.empty() || k < 1 || k > sel::kMaxListed) return {};
  return std::span<const float>(all).subspan(static_cast<std::size_t>(k - 1) * kMaxReals, kMaxReals);
}

}  // namespace

void SELTSR(int& /*mode*/, int& kind, int& /*number*/, int& /*station*/, int& /*rtype*/,
            int& /*comp*/, int& /*hcode*/, int& /*series*/, int& /*ntot*/, SeriesTitle& /*text*/,
            int& /*istart*/, int& /*istop*/, int& status) {
  svc::MSGPUT("SELECTION OF TIME SERIES IS NOT AVAILABLE YET");
  svc::MSGUSE(2);
  kind = sel::kNone;
  status = -1;
}

const SeriesList& SelectedSeries() { return state().list; }
std::span<const float> ListTimes(int k) { return column(state().times, k); }
std::span<const float> ListValues(int k) { return column(state().values, k); }

void seltsr_reset_for_tests() { state() = SelectionState{}; }

}  // namespace rep
