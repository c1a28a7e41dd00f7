// SPDX-License-Identifier: MIT
// korvath_johnson_transform: the search for a Johnson transformation to
// normality over a grid of percentile spacings (Chou, Polansky and Mason,
// "Transforming non-normal data to normality in statistical process
// control", J. Quality Technology 30, 1998, 133-141), with the
// Anderson-Darling test as the criterion of normality.
//
// For each z the four sample quantiles at -3z, -z, z, 3z give the family
// and the parameters in closed form (the percentile fit); the data's normal
// scores under that curve are the transformed sample, tested for normality
// with its mean and variance estimated. The sort is done once: the normal
// score is increasing, so the scores of the sorted data are sorted too.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "curves/data/data.hpp"

namespace korvath::data {
namespace {

int transform(const double* x, std::size_t n, double criterion, double z_from,
              double z_to, double z_step, korvath_transform_row* table,
              std::size_t table_size, korvath_transformation* out) {
  auto fail = [&](int status) {
    out->status = status;
    return status;
  };
  if (criterion == 0) criterion = 0.10;
  if (z_from == 0 && z_to == 0 && z_step == 0) {
    z_from = 0.25;
    z_to = 1.25;
    z_step = 0.01;
  }
  out->criterion = criterion;
  if (!(criterion > 0 && criterion < 1)) {
    say(out->message,
        "criterion = %g: a p-value strictly between 0 and 1 (0 for 0.10)",
        criterion);
    return fail(KORVATH_E_ARGUMENT);
  }
  if (!(z_from > 0) || !(z_step > 0) || !(z_from <= z_to) || !(3 * z_to <= 5)) {
    say(out->message,
        "the grid z = %g to %g in steps of %g: it needs 0 < z_from <= z_to, "
        "3 z_to <= 5 and a positive step (0, 0, 0 for 0.25 to 1.25 by 0.01)",
        z_from, z_to, z_step);
    return fail(KORVATH_E_ARGUMENT);
  }
  // The points of the grid, each z_from + i z_step (no accumulated sum).
  const double span = (z_to - z_from) / z_step;
  if (!(span < 1e5)) {
    say(out->message,
        "the grid z = %g to %g in steps of %g has %g points: "
        "at most 100000",
        z_from, z_to, z_step, span + 1);
    return fail(KORVATH_E_ARGUMENT);
  }
  const std::size_t points =
      static_cast<std::size_t>(std::floor(span * (1 + 1e-12))) + 1;
  out->candidates = points;
  korvath_normality before;
  if (const int status = korvath_normality_test(x, n, nullptr, &before);
      status != KORVATH_OK) {
    std::memcpy(out->message, before.message, sizeof out->message);
    return fail(status);
  }
  out->ad_before = before.ad;
  out->p_before = before.pvalue;
  out->needed = before.pvalue < criterion;
  std::vector<double> sorted, scores, scratch;
  try {
    sorted.assign(x, x + n);
    scores.resize(n);
    scratch.resize(n);
  } catch (const std::bad_alloc&) {
    say(out->message, "out of memory (three copies of %zu values)", n);
    return fail(KORVATH_E_ARGUMENT);
  }
  sort_values(sorted.data(), n);
  double best_p = -1;
  for (std::size_t i = 0; i < points; ++i) {
    korvath_transform_row row{};
    // (Held at z_to: z_from + i z_step can round just beyond it.)
    row.z = std::min(z_from + static_cast<double>(i) * z_step, z_to);
    row.ad = row.pvalue = NAN;
    const double zs[4] = {-3 * row.z, -row.z, row.z, 3 * row.z};
    double q[4];
    for (int j = 0; j < 4; ++j) {
      q[j] = sorted_quantile(sorted.data(), n, korvath_normal_cdf(zs[j]));
    }
    korvath_data_fit f;
    row.status = korvath_fit_quantiles(q, row.z, &f);
    if (row.status == KORVATH_OK) {
      row.curve = f.curve;
      korvath_normal_score(&f.curve, sorted.data(), scores.data(), n);
      // A value on or beyond a bound has an infinite score: invalid.
      row.valid = std::isfinite(scores[0]) && std::isfinite(scores[n - 1]);
      if (row.valid) {
        korvath_normality t;
        if (korvath_normality_test(scores.data(), n, scratch.data(), &t) ==
            KORVATH_OK) {
          row.ad = t.ad;
          row.pvalue = t.pvalue;
        } else {
          row.valid = 0;
        }
      }
    }
    if (row.valid) {
      ++out->valid;
      if (row.pvalue > best_p) {
        best_p = row.pvalue;
        out->curve = row.curve;
        out->z = row.z;
        out->ad_after = row.ad;
        out->p_after = row.pvalue;
      }
    }
    if (table != nullptr && i < table_size) table[i] = row;
  }
  if (out->valid == 0) {
    say(out->message,
        "no transformation: every candidate of the grid puts a bound inside "
        "the data or has tied sample quantiles");
    out->adequate = 0;
  } else {
    out->adequate = out->p_after >= criterion;
    if (!out->adequate) {
      say(out->message,
          "no adequate transformation: the best (z = %.3g) has p = %.3g, "
          "below the criterion %.3g",
          out->z, out->p_after, criterion);
    } else if (!out->needed) {
      say(out->message,
          "the data pass the normality test themselves (p = %.3g): no "
          "transformation is needed",
          out->p_before);
    }
  }
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_johnson_transform(
    const double* x, std::size_t n, double criterion, double z_from,
    double z_to, double z_step, double* /*work*/, korvath_transform_row* table,
    std::size_t table_size, korvath_transformation* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  *out = korvath_transformation{};
  out->z = out->ad_before = out->p_before = out->ad_after = out->p_after = NAN;
  out->curve.family = -1;
  return korvath::data::transform(x, n, criterion, z_from, z_to, z_step, table,
                                  table_size, out);
}
