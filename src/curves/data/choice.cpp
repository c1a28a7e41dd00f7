// SPDX-License-Identifier: MIT
// korvath_choose_family: every fit of a sample side by side, and the choice
// of family by an information criterion.
//
// The likelihood fits of the four continuous families are the candidates;
// the moment and percentile fits join the table for comparison, scored by
// the same log-likelihood, so that a user sees what each method gives on
// the same data. AIC = 2k - 2 lnL and BIC = k ln n - 2 lnL charge each
// parameter; a family whose fit tends to a limiting family scores no
// better than that limit (its likelihood is the limit's), so the limit,
// with fewer parameters, wins.
#include <cmath>
#include <cstring>

#include "curves/data/data.hpp"

namespace korvath::data {
namespace {

int parameters_of(const korvath_curve& c) {
  switch (c.family) {
    case KORVATH_NORMAL:
      return 2;
    case KORVATH_SL:
    case KORVATH_TWO_POINT:
      return 3;
    default:
      return 4;
  }
}

// The row's figures from its curve: lnL, AIC, BIC and the statistics of
// the curve fitted to these data. s: n doubles of scratch.
void score(const double* x, std::size_t n, double* s, korvath_candidate* row) {
  row->log_likelihood = row->aic = row->bic = row->ks = row->ad = NAN;
  if (row->status != KORVATH_OK && row->status != KORVATH_W_SUBSTITUTE) return;
  double ll;
  if (korvath_log_likelihood(&row->curve, x, nullptr, n, &ll) != KORVATH_OK) {
    return;
  }
  row->log_likelihood = ll;
  row->aic = 2 * row->parameters - 2 * ll;
  row->bic = row->parameters * std::log(static_cast<double>(n)) - 2 * ll;
  if (row->curve.family == KORVATH_TWO_POINT) return;
  korvath_gof g;
  if (korvath_goodness_of_fit(&row->curve, x, n, 1, s, &g) == KORVATH_OK) {
    row->ks = g.ks;
    row->ad = g.ad;
  }
}

void from_data_fit(const korvath_data_fit& f, int exact,
                   korvath_candidate* row) {
  *row = korvath_candidate{};
  row->curve = f.curve;
  row->method = f.method;
  row->exact = exact;
  row->estimator = -1;
  row->status = f.status;
  row->parameters = parameters_of(f.curve);
  row->below = f.below;
  row->above = f.above;
  std::memcpy(row->message, f.message, sizeof row->message);
}

int choose(const double* x, std::size_t n, int criterion, double* s,
           korvath_choice* out) {
  static constexpr int families[4] = {KORVATH_NORMAL, KORVATH_SL, KORVATH_SU,
                                      KORVATH_SB};
  korvath_likelihood_fit fits[4];
  int row = 0;
  for (int family : families) {
    korvath_likelihood_fit& f = fits[row];
    korvath_fit_mle(x, n, family, s, &f);
    korvath_candidate& r = out->table[row++];
    from_data_fit(f.fit, 0, &r);
    r.parameters = f.parameters;
    if (f.fit.status == KORVATH_OK) r.estimator = f.estimator;
  }
  korvath_data_fit d;
  korvath_fit_data_moments(x, nullptr, n, KORVATH_PLAIN, 0, &d);
  from_data_fit(d, 0, &out->table[row++]);
  korvath_fit_data_moments(x, nullptr, n, KORVATH_PLAIN, 1, &d);
  from_data_fit(d, 1, &out->table[row++]);
  korvath_fit_data_percentiles(x, n, 0, s, &d);
  from_data_fit(d, 0, &out->table[row++]);
  out->rows = row;
  for (int i = 0; i < row; ++i) score(x, n, s, &out->table[i]);
  // The least criterion among the likelihood rows; ties to the fewer
  // parameters, then to the earlier row. The criteria rest on the
  // likelihood's maximum: a fit by spacings (whose likelihood has no
  // maximum, as on tied or discrete data, where its value is a spike's)
  // is chosen only when no family has one.
  bool any_maximum = false;
  for (int i = 0; i < 4; ++i) {
    const korvath_candidate& r = out->table[i];
    any_maximum = any_maximum || (r.status == KORVATH_OK &&
                                  r.estimator != KORVATH_BY_SPACINGS);
  }
  int best = -1;
  for (int i = 0; i < 4; ++i) {
    const korvath_candidate& r = out->table[i];
    const double v = criterion == KORVATH_BIC ? r.bic : r.aic;
    if (r.status != KORVATH_OK || !std::isfinite(v)) continue;
    if (any_maximum && r.estimator == KORVATH_BY_SPACINGS) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const korvath_candidate& b = out->table[best];
    const double w = criterion == KORVATH_BIC ? b.bic : b.aic;
    if (v < w || (v == w && r.parameters < b.parameters)) best = i;
  }
  out->chosen = best;
  if (best < 0) {
    say(out->message, "no likelihood fit succeeded: %s",
        fits[0].fit.message[0] != '\0' ? fits[0].fit.message
                                       : fits[1].fit.message);
    out->status = fits[0].fit.status != KORVATH_OK ? fits[0].fit.status
                                                   : KORVATH_E_NO_CURVE;
    return out->status;
  }
  out->best = fits[best];
  std::memcpy(out->message, fits[best].fit.message, sizeof out->message);
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_choose_family(const double* x, std::size_t n,
                                     int criterion, double* work,
                                     korvath_choice* out) {
  using namespace korvath::data;
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  *out = korvath_choice{};
  out->criterion = criterion;
  out->chosen = -1;
  out->rows = KORVATH_CHOICE_ROWS;
  for (korvath_candidate& r : out->table) {
    r.status = KORVATH_E_ARGUMENT;
    r.estimator = -1;
    r.log_likelihood = r.aic = r.bic = r.ks = r.ad = NAN;
  }
  auto fail = [&](int status) {
    out->status = status;
    return status;
  };
  if (criterion != KORVATH_AIC && criterion != KORVATH_BIC) {
    say(out->message,
        "criterion %d: the choice takes KORVATH_AIC (0) or KORVATH_BIC (1)",
        criterion);
    return fail(KORVATH_E_ARGUMENT);
  }
  if (const int status = check_values(x, n, out->message);
      status != KORVATH_OK) {
    return fail(status);
  }
  if (n < 5) {
    say(out->message, "%zu value%s: the choice of family needs at least 5", n,
        n == 1 ? "" : "s");
    return fail(KORVATH_E_ARGUMENT);
  }
  Scratch s(work, n);
  if (!s.ok()) {
    say(out->message, "out of memory");
    return fail(KORVATH_E_ARGUMENT);
  }
  return choose(x, n, criterion, s.get(), out);
}
