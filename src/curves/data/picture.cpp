// SPDX-License-Identifier: MIT
// korvath_picture_numbers: the numbers a picture of a fit shows (a histogram
// with the curve's density, a normal probability plot of the normal scores),
// one rule for every host that draws them.
//
// The data are sorted once into the scratch copy: the histogram is then
// counted in one walk along the sorted values and the edges, the quartiles
// of the bin width and the plotted order statistics are read off by rank,
// and the normal scores are needed only for the plotted points. Spans are
// formed in halves (hi / 2 - lo / 2), so that data near the largest double
// keep finite widths and edges.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "curves/data/data.hpp"

namespace korvath::data {
namespace {

constexpr std::size_t most_bins = KORVATH_PICTURE_BINS;
constexpr std::size_t grid_size = KORVATH_PICTURE_GRID;
constexpr std::size_t most_points = KORVATH_PICTURE_POINTS;

// The gap from |v| to the next larger double: one step of a double there.
double step_at(double v) {
  const double a = std::fabs(v);
  return std::nextafter(a, HUGE_VAL) - a;
}

// Half the span (b - a) / 2 of a <= b, which never overflows.
double half_span(double a, double b) { return b / 2 - a / 2; }

// The number of bins for the sorted values y[0 .. n): the Freedman-Diaconis
// width 2 IQR / n^(1/3), at most most_bins, each at least two steps of a
// double wide; 10 (or fewer, by that width) when the IQR is 0.
std::size_t bin_count(const double* y, std::size_t n) {
  const double lo = y[0], hi = y[n - 1];
  const double half = half_span(lo, hi);
  const double step = step_at(std::max(std::fabs(lo), std::fabs(hi)));
  // Two steps wide: (hi - lo) / bins >= 2 step, i.e. bins <= half / step.
  const double widest = std::floor(half / step);
  const double most =
      std::max(1.0, std::min(static_cast<double>(most_bins), widest));
  const double q1 = sorted_quantile(y, n, 0.25);
  const double q3 = sorted_quantile(y, n, 0.75);
  // Half the width: (q3 - q1) / n^(1/3).
  const double half_width =
      half_span(q1, q3) * 2 / std::cbrt(static_cast<double>(n));
  if (!(half_width > 0)) return static_cast<std::size_t>(std::min(10.0, most));
  const double bins = std::ceil(half / half_width);
  return static_cast<std::size_t>(std::max(1.0, std::min(bins, most)));
}

// The histogram of the sorted values y[0 .. n) into out's bins, edges and
// counts.
void histogram(const double* y, std::size_t n, korvath_picture* out) {
  const double lo = y[0], hi = y[n - 1];
  if (lo == hi) {
    // One bin about the common value, as numpy.histogram makes it, but
    // never narrower than two steps of a double on each side.
    const double d = std::max(0.5, 2 * step_at(lo));
    out->bins = 1;
    out->edges[0] = std::isfinite(lo - d) ? lo - d : lo;
    out->edges[1] = std::isfinite(lo + d) ? lo + d : lo;
    out->counts[0] = static_cast<double>(n);
    return;
  }
  const std::size_t bins = bin_count(y, n);
  const double w = half_span(lo, hi) / static_cast<double>(bins);
  out->bins = bins;
  for (std::size_t i = 0; i < bins; ++i) {
    const double t = w * static_cast<double>(i);
    out->edges[i] = lo + t + t;
  }
  out->edges[bins] = hi;
  // Bins are [edges[k], edges[k + 1]), the last one closed.
  std::size_t k = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (k + 1 < bins && y[i] >= out->edges[k + 1]) {
      out->counts[k] = static_cast<double>(i - start);
      start = i;
      ++k;
    }
  }
  out->counts[k] = static_cast<double>(n - start);
  for (std::size_t j = k + 1; j < bins; ++j) out->counts[j] = 0;
}

// The density abscissae: [lo, hi] and 5 % of its span beyond each end,
// within the support [lower, upper] and the double range.
void density_grid(double lo, double hi, double lower, double upper,
                  korvath_picture* out) {
  const double margin = 0.05 * half_span(lo, hi);
  double a = lo - margin - margin, b = hi + margin + margin;
  if (!std::isfinite(a)) a = -DBL_MAX;
  if (!std::isfinite(b)) b = DBL_MAX;
  if (lo == hi) {
    // No span: the width of the histogram's one bin.
    a = out->edges[0];
    b = out->edges[1];
  }
  a = std::max(a, lower);
  b = std::min(b, upper);
  if (!(a < b)) a = b = std::min(std::max(lo, lower), upper);
  const double step = half_span(a, b) / static_cast<double>(grid_size - 1);
  for (std::size_t i = 0; i + 1 < grid_size; ++i) {
    const double t = step * static_cast<double>(i);
    out->grid[i] = a + t + t;
  }
  out->grid[grid_size - 1] = b;
}

// Nothing of a result but its message: every number NaN, every count 0.
void reset(korvath_picture* out) {
  std::memset(out, 0, sizeof *out);
  std::fill(std::begin(out->edges), std::end(out->edges), NAN);
  std::fill(std::begin(out->counts), std::end(out->counts), NAN);
  std::fill(std::begin(out->grid), std::end(out->grid), NAN);
  std::fill(std::begin(out->density), std::end(out->density), NAN);
  std::fill(std::begin(out->expected), std::end(out->expected), NAN);
  std::fill(std::begin(out->scores), std::end(out->scores), NAN);
  out->lower = out->upper = NAN;
}

// The two-point curve: its two values and their probabilities, the values
// below and above them.
int two_point(const korvath_curve& c, const double* y, std::size_t n,
              korvath_picture* out) {
  const double ends_p[2] = {0, 1};
  double ends[2];
  if (korvath_ppf(&c, ends_p, ends, 2) != KORVATH_OK ||
      korvath_pdf(&c, ends, out->density, 2) != KORVATH_OK) {
    say(out->message, "c: the two-point curve's values cannot be evaluated");
    return KORVATH_E_CURVE;
  }
  out->grid[0] = out->lower = ends[0];
  out->grid[1] = out->upper = ends[1];
  if (ends[0] == ends[1]) out->density[1] = 0;  // one value: one line
  out->below =
      static_cast<std::size_t>(std::lower_bound(y, y + n, ends[0]) - y);
  out->above =
      static_cast<std::size_t>(y + n - std::upper_bound(y, y + n, ends[1]));
  return KORVATH_OK;
}

int picture_numbers(const korvath_curve* c, const double* x, std::size_t n,
                    double* work, korvath_picture* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  reset(out);
  if (c == nullptr) {
    say(out->message, "c: the curve pointer is null");
    return KORVATH_E_ARGUMENT;
  }
  if (x == nullptr) {
    say(out->message, "x: the data pointer is null");
    return KORVATH_E_ARGUMENT;
  }
  if (n == 0) {
    say(out->message, "n: no values to draw");
    return KORVATH_E_ARGUMENT;
  }
  char why[KORVATH_MESSAGE_SIZE];
  if (korvath_curve_check(c, why, sizeof why) != KORVATH_OK) {
    say(out->message, "c: %s", why);
    return KORVATH_E_CURVE;
  }
  const std::size_t bad = first_not_finite(x, n);
  if (bad < n) {
    say(out->message, "x: value %zu is %g: the data must be finite numbers",
        bad, x[bad]);
    return KORVATH_E_NOT_FINITE;
  }
  Scratch s(work, n);
  if (!s.ok()) {
    say(out->message, "work: out of memory (a copy of %zu values)", n);
    return KORVATH_E_ARGUMENT;
  }
  double* y = s.get();
  std::copy(x, x + n, y);
  sort_values(y, n);
  histogram(y, n, out);
  if (c->family == KORVATH_TWO_POINT) {
    const int status = two_point(*c, y, n, out);
    if (status != KORVATH_OK) reset(out);
    return status;
  }

  // The support, and the density inside it.
  const double ends_p[2] = {0, 1};
  double ends[2];
  if (korvath_ppf(c, ends_p, ends, 2) != KORVATH_OK) {
    say(out->message, "c: the curve's range cannot be evaluated");
    return KORVATH_E_CURVE;
  }
  out->lower = ends[0];
  out->upper = ends[1];
  density_grid(y[0], y[n - 1], ends[0], ends[1], out);
  if (korvath_pdf(c, out->grid, out->density, grid_size) != KORVATH_OK) {
    say(out->message, "c: the curve's density cannot be evaluated");
    return KORVATH_E_CURVE;
  }
  for (double& v : out->density) {
    if (!std::isfinite(v)) v = 0;
  }

  // The values beyond the range: at or below the lower end, at or above the
  // upper one, where the normal score is -inf or +inf.
  count_outside_range(*c, y, nullptr, n, &out->below, &out->above);
  const std::size_t first = out->below, shown = n - out->below - out->above;
  const std::size_t m = std::min(shown, most_points);
  out->points = m;
  if (m == 0) return KORVATH_OK;
  // Ranks first + k (shown - 1) / (m - 1): evenly spaced, both ends kept.
  // The quantile at (i + 1/2) / n of the upper half is minus the one at
  // (n - i - 1/2) / n: formed from the smaller tail, the probability is
  // exact to its last bit, and the points lie symmetric about 0.
  double* p = out->expected;
  const double N = static_cast<double>(n);
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t i = first + (m == 1 ? 0 : k * (shown - 1) / (m - 1));
    out->scores[k] = y[i];
    const double r = static_cast<double>(i) + 0.5;
    p[k] = 2 * r <= N ? r / N : (N - r) / N;
  }
  const korvath_curve standard = {KORVATH_NORMAL, 0, 1, 0, 0};
  if (korvath_ppf(&standard, p, out->expected, m) != KORVATH_OK ||
      korvath_normal_score(c, out->scores, out->scores, m) != KORVATH_OK) {
    say(out->message, "c: the curve's normal scores cannot be evaluated");
    return KORVATH_E_CURVE;
  }
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t i = first + (m == 1 ? 0 : k * (shown - 1) / (m - 1));
    if (2 * (static_cast<double>(i) + 0.5) > N) out->expected[k] *= -1;
  }
  // A score that overflows inside the range (an SU tail) is left out too.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < m; ++k) {
    if (!std::isfinite(out->scores[k])) continue;
    out->expected[kept] = out->expected[k];
    out->scores[kept] = out->scores[k];
    ++kept;
  }
  for (std::size_t k = kept; k < m; ++k)
    out->expected[k] = out->scores[k] = NAN;
  out->points = kept;
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_picture_numbers(const korvath_curve* c, const double* x,
                                       std::size_t n, double* work,
                                       korvath_picture* out) {
  return korvath::data::picture_numbers(c, x, n, work, out);
}
