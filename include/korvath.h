/* SPDX-License-Identifier: MIT */
/*
 * korvath.h - the Johnson system of frequency curves: moment fits, SB moments
 * and the normal <-> Johnson variate transformations.
 *
 * Every routine is a procedure: each argument, inputs included, is the address
 * of one of the caller's variables, and results and fault indicators come back
 * only through output arguments. Inputs are never written. The caller passes
 * distinct storage for every output: some outputs (fault indicators, resets)
 * are written before all inputs have been read. The library keeps no state,
 * allocates nothing and prints nothing; every routine is reentrant.
 *
 * A NaN result is always the quiet NaN 0x7fc00000 (whatever the compiler made
 * of NaN operands), except where an input is copied unchanged.
 *
 * A curve parameter set is a curve type with four parameters gamma, delta,
 * lambda and xi. For the continuous families z is standard normal:
 *   SL (1)      z = lambda * (gamma + delta * ln(lambda * (x - xi)))
 *               lambda = +1 or -1 is the direction, xi the bound
 *   SU (2)      z = gamma + delta * asinh((x - xi) / lambda)
 *               lambda > 0 is a scale, xi a location
 *   SB (3)      z = gamma + delta * ln((x - xi) / (xi + lambda - x))
 *               xi < x < xi + lambda
 *   normal (4)  z = gamma + delta * x
 *               lambda and xi are not used (0)
 * A two-point set (5) takes the value xi with probability 1 - delta and the
 * value lambda with probability delta; gamma is 0.
 */
#ifndef KORVATH_H
#define KORVATH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit two's-complement integer: curve types and fault codes. */
typedef int32_t korvath_int32;
/* A 32-bit truth value: the routines write 0 (false) or 1 (true) and read
 * any nonzero value as true. */
typedef int32_t korvath_flag;

/* Curve families, the values of curve_type. */
enum {
  KORVATH_SL = 1,       /* lognormal */
  KORVATH_SU = 2,       /* unbounded */
  KORVATH_SB = 3,       /* bounded */
  KORVATH_NORMAL = 4,   /* normal */
  KORVATH_TWO_POINT = 5 /* two-point */
};

/* Fault codes of jnsn_. */
enum {
  KORVATH_JNSN_OK = 0,          /* a curve was fitted */
  KORVATH_JNSN_NEGATIVE_SD = 1, /* sd < 0; nothing else written */
  KORVATH_JNSN_IMPOSSIBLE = 2,  /* kurt < skew^2 + 1: no distribution */
  KORVATH_JNSN_SUBSTITUTE = 3   /* the fit failed; a substitute was fitted */
};

/* Fault codes of subsnv_ and subajv_ (subajv_ has only the first two). */
enum {
  KORVATH_TRANSFORM_OK = 0,
  KORVATH_TRANSFORM_BAD_TYPE = 1,    /* curve_type is not 1 to 4 */
  KORVATH_TRANSFORM_OUT_OF_RANGE = 2 /* x outside an SL or SB range */
};

/* The flag values that sbfit_ and mom_ write. */
enum { KORVATH_FLAG_FALSE = 0, KORVATH_FLAG_TRUE = 1 };

#if defined(_WIN32)
#if defined(KORVATH_BUILD)
#define KORVATH_API /* exported by the module-definition file */
#else
#define KORVATH_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KORVATH_API __attribute__((visibility("default")))
#else
#define KORVATH_API
#endif

/*
 * jnsn_: fit a Johnson curve to a mean, a standard deviation sd, a skewness
 * skew (signed square root of beta1) and a kurtosis kurt (beta2, 3 for the
 * normal). A negative or NaN kurt fits from the first three moments (an SL
 * curve on the lognormal line, or the normal curve for |skew| <= 0.01).
 * fault:
 *   0  a curve was fitted; curve_type and the four parameters describe it.
 *   1  sd < 0; nothing else is written: curve_type and the four parameters
 *      keep the caller's values.
 *   2  kurt >= 0 and kurt < skew^2 + 1: no distribution has these moments;
 *      gamma, delta, lambda, xi are 0 and curve_type keeps the caller's value.
 *   3  the fit failed and a substitute curve was fitted: after a failed SB
 *      fit the normal, SL or two-point curve, after an SU fit that gave no
 *      finite curve the SL curve on the lognormal line for the skewness.
 * sd = 0 (or NaN) gives the two-point set with all mass at the mean.
 */
KORVATH_API void jnsn_(const float *mean, const float *sd, const float *skew,
                       const float *kurt, korvath_int32 *curve_type,
                       float *gamma, float *delta, float *lambda, float *xi,
                       korvath_int32 *fault);

/*
 * mom_: the first six moments about the origin of the SB variate on (0, 1)
 * with shape gamma and delta, written to moments[0..5], first moment first.
 * fault is false on success. On failure (true): when gamma / delta > 80 or
 * delta < 0, moments keeps the caller's values; when the series fails
 * (a zero sum or moment, a pass limit, a result that is not finite) all six
 * elements hold the intermediate values of the series.
 */
KORVATH_API void mom_(const float *gamma, const float *delta, float *moments,
                      korvath_flag *fault);

/*
 * sbfit_: fit an SB curve to mean, sd, skew and kurt by Newton iteration on
 * the SB moments (at most 50 passes). Writes no curve type: the result is an
 * SB (3) set. fault is false on success; on failure (true) gamma, delta,
 * lambda and xi keep the caller's values.
 */
KORVATH_API void sbfit_(const float *mean, const float *sd, const float *skew,
                        const float *kurt, float *gamma, float *delta,
                        float *lambda, float *xi, korvath_flag *fault);

/*
 * subajv_: the Johnson variate x of the curve set for a normal variate z.
 * fault: 0 success; 1 curve_type is not 1 to 4 (two-point sets included),
 * and x is +0.0.
 */
KORVATH_API void subajv_(float *x, const float *z,
                         const korvath_int32 *curve_type, const float *gamma,
                         const float *delta, const float *lambda,
                         const float *xi, korvath_int32 *fault);

/*
 * subsnv_: the normal variate z of the curve set for a Johnson variate x.
 * fault: 0 success; 1 curve_type is not 1 to 4 (two-point sets included);
 * 2 x lies outside the range of an SL or SB curve. On a fault z is +0.0.
 */
KORVATH_API void subsnv_(float *z, const float *x,
                         const korvath_int32 *curve_type, const float *gamma,
                         const float *delta, const float *lambda,
                         const float *xi, korvath_int32 *fault);

/*
 * sufit_: fit an SU curve to mean, sd, skew and kurt. There is no fault
 * argument; all four outputs are written on every call. Moments that belong
 * to no SU curve (at or below the lognormal line) can give NaN or infinite
 * outputs; when the shape iteration cannot settle (its passes repeat) all
 * four are NaN.
 */
KORVATH_API void sufit_(const float *mean, const float *sd, const float *skew,
                        const float *kurt, float *gamma, float *delta,
                        float *lambda, float *xi);

#ifdef __cplusplus
}
#endif

#endif /* KORVATH_H */
