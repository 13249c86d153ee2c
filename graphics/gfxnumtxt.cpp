// Number-to-text conversion.
//
// RTOTXT works in double precision from the single-precision argument: it normalises the value
// to a mantissa 1 <= m < 10 and an exponent, rounds by adding 0.5000001 at the last decimal,
// and writes the digits by truncation, so that its output matches the fields the diagrams
// were always labelled with (e.g. the missing leading zero of ".050" in a field of 4).
#include "graphics/gfxnumtxt.h"

#include <algorithm>
#include <cmath>

#include "graphics/gfxsat.h"

namespace gfx {
namespace {

int overflow(std::span<char> text) {
  std::fill(text.begin(), text.end(), '*');
  return -1;
}

}  // namespace

int ITOTXT(int ival, int ibase, std::span<char> text) {
  if (ibase < 2 || ibase > 16) return -2;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::fill(text.begin(), text.end(), ' ');
  int pos = static_cast<int>(text.size());
  int v = ival;
  do {
    if (pos == 0) return overflow(text);
    text[--pos] = kDigits[std::abs(v % ibase)];
    v /= ibase;
  } while (v != 0);
  if (ival < 0) {
    if (pos == 0) return overflow(text);
    text[--pos] = '-';
  }
  return pos;
}

int RTOTXT(float xf, char fmt, int ndec, std::span<char> text) {
  const int len = static_cast<int>(text.size());
  std::fill(text.begin(), text.end(), ' ');
  double x = xf;
  // Normalising infinity would never end; NaN has no digits.
  if (!std::isfinite(x)) return overflow(text);
  // A negative decimal count would write past the field; a longer one than the field never
  // fits.
  ndec = std::clamp(ndec, 0, len + 1);
  const bool negative = x < 0;
  const int s = negative ? 1 : 0;
  x = std::fabs(x);
  const bool tiny = x < 1.0e-30;
  int exponent = 0;
  double m = x;
  if (!tiny) {
    while (m >= 10) {
      m *= 0.1;
      exponent += 1;
    }
    while (m < 1) {
      m *= 10;
      exponent -= 1;
    }
  }
  const bool exp_form = fmt == 'E' || fmt == 'e';
  double r = 0.5000001192092896;
  const int k = exp_form ? ndec : ndec + exponent;
  for (int i = 0; i < k; ++i) r *= 0.1;
  for (int i = 0; i < -k; ++i) r *= 10;
  m += r;
  if (m >= 10) {
    m *= 0.1;
    exponent += 1;
  }

  int b = 0;
  int int_digits = 0;      // digits before the point
  bool lead_zero = false;  // a "0" before the point
  int frac_zeros = 0;
  int frac_digits = ndec;
  if (!exp_form) {
    if (tiny) exponent = -1;
    if (exponent < 0) {
      b = len - ndec - s - 1;
      if (b != 0) {
        lead_zero = true;
        b -= 1;
      }
      frac_zeros = std::min(ndec, -exponent - 1);
      frac_digits = ndec - frac_zeros;
    } else {
      b = len - ndec - exponent - s - 2;
      int_digits = exponent + 1;
    }
  } else {
    b = len - ndec - s - 6;
    if (b + s < 0) return overflow(text);
    int_digits = 1;
    if (b == -1) {
      int_digits = 0;
      exponent += 1;
      b = 0;
    }
  }
  if (b < 0) return overflow(text);

  int pos = b;
  auto put = [&](char c) {
    if (pos < len) text[pos++] = c;
  };
  auto next_digit = [&]() {
    const int d = std::clamp(sat_trunc(m), 0, 9);
    m = (m - d) * 10;
    put(static_cast<char>('0' + d));
  };
  if (negative) put('-');
  if (lead_zero) put('0');
  for (int i = 0; i < int_digits; ++i) next_digit();
  put('.');
  for (int i = 0; i < frac_zeros; ++i) put('0');
  for (int i = 0; i < frac_digits; ++i) next_digit();
  if (exp_form) {
    put(fmt);
    put(exponent < 0 ? '-' : '+');
    const int e = std::abs(exponent);
    put(static_cast<char>('0' + (e / 10) % 10));
    put(static_cast<char>('0' + e % 10));
  }
  return b;
}

}  // namespace gfx
