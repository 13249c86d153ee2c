// PRINT through the real marlinex on an imported table: a sine of amplitude 2 and period 10 s
// (S1), twice it (S2) and a narrow-band Gaussian process around 0.2 Hz (S3), 10 Hz over 3600 s.
// The reports' values are checked against double-precision references computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/session_fixture.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kSteps = 36001;  // 0 to 3600 s at 0.1 s

// The three columns as the table holds them (six decimals).
struct Table {
  std::vector<double> s1, s2, s3;
  std::string text;
};

Table make_table() {
  Table t;
  std::mt19937 rng(7);
  const double duration = 3600.0;
  const int k0 = static_cast<int>(0.19 * duration), k1 = static_cast<int>(0.21 * duration);
  std::normal_distribution<double> coefficient(0.0, std::sqrt(1.0 / (k1 - k0 + 1)));
  std::vector<double> a, b;
  for (int k = k0; k <= k1; ++k) {
    a.push_back(coefficient(rng));
    b.push_back(coefficient(rng));
  }
  std::ostringstream out;
  out << "PRINT TEST TABLE\nTIME S1 S2 S3\n";
  char line[128];
  for (int i = 0; i < kSteps; ++i) {
    const double time = 0.1 * i;
    const double sine = 2.0 * std::sin(2.0 * M_PI * time / 10.0);
    double noise = 0;
    for (int k = k0; k <= k1; ++k) {
      const double w = 2.0 * M_PI * k / duration * time;
      noise += a[static_cast<std::size_t>(k - k0)] * std::cos(w) + b[static_cast<std::size_t>(k - k0)] * std::sin(w);
    }
    std::snprintf(line, sizeof line, "%.1f %.6f %.6f %.6f\n", time, sine, 2 * sine, noise);
    double v1 = 0, v2 = 0, v3 = 0, tt = 0;
    std::sscanf(line, "%lf %lf %lf %lf", &tt, &v1, &v2, &v3);
    // The program keeps single-precision values.
    t.s1.push_back(static_cast<float>(v1));
    t.s2.push_back(static_cast<float>(v2));
    t.s3.push_back(static_cast<float>(v3));
    out << line;
  }
  t.text = out.str();
  return t;
}

const Table& table() {
  static const Table t = make_table();
  return t;
}

// The import of t.DAT with KEEP into R1.DUV, the series named S1, S2 and S3 with their texts.
constexpr const char* kImport =
    "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nSpecify\n"
    "S1\n'SINE OF AMPLITUDE 2'\nS2\n'TWICE S1'\nS3\n'NARROW BAND AROUND 0.2 HZ'\nEND\n\n";

class Print : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_print_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    write("t.DAT", table().text);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A run with INPUT on a new (NEW) or the old data base; its standard output.
  std::string run(const std::string& input, bool fresh) {
    write("stdin.txt", input);
    std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE"};
    if (fresh) args.emplace_back("/STATUS=NEW");
    EXPECT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0);
    out_ = read("stdout.txt");
    mlg_ = read("MARLINEX.MLG");
    return out_;
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  bool has(const std::string& what) const { return out_.find(what) != std::string::npos; }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The number printed after LABEL (the I-th occurrence); NaN when there is none.
  double value_after(const std::string& label, int occurrence = 1) const {
    return e2e_test::printed_value(out_, label, occurrence);
  }
  std::filesystem::path dir_;
  std::string out_, mlg_;
};

// Within one unit of the fourth decimal of the exponent form of REFERENCE.
void expect_printed(double printed, double reference, const std::string& what) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(reference))) - 4);
  EXPECT_NEAR(printed, reference, 1.01 * unit) << what;
}

double mean_of(const std::vector<double>& y) {
  double s = 0;
  for (double v : y) s += v;
  return s / static_cast<double>(y.size());
}

// In-place radix-2 transform of X (its size a power of two), exp(-2 pi i j k / n).
void fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
}

struct Moments {
  double m0 = 0, tz = 0;
};

// The averaged periodogram of Y with L lines (segments of 2L points starting L apart, the mean
// taken out of each, a short one weighted by its share of 2L points) and its zeroth moment and
// zero up-crossing period, in double precision.
Moments spectrum_reference(const std::vector<double>& y, std::size_t l, double dt) {
  const std::size_t n = y.size(), m = 2 * l, k = (n + l - 1) / l;
  std::vector<double> s(l + 1, 0.0);
  double weight = 0;
  for (std::size_t seg = 0; seg < k; ++seg) {
    const std::size_t len = std::min(m, n - seg * l);
    double sum = 0;
    for (std::size_t j = 0; j < len; ++j) sum += y[seg * l + j];
    std::vector<std::complex<double>> x(m);
    for (std::size_t j = 0; j < len; ++j) x[j] = y[seg * l + j] - sum / static_cast<double>(len);
    fft(x);
    for (std::size_t b = 0; b <= l; ++b) s[b] += std::norm(x[b]);
    weight += static_cast<double>(len) / static_cast<double>(m);
  }
  const double df = 1.0 / (static_cast<double>(m) * dt);
  double m0 = 0, m2 = 0;
  for (std::size_t b = 1; b <= l; ++b) {
    const double v = (b == l ? 0.5 : 1.0) * s[b] * 2.0 * dt / (weight * static_cast<double>(m));
    const double w = 2.0 * M_PI * df * static_cast<double>(b);
    m0 += v * df;
    m2 += v * w * w * df;
  }
  return {m0, 2.0 * M_PI * std::sqrt(m0 / m2)};
}

}  // namespace

TEST_F(Print, StatisticsSpectrumAndExtremesOfTheImportedSeries) {
  run(std::string("PRINT\nTIME-SERIES-STATISTICS\n") + kImport +
          "PRINT\nGENERAL-TIME-SERIES\nALL\nEND\n"
          "TIME-SERIES-STATISTICS\nGENERAL\nS1\nEND\nEND\n"
          "SPECTRUM-STATISTICS\nGENERAL\nS1\nEND\nEND\n"
          "EXTREME-VALUE-STATISTICS\nGENERAL\nS3\nWEIBULL\nGLOBAL-MAXIMA\n0\n0.2\n\nEND\nEND\nEND\n"
          "DEFINE\nSMOOTHING-OF-SPECTRUM\nON\nEND\n"
          "PRINT\nSPECTRUM-STATISTICS\nGENERAL\nS1\nEND\nEND\nEND\nEXIT\n",
      true);
  // Before the import: refused, no system error.
  EXPECT_NE(mlg_.find("NO INTERFACE FILES HAS BEEN DIVO BEFORE"), std::string::npos) << mlg_;
  EXPECT_FALSE(has("SYSTEM ERROR")) << out_;
  // The general series with their texts.
  EXPECT_TRUE(has("GENERAL-TIME-SERIES")) << out_;
  for (const char* line : {"NAME: S1\nTEXT: SINE OF AMPLITUDE 2\n", "NAME: S2\nTEXT: TWICE S1\n",
                           "NAME: S3\nTEXT: NARROW BAND AROUND 0.2 HZ\n"}) {
    EXPECT_TRUE(has(line)) << line;
  }

  // Time-series statistics of S1 against the double-precision reference.
  const std::vector<double>& s1 = table().s1;
  const double mean = mean_of(s1);
  double sq = 0;
  for (double v : s1) sq += (v - mean) * (v - mean);
  const double sdr = std::sqrt(sq / (s1.size() - 1));
  EXPECT_TRUE(has("TIME-SERIES-STATISTICS"));
  EXPECT_TRUE(has("DURATION OF THE SIGNAL IS     60 MINUTES AND  0.00 SECONDS"));
  EXPECT_NEAR(value_after("MEAN VALUE . . . . . . . . . . . . . . . . . ."), mean, 1e-5);
  expect_printed(value_after("STANDARD DEVIATION OF RAW SIGNAL . . . . . . ."), sdr, "sdr");
  EXPECT_NEAR(sdr, std::sqrt(2.0), 1e-4);
  expect_printed(value_after("MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . ."), 2.0, "max");

  // Spectrum statistics of S1: N/2 = 18000 lines asked, 32768 used, two half-overlapping
  // segments, the first holding all 36001 points, the second the last 3233, each weighted by
  // its points. Without the window the segments' edges leak into the high bins and TZ comes
  // out at 9.93 s (the double-precision reference of the same segmenting gives 9.9307 s).
  EXPECT_TRUE(has("RESPONSE-SPECTRUM-STATISTICS"));
  EXPECT_NE(mlg_.find("AVERAGING HAS NOT BEEN DEFINED    32768 FREQUENCY LINES ARE USED."), std::string::npos);
  const Moments ref = spectrum_reference(s1, 32768, 0.1);
  EXPECT_NEAR(ref.m0, 2.0, 0.01 * 2.0);
  EXPECT_NEAR(ref.tz, 10.0, 0.01 * 10.0);
  // The kernel sums in single precision: a few units of the last digit.
  EXPECT_NEAR(value_after("ZERO'TH SPECTRAL MOMENT (M0) . . . . . . . . ."), ref.m0, 5e-4 * ref.m0);
  EXPECT_NEAR(value_after("ZERO UP-CROSSING PERIOD (TZ) . . . . . . . . ."), ref.tz, 5e-4 * ref.tz);
  expect_printed(value_after("STANDARD DEVIATION (STDV). . . . . . . . . . ."), sdr, "stdv");
  // With the window on (the last run): TZ within 0.5 % of 10 s, M0 within 1 % of 2.
  EXPECT_NE(mlg_.find("SMOOTHING HAS BEEN DEFINED ON."), std::string::npos) << mlg_;
  EXPECT_NEAR(value_after("ZERO UP-CROSSING PERIOD (TZ) . . . . . . . . .", 2), 10.0, 0.005 * 10.0) << out_;
  EXPECT_NEAR(value_after("ZERO'TH SPECTRAL MOMENT (M0) . . . . . . . . .", 2), 2.0, 0.01 * 2.0);

  // Extreme values of S3: Rayleigh peaks give a Weibull shape near 2; the 6-hour storm.
  EXPECT_TRUE(has("EXTREME-VALUE-STATISTICS"));
  EXPECT_NE(mlg_.find("SEASTATE DURATION HAS NOT BEEN GIVEN"), std::string::npos);
  EXPECT_NE(mlg_.find("THE PROGRAM WILL USE A 6 HOURS STORM"), std::string::npos);
  EXPECT_NEAR(value_after("BETA                    = "), 2.0, 0.3) << out_;
  EXPECT_TRUE(has("TOTAL EXTREME AMPLITUDE = "));
}

TEST_F(Print, RainflowListingsAndRefusals) {
  run(std::string(kImport) +
          "DEFINE\nSN-CURVE\nCURVE1\n\n1\n1E6\n3\nEND\n"
          "TRANSFER-FUNCTION\nTF\n\nCOH\n\nGENERAL\nS2\nS1\nEND\n"
          "TIME-SERIES-COMBINATION\nC3\n\nGENERAL\nS1\n1\nS2\n2\nS1\n0.5\nEND\nEND\nEND\nEND\n"
          // S2 is no S-N curve: refused and asked again. Two screens answered CONTINUE.
          "PRINT\nRAINFLOW-COUNTING\nGENERAL\nS1\nS2\nCURVE1\n\n\nEND\nEND\n"
          // END at the first page break ends the table; the question comes again.
          "TRANSFER-FUNCTION\nOVERVIEW\nTF\nEND\nEND\n"
          "TIME-SERIES-COMBINATION\nALL\nEND\n"
          "SUPERELEMENTS\nELEMENTAL-TIME-SERIES\n"
          "TIME-SERIES-STATISTICS\nGENERAL\nS2\nEND\nEND\nEND\n"
          // A time range after the series' end: the reader's report and no values.
          "DEFINE\nTIME-RANGE\nSTART-AND-STOP\n5000\n6000\nEND\n"
          "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nS1\nGENERAL-TIME-SERIES\nS1\nEND\nEND\nEXIT\n",
      true);
  EXPECT_FALSE(has("SYSTEM ERROR")) << out_;
  // The rainflow count of S1: 360 cycles of range 4 on the curve N = 1E6 (1 / S)^3.
  EXPECT_TRUE(has("S2       IS NOT A SN-CURVE")) << out_;
  EXPECT_TRUE(has("RAINFLOW-COUNT-AND-FATIGUE-ANALYSIS"));
  EXPECT_TRUE(has("| LEVEL |   MEAN STRESS  | NUMBER OF | CUMULATIVE | PARTIAL     |"));
  EXPECT_TRUE(has("NO MEAN STRESS CORRECTION PERFORMED"));
  // Without a removal definition the mean passed is 0: the peaks stand at their own values.
  EXPECT_NEAR(value_after("HIGHEST STRESS PEAK DETECTED           :"), 2.0, 1e-6);
  const double cycles = 360, expected = cycles * std::pow(2.0 * 2.0, 3.0) / (1.0e6 * std::pow(1.0, 3.0));
  EXPECT_NEAR(value_after("MINER DAMAGE SUM : "), expected, (0.02 + 2.0 / cycles) * expected) << out_;

  // The response variables: the overview and the table of TF, twice S1 on every line.
  EXPECT_TRUE(has("RESPONSE-VARIABLE-OVERVIEW"));
  EXPECT_TRUE(has("\nTF : FFT CREATED TRANSFER FUNCTION\n"));
  EXPECT_TRUE(has("\nCOH : COHERENCE FUNCTION FOR TF\n"));
  EXPECT_TRUE(has("    WAVE-DIR    ANG-FREQ        REAL   IMAGINARY   ABS-VALUE       PHASE\n"));
  EXPECT_NEAR(value_after("\n       0.000   1.917E-03"), 2.0, 1e-3);
  // The combination's components by name with their factors.
  EXPECT_TRUE(has("NAME: C3\n"));
  EXPECT_TRUE(has("S2                                                         2.0000E+00\n"));
  EXPECT_TRUE(has("S1                                                         5.0000E-01\n"));
  // The superelement listing (on the output log), and the series still read afterwards.
  EXPECT_NE(mlg_.find("INPUT FILE OR DIRECT ANALYSIS"), std::string::npos);
  EXPECT_TRUE(has("ELEMENTAL-TIME-SERIES"));
  EXPECT_TRUE(has("        S2: TWICE S1"));
  EXPECT_NEAR(value_after("STANDARD DEVIATION OF RAW SIGNAL . . . . . . ."), 2.0 * std::sqrt(2.0), 2e-4);
  // The time range after the end: the reader's lines, one statistics report only.
  EXPECT_TRUE(has("NO ABSCISSA VALUES LARGER THAN THE DEFINED TIME-RANGE START"));
  EXPECT_EQ(count(out_, "MEAN VALUE . . . "), 1);
  EXPECT_TRUE(has("NAME: S1\nTEXT: SINE OF AMPLITUDE 2\n"));
}
