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
  char message[200];       /* "" on success, else what was wrong */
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
  char message[200]; /* "" or a warning on success, the error otherwise */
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
 * or +inf, so the Anderson-Darling statistic is infinite).
 * z: the normal point, 0 for KORVATH_PERCENTILE_Z; finite, > 0 and with
 * 3 z <= 5 (beyond the 99.99997 % point no sample gives a quantile).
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
  char message[200];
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
} korvath_likelihood_fit;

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

#ifdef __cplusplus
}
#endif

#endif /* KORVATH_DATA_H */
