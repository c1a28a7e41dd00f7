/* SPDX-License-Identifier: MIT */
/*
 * korvath_data.h - from data to a Johnson curve: sample moments, sample
 * quantiles, the fit by moments or by four percentiles, and the goodness of
 * fit of a curve to a sample, in double precision.
 *
 * Part of libkorvath_curves; the conventions of korvath_curves.h hold here:
 * every function returns a status (KORVATH_OK or a KORVATH_E_* code, worded
 * by korvath_status_text), and a result struct carries the status again with
 * a message that says what was wrong and where (the index of the first bad
 * value, counted from 0). The data are never modified.
 *
 * Memory. The moments need none. Quantiles, the percentile fit and the
 * goodness of fit work on a sorted copy of the data: they take a caller's
 * work array of n doubles, or, when work is NULL, allocate one for the call
 * and free it before they return (KORVATH_E_ARGUMENT with the message "out of
 * memory" when that fails). Nothing is kept between calls; every function is
 * reentrant.
 */
#ifndef KORVATH_DATA_H
#define KORVATH_DATA_H

#include <stddef.h>
#include <stdint.h>

#include "korvath_curves.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sample moments ----
 * The estimators of skewness and kurtosis:
 *   KORVATH_PLAIN (the default): the moments of the sample itself, taken as a
 *     distribution: sd = sqrt(m2), skew g1 = m3 / m2^1.5, kurt b2 = m4 / m2^2,
 *     with m_k the k-th central moment with divisor n. They are the default
 *     because they are always the moments of a distribution (kurt >= skew^2
 *     + 1 holds for every sample), so the moment fit always finds a curve,
 *     and the fitted curve has exactly the moments of the empirical one.
 *   KORVATH_CORRECTED: sd with divisor n - 1, G1 = g1 sqrt(n (n - 1)) /
 *     (n - 2) and kurt = G2 + 3 with G2 = ((n + 1) (b2 - 3) + 6) (n - 1) /
 *     ((n - 2) (n - 3)), as spreadsheets and SAS report them. They are
 *     unbiased for normal samples, but for small samples they can fall below
 *     the line kurt = skew^2 + 1, where no curve exists.
 * Weights (optional, NULL for none) are frequency weights: a value with
 * weight 2 counts as two values; n in the corrected formulas is the sum of
 * the weights. They must be finite and >= 0; a value of weight 0 is left
 * out, but must still be finite.
 *
 * Method: the data are taken in blocks of 1024 values; each block's central
 * sums are formed about its own mean (two passes over the block while it is
 * in cache), and the blocks are merged pairwise with the exact update
 * formulas of Chan, Golub and LeVeque (1979) and Pebay (2008), the mean kept
 * as an unevaluated sum of two doubles. So a large offset (1e9 + noise) costs
 * no accuracy, and the rounding error grows with log n; the data are read
 * once from memory. The central sums are kept in units of a power of two
 * near the spread, so a spread of 1e-200 or 1e200 costs nothing either.
 * Measured: relative error below 1e-13 in sd, skew and kurt against
 * compensated long-double sums, for 1e9 + uniform noise, 1e12 + noise of
 * 1e-2, 10^7 normal values, sorted data and a leading outlier. */
enum { KORVATH_PLAIN = 0, KORVATH_CORRECTED = 1 };

typedef struct korvath_sample {
  korvath_moments moments; /* mean, sd, skew, kurt (beta2: 3 for normal) */
  double count;            /* values used, or the sum of their weights */
  double min, max;         /* the smallest and largest value used */
  int32_t estimator;       /* KORVATH_PLAIN or KORVATH_CORRECTED */
  int32_t status;          /* the return value */
  /* "" on success, else what was wrong */
  char message[KORVATH_MESSAGE_SIZE];
} korvath_sample;

/* Errors: KORVATH_E_ARGUMENT for a NULL pointer, an unknown estimator, a
 * negative or non-finite weight, fewer than four values (of positive
 * weight), all values equal (zero spread) or a weight sum <= 3 for the
 * corrected estimators; KORVATH_E_NOT_FINITE for a NaN or infinite value;
 * KORVATH_E_RANGE when the values lie so far apart (beyond the double range)
 * that their moments cannot be held. On success every moment is finite. */
KORVATH_CURVES_API int korvath_sample_moments(const double *x,
                                              const double *weights, size_t n,
                                              int estimator,
                                              korvath_sample *out);

/* Sample quantiles of x at the probabilities p[0 .. np-1] into q, by the
 * midpoint rule: with the sorted values x(1) <= ... <= x(n), the quantile at
 * p is x(h) at the position h = n p + 1/2, interpolated linearly between
 * neighbours and held at x(1) below h = 1 and at x(n) above h = n (Hazen's
 * plotting positions, the sample quantile of Slifker and Shapiro). x must be
 * finite (KORVATH_E_NOT_FINITE), n >= 1 and every p in [0, 1]
 * (KORVATH_E_ARGUMENT). work: NULL or n doubles. */
KORVATH_CURVES_API int korvath_sample_quantiles(const double *x, size_t n,
                                                const double *p, double *q,
                                                size_t np, double *work);

/* ---- Fits from data ---- */
enum { KORVATH_BY_MOMENTS = 0, KORVATH_BY_PERCENTILES = 1 };

/* The normal point of the percentile fit when z = 0 is passed: z = 0.524,
 * so that the four points -3z, -z, z, 3z are the 5.8, 30, 70 and 94.2 %
 * points. The outer points then lie as far out as a sample of a hundred
 * values still estimates them (about six values beyond each), which is far
 * enough to tell the families apart; 3z = 1.572 also keeps the inner points
 * near the quartiles, where sample quantiles are most stable. */
#define KORVATH_PERCENTILE_Z 0.524

/* The least sample size for which the percentile fit is steady at the
 * default z: below it the fit succeeds with a warning in its message. */
#define KORVATH_PERCENTILE_MIN_N 100

typedef struct korvath_data_fit {
  korvath_curve curve; /* the fitted curve */
  int32_t status; /* the return value; KORVATH_W_SUBSTITUTE as korvath_fit */
  int32_t method; /* KORVATH_BY_MOMENTS or KORVATH_BY_PERCENTILES */
  /* Moment fit: jnsn_'s fault (-1 where none was called), and for the exact
   * fit whether it converged, its Newton steps and its largest moment error
   * (as korvath_exact; converged 1, iterations 0, max_error NaN without
   * exact). */
  int32_t core_fault;
  int32_t converged;
  int32_t iterations;
  double max_error;
  /* Moment fit: the sample moments it used. */
  korvath_sample sample;
  /* Percentile fit: z, the sample quantiles at -3z, -z, z, 3z, and the
   * ratio m n / p^2 that chose the family (NaN for the moment fit). */
  double z;
  double quantiles[4];
  double ratio;
  /* The number of data values on or beyond the lower and upper end of the
   * fitted curve's range (SL and SB curves only; 0 otherwise). */
  size_t below, above;
  /* "" or a warning on success, the error otherwise */
  char message[KORVATH_MESSAGE_SIZE];
} korvath_data_fit;

/* The fit by moments: korvath_sample_moments(x, weights, n, estimator), then
 * korvath_fit, or korvath_fit_exact when exact is nonzero, on those moments.
 * Errors are those of the two steps; the message says which. */
KORVATH_CURVES_API int korvath_fit_data_moments(const double *x,
                                                const double *weights, size_t n,
                                                int estimator, int exact,
                                                korvath_data_fit *out);

/* The fit by four percentiles (Slifker and Shapiro, Technometrics 22, 1980):
 * the sample quantiles x1 < x2 < x3 < x4 at the normal points -3z, -z, z, 3z
 * (korvath_sample_quantiles), m = x4 - x3, n = x2 - x1, p = x3 - x2, and the
 * family from the ratio m n / p^2: above 1 SU, below 1 SB, within 1e-9 of 1
 * SL (lambda +1 when m >= n), and the normal curve when in addition m / p
 * and n / p are within 1e-9 of 1. The four parameters follow in closed form
 * (korvath_fit_quantiles), so the curve passes through the four points.
 *
 * Limits. It needs at least four values, and distinct quantiles
 * (KORVATH_E_ARGUMENT naming the tied points for data with many ties); the
 * outer points are the 5.8 and 94.2 % points for the default z, so a sample
 * of fewer than about a hundred values gives them only roughly, and the fit
 * describes the middle 88 % of the data. Near a ratio of 1 the SU and SB
 * forms tend to the SL curve, with large lambda and xi whose rounding costs
 * digits of the curve's quantiles. An SB or SL bound can fall inside
 * the data: the curve is returned as fitted, the values beyond it counted
 * in below / above and named in the message (their normal scores are -inf
 * or +inf, so the Anderson-Darling statistic is infinite). With fewer
 * than KORVATH_PERCENTILE_MIN_N values the message says (after those
 * values, if any) that the fit is rough.
 * z: the normal point, 0 for KORVATH_PERCENTILE_Z; finite, > 0 and with
 * 3 z <= 5 (beyond the 99.99997 % point no sample gives a quantile).
 * KORVATH_E_NO_CURVE when the four points have no curve in double (a ratio
 * m n / p^2 that overflows, for points at the ends of the double range).
 * work: NULL or n doubles. */
KORVATH_CURVES_API int korvath_fit_data_percentiles(const double *x, size_t n,
                                                    double z, double *work,
                                                    korvath_data_fit *out);

/* The closed forms alone: the curve through the four points q[0] < q[1] <
 * q[2] < q[3] at the normal points -3z, -z, z, 3z (KORVATH_E_ARGUMENT unless
 * they increase strictly and are finite). below and above are 0. */
KORVATH_CURVES_API int korvath_fit_quantiles(const double q[4], double z,
                                             korvath_data_fit *out);

/* ---- Goodness of fit ----
 * The normal scores z_i of the sample under the curve (korvath_normal_score)
 * should be a standard normal sample; with u_i = Phi(z_(i)) sorted,
 *   Kolmogorov-Smirnov  D = max_i max(i/n - u_i, u_i - (i-1)/n),
 *   Anderson-Darling    A^2 = -n - (1/n) sum (2i - 1) (ln u_i + ln(1 - u_(n+1-i))),
 * the logarithms from the normal log cdf, so that far tails keep their
 * weight. p-values hold for a curve fixed in advance, not fitted from these
 * data: KS by the limiting distribution with Stephens' (1970) correction
 * D (sqrt(n) + 0.12 + 0.11 / sqrt(n)), AD by the limiting distribution
 * (Marsaglia and Marsaglia, J. Stat. Software 9, 2004). Measured by
 * simulation (10^5 samples each of n = 5 to 200): the AD p-value within
 * 0.005 of the true level, the KS p-value within 0.005 below 0.2 and
 * within 0.025 above (it is an approximation there). When the curve's parameters were fitted from the same data
 * (fitted nonzero), the statistics are smaller than under that null and no
 * tabulated distribution applies to Johnson fits: the p-values are NaN, and
 * the statistics serve to compare fits. */
typedef struct korvath_gof {
  double count;        /* n */
  double ks;           /* D */
  double ks_pvalue;    /* NaN when fitted */
  double ad;           /* A^2; +inf when a value lies outside the range */
  double ad_pvalue;    /* NaN when fitted */
  size_t below, above; /* values outside the range of an SL or SB curve */
  int32_t status;
  char message[KORVATH_MESSAGE_SIZE];
} korvath_gof;

/* Errors: KORVATH_E_CURVE for an invalid curve, KORVATH_E_NO_TRANSFORM for a
 * two-point curve, KORVATH_E_NOT_FINITE for a NaN or infinite value,
 * KORVATH_E_ARGUMENT for n < 1 or a NULL pointer. work: NULL or n doubles. */
KORVATH_CURVES_API int korvath_goodness_of_fit(const korvath_curve *c,
                                               const double *x, size_t n,
                                               int fitted, double *work,
                                               korvath_gof *out);

/* ---- Likelihood ----
 * The log-likelihood of a curve for data: the sum of w_i ln f(x_i), with
 * ln f = ln phi(z(x)) + ln dz/dx (korvath_logpdf), for a two-point curve the
 * log of the probability mass at x_i. A value outside the range of an SL or
 * SB curve (or off the two points) makes it -inf. Weights (NULL for none)
 * are frequency weights, finite and >= 0: a value of weight 2 counts twice,
 * one of weight 0 is left out (it must still be finite). The terms are
 * added with a compensated sum. n = 0 gives 0.
 * Errors (nothing written to out): KORVATH_E_ARGUMENT for a NULL pointer or
 * a negative or non-finite weight, KORVATH_E_CURVE for an invalid curve,
 * KORVATH_E_NOT_FINITE for a NaN or infinite value. */
KORVATH_CURVES_API int korvath_log_likelihood(const korvath_curve *c,
                                              const double *x,
                                              const double *weights, size_t n,
                                              double *out);

enum { KORVATH_BY_LIKELIHOOD = 2 };

/* A maximum-likelihood fit: the curve (fit.method KORVATH_BY_LIKELIHOOD,
 * fit.sample.count, min and max the data's, its moments NaN), the
 * log-likelihood lnL of the data under it, the number k of parameters
 * estimated, AIC = 2k - 2 lnL and BIC = k ln n - 2 lnL. */
typedef struct korvath_likelihood_fit {
  korvath_data_fit fit;
  double log_likelihood;
  double aic;
  double bic;
  int32_t parameters;
  /* KORVATH_BY_MAXIMUM (a maximum of the likelihood), KORVATH_BY_SPACINGS
   * (the maximum product of spacings, where the likelihood has none) or
   * KORVATH_BY_LIMIT (the likelihood rises toward a limiting family, which
   * the message names; the curve is far along that path). */
  int32_t estimator;
  int32_t iterations; /* Newton steps on the whole sample */
  /* Which of (gamma, delta, lambda, xi) were estimated (1) or fixed (0),
   * their standard errors from the observed information at the maximum
   * (0 for a fixed parameter), and their covariance matrix, row-major in
   * that order (0 in the rows and columns of fixed parameters). NaN where
   * the information is not invertible or the estimator is not the
   * likelihood's maximum. The covariance is in the data's units squared:
   * for data beyond about 1e154 or below 1e-154 its entries in lambda and
   * xi overflow or underflow; the standard errors and the correlation do
   * not. */
  int32_t estimated[4];
  double standard_error[4];
  double covariance[16];
  /* The correlation matrix of the same parameters, row-major in the same
   * order: 1 on the diagonal of estimated parameters, 0 in the rows and
   * columns of fixed ones, NaN where the covariance is NaN. Together with
   * the standard errors it carries the covariance at any data scale
   * (covariance[4i+j] = standard_error[i] correlation[4i+j]
   * standard_error[j]); the delta-method intervals read these two. */
  double correlation[16];
} korvath_likelihood_fit;

enum { KORVATH_BY_MAXIMUM = 0, KORVATH_BY_SPACINGS = 1, KORVATH_BY_LIMIT = 2 };

/* The maximum-likelihood curve of a family whose range is known, so that
 * only gamma and delta (k = 2) are estimated. With h_i the data mapped to
 * the normal scale and mean(h), sd(h) (divisor n) their mean and spread,
 * z = gamma + delta h is standard normal at
 *   delta = 1 / sd(h),  gamma = -delta mean(h)
 * (the Jacobian does not depend on gamma and delta), in closed form:
 *   KORVATH_NORMAL: h = x; written as gamma 0, delta 1 / sd, xi the mean;
 *     lower and upper are ignored.
 *   KORVATH_SL: the threshold lower (lambda +1, upper +inf) or upper (lambda
 *     -1, lower -inf): h = ln |x - threshold|; exactly one bound finite.
 *   KORVATH_SB: h = ln((x - lower) / (upper - x)), xi = lower, lambda =
 *     upper - lower; both bounds finite, lower < upper.
 * Errors (KORVATH_E_ARGUMENT, the message names the argument or the value
 * by its index counted from 0): a NULL pointer, fewer than two values, a
 * family other than these three, bounds that are NaN, not finite where
 * they must be, or not ordered, a value on or beyond a bound (or within the
 * rounding of lambda of the upper end), values whose h are all equal;
 * KORVATH_E_NOT_FINITE for a NaN or infinite value; KORVATH_E_NO_CURVE when
 * delta overflows. The data are read twice; nothing is allocated. */
KORVATH_CURVES_API int korvath_fit_mle_known(const double *x, size_t n,
                                             int family, double lower,
                                             double upper,
                                             korvath_likelihood_fit *out);

/* The known range of an SL curve of threshold t for the data x, as the
 * hosts read a threshold: below the data (lower = t, upper = +inf, lambda
 * +1) unless every value lies below t (lower = -inf, upper = t, lambda -1),
 * for korvath_fit_mle_known and the bootstrap's method. Values on both
 * sides are left to korvath_fit_mle_known to refuse, naming the first.
 * KORVATH_E_ARGUMENT for a NULL pointer or a t that is not finite. */
KORVATH_CURVES_API int korvath_threshold_range(const double *x, size_t n,
                                               double threshold,
                                               double *lower, double *upper);

/* The maximum-likelihood curve of a family with its range estimated too:
 *   KORVATH_NORMAL: the mean and the sd with divisor n (k = 2);
 *   KORVATH_SL: gamma, delta and the threshold xi (k = 3), on the side of
 *     the data that gives the larger likelihood (lambda +1: a lower
 *     threshold, -1: an upper one);
 *   KORVATH_SU: gamma, delta, lambda, xi (k = 4);
 *   KORVATH_SB: gamma, delta and both bounds (k = 4).
 * For each location and scale the best gamma and delta are in closed form
 * (as in korvath_fit_mle_known), so the search is over the location and
 * scale alone: a start from the family's percentile and moment fits, a
 * Nelder-Mead search on a thinned sample, then Newton steps with the exact
 * derivatives on the whole sample. A fitted bound never lies inside the
 * data. The likelihood of SL and SB is unbounded as a bound approaches the
 * nearest value: where it has no local maximum with the bounds outside the
 * data, the curve maximises the product of spacings (Cheng and Amin, JRSS B
 * 45, 1983; Ranneby, Scand. J. Stat. 11, 1984), a consistent estimator that
 * does not degenerate (estimator KORVATH_BY_SPACINGS). Where the likelihood
 * rises toward a limiting family (an SL curve toward the normal, SU or SB
 * toward SL), the curve is far along that path (KORVATH_BY_LIMIT) and the
 * message names the limit, whose own fit is the better choice.
 * Errors: as korvath_fit_mle_known (at least 2 values for the normal
 * curve, 5 for the others; a family among these four); KORVATH_E_NO_CURVE
 * when no search finds a curve; KORVATH_E_RANGE when the values lie so far
 * apart (beyond half the double range) that the fit's log-likelihood is
 * not finite. The covariance of data whose scale squared leaves the double
 * range (beyond about 1e154, below 1e-154) overflows or underflows; the
 * standard errors are formed without the squares. work: NULL or n
 * doubles. */
KORVATH_CURVES_API int korvath_fit_mle(const double *x, size_t n, int family,
                                       double *work,
                                       korvath_likelihood_fit *out);

/* Confidence intervals for the percentage points x_p = ppf(p) of a
 * likelihood fit (korvath_fit_mle or korvath_fit_mle_known), by the delta
 * method: var x_p = g' V g with g the gradient of x_p in the estimated
 * parameters and V their covariance (formed as u' R u with u_j = g_j se_j
 * and R the correlation, so that no data-scaled number is squared); the
 * interval is x_p -/+ z se with z the normal point of (1 + level) / 2, cut
 * at the curve's range. estimate, lower, upper: np doubles each (any may
 * be NULL). level in (0, 1).
 * Errors: KORVATH_E_ARGUMENT for a NULL pointer, a level outside (0, 1), a
 * p outside [0, 1] (a p of 0 or 1 gives the range's end as the estimate
 * and NaN for lower and upper), or
 * a fit without standard errors (a fit by spacings or toward a limit);
 * KORVATH_E_CURVE for a fit that failed. */
KORVATH_CURVES_API int korvath_quantile_intervals(
    const korvath_likelihood_fit *fit, const double *p, size_t np, double level,
    double *estimate, double *lower, double *upper);

/* ---- The choice of family ----
 * Every fit of the sample side by side, each with its log-likelihood, AIC,
 * BIC and its KS and Anderson-Darling statistics (fitted to these data, so
 * without p-values): the maximum-likelihood fits of the normal, SL, SU and
 * SB families, then the moment fit (the core's), the exact moment fit and
 * the percentile fit. The chosen curve is the likelihood fit with the least
 * AIC (BIC when criterion is KORVATH_BIC); ties go to the fewer parameters,
 * then to the earlier row. A fit by spacings (no maximum of the
 * likelihood, as on tied or discrete data) is chosen only when no family's
 * likelihood has a maximum. A row whose fit failed has its status and NaN
 * figures; the choice needs one likelihood fit that succeeded. */
enum { KORVATH_AIC = 0, KORVATH_BIC = 1 };
enum { KORVATH_CHOICE_ROWS = 7 };

typedef struct korvath_candidate {
  korvath_curve curve;
  int32_t
      method; /* KORVATH_BY_MOMENTS, KORVATH_BY_PERCENTILES, KORVATH_BY_LIKELIHOOD */
  int32_t exact;     /* moment fit: 1 for the exact fit */
  int32_t estimator; /* likelihood fits: KORVATH_BY_MAXIMUM ...; -1 otherwise */
  int32_t status;    /* the fit's status */
  int32_t parameters;
  double log_likelihood, aic, bic, ks, ad;
  size_t below, above; /* values beyond the curve's range */
  /* the fit's message: why it failed, or its warning ("" when none) */
  char message[KORVATH_MESSAGE_SIZE];
} korvath_candidate;

typedef struct korvath_choice {
  int32_t criterion;
  int32_t chosen; /* the row of the chosen curve, -1 when none */
  int32_t rows;   /* KORVATH_CHOICE_ROWS */
  korvath_candidate table[KORVATH_CHOICE_ROWS];
  korvath_likelihood_fit best; /* the chosen likelihood fit in full */
  int32_t status;
  char message[KORVATH_MESSAGE_SIZE];
} korvath_choice;

/* Errors: those of the data (KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT for
 * fewer than 5 values or a bad criterion), KORVATH_E_NO_CURVE when no
 * likelihood fit succeeded. work: NULL or n doubles. */
KORVATH_CURVES_API int korvath_choose_family(const double *x, size_t n,
                                             int criterion, double *work,
                                             korvath_choice *out);

/* ---- Parametric bootstrap ----
 * Resamples of size n drawn from the fitted curve, each refitted by the
 * same method, give the null distribution of the KS and Anderson-Darling
 * statistics of a fit to its own data (the p-value is (1 + the number of
 * resamples at least as large) / (1 + the resamples whose refit
 * succeeded)), and percentile
 * intervals for the percentage points. The method of the fit:
 *   method KORVATH_BY_MOMENTS (exact 0 or 1), KORVATH_BY_PERCENTILES (z,
 *   0 for the default), KORVATH_BY_LIKELIHOOD (family, or -1 for the
 *   choice by AIC; lower and upper the known bounds, NaN for free ones),
 *   KORVATH_BY_TRANSFORM (the best candidate of the transformation to
 *   normality on the default grid, korvath_johnson_transform).
 * The streams are seeded from seed and the replicate's index, so the result
 * does not depend on threads (0: the machine's cores). */
enum { KORVATH_BY_TRANSFORM = 3 };

typedef struct korvath_method {
  int32_t method;
  int32_t exact;
  int32_t family;
  double z;
  double lower, upper;
} korvath_method;

typedef struct korvath_bootstrap {
  korvath_curve curve; /* the fit to the data */
  double ks, ad;       /* its statistics */
  double ks_pvalue, ad_pvalue;
  size_t replicates; /* requested */
  size_t failed;     /* resamples whose refit failed (left out) */
  int32_t status;
  char message[KORVATH_MESSAGE_SIZE];
} korvath_bootstrap;

/* p, lower, upper: np probabilities in (0, 1) and the interval ends at
 * level (np may be 0 and the arrays NULL). replicates >= 19. Errors: those
 * of the fit on the data, KORVATH_E_ARGUMENT for a bad method, level,
 * p or replicates. */
KORVATH_CURVES_API int korvath_bootstrap_fit(
    const double *x, size_t n, const korvath_method *how, size_t replicates,
    uint64_t seed, int threads, const double *p, size_t np, double level,
    double *lower, double *upper, korvath_bootstrap *out);

/* ---- Normality, the transformation to normality, capability ----
 * The Anderson-Darling test of normality with the mean and variance
 * estimated: with the sample mean and sd (divisor n - 1), A^2 as in
 * korvath_goodness_of_fit of the normal curve at them, the modified
 * statistic A* = A^2 (1 + 0.75 / n + 2.25 / n^2) and its p-value by the
 * piecewise formula of D'Agostino and Stephens (Goodness-of-Fit Techniques,
 * 1986, table 4.9):
 *   A* < 0.2:         1 - exp(-13.436 + 101.14 A* - 223.73 A*^2)
 *   0.2 <= A* < 0.34: 1 - exp(-8.318 + 42.796 A* - 59.938 A*^2)
 *   0.34 <= A* < 0.6: exp(0.9177 - 4.279 A* - 1.38 A*^2)
 *   A* >= 0.6:        exp(1.2937 - 5.709 A* + 0.0186 A*^2)
 * (held at its least value beyond A* = 153.47, where the last form turns).
 * It needs n >= 8. */
typedef struct korvath_normality {
  double count;
  double mean, sd;    /* the estimates (sd with divisor n - 1) */
  double ad;          /* A^2 */
  double ad_modified; /* A* */
  double pvalue;
  int32_t status;
  char message[KORVATH_MESSAGE_SIZE];
} korvath_normality;

/* Errors: KORVATH_E_NOT_FINITE for a NaN or infinite value,
 * KORVATH_E_ARGUMENT for a NULL pointer, fewer than 8 values or no spread,
 * KORVATH_E_RANGE for a spread below the least normal double or values so
 * far apart that their moments leave the double range. work: NULL or n
 * doubles. */
KORVATH_CURVES_API int korvath_normality_test(const double *x, size_t n,
                                              double *work,
                                              korvath_normality *out);

/* The transformation to normality (Chou, Polansky and Mason, J. Quality
 * Technology 30, 1998, with the Anderson-Darling test for Shapiro-Wilk's):
 * for every z of the grid z_from, z_from + z_step, ... <= z_to, the
 * percentile fit through the sample quantiles at -3z, -z, z, 3z
 * (korvath_fit_quantiles: the family from the ratio, the parameters in
 * closed form), the data's normal scores under it, and the normality test
 * of those scores; a candidate with a value on or beyond a fitted bound is
 * invalid (never clipped). The transformation kept is the valid candidate
 * with the largest p-value; it is adequate when that p-value reaches the
 * criterion. The defaults (0 for each): criterion 0.10, the grid 0.25 to
 * 1.25 in steps of 0.01. */
typedef struct korvath_transform_row {
  double z;
  korvath_curve curve;
  int32_t valid;     /* 0: a value beyond a bound, or no curve */
  int32_t status;    /* of the percentile fit */
  double ad, pvalue; /* of the normal scores (NaN when invalid) */
} korvath_transform_row;

typedef struct korvath_transformation {
  korvath_curve curve; /* the transformation: z = its normal score */
  double z;            /* its point of the grid */
  double criterion;
  double ad_before, p_before; /* the test of the data themselves */
  double ad_after, p_after;   /* of the transformed data */
  int32_t adequate;           /* 1 when p_after >= criterion */
  int32_t needed; /* 0 when the data themselves pass (p_before >= criterion) */
  size_t candidates, valid; /* grid points, and those that gave a curve */
  int32_t status;
  char message[KORVATH_MESSAGE_SIZE]; /* "" or what the answer means */
} korvath_transformation;

/* table: NULL, or room for table_size rows (the grid's rows up to that
 * many are written; out->candidates says how many the grid has). Errors:
 * those of the normality test, KORVATH_E_ARGUMENT for a bad criterion (not
 * in (0, 1)) or grid (z_from > 0, z_step > 0, z_from <= z_to, 3 z_to <= 5,
 * at most 100000 points). No adequate transformation is status KORVATH_OK
 * with adequate 0 and the best candidate, or no curve (family -1) when none
 * was valid. work: unused (NULL); the search allocates three copies of the
 * data. */
KORVATH_CURVES_API int korvath_johnson_transform(
    const double *x, size_t n, double criterion, double z_from, double z_to,
    double z_step, double *work, korvath_transform_row *table,
    size_t table_size, korvath_transformation *out);

/* Process capability from the specification limits lsl and usl (either
 * may be NaN for a one-sided limit, not both) and an optional target (NaN
 * for none), for the curve c fitted to the data x:
 *   from the curve's percentage points (ISO 22514-2's percentile method),
 *     with X_l, X_m, X_u the 0.135 %, 50 % and 99.865 % points (exactly
 *     Phi(-3), 1/2 and Phi(3), so that a normal curve gives the normal
 *     formulas):
 *     Pp = (usl - lsl) / (X_u - X_l), Ppu = (usl - X_m) / (X_u - X_m),
 *     Ppl = (X_m - lsl) / (X_m - X_l), Ppk = min(Ppl, Ppu), and with a
 *     target T, Ppm = (usl - lsl) / (6 sqrt(((X_u - X_l) / 6)^2 + (X_m - T)^2));
 *   on the transformed scale: the limits and the data mapped by the
 *     curve's normal score, the indices of the normal case from the scores'
 *     mean m and sd s: Pp = (zu - zl) / 6s, Ppu = (zu - m) / 3s, Ppl = (m -
 *     zl) / 3s, Ppk their least;
 *   the expected fraction below lsl (cdf), above usl (sf, directly, so that
 *   parts per billion keep their digits) and outside, in parts per million,
 *   beside the observed fractions of the data.
 * An index that needs a missing limit is NaN. Errors: KORVATH_E_CURVE,
 * KORVATH_E_NO_TRANSFORM for a two-point curve, KORVATH_E_NOT_FINITE,
 * KORVATH_E_ARGUMENT (both limits missing, lsl >= usl, n < 2). */
typedef struct korvath_capability {
  double lsl, usl, target;
  double x_lower, x_median, x_upper;        /* the 0.135, 50, 99.865 % points */
  double pp, ppk, ppl, ppu, ppm;            /* percentile method */
  double z_lsl, z_usl;                      /* the limits' normal scores */
  double score_mean, score_sd;              /* of the data's normal scores */
  double t_pp, t_ppk, t_ppl, t_ppu;         /* on the transformed scale */
  double ppm_below, ppm_above, ppm_outside; /* expected, from the curve */
  double observed_below, observed_above, observed_outside; /* ppm */
  double count;
  int32_t status;
  char message[KORVATH_MESSAGE_SIZE];
} korvath_capability;

/* Confidence intervals for the percentile method's indices of a likelihood
 * fit (korvath_fit_mle or korvath_fit_mle_known), by the delta method: each
 * index is a function of the estimated parameters through the curve's
 * three points, its variance g' V g with V the fit's covariance (Ppk's is
 * that of the smaller of Ppl and Ppu at the estimate); the interval is the
 * index -/+ z se, z the normal point of (1 + level) / 2. estimate, lower,
 * upper: five doubles each (Pp, Ppk, Ppl, Ppu, Ppm; NaN where a limit or the
 * target is missing; any pointer may be NULL). Errors: KORVATH_E_ARGUMENT
 * for a NULL fit, a level outside (0, 1), limits as for
 * korvath_process_capability, or a fit without standard errors (by
 * spacings or toward a limit); KORVATH_E_CURVE for a fit that failed. */
KORVATH_CURVES_API int korvath_capability_intervals(
    const korvath_likelihood_fit *fit, double lsl, double usl, double target,
    double level, double estimate[5], double lower[5], double upper[5]);

/* Percentile intervals for the percentile method's indices (Pp, Ppk, Ppl,
 * Ppu, Ppm) by the parametric bootstrap of a fitting method (as
 * korvath_bootstrap_fit: resamples of the curve fitted to x, each refitted
 * the same way, KORVATH_BY_TRANSFORM for the transformation's curve), where
 * no formula holds. lower, upper: five doubles each (NaN where a limit or
 * the target is missing); out as korvath_bootstrap_fit's (the fit to x,
 * its statistics with their p-values, the failed refits). Errors: those of
 * korvath_bootstrap_fit, and KORVATH_E_ARGUMENT for limits as
 * korvath_process_capability refuses them. */
KORVATH_CURVES_API int korvath_bootstrap_capability(
    const double *x, size_t n, const korvath_method *how, size_t replicates,
    uint64_t seed, int threads, double lsl, double usl, double target,
    double level, double lower[5], double upper[5], korvath_bootstrap *out);

KORVATH_CURVES_API int korvath_process_capability(const korvath_curve *c,
                                                  const double *x, size_t n,
                                                  double lsl, double usl,
                                                  double target,
                                                  korvath_capability *out);

/* ---- The numbers of a fit's picture ----
 * What a histogram with the curve's density and a normal probability plot of
 * the data's normal scores show, computed once here for every host that
 * draws them (the command's --plot, Python's plot_fit, R's plot):
 *   bins, edges, counts: the histogram of x, counts[k] the values in
 *     [edges[k], edges[k + 1]), the last bin closed on both sides (as
 *     numpy.histogram counts). The width is Freedman and Diaconis' 2 IQR /
 *     n^(1/3) (IQR by korvath_sample_quantiles), widened so that there are
 *     at most KORVATH_PICTURE_BINS bins and each is at least two steps of a
 *     double wide (data at 1e9 with noise of 1e-7 keep distinct edges); 10
 *     bins when the IQR is 0; one bin [x - d, x + d] when all values are
 *     equal (d = 0.5, or two steps of a double where that is more). Edges
 *     are formed in halves, so data of 1e305 do not overflow.
 *   grid, density: KORVATH_PICTURE_GRID evenly spaced abscissae over the
 *     data's range and 5 % beyond on each side, clipped to the curve's
 *     support [lower, upper] (and to the double range), and the curve's
 *     density there (korvath_pdf), 0 where it is not finite.
 *   points, expected, scores: the normal probability plot. Of the sorted
 *     values x(0) <= ... <= x(n-1), those inside the curve's support (the
 *     ones with a finite normal score) are shown, all of them when at most
 *     KORVATH_PICTURE_POINTS, else that many order statistics evenly spaced
 *     by rank, always the smallest and the largest. For the order statistic
 *     of rank i, expected is the standard normal quantile at (i + 1/2) / n
 *     and scores its normal score under the curve.
 *   below, above: the values at or beyond the lower / upper end of an SL or
 *     SB curve's range (normal score -inf / +inf), not in the probability
 *     plot (but in the histogram).
 * A two-point curve has no density and no normal scores: its histogram is
 * as above, grid[0] <= grid[1] are its two values and density[0],
 * density[1] their probabilities (to be drawn as mass lines; density[1] is
 * 0 when the two values coincide), the other
 * grid and density entries are NaN, points is 0, and below / above count
 * the values below the smaller and above the larger of its two values.
 * Errors (message names the argument): KORVATH_E_ARGUMENT for a NULL
 * pointer, n = 0 or no memory for the copy; KORVATH_E_CURVE for an invalid
 * curve; KORVATH_E_NOT_FINITE for a value that is NaN or infinite. out is
 * written in full on success; on an error only its message is. work: NULL
 * or n doubles (the sorted copy). */
#define KORVATH_PICTURE_BINS 400    /* histogram bins at most */
#define KORVATH_PICTURE_GRID 400    /* density points */
#define KORVATH_PICTURE_POINTS 2000 /* probability-plot points at most */

typedef struct korvath_picture {
  size_t bins; /* histogram bins used */
  double edges[KORVATH_PICTURE_BINS + 1];
  double counts[KORVATH_PICTURE_BINS]; /* values in each bin */
  /* density abscissae: the data's range and 5 % beyond, clipped to the
   * curve's support */
  double grid[KORVATH_PICTURE_GRID];
  double density[KORVATH_PICTURE_GRID]; /* the density, 0 where not finite */
  size_t points;                        /* probability-plot points */
  /* standard normal quantiles at (i + 1/2) / n */
  double expected[KORVATH_PICTURE_POINTS];
  /* the sorted normal scores of those order statistics */
  double scores[KORVATH_PICTURE_POINTS];
  size_t below, above; /* values beyond the lower / upper bound, not shown */
  double lower, upper; /* the curve's support */
  char message[KORVATH_MESSAGE_SIZE];
} korvath_picture;

KORVATH_CURVES_API int korvath_picture_numbers(const korvath_curve *c,
                                               const double *x, size_t n,
                                               double *work,
                                               korvath_picture *out);

#ifdef __cplusplus
}
#endif

#endif /* KORVATH_DATA_H */
