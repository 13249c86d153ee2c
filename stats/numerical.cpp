// Numerical module: machine constants and the root finder.
#include "stats/numerical.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "services/pemrud.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace stats {
namespace {

// The constants are kept as bit patterns so that they are exactly the stored values (one unit
// above 2^-126, 2^127, ten-digit decimals for the double limits), not the IEEE extremes.
constexpr std::array<std::uint32_t, 5> kSingle = {0x00800001u, 0x7F000000u, 0x33800000u,
                                                  0x34000000u, 0x3E9A2099u};
constexpr std::array<std::uint64_t, 5> kDouble = {
    0x00100000000F383Cull, 0x7FEFFFFFFFBE12CAull, 0x3CA0000000000002ull, 0x3CB0000000000002ull,
    0x3FD34413509F79FFull};

// The tables hold five entries; another index is a fault of the calling code.
[[noreturn]] void index_out_of_range(std::string_view routine, int i) {
  svc::MSGPUT("MACHINE CONSTANT INDEX $$$$$$$$$$$ IS OUTSIDE 1 TO 5");
  svc::MSGINT(i);
  svc::MSGSYS(routine);
}

}  // namespace

float R1MACH(int i) {
  if (i < 1 || i > 5) index_out_of_range("R1MACH", i);
  return std::bit_cast<float>(kSingle[static_cast<std::size_t>(i - 1)]);
}

double D1MACH(int i) {
  if (i < 1 || i > 5) index_out_of_range("D1MACH", i);
  return std::bit_cast<double>(kDouble[static_cast<std::size_t>(i - 1)]);
}

double ZEROIN(double a, double b, const std::function<double(double)>& f, double tol) {
  const double eps = D1MACH(4);
  double fa = f(a);
  double fb = f(b);
  double c = 0, fc = 0, d = 0, e = 0;
  bool new_bracket = true;
  for (;;) {
    if (new_bracket) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    // Keep the best point in b.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2.0 * eps * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) return b;

    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * s;  // secant: only two distinct points
        q = 1.0 - s;
      } else {
        q = fa / fc;
        const double r = fb / fc;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      if (2.0 * p < 3.0 * xm * q - std::fabs(tol1 * q) && p < std::fabs(0.5 * e * q)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    if (std::fabs(d) > tol1) {
      b += d;
    } else {
      b += xm >= 0.0 ? tol1 : -tol1;
    }
    fb = f(b);
    // fb times the sign of fc positive: the root is between a and b again. An fc of exactly 0
    // has no sign, which keeps the bracket as it is.
    new_bracket = (fc > 0.0 && fb > 0.0) || (fc < 0.0 && fb < 0.0);
  }
}

void OMRVRS(std::string& name, std::string& title, std::string& version, std::string& impl,
            std::string& text5, std::string& date) {
  svc::FillVersion({"OMRIK", " ", "5.4-05", " ", " ", "10-JUN-2004"},
                   name, title, version, impl, text5, date);
}

}  // namespace stats
