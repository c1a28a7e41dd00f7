/* SPDX-License-Identifier: MIT */
/*
 * korvath_curves.h - the curve layer: the distribution functions of a
 * Johnson curve over arrays, the moments of a curve, checked fits and the
 * exact moment fit, in double precision.
 *
 * libkorvath_curves is built on libkorvath (the six single-precision
 * routines of korvath.h) and is the one implementation that every host (the
 * C++ header, Python, R, the korvath command) calls. A curve holds its four
 * parameters in double. The fits hand the single-precision routines the
 * standardised problem (mean 0, sd 1, the same skewness and kurtosis) and put
 * the location and scale back in double, so the user's units never pass
 * through a float.
 *
 * Conventions of every function here:
 *   - The return value is a status, KORVATH_OK (0) or one of the
 *     KORVATH_E_* codes below; korvath_status_text() words it.
 *   - Array functions take (const double *in, double *out, size_t n); in and
 *     out may be the same array. A NaN element gives a NaN result, an element
 *     outside the function's domain (a probability outside [0, 1]) NaN too;
 *     neither is an error. On an error nothing is written to out.
 *   - A curve is checked on every call (cheaply): an invalid curve is the
 *     error KORVATH_E_CURVE and nothing is written.
 *   - Nothing is allocated, printed or kept between calls; every function is
 *     reentrant.
 */
#ifndef KORVATH_CURVES_H
#define KORVATH_CURVES_H

#include <stddef.h>
#include <stdint.h>

#include "korvath.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define KORVATH_CURVES_API
#elif defined(__GNUC__)
#define KORVATH_CURVES_API __attribute__((visibility("default")))
#else
#define KORVATH_CURVES_API
#endif

/* A Johnson curve: a family (KORVATH_SL ... KORVATH_TWO_POINT) and four
 * double parameters, with the meaning korvath.h gives them, except that the
 * normal curve has an origin: z = gamma + delta (x - xi), so that a curve far
 * from 0 (a mean of 1e9 with sd 1e-3) keeps its digits (xi = 0 is the form
 * of korvath.h; the fits write gamma = 0, delta = 1 / sd, xi = mean). A
 * valid curve has finite parameters and
 *   SL: delta > 0, lambda = +1 or -1;   SU, SB: delta > 0, lambda > 0;
 *   normal: delta > 0 (lambda unused);
 *   two-point: 0 <= delta <= 1 (the weight of lambda), gamma unused. */
typedef struct korvath_curve {
  int32_t family;
  double gamma;
  double delta;
  double lambda;
  double xi;
} korvath_curve;

/* Status codes. KORVATH_OK and KORVATH_W_SUBSTITUTE come with a result;
 * every other code is an error, and the outputs are not written (except the
 * message of a korvath_fitted). */
enum {
  KORVATH_OK = 0,
  KORVATH_W_SUBSTITUTE = 1,    /* the fit failed; a substitute was fitted */
  KORVATH_E_NEGATIVE_SD = 2,   /* sd < 0 */
  KORVATH_E_IMPOSSIBLE = 3,    /* kurt < skew^2 + 1: no distribution */
  KORVATH_E_NOT_FINITE = 4,    /* an argument is NaN or infinite */
  KORVATH_E_RANGE = 5,         /* an argument beyond the range of a fit */
  KORVATH_E_NEGATIVE_KURT = 6, /* kurt < 0: kurt is beta2, not excess */
  KORVATH_E_NO_CURVE = 7,      /* the fit gave no curve with finite params */
  KORVATH_E_CURVE = 8,         /* the parameter set is not a valid curve */
  KORVATH_E_NO_TRANSFORM = 9,  /* two-point curves have no normal score */
  KORVATH_E_ARGUMENT = 10      /* a null pointer or another bad argument */
};

/* The status in words, a static string ("no fault" for KORVATH_OK). */
KORVATH_CURVES_API const char *korvath_status_text(int status);

/* The name of a family ("SL", "SU", "SB", "normal", "two-point") and its
 * label ("SU (unbounded)", ...), static strings; NULL for a code of no
 * family. */
KORVATH_CURVES_API const char *korvath_family_name(int32_t family);
KORVATH_CURVES_API const char *korvath_family_label(int32_t family);

/* KORVATH_OK when c is a valid curve, else KORVATH_E_CURVE with the reason
 * written to message (at most size bytes, always terminated; message may be
 * NULL). */
KORVATH_CURVES_API int korvath_curve_check(const korvath_curve *c,
                                           char *message, size_t size);

/* ---- Distribution functions of a curve, elementwise over arrays ----
 * x is a value of the curve, p a probability, z a standard normal variate.
 *   cdf P(X <= x), sf P(X > x) (computed directly, without 1 - cdf),
 *   ppf the inverse of cdf, isf the inverse of sf (isf(q) = ppf(1 - q)
 *   without forming 1 - q), pdf and logpdf the density (for a two-point
 *   curve the probability mass at x), logcdf and logsf their logarithms
 *   (accurate where cdf or sf underflow). normal_score is z(x), outside the
 *   range of an SL or SB curve -inf below and +inf above; from_normal is
 *   x(z). Two-point curves have no normal score (KORVATH_E_NO_TRANSFORM).
 *   from_normal of a finite z lies strictly inside the range of an SL or SB
 *   curve; ppf(0) and ppf(1) are its ends. */
KORVATH_CURVES_API int korvath_cdf(const korvath_curve *c, const double *x,
                                   double *out, size_t n);
KORVATH_CURVES_API int korvath_sf(const korvath_curve *c, const double *x,
                                  double *out, size_t n);
KORVATH_CURVES_API int korvath_logcdf(const korvath_curve *c, const double *x,
                                      double *out, size_t n);
KORVATH_CURVES_API int korvath_logsf(const korvath_curve *c, const double *x,
                                     double *out, size_t n);
KORVATH_CURVES_API int korvath_ppf(const korvath_curve *c, const double *p,
                                   double *out, size_t n);
KORVATH_CURVES_API int korvath_isf(const korvath_curve *c, const double *q,
                                   double *out, size_t n);
/* The quantiles of log probabilities: ppf_log(ln p) = ppf(p) and
 * isf_log(ln q) = isf(q), also where p or q underflow (ln p = -800) and
 * without rounding p near 1; NaN for a log probability above 0. */
KORVATH_CURVES_API int korvath_ppf_log(const korvath_curve *c,
                                       const double *log_p, double *out,
                                       size_t n);
KORVATH_CURVES_API int korvath_isf_log(const korvath_curve *c,
                                       const double *log_q, double *out,
                                       size_t n);
KORVATH_CURVES_API int korvath_pdf(const korvath_curve *c, const double *x,
                                   double *out, size_t n);
KORVATH_CURVES_API int korvath_logpdf(const korvath_curve *c, const double *x,
                                      double *out, size_t n);
KORVATH_CURVES_API int korvath_normal_score(const korvath_curve *c,
                                            const double *x, double *z,
                                            size_t n);
KORVATH_CURVES_API int korvath_from_normal(const korvath_curve *c,
                                           const double *z, double *x,
                                           size_t n);

/* Every array function above and below has this type; hosts that dispatch
 * by name find it by its name: "cdf", "sf", "logcdf", "logsf", "ppf", "isf",
 * "pdf", "logpdf", "normal_score", "from_normal", "sample_normal",
 * "sample_uniform", "ppf_log", "isf_log" (NULL for another name).
 * korvath_array_function_name(i) lists the names, NULL past the last. */
typedef int (*korvath_array_function)(const korvath_curve *c, const double *in,
                                      double *out, size_t n);
KORVATH_CURVES_API korvath_array_function
korvath_array_function_named(const char *name);
KORVATH_CURVES_API const char *korvath_array_function_name(size_t i);

/* Random variates into out from a caller's stream: from standard normal
 * variates (any curve; for a two-point curve through the normal cdf), or from
 * uniform variates on (0, 1) by the quantile. Values of an SL or SB curve lie
 * strictly inside its range. */
KORVATH_CURVES_API int korvath_sample_normal(const korvath_curve *c,
                                             const double *normal, double *out,
                                             size_t n);
KORVATH_CURVES_API int korvath_sample_uniform(const korvath_curve *c,
                                              const double *uniform,
                                              double *out, size_t n);

/* ---- Threads of the array functions and of korvath_fit_exact_many ----
 * Arrays of more than 16384 values are computed in blocks on a pool of
 * threads kept by the library; each value's result is the same whatever the
 * number of threads. The count used is, in order: the count given to
 * korvath_array_call for that call, else the process setting of
 * korvath_set_threads, else the environment variable KORVATH_THREADS (read
 * at the first call), else every processor the process may run on. A call
 * made from one of the pool's own threads runs on its caller's thread. */

/* The process setting: threads > 0 that many, 0 every processor;
 * KORVATH_E_ARGUMENT for a negative count. */
KORVATH_CURVES_API int korvath_set_threads(int threads);
/* The number of threads a call from the calling thread uses now. */
KORVATH_CURVES_API int korvath_threads(void);
/* f(c, in, out, n) on threads threads (0: the setting), for hosts that run
 * in parallel workers of their own and want one thread in each. */
KORVATH_CURVES_API int korvath_array_call(korvath_array_function f,
                                          const korvath_curve *c,
                                          const double *in, double *out,
                                          size_t n, int threads);
/* An array function over an array of curves: out[i] = f(curves[i], in[i])
 * for every i < n, on threads threads (0: the process setting, as
 * korvath_array_call), each value the bits that f gives for its curve alone
 * whatever the thread count. A run of equal consecutive curves (the same
 * family and the same bits in every parameter, as broadcasting a column of
 * curves against rows of values gives) is computed by one call of f on the
 * run, so that its vector kernels serve it. Every curve is checked before
 * anything is written: where f refuses one (f on no values returns its
 * status: KORVATH_E_CURVE for an invalid curve, KORVATH_E_NO_TRANSFORM for a
 * two-point curve and normal_score or from_normal), that status is returned,
 * the index of the first such curve written to *bad (when bad is not NULL)
 * and nothing written to out; *bad is not written otherwise. f NULL, a
 * negative threads, or curves, in or out NULL with n > 0:
 * KORVATH_E_ARGUMENT. in and out may be the same array. */
KORVATH_CURVES_API int korvath_array_call_curves(korvath_array_function f,
                                                 const korvath_curve *curves,
                                                 const double *in, double *out,
                                                 size_t n, int threads,
                                                 size_t *bad);
/* The instruction set of the array functions' vector kernels on this
 * processor: "avx512f", "avx2", "sse2", or "scalar" where there are none
 * (a static string). */
KORVATH_CURVES_API const char *korvath_simd(void);

/* The standard normal distribution itself: Phi, its upper tail, their
 * logarithms and the quantile (relative error about 1e-15, subnormal
 * probabilities included). */
KORVATH_CURVES_API double korvath_normal_cdf(double z);
KORVATH_CURVES_API double korvath_normal_sf(double z);
KORVATH_CURVES_API double korvath_normal_logcdf(double z);
KORVATH_CURVES_API double korvath_normal_quantile(double p);
/* The z with ln Phi(z) = log_p (log_p <= 0), where exp(log_p) underflows
 * too. */
KORVATH_CURVES_API double korvath_normal_quantile_log(double log_p);

/* ---- Moments ---- */
typedef struct korvath_moments {
  double mean;
  double sd;
  double skew; /* signed square root of beta1 */
  double kurt; /* beta2, 3 for the normal */
} korvath_moments;

/* The mean, sd, skewness and kurtosis of a curve, in double (closed forms;
 * quadrature for SB). A two-point curve with all mass at one value has NaN
 * skewness and kurtosis. */
KORVATH_CURVES_API int korvath_curve_moments(const korvath_curve *c,
                                             korvath_moments *out);

/* ---- Fits ---- */

/* The size of the message field of every result of the curve layer (this
 * header and korvath_data.h): room for 199 characters and the terminating
 * null. */
#define KORVATH_MESSAGE_SIZE 200

/* What a fit returns: the curve, its status (KORVATH_OK or
 * KORVATH_W_SUBSTITUTE when a curve was fitted), the fault code of the core
 * routine (jnsn_'s 0 to 3; -1 where none was called), the index of the bad
 * argument (0 mean, 1 sd, 2 skew, 3 kurt; -1 for none) and the message, which
 * names it. */
typedef struct korvath_fitted {
  korvath_curve curve;
  int32_t status;
  int32_t core_fault;
  int32_t argument;
  char message[KORVATH_MESSAGE_SIZE];
} korvath_fitted;

/* The fit of korvath.h (jnsn_) on checked moments: mean and sd finite
 * doubles (sd >= 0 and, when not 0, a normal double), skew and kurt finite
 * and within single precision, kurt >= 0. The routine is given the
 * standardised problem (mean 0, sd 1, skew and kurt rounded to float) and
 * chooses the family and the shape (gamma and delta); the location and scale
 * follow in double from that shape, so that the curve has the requested mean
 * and sd to double precision whatever their size. Moments below the
 * boundary kurt = skew^2 + 1 (tested in double) are KORVATH_E_IMPOSSIBLE;
 * moments on or so near it that the float problem falls below it give the
 * two-point curve of the skewness, in double. The curve's skewness and
 * kurtosis are the routine's (it fits closed forms near the landmarks of the
 * moment plane and substitutes where its fit fails); korvath_fit_exact meets
 * them. korvath_fit3 fits from mean, sd and skew alone (jnsn_'s three-moment
 * path). The result's status is also the return value. */
KORVATH_CURVES_API int korvath_fit(double mean, double sd, double skew,
                                   double kurt, korvath_fitted *out);
KORVATH_CURVES_API int korvath_fit3(double mean, double sd, double skew,
                                    korvath_fitted *out);
/* sufit_ and sbfit_ on checked, standardised moments, the location and scale
 * in double as for korvath_fit: KORVATH_E_NO_CURVE when the routine gives no
 * curve with finite parameters. */
KORVATH_CURVES_API int korvath_fit_su(double mean, double sd, double skew,
                                      double kurt, korvath_fitted *out);
KORVATH_CURVES_API int korvath_fit_sb(double mean, double sd, double skew,
                                      double kurt, korvath_fitted *out);

/* The first six moments about the origin, E[y] ... E[y^6], of the SB variate
 * on (0, 1) with z = gamma + delta ln(y / (1 - y)), as the SB moment fit
 * computes them in single precision (gamma and delta are rounded to float).
 * KORVATH_E_NOT_FINITE for a NaN or infinite argument, KORVATH_E_CURVE for
 * delta <= 0, KORVATH_E_RANGE where the series gives no finite, nonzero
 * moments (|gamma| / delta above 80, among others); the message names the
 * argument. Nothing is written to moments on failure. */
KORVATH_CURVES_API int korvath_sb_moments(double gamma, double delta,
                                          double moments[6], char *message,
                                          size_t size);

/* The exact fit: the curve of the Johnson system with the four moments, in
 * double throughout (the routines of korvath.h are not called). */
typedef struct korvath_exact {
  korvath_fitted fit;
  /* converged: the moments of the returned curve, computed from its
   * parameters, are within KORVATH_EXACT_TOLERANCE of the request: the mean
   * and sd within that many sd (the mean in addition within the rounding of
   * the location, 2^-52 (|xi| + |mean - xi|) / sd but no more than the
   * larger of 1e-6 and 2^-50 |mean| / sd, and the sd of a two-point curve
   * within the rounding of its two values, alike), the skewness within it,
   * the kurtosis within it of itself; and they stay within it when gamma or
   * delta moves by a unit in its last place. */
  int32_t converged;
  int32_t iterations; /* Newton steps (0 for closed-form families) */
  /* the largest of |mean error| / sd, |sd error| / sd, |skew error| and
   * |kurt error| / kurt of the returned curve, each with what a unit in the
   * last place of gamma and of delta moves it by */
  double max_error;
} korvath_exact;

/* The tolerance of korvath_exact.converged. */
#define KORVATH_EXACT_TOLERANCE 1e-10

KORVATH_CURVES_API int korvath_fit_exact(double mean, double sd, double skew,
                                         double kurt, korvath_exact *out);

/* The exact fit over n moment sets (arrays of n, out an array of n), on up to
 * threads threads of the curve layer's pool (0: the process setting,
 * korvath_set_threads or KORVATH_THREADS, every processor by default), in
 * chunks of 32 sets from a shared counter. Returns KORVATH_OK; each result
 * carries its own status. */
KORVATH_CURVES_API int korvath_fit_exact_many(
    const double *mean, const double *sd, const double *skew,
    const double *kurt, korvath_exact *out, size_t n, int threads);

/* The kurtosis of the lognormal line at skewness skew, in double. */
KORVATH_CURVES_API double korvath_lognormal_kurt(double skew);

#ifdef __cplusplus
}
#endif

#endif /* KORVATH_CURVES_H */
