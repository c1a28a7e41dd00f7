// SPDX-License-Identifier: MIT
//
// The density next to the ends of SL and SB curves and far in the tails of
// SU curves, against tests/data/end_densities.csv (mpmath at 60 digits from
// the defining formulas, tools/truth/make_end_densities.py). There phi(z)
// alone underflows a double while dz/dx is huge, so a density formed as
// phi(z) * dz/dx comes out 0 or subnormal where the true value is a normal
// double (1e-283 at 1e-58 from the end of an SL curve); and 1 - u of an SB
// curve 1e-300 from its upper end must be formed from the end, not from u.
//
// Asserted, row by row:
//   pdf     relative error <= max(1e-13, eps (z^2 + |log f|)) where the true
//           density is a normal double; where it is subnormal or underflows
//           to 0, that relative error plus two units of the least subnormal
//           (2^-1073). The second term is what rounding z and log f to
//           double costs once the density is exp(log f): an error of one
//           rounding in z moves z^2 / 2 by about eps z^2, and exp turns an
//           absolute error in log f into the same relative error in f. So
//           1e-13 itself is asked while z^2 + |log f| < 450 (|z| up to about
//           20 for a density near 1); at z = -46.2 (phi(z) about 1e-463,
//           log f = -649, su_heavy_tiny_scale at x = -1e-182) the bound is
//           6.2e-13 and the library is measured at 3.5e-13. A flat 1e-13
//           there needs z and z^2 / 2 carried beyond a double.
//   logpdf  error <= 1e-13 max(1, |log f|): the same relative error of the
//           density where log f is small, 1e-13 relative where it is large
//           (the log of a density far below the double range stays finite).
// The worst rows of each curve, and how many exceed a flat 1e-13, are
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "korvath_curves.h"

namespace {

using namespace curves_test;

constexpr double kRelative = 1e-13;
constexpr double kSubnormalSlack =
    2 * std::numeric_limits<double>::denorm_min();

struct Row {
  double x, z, pdf, logpdf;
};

struct EndCurve {
  std::string name;
  korvath_curve curve;
  std::vector<Row> rows;
};

void PrintTo(const EndCurve& c, std::ostream* os) { *os << c.name; }

std::vector<EndCurve> end_curves() {
  const Table t = Table::read("end_densities.csv");
  std::vector<EndCurve> out;
  for (const Table::Row& r : t) {
    const std::string& name = r.text("name");
    if (out.empty() || out.back().name != name) {
      korvath_curve c{};
      c.family = r.integer("family");
      c.gamma = r.number("gamma");
      c.delta = r.number("delta");
      c.lambda = r.number("lambda");
      c.xi = r.number("xi");
      out.push_back({name, c, {}});
    }
    out.back().rows.push_back(
        {r.number("x"), r.number("z"), r.number("pdf"), r.number("logpdf")});
  }
  return out;
}

class EndDensity : public ::testing::TestWithParam<EndCurve> {};

TEST_P(EndDensity, AgreesWithMpmath) {
  const EndCurve& ec = GetParam();
  ASSERT_EQ(korvath_curve_check(&ec.curve, nullptr, 0), KORVATH_OK)
      << describe(ec.curve);
  std::vector<double> xs;
  for (const Row& r : ec.rows) xs.push_back(r.x);
  int status = -1;
  const std::vector<double> pdf = apply(korvath_pdf, ec.curve, xs, &status);
  ASSERT_EQ(status, KORVATH_OK);
  const std::vector<double> logpdf =
      apply(korvath_logpdf, ec.curve, xs, &status);
  ASSERT_EQ(status, KORVATH_OK);

  double worst_pdf = 0, worst_logpdf = 0;  // in units of the tolerance
  double worst_pdf_x = 0, worst_logpdf_x = 0;
  double worst_relative = 0;  // of the normal densities
  int beyond_flat = 0;        // normal densities beyond 1e-13 relative
  for (std::size_t k = 0; k < ec.rows.size(); ++k) {
    const Row& r = ec.rows[k];
    const std::string where = ec.name + " (" + describe(ec.curve) + ") at x " +
                              show(r.x) + ": pdf " + show(pdf[k]) + ", truth " +
                              show(r.pdf) + "; logpdf " + show(logpdf[k]) +
                              ", truth " + show(r.logpdf);
    ASSERT_FALSE(std::isnan(pdf[k]) || std::isnan(logpdf[k])) << where;
    const double relative =
        std::max(kRelative, kDoubleEps * (r.z * r.z + std::fabs(r.logpdf)));
    const double pdf_allowed =
        relative * r.pdf + (r.pdf < DBL_MIN ? kSubnormalSlack : 0);
    const double pdf_error = std::fabs(pdf[k] - r.pdf);
    EXPECT_LE(pdf_error, pdf_allowed)
        << where << " (relative error " << pdf_error / r.pdf << ")";
    const double log_allowed = kRelative * std::max(1.0, std::fabs(r.logpdf));
    const double log_error = std::fabs(logpdf[k] - r.logpdf);
    EXPECT_LE(log_error, log_allowed) << where;
    if (r.pdf >= DBL_MIN) {
      worst_relative = std::max(worst_relative, pdf_error / r.pdf);
      if (pdf_error > kRelative * r.pdf) ++beyond_flat;
    }
    if (pdf_error / pdf_allowed > worst_pdf) {
      worst_pdf = pdf_error / pdf_allowed;
      worst_pdf_x = r.x;
    }
    if (log_error / log_allowed > worst_logpdf) {
      worst_logpdf = log_error / log_allowed;
      worst_logpdf_x = r.x;
    }
  }
  std::printf(
      "  %-20s %2zu rows; pdf worst %.3g of the tolerance at x %s, relative "
      "%.2g, %d beyond 1e-13; logpdf %.3g of the tolerance at x %s\n",
      ec.name.c_str(), ec.rows.size(), worst_pdf, show(worst_pdf_x).c_str(),
      worst_relative, beyond_flat, worst_logpdf, show(worst_logpdf_x).c_str());
}

INSTANTIATE_TEST_SUITE_P(Curves, EndDensity, ::testing::ValuesIn(end_curves()),
                         [](const ::testing::TestParamInfo<EndCurve>& info) {
                           return info.param.name;
                         });

}  // namespace
