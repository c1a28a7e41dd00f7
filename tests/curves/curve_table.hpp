// SPDX-License-Identifier: MIT
//
// What the curve-layer tests share besides the one table reader and the one
// set of tolerance tiers (support/table.hpp, support/tolerance.hpp): the
// curves of tests/data/curves.csv (computed independently at high precision
// by tools/truth/make_curve_truth.py, with their distribution functions,
// moments and the fit cases), the array functions of korvath_curves.h by
// name, and the printing of doubles and curves for messages.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvath_curves.h"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace curves_test {

using korvath_test::kDoubleEps;
using korvath_test::kTier16;
using korvath_test::kTier32;
using korvath_test::kTier4096;
using korvath_test::kTier8;
using korvath_test::scaled_error;
using korvath_test::Table;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A curve of curves.csv.
struct NamedCurve {
  std::string name;
  korvath_curve curve;
};

inline void PrintTo(const NamedCurve& c, std::ostream* os) { *os << c.name; }

inline const std::vector<NamedCurve>& table_curves() {
  static const std::vector<NamedCurve> curves = [] {
    const Table t = Table::read("curves.csv");
    std::vector<NamedCurve> out;
    for (const Table::Row& r : t) {
      korvath_curve c{};
      c.family = r.integer("family");
      // the parameters are float values written exactly
      c.gamma = static_cast<float>(r.number("gamma"));
      c.delta = static_cast<float>(r.number("delta"));
      c.lambda = static_cast<float>(r.number("lambda"));
      c.xi = static_cast<float>(r.number("xi"));
      out.push_back({r.text("name"), c});
    }
    return out;
  }();
  return curves;
}

inline const korvath_curve& table_curve(const std::string& name) {
  for (const auto& c : table_curves()) {
    if (c.name == name) return c.curve;
  }
  throw std::runtime_error("no curve " + name);
}

inline bool continuous(const korvath_curve& c) {
  return c.family >= KORVATH_SL && c.family <= KORVATH_NORMAL;
}

// The array functions of the curve layer, by the names the tables use.
using ArrayFunction = int (*)(const korvath_curve*, const double*, double*,
                              std::size_t);

inline ArrayFunction array_function(const std::string& name) {
  const ArrayFunction f = korvath_array_function_named(name.c_str());
  if (f == nullptr) throw std::runtime_error("no function " + name);
  return f;
}

inline std::vector<std::string> array_function_names() {
  return {"cdf",          "sf",          "logcdf",        "logsf",
          "ppf",          "isf",         "pdf",           "logpdf",
          "normal_score", "from_normal", "sample_normal", "sample_uniform"};
}

// Calls f over xs; the status must be KORVATH_OK.
inline std::vector<double> apply(ArrayFunction f, const korvath_curve& c,
                                 const std::vector<double>& xs,
                                 int* status = nullptr) {
  std::vector<double> out(xs.size(), kNan);
  const int s = f(&c, xs.data(), out.data(), xs.size());
  if (status) *status = s;
  return out;
}

inline std::uint64_t bits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

inline std::uint32_t bits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

inline std::string show(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

inline std::string describe(const korvath_curve& c) {
  std::ostringstream os;
  os << "family " << c.family << " gamma " << show(c.gamma) << " delta "
     << show(c.delta) << " lambda " << show(c.lambda) << " xi " << show(c.xi);
  return os.str();
}

}  // namespace curves_test
