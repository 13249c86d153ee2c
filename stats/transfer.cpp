// Transfer and coherence functions: checks and choices before TRFFFT.
#include "stats/transfer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "services/teluma.h"
#include "stats/tsstat.h"

namespace stats {
namespace {

// Kept between calls: with a one-point series the spacing tests are skipped and the spacings
// of the previous call stay; the smoothing switch stays when the definition holds neither
// ON nor OFF.
struct TransferState {
  float dt1 = 0.0f;
  float dt2 = 0.0f;
  bool smoothing = false;
};

TransferState g_transfer;

// First spacing against the mean spacing over the range; false (with the error) when they
// differ by more than the spacing tolerance of the mean spacing.
bool equally_spaced(std::span<const float> t, std::size_t first, std::size_t count,
                    std::string_view which_line, float& mean_spacing) {
  const float d = t[first + 1] - t[first];
  mean_spacing = (t[first + count - 1] - t[first]) / static_cast<float>(count - 1);
  if (std::fabs(mean_spacing - d) <= kSpacingTolerance * mean_spacing) return true;
  svc::MSGPUT("FAST FOURIER TRANSFORMATION FROM TIME DOMAIN TO FREQUENCY DOMAIN");
  svc::MSGPUT("REQUIRES EQUAL TIME SPACING.");
  svc::MSGPUT(which_line);
  svc::MSGREA(d);
  svc::MSGREA(mean_spacing);
  svc::MSGUSE(2);
  return false;
}

void note_lines(std::string_view line, int value) {
  svc::MSGPUT(line);
  svc::MSGINT(value);
}

}  // namespace

TransferStatus CALTRF(int istart, int istop, std::span<const float> tin, std::span<float> xin,
                      std::span<const float> tout, std::span<float> xout,
                      const TransferOptions& options, std::span<float> hre, std::span<float> him,
                      std::span<float> coh, std::span<float> f, int& l) {
  TransferState& st = g_transfer;
  const int n = istop - istart + 1;
  if (n < 1) return TransferStatus::NoLines;
  const std::size_t first = static_cast<std::size_t>(istart - 1);
  const std::size_t count = static_cast<std::size_t>(n);
  // The indices come from the selection of both series; outside the arrays they are a fault of
  // the calling code.
  if (istart < 1 || first + count > std::min({tin.size(), xin.size(), tout.size(), xout.size()})) {
    svc::MSGPUT("POINTS $$$$$$$$ TO $$$$$$$$ ARE OUTSIDE THE TIME SERIES ARRAYS");
    svc::MSGINT(istart);
    svc::MSGINT(istop);
    svc::MSGSYS("CALTRF");
  }

  if (n > 1) {
    if (!equally_spaced(tin, first, count,
                        "FIRST SPACING FOR 'INPUT' TIME SERIES: $$$$$$G$$$, MEAN SPACING: $$$$$$G$$$",
                        st.dt1))
      return TransferStatus::UnequalSpacing;
    if (!equally_spaced(tout, first, count,
                        "FIRST SPACING FOR 'OUTPUT' TIME SERIES: $$$$$$G$$$, MEAN SPACING: $$$$$$G$$$",
                        st.dt2))
      return TransferStatus::UnequalSpacing;
  }
  if (std::fabs(st.dt1 - st.dt2) > kSpacingTolerance * st.dt2) {
    svc::MSGPUT("CALCULATION OF TRANSFER FUNCTION FROM AN 'INPUT' SERIES TO AN 'OUTPUT'");
    svc::MSGPUT("SERIES REQUIRES EQUAL TIME SPACING IN THE TWO SERIES.");
    svc::MSGPUT("SPACING FOR 'INPUT'  TIME SERIES: $$$$$$G$$$");
    svc::MSGPUT("SPACING FOR 'OUTPUT' TIME SERIES: $$$$$$G$$$");
    svc::MSGPUT("TIME SPACING FROM 'INPUT' SERIES IS USED");
    svc::MSGREA(st.dt1);
    svc::MSGREA(st.dt2);
    svc::MSGUSE(1);
  }

  // Removal of mean and drift: the statistics mode is the option plus 1 (none for 0 and 4).
  int option = 0;
  if (options.removal.status != 0) {
    svc::MSGPUT("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED.");
    svc::MSGUSE(0);
  } else {
    option = options.removal.value;
  }
  const int mode = option == 0 || option == 4 ? 1 : option + 1;
  TsStats ignored;
  TSSTAT(mode, st.dt1, xin.subspan(first, count), ignored);
  TSSTAT(mode, st.dt2, xout.subspan(first, count), ignored);

  if (options.smoothing.status != 0) {
    svc::MSGPUT("SMOOTHING HAS NOT BEEN DEFINED");
    svc::MSGUSE(0);
    st.smoothing = false;
  } else if (options.smoothing.value == 2) {
    svc::MSGPUT("SMOOTHING HAS BEEN DEFINED OFF.");
    svc::MSGUSE(0);
    st.smoothing = false;
  } else if (options.smoothing.value == 1) {
    svc::MSGPUT("SMOOTHING HAS BEEN DEFINED ON.");
    svc::MSGUSE(0);
    st.smoothing = true;
  }

  if (options.averaging.status != 0) {
    l = n / 4;
    // The lines the estimate uses: the request rounded to a power of two.
    note_lines("AVERAGING HAS NOT BEEN DEFINED $$$$$$$$ FREQUENCY LINES ARE USED.", FRQLIN(n, l));
    svc::MSGUSE(0);
  } else if (options.averaging.value == 0) {
    l = n / 4;
    svc::MSGPUT("ZERO FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.");
    note_lines("$$$$$$$$ FREQUENCY LINES ARE USED.", FRQLIN(n, l));
    svc::MSGUSE(0);
  } else {
    l = options.averaging.value;
    note_lines("$$$$$$$$ FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.", l);
    svc::MSGUSE(0);
    if (l > n) {
      l = n / 4;
      svc::MSGPUT("WHICH IS MORE THAN NO. OF POINTS IN TIME SERIES. IT IS THEREFORE");
      note_lines("SET TO $$$$$$$$", l);
      svc::MSGUSE(0);
    }
  }

  switch (TRFFFT(st.smoothing ? 1 : 0, l, st.dt1, xin.subspan(first, count),
                 xout.subspan(first, count), hre, him, coh, f)) {
    case SpectrumStatus::Done: return TransferStatus::Done;
    case SpectrumStatus::NoLines: return TransferStatus::NoLines;
    case SpectrumStatus::TooMany: return TransferStatus::TooMany;
  }
  return TransferStatus::Done;
}

void transfer_reset_for_tests() { g_transfer = TransferState{}; }

}  // namespace stats
