// SPDX-License-Identifier: MIT
// The tick marks of a picture's axes: round values, their labels, and the
// offset and power of ten that keep the labels short.
#include "ticks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvath::cli {

namespace {

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v + 0.0);
  // A value that rounds to zero prints without its sign.
  std::string s = text;
  if (s[0] != '-') return s;
  if (s.find_first_not_of("-0.") == std::string::npos) return s.substr(1);
  // The minus sign U+2212, as wide as the digits, not the hyphen.
  return "\u2212" + s.substr(1);
}

}  // namespace

Ticks axis_ticks(double lo, double hi, int count) {
  Ticks t;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
  count = std::max(count, 1);
  // The smallest round step at least (hi - lo) / count.
  const double raw = (hi - lo) / count;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * decade;
  for (const double m : {1.0, 2.0, 2.5, 5.0}) {
    if (m * decade >= raw * (1 - 1e-9)) {
      step = m * decade;
      break;
    }
  }
  // Ticks are whole multiples of the step, so that zero is exactly zero.
  const double k0 = std::ceil(lo / step - 1e-9),
               k1 = std::floor(hi / step + 1e-9);
  // (Counted, so that the loop ends also where k0 + 1 rounds to k0.)
  for (int i = 0; i <= 1000 && k0 + i <= k1; ++i) {
    t.values.push_back((k0 + i) * step);
  }

  // Values far from zero compared with their spread lose their common part
  // as an offset: the roundest number in [lo, hi], a multiple of the largest
  // power of ten that has one there (the one nearest the middle), so that
  // 1e9 + N(0, 1) is labelled -3 ... 3 and +1000000000.
  double offset = 0, offset_unit = 1;
  const double largest = std::max(std::fabs(lo), std::fabs(hi));
  if (largest / (hi - lo) > 1e4) {
    double p = std::pow(10.0, std::ceil(std::log10(hi - lo)));
    while (p > step && std::ceil(lo / p) > std::floor(hi / p)) p /= 10;
    const double k0 = std::ceil(lo / p), k1 = std::floor(hi / p);
    if (k0 <= k1) {
      offset = std::clamp(std::round((lo / 2 + hi / 2) / p), k0, k1) * p;
      offset_unit = p;
    }
  }
  // Labels of more than five digits before, or three zeros after, the point
  // are written as multiples of a power of ten.
  double biggest = 0;
  for (const double v : t.values)
    biggest = std::max(biggest, std::fabs(v - offset));
  int exponent = 0;
  if (biggest > 0) {
    const int e = static_cast<int>(std::floor(std::log10(biggest)));
    if (e >= 5 || e <= -4) exponent = e;
  }
  const double scale = std::pow(10.0, exponent);
  const double scaled_step = step / scale;
  // The decimals that show the step itself: 0.25 needs two.
  int decimals = 0;
  while (decimals < 15) {
    const double m = scaled_step * std::pow(10.0, decimals);
    if (std::fabs(m - std::round(m)) <= 1e-6 * m) break;
    ++decimals;
  }
  for (const double v : t.values) {
    t.labels.push_back(fixed((v - offset) / scale, decimals));
  }
  char text[64];
  if (exponent != 0) {
    std::snprintf(text, sizeof text, "1e%d", exponent);
    t.annotation = text;
  }
  if (offset != 0) {
    // In full to the digit of its power of ten (999999999.99, 1000000000),
    // or with an exponent beyond the digits of a double.
    const double a = std::fabs(offset);
    const int last = static_cast<int>(std::lround(std::log10(offset_unit)));
    if (a < 1e16) {
      std::snprintf(text, sizeof text, "%.*f", std::max(0, -last), a);
      // Without the zeros that end its decimals: 1000000000, not
      // 1000000000.00.
      if (std::strchr(text, '.') != nullptr) {
        char* end = text + std::strlen(text);
        while (end[-1] == '0') *--end = '\0';
        if (end[-1] == '.') end[-1] = '\0';
      }
    } else {
      const int lead = static_cast<int>(std::floor(std::log10(a)));
      std::snprintf(text, sizeof text, "%.*e", std::clamp(lead - last, 0, 16),
                    a);
    }
    t.annotation += (offset > 0 ? "+" : "\u2212") + std::string(text);
  }
  return t;
}

}  // namespace korvath::cli
