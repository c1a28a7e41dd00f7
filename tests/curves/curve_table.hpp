// What the curve-layer tests share: the tables of tests/data/ (curves, their
// distribution functions, moments and the fit cases, computed independently
// at high precision by tools/make_curve_truth.py), the array functions of
// korvath_curves.h by name, and the tolerance tiers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvath_curves.h"

namespace curves_test {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Tolerance tiers, in units of the double epsilon.
//   kScaleTier: truth-table rows, per unit of the row's scale (the error that
//     one rounding of each intermediate of the defining formula gives; about
//     1e-13 relative in the body, 1e-12 in the deep tails where z itself is
//     large).
//   kRoundTripTier: ppf(cdf(x)) and isf(sf(x)), per unit of the error scale
//     of the trip.
//   kSumTier: |cdf + sf - 1|.
//   kMomentTier: curve moments (about 1e-12).
constexpr double kScaleTier = 8;
constexpr double kRoundTripTier = 16;
constexpr double kSumTier = 32;
constexpr double kMomentTier = 4096;

// The directory of the tables: tests/data beside this file's directory.
inline std::filesystem::path data_dir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

// A table: the header's columns and the rows as strings. Lines that start
// with '#' are the table's description.
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;

  std::size_t column(const std::string& name) const {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (columns[k] == name) return k;
    }
    throw std::runtime_error("no column " + name);
  }
};

inline Table read_table(const std::string& file) {
  const std::filesystem::path path = data_dir() / file;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  Table t;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    if (t.columns.empty()) {
      t.columns = cells;
    } else {
      t.rows.push_back(cells);
    }
  }
  return t;
}

// A number of the tables: decimals that read back exactly, inf, -inf, nan.
inline double number(const std::string& s) {
  if (s == "inf") return kInf;
  if (s == "-inf") return -kInf;
  if (s == "nan") return kNan;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') {
    throw std::runtime_error("not a number: " + s);
  }
  return v;
}

// A curve of curves.csv.
struct NamedCurve {
  std::string name;
  korvath_curve curve;
};

inline void PrintTo(const NamedCurve& c, std::ostream* os) { *os << c.name; }

inline const std::vector<NamedCurve>& table_curves() {
  static const std::vector<NamedCurve> curves = [] {
    const Table t = read_table("curves.csv");
    std::vector<NamedCurve> out;
    for (const auto& r : t.rows) {
      korvath_curve c{};
      c.family = std::atoi(r[t.column("family")].c_str());
      // the parameters are float values written exactly
      c.gamma = static_cast<float>(number(r[t.column("gamma")]));
      c.delta = static_cast<float>(number(r[t.column("delta")]));
      c.lambda = static_cast<float>(number(r[t.column("lambda")]));
      c.xi = static_cast<float>(number(r[t.column("xi")]));
      out.push_back({r[t.column("name")], c});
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

// The error of got against want in units of eps * scale (0 when they are
// equal, infinities and signed zeros alike; infinite when a zero scale asks
// for the exact value and does not get it, or got is NaN). Subnormal results
// are allowed two units of the least subnormal besides.
inline double scaled_error(double got, double want, double scale) {
  if (got == want) return 0;
  if (std::isnan(got) || std::isnan(want)) return kInf;
  const double d = std::fabs(got - want);
  const double slack = 2 * std::numeric_limits<double>::denorm_min();
  if (d <= slack) return 0;
  if (scale == 0 || !std::isfinite(d)) return kInf;
  return (d - slack) / (eps * scale);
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
