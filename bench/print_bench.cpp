// PRINT of the statistics reports through the real marlinex, beside a numpy/scipy script doing
// the same statistics. The set-up (not timed) writes a 500,000-step one-column narrow-band table
// (0.1 s steps), imports it with DIVO and KEEP into a data base with an S-N curve, and writes the
// same series as raw 4-byte reals. Timed, each as a whole process: marlinex on that OLD data
// base printing TIME-SERIES-STATISTICS, SPECTRUM-STATISTICS and RAINFLOW-COUNTING (with the S-N
// curve) of the series, the screen output to a file; and bench/print_peer.py on the raw file.
// Before either is timed, both run once and must print the same figures to a tolerance.
// The target: marlinex no slower than the script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

constexpr int kSteps = 500000;
constexpr const char* kPython = "/usr/bin/python3";

std::string path_of(const char* name) { return (bench::scratch_folder() / name).string(); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs marlinex in the scratch folder with ARGS, standard input from INPUT, output to OUTPUT.
int run_marlinex(const std::string& args, const std::string& input, const std::string& output) {
  const std::string command = "cd '" + bench::scratch_folder().string() + "' && '" MARLINEX_BINARY "' " +
                              args + " < '" + input + "' > '" + output + "' 2>&1";
  return std::system(command.c_str());
}

// The answers of the three reports; BREAKS empty answers for the page breaks of the rainflow
// report's print window.
constexpr const char* kReports =
    "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nX1\nEND\nEND\n"
    "SPECTRUM-STATISTICS\nGENERAL\nX1\nEND\nEND\n"
    "RAINFLOW-COUNTING\nGENERAL\nX1\nCURVE1\n";
std::string print_input(int breaks) {
  return kReports + std::string(static_cast<std::size_t>(breaks), '\n') + "END\nEND\nEND\nEXIT\n";
}

// The figures both sides print, each as the text after which marlinex prints it, the name the
// script prints it under, and the difference allowed: relative to the larger of the two, and
// absolute in units of the signal's standard deviation (for figures near zero). Marlinex prints
// four digits of most figures. Its third and fourth spectral moments are single-precision sums
// over the lines of terms that grow with the cube and the fourth power of the line number: they
// came out 0.2 % and 0.1 % from the script's. Its rainflow count closes the residue of half
// cycles otherwise than the script's stack count, by a cycle or so in thousands.
// The script on the raw series RAW (0.1 s steps, S-N curve 1, 1E6, 3), its output to peer.out.
std::string peer_command(const std::string& raw) {
  const std::string script = std::string(MARLINEX_SOURCE_DIR) + "/bench/print_peer.py";
  return std::string(kPython) + " '" + script + "' '" + raw + "' 0.1 1 1E6 3 > '" + path_of("peer.out") + "' 2>&1";
}

struct Figure {
  const char* label;
  const char* key;
  double relative, absolute;
};
constexpr Figure kFigures[] = {
    {"MEAN VALUE . . . . . . . . . . . . . . . . . .", "mean", 1e-3, 1e-4},
    {"DRIFT DURING THE SIGNAL  . . . . . . . . . . .", "drift", 1e-3, 1e-4},
    {"STANDARD DEVIATION OF DRIFT-CORRECTED SIGNAL .", "sdc", 1e-3, 0},
    {"STANDARD DEVIATION OF RAW SIGNAL . . . . . . .", "sdr", 1e-3, 0},
    {"MINIMUM VALUE OF RAW SIGNAL  . . . . . . . . .", "min", 1e-3, 0},
    {"MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .", "max", 1e-3, 0},
    {"ZERO UP-CROSSING PERIOD (TZ) . . . . . . . . .", "tz", 1e-3, 0},
    {"ZERO'TH SPECTRAL MOMENT (M0) . . . . . . . . .", "m0", 1e-3, 0},
    {"FIRST ORDER SPECTRAL MOMENT (M1) . . . . . . .", "m1", 1e-3, 0},
    {"SECOND ORDER SPECTRAL MOMENT (M2). . . . . . .", "m2", 1e-3, 0},
    {"THIRD ORDER SPECTRAL MOMENT (M3) . . . . . . .", "m3", 5e-3, 0},
    {"FOURTH ORDER SPECTRAL MOMENT (M4). . . . . . .", "m4", 5e-3, 0},
    {"NUMBER OF STRESS CYCLES COUNTED        :", "cycles", 1e-3, 0},
    {"MINER DAMAGE SUM : ", "damage", 1e-3, 0},
};

// The number printed right after the first LABEL in TEXT, or NaN.
double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  const char* from = text.c_str() + at + label.size();
  char* end = nullptr;
  const double v = std::strtod(from, &end);
  return end == from ? std::nan("") : v;
}

// What differs between marlinex's output OURS and the script's PEER beyond the tolerances,
// one line a figure; empty when they agree.
std::string differing_figures(const std::string& ours, const std::string& peer) {
  const double scale = number_after(peer, "\nsdr ");
  std::string differ;
  for (const Figure& f : kFigures) {
    const double a = number_after(ours, f.label), b = number_after(peer, std::string("\n") + f.key + " ");
    const double allowed = f.relative * std::max(std::fabs(a), std::fabs(b)) + f.absolute * scale;
    if (!(std::fabs(a - b) <= allowed))
      differ += std::string(f.key) + ": marlinex " + std::to_string(a) + ", script " + std::to_string(b) + "\n";
  }
  return differ;
}

struct Setup {
  bool ok = false;
  std::string input, raw, failure;
};

const Setup& setup() {
  static const Setup s = [] {
    Setup r;
    // A narrow-band Gaussian process around 0.2 Hz: Gaussian coefficients on 0.19-0.21 Hz.
    std::mt19937 rng(11);
    const double duration = 0.1 * kSteps;
    const int k0 = static_cast<int>(0.19 * duration), k1 = static_cast<int>(0.21 * duration);
    const int step = std::max(1, (k1 - k0) / 200);
    std::normal_distribution<double> c(0.0, std::sqrt(static_cast<double>(step) / (k1 - k0 + 1)));
    std::vector<double> w, a, b;
    for (int k = k0; k <= k1; k += step) {
      w.push_back(2.0 * M_PI * k / duration);
      a.push_back(c(rng));
      b.push_back(c(rng));
    }
    std::ofstream table(path_of("T.DAT"));
    std::ofstream raw(path_of("X1.RAW"), std::ios::binary);
    table << "NARROW BAND\nTIME X1\n";
    char line[64];
    for (int i = 0; i < kSteps; ++i) {
      const double t = 0.1 * i;
      double v = 0;
      for (std::size_t k = 0; k < w.size(); ++k) v += a[k] * std::cos(w[k] * t) + b[k] * std::sin(w[k] * t);
      std::snprintf(line, sizeof line, "%.1f %.6f\n", t, v);
      table << line;
      const float f = static_cast<float>(std::strtod(line + std::string_view(line).find(' '), nullptr));
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, 4);
      const unsigned char le[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                   static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
      raw.write(reinterpret_cast<const char*>(le), 4);
    }
    table.close();
    raw.close();
    r.raw = path_of("X1.RAW");
    std::ofstream(path_of("import.txt")) << "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nT\n\n\nGenerate\nX\n\n\nEND\n\n"
                                            "DEFINE\nSN-CURVE\nCURVE1\n\n1\n1E6\n3\nEND\nEND\nEXIT\n";
    if (run_marlinex("/INTERFACE=LINE /STATUS=NEW", path_of("import.txt"), path_of("import.out")) != 0) {
      r.failure = "the import failed: " + read_file(path_of("import.out"));
      return r;
    }
    // A dry run counts the page breaks of the rainflow report, answered by empty lines.
    std::ofstream(path_of("dry.txt")) << kReports << std::string(400, '\n');
    (void)run_marlinex("/INTERFACE=LINE", path_of("dry.txt"), path_of("dry.out"));
    const std::string dry = read_file(path_of("dry.out"));
    const std::size_t from = dry.find("RAINFLOW-COUNT-AND-FATIGUE-ANALYSIS");
    const std::size_t to = dry.find("MINER DAMAGE SUM", from);
    if (from == std::string::npos || to == std::string::npos) {
      r.failure = "the dry run printed no damage sum: " + dry.substr(dry.size() > 3000 ? dry.size() - 3000 : 0);
      return r;
    }
    const int breaks = count_of(dry.substr(from, to - from), "CONTINUE or END");
    r.input = path_of("print.txt");
    std::ofstream(r.input) << print_input(breaks);
    // Both sides once, untimed: they must print the same figures. Without numpy or scipy the
    // script is skipped (exit code 3) and marlinex is timed alone.
    if (run_marlinex("/INTERFACE=LINE", r.input, path_of("print.out")) != 0) {
      r.failure = "marlinex failed: " + read_file(path_of("print.out"));
      return r;
    }
    const int peer = std::system(peer_command(r.raw).c_str());
    if (peer == 0) {
      const std::string differ = differing_figures(read_file(path_of("print.out")), read_file(path_of("peer.out")));
      if (!differ.empty()) {
        r.failure = "marlinex and the script print other figures:\n" + differ;
        return r;
      }
    }
    r.ok = true;
    return r;
  }();
  return s;
}

void BM_MarlinexPrint(benchmark::State& state) {
  const Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError(s.failure.c_str());
    return;
  }
  for (auto _ : state) {
    if (run_marlinex("/INTERFACE=LINE", s.input, path_of("print.out")) != 0) {
      state.SkipWithError("marlinex failed");
      return;
    }
  }
  const std::string out = read_file(path_of("print.out"));
  if (out.find("MINER DAMAGE SUM") == std::string::npos) state.SkipWithError("no damage sum printed");
  state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_PeerScript(benchmark::State& state) {
  const Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError(s.failure.c_str());
    return;
  }
  const std::string command = peer_command(s.raw);
  for (auto _ : state) {
    const int rc = std::system(command.c_str());
    if (rc != 0) {
      state.SkipWithError(("peer skipped: " + read_file(path_of("peer.out"))).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}

BENCHMARK(BM_MarlinexPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeerScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
