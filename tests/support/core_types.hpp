// SPDX-License-Identifier: MIT
// The values the core routines read and write, as the tests and the fuzz
// targets hold them, with their printing for test names and messages.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "korvath.h"

namespace korvath_test {

// A curve parameter set: what jnsn_ writes and the transformations read.
struct CurveSet {
  korvath_int32 type;
  float gamma, delta, lambda, xi;
};

// Mean, standard deviation, skewness (signed square root of beta1) and
// kurtosis (beta2): what the moment fits read.
struct Moments {
  float mean, sd, skew, kurt;
};

// The four parameters that sufit_ and sbfit_ write.
struct Parameters {
  float gamma, delta, lambda, xi;
};

// A float as the shortest of 9 significant digits, "%.9g" when needed:
// every float printed this way reads back as itself.
inline std::string show(float v) {
  char buf[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    float back = 0;
    if (std::sscanf(buf, "%g", &back) == 1 && back == v) break;
  }
  return buf;
}

inline void PrintTo(const Moments& m, std::ostream* os) {
  *os << "mean " << show(m.mean) << " sd " << show(m.sd) << " skew "
      << show(m.skew) << " kurt " << show(m.kurt);
}

inline void PrintTo(const CurveSet& c, std::ostream* os) {
  *os << "type " << c.type << " gamma " << show(c.gamma) << " delta "
      << show(c.delta) << " lambda " << show(c.lambda) << " xi " << show(c.xi);
}

// Printed numbers as part of a test name, which may hold only letters,
// digits and '_': "m" for a minus sign, "p" for the point and "P" for the
// plus of an exponent, so -0.5 reads m0p5 and 1e+30 reads 1eP30.
inline std::string name_part(const std::string& printed) {
  std::string out;
  for (char c : printed) {
    switch (c) {
      case '-':
        out += 'm';
        break;
      case '.':
        out += 'p';
        break;
      case '+':
        out += 'P';
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A float in a test name, printed as by show().
inline std::string name_part(float v) { return name_part(show(v)); }

// Moments as a test name: mean1_sd2_skew0p5_kurt4.
inline std::string name_of(const Moments& m) {
  return "mean" + name_part(m.mean) + "_sd" + name_part(m.sd) + "_skew" +
         name_part(m.skew) + "_kurt" + name_part(m.kurt);
}

}  // namespace korvath_test
