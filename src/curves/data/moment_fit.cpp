// SPDX-License-Identifier: MIT
// korvath_fit_data_moments: the library's moment fit (jnsn_, or the exact
// fit) on the sample moments of the data.
#include <cmath>
#include <cstring>

#include "curves/data/data.hpp"
#include "curves/family.hpp"

namespace korvath::data {
namespace {

int fit_data_moments(const double* x, const double* w, std::size_t n,
                     int estimator, int exact, korvath_data_fit* out) {
  start_fit(out, KORVATH_BY_MOMENTS);
  const int status = korvath_sample_moments(x, w, n, estimator, &out->sample);
  if (status != KORVATH_OK) {
    std::memcpy(out->message, out->sample.message, sizeof out->message);
    out->status = status;
    return status;
  }
  const korvath_moments& m = out->sample.moments;
  const char* fit_message;
  if (exact) {
    korvath_exact e;
    korvath_fit_exact(m.mean, m.sd, m.skew, m.kurt, &e);
    out->curve = e.fit.curve;
    out->status = e.fit.status;
    out->core_fault = e.fit.core_fault;
    out->converged = e.converged;
    out->iterations = e.iterations;
    out->max_error = e.max_error;
    std::memcpy(out->message, e.fit.message, sizeof out->message);
  } else {
    korvath_fitted f;
    korvath_fit(m.mean, m.sd, m.skew, m.kurt, &f);
    out->curve = f.curve;
    out->status = f.status;
    out->core_fault = f.core_fault;
    std::memcpy(out->message, f.message, sizeof out->message);
  }
  fit_message = out->message;
  if (out->status != KORVATH_OK && out->status != KORVATH_W_SUBSTITUTE) {
    // The fit names the moment it rejected; say that it is the sample's.
    char text[KORVATH_MESSAGE_SIZE];
    std::memcpy(text, fit_message, sizeof text);
    say(out->message, "the sample moments have no curve: %s", text);
    out->curve = korvath_curve{};
    return out->status;
  }
  // The values beyond the curve's range: a second pass only when a bound
  // lies within the sample's least and largest value (of positive weight).
  const korvath_curve& c = out->curve;
  const curves::params p(c);
  const double lo = out->sample.min, hi = out->sample.max;
  const bool inside_range =
      (c.family == KORVATH_SL && (c.lambda > 0 ? lo > c.xi : hi < c.xi)) ||
      (c.family == KORVATH_SB && lo > c.xi && p.below_upper(hi) > 0) ||
      (c.family != KORVATH_SL && c.family != KORVATH_SB);
  if (!inside_range) {
    count_outside_range(c, x, w, n, &out->below, &out->above);
  }
  if (out->status == KORVATH_OK) describe_outside(out);
  return out->status;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_fit_data_moments(const double* x, const double* weights,
                                        std::size_t n, int estimator, int exact,
                                        korvath_data_fit* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::data::fit_data_moments(x, weights, n, estimator, exact, out);
}
