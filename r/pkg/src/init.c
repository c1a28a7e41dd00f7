/*
 * SPDX-License-Identifier: MIT
 *
 * init.c - the .Call entry points of the R package: thin wrappers over the
 * curve layer (korvath_curves.h). Each converts R vectors into plain
 * buffers, makes one call and wraps what comes back; none computes anything
 * the curve layer computes.
 *
 * A curve travels from R as the double vector c(family, gamma, delta,
 * lambda, xi): the curve's double parameters as they are, so nothing is
 * rounded either way.
 *
 * Errors are not raised here: an entry point returns a character string with
 * the fault in words instead of its result, and the R function that called it
 * raises the error in its own name.
 */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>
#include <Rmath.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "korvath_curves.h"
#ifdef KORVATH_R_DATA
#include "korvath_data.h"
#endif

static SEXP fault_string(const char *text) {
  return ScalarString(mkChar(text));
}

/* The curve of the five doubles p = (family, gamma, delta, lambda, xi). A
 * family code that is not one of the whole numbers of the families becomes
 * 0, which the curve layer's check words. */
static void set_curve(korvath_curve *c, const double *p) {
  c->family =
      (p[0] >= KORVATH_SL && p[0] <= KORVATH_TWO_POINT && p[0] == floor(p[0]))
          ? (int32_t)p[0]
          : 0;
  c->gamma = p[1];
  c->delta = p[2];
  c->lambda = p[3];
  c->xi = p[4];
}

/* Reads the curve vector into *c. Returns NULL when it is a valid curve, else
 * the reason in words (the curve layer's, written to message). */
static const char *read_curve(SEXP s, korvath_curve *c, char *message,
                              size_t size) {
  if (!isReal(s) || XLENGTH(s) != 5)
    return "a curve is five numbers: family, gamma, delta, lambda, xi";
  set_curve(c, REAL(s));
  if (korvath_curve_check(c, message, size) != KORVATH_OK) return message;
  return NULL;
}

/* korvath_check(curve): "" for a valid curve, else the reason in words. */
static SEXP korvath_check(SEXP curve) {
  korvath_curve c;
  char message[KORVATH_MESSAGE_SIZE];
  const char *reason = read_curve(curve, &c, message, sizeof message);
  return fault_string(reason == NULL ? "" : reason);
}

/* The fault of a call of the curve layer in words: for an invalid curve
 * (KORVATH_E_CURVE) the curve layer's reason, naming the argument that
 * holds the curve and, for the curve at position (counted from 1) among
 * many, that position (0: the one curve). */
static SEXP call_fault(int status, const korvath_curve *c, const char *argument,
                       double position) {
  char reason[KORVATH_MESSAGE_SIZE];
  char text[KORVATH_MESSAGE_SIZE + 64];
  char where[32] = "";
  if (status != KORVATH_E_CURVE)
    return fault_string(korvath_status_text(status));
  korvath_curve_check(c, reason, sizeof reason);
  if (position > 0)
    /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
    snprintf(where, sizeof where, "curve %.0f of ", position);
  /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
  snprintf(text, sizeof text, "%s%s is not a valid curve: %s", where, argument,
           reason);
  return fault_string(text);
}

/* The results of a call of the curve layer over the values in: an NA value
 * gives NA (the curve layer gives NaN for it, and R tells NA from NaN).
 * Returns whether a number that was not NaN gave NaN. */
static int mark_na(const double *in, double *out, R_xlen_t n) {
  R_xlen_t i;
  int produced = 0;
  for (i = 0; i < n; ++i) {
    if (!ISNAN(out[i])) continue;
    if (R_IsNA(in[i]))
      out[i] = NA_REAL;
    else if (!ISNAN(in[i]))
      produced = 1;
  }
  return produced;
}

/* korvath_distribution(what, x, curve, count, argument): the array function
 * named what ("cdf", "ppf_log", "sample_normal", ...) of the curve layer
 * over the double vector x, as a new double vector: the one path of
 * djohnson, pjohnson, qjohnson and rjohnson. curve is either
 *   - the curve vector c(family, gamma, delta, lambda, xi) of a fit: one
 *     call over the whole of x; or
 *   - the curves list(family, gamma, delta, lambda, xi), five double
 *     vectors recycled against x as R recycles: the result has the length
 *     of the longest (0 when one is empty), and its i-th element takes
 *     element i modulo its length of each; one call over the values and
 *     their curves (korvath_array_call_curves).
 * The curve layer checks the curves. With argument (a string, the curve
 * argument's name) an invalid curve is the fault, in words that name the
 * argument (and the curve's position, counted from 1, among many). Without
 * (NULL: the parameters of the parametric forms) an NA parameter gives NA,
 * and a parameter set that is not a curve gives NaN, counted in the
 * attribute invalid = c(count, position of the first from 1) beside the
 * attribute reason (the curve layer's words for the first).
 * x NULL: the values are count standard normal variates drawn from R's
 * stream, as rnorm(count) draws them (after a fit's curve passed the check,
 * so that an invalid fit leaves the stream alone).
 * An NA element of x gives NA; the attribute nan_produced is TRUE where a
 * number that was not NaN gave NaN under a valid curve. */
static SEXP korvath_distribution(SEXP what, SEXP x, SEXP curve, SEXP count,
                                 SEXP argument) {
  korvath_array_function function;
  korvath_curve c;
  char reason[KORVATH_MESSAGE_SIZE] = "";
  const double *v[6];
  R_xlen_t len[6], i, k, n, invalid = 0, first = 0;
  int single = 1, strict, produced = 0, status, na = 0;
  const char *name;
  double *result, p[5];
  SEXP in = x, out;

  if (!isString(what) || XLENGTH(what) != 1)
    return fault_string("the function name is one string");
  function = korvath_array_function_named(CHAR(STRING_ELT(what, 0)));
  if (function == NULL) return fault_string("no such curve function");
  strict = isString(argument) && XLENGTH(argument) == 1;
  name = strict ? CHAR(STRING_ELT(argument, 0)) : "";
  if (isReal(curve)) {
    if (XLENGTH(curve) != 5)
      return fault_string(
          "a curve is five numbers: family, gamma, delta, lambda, xi");
    for (k = 1; k < 6; ++k) {
      v[k] = REAL(curve) + (k - 1);
      len[k] = 1;
    }
  } else {
    if (!isNewList(curve) || XLENGTH(curve) != 5)
      return fault_string(
          "the curves are five double vectors: family, gamma, delta, "
          "lambda, xi");
    for (k = 1; k < 6; ++k) {
      SEXP e = VECTOR_ELT(curve, k - 1);
      if (!isReal(e)) return fault_string("the parameters are doubles");
      v[k] = REAL(e);
      len[k] = XLENGTH(e);
      if (len[k] != 1) single = 0;
    }
  }

  if (isNull(x)) {
    if (!isReal(count) || XLENGTH(count) != 1 || !(REAL(count)[0] >= 0) ||
        !(REAL(count)[0] <= (double)R_XLEN_T_MAX))
      return fault_string("the count of variates is one double");
    if (single && strict) {
      for (k = 1; k < 6; ++k) p[k - 1] = v[k][0];
      set_curve(&c, p);
      status = function(&c, NULL, NULL, 0);
      if (status != KORVATH_OK) return call_fault(status, &c, name, 0);
    }
    in = PROTECT(allocVector(REALSXP, (R_xlen_t)REAL(count)[0]));
    GetRNGstate();
    for (i = 0; i < XLENGTH(in); ++i) REAL(in)[i] = norm_rand();
    PutRNGstate();
  } else {
    if (!isReal(x)) return fault_string("the values are not a double vector");
    PROTECT(in);
  }
  v[0] = REAL(in);
  len[0] = XLENGTH(in);
  n = 0;
  for (k = 0; k < 6; ++k)
    if (len[k] > n) n = len[k];
  for (k = 0; k < 6; ++k)
    if (len[k] == 0) n = 0;

  out = PROTECT(allocVector(REALSXP, n));
  result = REAL(out);
  if (single) {
    /* One curve for every value: one call over x (n is its length). A fit
     * with no values is still checked. */
    for (k = 1; k < 6; ++k) {
      p[k - 1] = v[k][0];
      if (ISNAN(p[k - 1])) na = 1;
    }
    set_curve(&c, p);
    if (na && !strict) {
      for (i = 0; i < n; ++i) result[i] = NA_REAL;
    } else if (n > 0 || strict) {
      status = function(&c, v[0], result, (size_t)n);
      if (status == KORVATH_OK) {
        produced = mark_na(v[0], result, n);
      } else if (status == KORVATH_E_CURVE && !strict) {
        korvath_curve_check(&c, reason, sizeof reason);
        invalid = n;
        first = 1;
        for (i = 0; i < n; ++i) result[i] = R_IsNA(v[0][i]) ? NA_REAL : R_NaN;
      } else {
        UNPROTECT(2);
        return call_fault(status, &c, name, 0);
      }
    }
  } else if (n > 0) {
    /* The values and the curves, recycled to n. */
    korvath_curve *curves = (korvath_curve *)R_alloc((size_t)n, sizeof *curves);
    double *values = (double *)v[0];
    size_t bad = 0;
    if (len[0] != n) {
      values = (double *)R_alloc((size_t)n, sizeof *values);
      for (i = 0; i < n; ++i) values[i] = v[0][i % len[0]];
    }
    for (i = 0; i < n; ++i) {
      for (k = 1; k < 6; ++k) {
        p[k - 1] = v[k][len[k] == n ? i : i % len[k]];
        if (ISNAN(p[k - 1])) na = 1;
      }
      set_curve(&curves[i], p);
    }
    /* (An NA parameter is no curve to the curve layer: the parametric
     * forms take the sets one by one then.) */
    if (na && !strict)
      status = KORVATH_E_CURVE;
    else
      status = korvath_array_call_curves(function, curves, values, result,
                                         (size_t)n, 0, &bad);
    if (status == KORVATH_OK) {
      produced = mark_na(values, result, n);
    } else if (strict || status != KORVATH_E_CURVE) {
      UNPROTECT(2);
      return call_fault(status, &curves[bad], name, (double)bad + 1);
    } else {
      /* Parameter sets that are NA or not a curve among them: each set on
       * its own, NA giving NA and an invalid set NaN. */
      for (i = 0; i < n; ++i) {
        na = 0;
        for (k = 1; k < 6; ++k)
          if (ISNAN(v[k][i % len[k]])) na = 1;
        if (na) {
          result[i] = NA_REAL;
          continue;
        }
        status = function(&curves[i], &values[i], &result[i], 1);
        if (status == KORVATH_E_CURVE) {
          /* The reason of the first invalid set is kept. */
          if (invalid++ == 0) {
            first = i + 1;
            korvath_curve_check(&curves[i], reason, sizeof reason);
          }
          result[i] = R_IsNA(values[i]) ? NA_REAL : R_NaN;
          continue;
        }
        if (status != KORVATH_OK) {
          UNPROTECT(2);
          return fault_string(korvath_status_text(status));
        }
        if (mark_na(&values[i], &result[i], 1)) produced = 1;
      }
    }
  }
  if (produced) setAttrib(out, install("nan_produced"), ScalarLogical(1));
  if (invalid > 0) {
    SEXP where = PROTECT(allocVector(REALSXP, 2));
    REAL(where)[0] = (double)invalid;
    REAL(where)[1] = (double)first;
    setAttrib(out, install("invalid"), where);
    setAttrib(out, install("reason"), mkString(reason));
    UNPROTECT(1);
  }
  UNPROTECT(2);
  return out;
}

/* korvath_moments(curve): c(mean, sd, skew, kurt) of the curve. */
static SEXP korvath_moments_of(SEXP curve) {
  korvath_curve c;
  korvath_moments m;
  char message[KORVATH_MESSAGE_SIZE];
  const char *reason = read_curve(curve, &c, message, sizeof message);
  int status;
  SEXP out;
  if (reason != NULL) return fault_string(reason);
  status = korvath_curve_moments(&c, &m);
  if (status != KORVATH_OK) return fault_string(korvath_status_text(status));
  out = PROTECT(allocVector(REALSXP, 4));
  REAL(out)[0] = m.mean;
  REAL(out)[1] = m.sd;
  REAL(out)[2] = m.skew;
  REAL(out)[3] = m.kurt;
  UNPROTECT(1);
  return out;
}

static const char *fit_names[] = {
    "family",    "gamma",      "delta",     "lambda", "xi",
    "status",    "core_fault", "argument",  "fault",  "message",
    "converged", "iterations", "max_error", ""};

/* The fields of a fit as a named list; exact is NULL for the plain fits
 * (converged, iterations and max_error are then NA). */
static SEXP wrap_fit(const korvath_fitted *f, const korvath_exact *exact) {
  SEXP out = PROTECT(mkNamed(VECSXP, fit_names));
  SET_VECTOR_ELT(out, 0, ScalarInteger(f->curve.family));
  SET_VECTOR_ELT(out, 1, ScalarReal(f->curve.gamma));
  SET_VECTOR_ELT(out, 2, ScalarReal(f->curve.delta));
  SET_VECTOR_ELT(out, 3, ScalarReal(f->curve.lambda));
  SET_VECTOR_ELT(out, 4, ScalarReal(f->curve.xi));
  SET_VECTOR_ELT(out, 5, ScalarInteger(f->status));
  SET_VECTOR_ELT(out, 6, ScalarInteger(f->core_fault));
  SET_VECTOR_ELT(out, 7, ScalarInteger(f->argument));
  SET_VECTOR_ELT(out, 8, mkString(korvath_status_text(f->status)));
  SET_VECTOR_ELT(out, 9, mkString(f->message));
  SET_VECTOR_ELT(out, 10,
                 ScalarLogical(exact ? (exact->converged != 0) : NA_LOGICAL));
  SET_VECTOR_ELT(out, 11,
                 ScalarInteger(exact ? exact->iterations : NA_INTEGER));
  SET_VECTOR_ELT(out, 12, ScalarReal(exact ? exact->max_error : NA_REAL));
  UNPROTECT(1);
  return out;
}

static int scalar_double(SEXP s, double *v) {
  if (!isReal(s) || XLENGTH(s) != 1) return 0;
  *v = REAL(s)[0];
  return 1;
}

/* korvath_fit(mean, sd, skew, kurt, exact): the checked fit (the
 * three-moment fit when kurt is NULL) or the exact fit. */
static SEXP korvath_fit_moments(SEXP mean, SEXP sd, SEXP skew, SEXP kurt,
                                SEXP exact) {
  double m, s, k, b = 0.0;
  korvath_fitted f;
  korvath_exact e;
  if (!scalar_double(mean, &m) || !scalar_double(sd, &s) ||
      !scalar_double(skew, &k) || (!isNull(kurt) && !scalar_double(kurt, &b)))
    return fault_string("the moments are single doubles");
  memset(&f, 0, sizeof f);
  memset(&e, 0, sizeof e);
  if (asLogical(exact) == TRUE) {
    if (isNull(kurt)) return fault_string("the exact fit needs kurt");
    korvath_fit_exact(m, s, k, b, &e);
    return wrap_fit(&e.fit, &e);
  }
  if (isNull(kurt))
    korvath_fit3(m, s, k, &f);
  else
    korvath_fit(m, s, k, b, &f);
  return wrap_fit(&f, NULL);
}

#ifdef KORVATH_R_DATA
/* The KS and Anderson-Darling statistics of a curve fitted to the data x
 * (fitted: no p-values), into elements at and at + 1 of the list out; NaN
 * when the fit failed or the curve has no normal scores (two-point). */
static void own_statistics(const korvath_curve *c, int status, const double *x,
                           size_t n, SEXP out, int at) {
  korvath_gof g;
  double ks = NA_REAL, ad = NA_REAL;
  if ((status == KORVATH_OK || status == KORVATH_W_SUBSTITUTE) &&
      korvath_goodness_of_fit(c, x, n, 1, NULL, &g) == KORVATH_OK) {
    ks = g.ks;
    ad = g.ad;
  }
  SET_VECTOR_ELT(out, at, ScalarReal(ks));
  SET_VECTOR_ELT(out, at + 1, ScalarReal(ad));
}
#endif

/* korvath_fit_data(x, method, exact): the fit from data by moments (method
 * 0, the plain sample moments) or by four percentiles (method 1, at the
 * default normal point): the fields of a fit with those of the data. */
static SEXP korvath_fit_from_data(SEXP x, SEXP method, SEXP exact) {
#ifdef KORVATH_R_DATA
  static const char *names[] = {"fit",
                                "count",
                                "min",
                                "max",
                                "sample",
                                "z",
                                "quantiles",
                                "ratio",
                                "below",
                                "above",
                                "data_message",
                                "ks",
                                "ad",
                                "percentile_min_n",
                                ""};
  korvath_data_fit d;
  korvath_fitted f;
  korvath_exact e;
  SEXP out, v;
  int by_percentiles;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  by_percentiles = asInteger(method) == KORVATH_BY_PERCENTILES;
  memset(&d, 0, sizeof d);
  if (by_percentiles)
    korvath_fit_data_percentiles(REAL(x), (size_t)XLENGTH(x), 0.0, NULL, &d);
  else
    korvath_fit_data_moments(REAL(x), NULL, (size_t)XLENGTH(x), KORVATH_PLAIN,
                             asLogical(exact) == TRUE, &d);
  /* The fit's fields in the shape of the moment fits. */
  memset(&f, 0, sizeof f);
  memset(&e, 0, sizeof e);
  f.curve = d.curve;
  f.status = d.status;
  f.core_fault = d.core_fault;
  f.argument = -1;
  memcpy(f.message, d.message, sizeof f.message);
  f.message[sizeof f.message - 1] = '\0';
  e.converged = d.converged;
  e.iterations = d.iterations;
  e.max_error = d.max_error;

  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(
      out, 0,
      wrap_fit(&f, (!by_percentiles && asLogical(exact) == TRUE) ? &e : NULL));
  SET_VECTOR_ELT(out, 1, ScalarReal(d.sample.count));
  SET_VECTOR_ELT(out, 2, ScalarReal(d.sample.min));
  SET_VECTOR_ELT(out, 3, ScalarReal(d.sample.max));
  v = allocVector(REALSXP, 4);
  SET_VECTOR_ELT(out, 4, v);
  REAL(v)[0] = d.sample.moments.mean;
  REAL(v)[1] = d.sample.moments.sd;
  REAL(v)[2] = d.sample.moments.skew;
  REAL(v)[3] = d.sample.moments.kurt;
  SET_VECTOR_ELT(out, 5, ScalarReal(d.z));
  v = allocVector(REALSXP, 4);
  SET_VECTOR_ELT(out, 6, v);
  memcpy(REAL(v), d.quantiles, sizeof d.quantiles);
  SET_VECTOR_ELT(out, 7, ScalarReal(d.ratio));
  SET_VECTOR_ELT(out, 8, ScalarReal((double)d.below));
  SET_VECTOR_ELT(out, 9, ScalarReal((double)d.above));
  SET_VECTOR_ELT(out, 10, mkString(d.message));
  own_statistics(&d.curve, d.status, REAL(x), (size_t)XLENGTH(x), out, 11);
  SET_VECTOR_ELT(out, 13, ScalarReal(KORVATH_PERCENTILE_MIN_N));
  UNPROTECT(1);
  return out;
#else
  (void)x;
  (void)method;
  (void)exact;
  return fault_string("the fit from data is not part of this build");
#endif
}

#ifdef KORVATH_R_DATA
/* A data fit's curve and status in the shape of wrap_fit (no exact fit). */
static SEXP wrap_data_fit(const korvath_data_fit *d) {
  korvath_fitted f;
  memset(&f, 0, sizeof f);
  f.curve = d->curve;
  f.status = d->status;
  f.core_fault = d->core_fault;
  f.argument = -1;
  memcpy(f.message, d->message, sizeof f.message);
  f.message[sizeof f.message - 1] = '\0';
  return wrap_fit(&f, NULL);
}

static const char *likelihood_names[] = {"fit",
                                         "count",
                                         "min",
                                         "max",
                                         "below",
                                         "above",
                                         "log_likelihood",
                                         "aic",
                                         "bic",
                                         "parameters",
                                         "estimator",
                                         "iterations",
                                         "estimated",
                                         "standard_error",
                                         "covariance",
                                         "correlation",
                                         "ks",
                                         "ad",
                                         ""};

/* A likelihood fit as a named list; ks and ad are the statistics of the
 * curve against its own data (NaN when not measured). */
static SEXP wrap_likelihood(const korvath_likelihood_fit *f, double ks,
                            double ad) {
  SEXP out = PROTECT(mkNamed(VECSXP, likelihood_names));
  SEXP v;
  int j;
  SET_VECTOR_ELT(out, 0, wrap_data_fit(&f->fit));
  SET_VECTOR_ELT(out, 1, ScalarReal(f->fit.sample.count));
  SET_VECTOR_ELT(out, 2, ScalarReal(f->fit.sample.min));
  SET_VECTOR_ELT(out, 3, ScalarReal(f->fit.sample.max));
  SET_VECTOR_ELT(out, 4, ScalarReal((double)f->fit.below));
  SET_VECTOR_ELT(out, 5, ScalarReal((double)f->fit.above));
  SET_VECTOR_ELT(out, 6, ScalarReal(f->log_likelihood));
  SET_VECTOR_ELT(out, 7, ScalarReal(f->aic));
  SET_VECTOR_ELT(out, 8, ScalarReal(f->bic));
  SET_VECTOR_ELT(out, 9, ScalarInteger(f->parameters));
  SET_VECTOR_ELT(out, 10, ScalarInteger(f->estimator));
  SET_VECTOR_ELT(out, 11, ScalarInteger(f->iterations));
  v = allocVector(LGLSXP, 4);
  SET_VECTOR_ELT(out, 12, v);
  for (j = 0; j < 4; ++j) LOGICAL(v)[j] = f->estimated[j] != 0;
  v = allocVector(REALSXP, 4);
  SET_VECTOR_ELT(out, 13, v);
  memcpy(REAL(v), f->standard_error, sizeof f->standard_error);
  v = allocMatrix(REALSXP, 4, 4);
  SET_VECTOR_ELT(out, 14, v);
  /* Row-major in C, column-major in R: the matrix is symmetric, but the
   * transpose is taken so that a matrix that is not stays right. */
  for (j = 0; j < 16; ++j) REAL(v)[(j % 4) * 4 + j / 4] = f->covariance[j];
  v = allocMatrix(REALSXP, 4, 4);
  SET_VECTOR_ELT(out, 15, v);
  for (j = 0; j < 16; ++j) REAL(v)[(j % 4) * 4 + j / 4] = f->correlation[j];
  SET_VECTOR_ELT(out, 16, ScalarReal(ks));
  SET_VECTOR_ELT(out, 17, ScalarReal(ad));
  UNPROTECT(1);
  return out;
}

/* korvath_threshold_range(x, threshold): the known range c(lower, upper)
 * of an SL curve of that threshold for the data x (the curve layer's
 * reading: below the data unless every value lies below it). */
static SEXP korvath_threshold(SEXP x, SEXP threshold) {
  double t, lower, upper;
  SEXP out;
  if (!isReal(x) || !scalar_double(threshold, &t))
    return fault_string("x is a double vector and threshold one double");
  if (korvath_threshold_range(REAL(x), (size_t)XLENGTH(x), t, &lower,
                              &upper) != KORVATH_OK)
    return fault_string("threshold must be one finite number");
  out = PROTECT(allocVector(REALSXP, 2));
  REAL(out)[0] = lower;
  REAL(out)[1] = upper;
  UNPROTECT(1);
  return out;
}

/* korvath_fit_mle(x, family, lower, upper, known): the maximum-likelihood
 * fit of the family, with the range known (korvath_fit_mle_known) when
 * known is TRUE, else estimated; with the statistics of its own fit. */
static SEXP korvath_fit_likelihood(SEXP x, SEXP family, SEXP lower, SEXP upper,
                                   SEXP known) {
  korvath_likelihood_fit f;
  korvath_gof g;
  double lo, hi, ks = NA_REAL, ad = NA_REAL;
  size_t n;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  if (!scalar_double(lower, &lo) || !scalar_double(upper, &hi))
    return fault_string("the bounds are single doubles");
  n = (size_t)XLENGTH(x);
  memset(&f, 0, sizeof f);
  if (asLogical(known) == TRUE)
    korvath_fit_mle_known(REAL(x), n, asInteger(family), lo, hi, &f);
  else
    korvath_fit_mle(REAL(x), n, asInteger(family), NULL, &f);
  if (f.fit.status == KORVATH_OK &&
      korvath_goodness_of_fit(&f.fit.curve, REAL(x), n, 1, NULL, &g) ==
          KORVATH_OK) {
    ks = g.ks;
    ad = g.ad;
  }
  return wrap_likelihood(&f, ks, ad);
}

/* korvath_choose(x, criterion): the table of every fit (one column per
 * field, one row per candidate), the chosen row counted from 1 (0 for
 * none), the chosen likelihood fit in full, the status and the message. */
static SEXP korvath_choose_of(SEXP x, SEXP criterion) {
  static const char *names[] = {"table",   "chosen",      "best", "status",
                                "message", "status_text", ""};
  static const char *columns[] = {
      "family",         "gamma", "delta",     "lambda", "xi",
      "method",         "exact", "estimator", "status", "parameters",
      "log_likelihood", "aic",   "bic",       "ks",     "ad",
      "below",          "above", ""};
  korvath_choice *c;
  SEXP out, table, v;
  int i, j, rows;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  c = (korvath_choice *)R_alloc(1, sizeof *c);
  memset(c, 0, sizeof *c);
  korvath_choose_family(REAL(x), (size_t)XLENGTH(x), asInteger(criterion), NULL,
                        c);
  rows = c->rows > 0 && c->rows <= KORVATH_CHOICE_ROWS ? c->rows : 0;
  out = PROTECT(mkNamed(VECSXP, names));
  table = mkNamed(VECSXP, columns);
  SET_VECTOR_ELT(out, 0, table);
  for (j = 0; j < 17; ++j) {
    const int integer = j == 0 || (j >= 5 && j <= 9);
    v = allocVector(integer ? INTSXP : REALSXP, rows);
    SET_VECTOR_ELT(table, j, v);
    for (i = 0; i < rows; ++i) {
      const korvath_candidate *r = &c->table[i];
      double value = 0;
      int whole = 0;
      switch (j) {
        case 0:
          whole = r->curve.family;
          break;
        case 1:
          value = r->curve.gamma;
          break;
        case 2:
          value = r->curve.delta;
          break;
        case 3:
          value = r->curve.lambda;
          break;
        case 4:
          value = r->curve.xi;
          break;
        case 5:
          whole = r->method;
          break;
        case 6:
          whole = r->exact;
          break;
        case 7:
          whole = r->estimator;
          break;
        case 8:
          whole = r->status;
          break;
        case 9:
          whole = r->parameters;
          break;
        case 10:
          value = r->log_likelihood;
          break;
        case 11:
          value = r->aic;
          break;
        case 12:
          value = r->bic;
          break;
        case 13:
          value = r->ks;
          break;
        case 14:
          value = r->ad;
          break;
        case 15:
          value = (double)r->below;
          break;
        default:
          value = (double)r->above;
          break;
      }
      if (integer)
        INTEGER(v)[i] = whole;
      else
        REAL(v)[i] = value;
    }
  }
  SET_VECTOR_ELT(out, 1, ScalarInteger(c->chosen >= 0 ? c->chosen + 1 : 0));
  if (c->chosen >= 0 && c->chosen < rows)
    SET_VECTOR_ELT(out, 2,
                   wrap_likelihood(&c->best, c->table[c->chosen].ks,
                                   c->table[c->chosen].ad));
  SET_VECTOR_ELT(out, 3, ScalarInteger(c->status));
  SET_VECTOR_ELT(out, 4, mkString(c->message));
  v = allocVector(STRSXP, rows);
  SET_VECTOR_ELT(out, 5, v);
  for (i = 0; i < rows; ++i)
    SET_STRING_ELT(v, i, mkChar(c->table[i].status == KORVATH_OK ||
                                        c->table[i].message[0] == '\0'
                                    ? korvath_status_text(c->table[i].status)
                                    : c->table[i].message));
  UNPROTECT(1);
  return out;
}

/* Reads the fields of a likelihood fit that the intervals use: the curve
 * vector, which parameters were estimated, their standard errors, their
 * covariance and their correlation (4 x 4 matrices; the correlation may be
 * NULL, for a fit saved before it was kept: the curve layer then works from
 * the covariance). NULL on success, else the reason. */
static const char *read_likelihood(SEXP curve, SEXP estimated, SEXP se,
                                   SEXP covariance, SEXP correlation,
                                   korvath_likelihood_fit *f) {
  int j;
  memset(f, 0, sizeof *f);
  if (read_curve(curve, &f->fit.curve, f->fit.message, sizeof f->fit.message) !=
      NULL)
    return "the fit's curve is not valid";
  if (!isLogical(estimated) || XLENGTH(estimated) != 4 || !isReal(se) ||
      XLENGTH(se) != 4 || !isReal(covariance) || XLENGTH(covariance) != 16)
    return "the fit has no standard errors (not a likelihood fit)";
  f->fit.status = KORVATH_OK;
  f->fit.method = KORVATH_BY_LIKELIHOOD;
  for (j = 0; j < 4; ++j) {
    f->estimated[j] = LOGICAL(estimated)[j] == TRUE;
    f->standard_error[j] = REAL(se)[j];
  }
  for (j = 0; j < 16; ++j)
    f->covariance[j] = REAL(covariance)[(j % 4) * 4 + j / 4];
  if (isReal(correlation) && XLENGTH(correlation) == 16) {
    for (j = 0; j < 16; ++j)
      f->correlation[j] = REAL(correlation)[(j % 4) * 4 + j / 4];
  }
  return NULL;
}

/* korvath_intervals(curve, estimated, se, covariance, correlation, p,
 * level): the
 * delta-method intervals of the percentage points at p, as the list
 * (estimate, lower, upper), or the fault in words. */
static SEXP korvath_intervals(SEXP curve, SEXP estimated, SEXP se,
                              SEXP covariance, SEXP correlation, SEXP p,
                              SEXP level) {
  static const char *names[] = {"estimate", "lower", "upper", ""};
  korvath_likelihood_fit f;
  const char *reason;
  double l;
  size_t np;
  int status;
  SEXP out;
  reason = read_likelihood(curve, estimated, se, covariance, correlation, &f);
  if (reason != NULL) return fault_string(reason);
  if (!isReal(p) || !scalar_double(level, &l))
    return fault_string("p is a double vector and level one double");
  np = (size_t)XLENGTH(p);
  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, allocVector(REALSXP, (R_xlen_t)np));
  SET_VECTOR_ELT(out, 1, allocVector(REALSXP, (R_xlen_t)np));
  SET_VECTOR_ELT(out, 2, allocVector(REALSXP, (R_xlen_t)np));
  status = korvath_quantile_intervals(
      &f, REAL(p), np, l, REAL(VECTOR_ELT(out, 0)), REAL(VECTOR_ELT(out, 1)),
      REAL(VECTOR_ELT(out, 2)));
  UNPROTECT(1);
  if (status != KORVATH_OK) return fault_string(korvath_status_text(status));
  return out;
}

/* korvath_index_intervals(curve, estimated, se, covariance, correlation,
 * limits, level): the delta-method intervals of the percentile method's indices
 * (Pp, Ppk, Ppl, Ppu, Ppm) for limits = c(lsl, usl, target) (NaN for none),
 * as the list (estimate, lower, upper), or the fault in words. */
static SEXP korvath_index_intervals(SEXP curve, SEXP estimated, SEXP se,
                                    SEXP covariance, SEXP correlation,
                                    SEXP limits, SEXP level) {
  static const char *names[] = {"estimate", "lower", "upper", ""};
  korvath_likelihood_fit f;
  const char *reason;
  double l;
  int status, j;
  SEXP out;
  reason = read_likelihood(curve, estimated, se, covariance, correlation, &f);
  if (reason != NULL) return fault_string(reason);
  if (!isReal(limits) || XLENGTH(limits) != 3 || !scalar_double(level, &l))
    return fault_string("limits are three doubles and level one double");
  out = PROTECT(mkNamed(VECSXP, names));
  for (j = 0; j < 3; ++j) SET_VECTOR_ELT(out, j, allocVector(REALSXP, 5));
  status = korvath_capability_intervals(
      &f, REAL(limits)[0], REAL(limits)[1], REAL(limits)[2], l,
      REAL(VECTOR_ELT(out, 0)), REAL(VECTOR_ELT(out, 1)),
      REAL(VECTOR_ELT(out, 2)));
  UNPROTECT(1);
  if (status != KORVATH_OK) return fault_string(korvath_status_text(status));
  return out;
}

/* The fit method of the bootstrap from its six doubles: c(method, exact,
 * family, z, lower, upper), the fields of korvath_method in order. */
static void read_method(SEXP method, korvath_method *how) {
  const double *m = REAL(method);
  how->method = (int32_t)m[0];
  how->exact = (int32_t)m[1];
  how->family = (int32_t)m[2];
  how->z = m[3];
  how->lower = m[4];
  how->upper = m[5];
}

/* korvath_bootstrap(x, method, p, level, replicates, seed, threads): the
 * parametric bootstrap of the fit method = c(method, exact, family, z,
 * lower, upper) (a double vector, the fields of korvath_method in order):
 * the fit's curve, its statistics with their p-values, the interval ends
 * at p, the count of failed refits, the status and the message. */
static SEXP korvath_bootstrap_of(SEXP x, SEXP method, SEXP p, SEXP level,
                                 SEXP replicates, SEXP seed, SEXP threads) {
  static const char *names[] = {"curve",     "ks",      "ad",    "ks_pvalue",
                                "ad_pvalue", "failed",  "lower", "upper",
                                "status",    "message", ""};
  korvath_method how;
  korvath_bootstrap b;
  double l, r, s, t;
  size_t np;
  SEXP out, v;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  if (!isReal(method) || XLENGTH(method) != 6)
    return fault_string("the method is six doubles");
  if (!isReal(p) || !scalar_double(level, &l) ||
      !scalar_double(replicates, &r) || !scalar_double(seed, &s) ||
      !scalar_double(threads, &t))
    return fault_string(
        "p is a double vector; level, replicates, seed and "
        "threads single doubles");
  read_method(method, &how);
  np = (size_t)XLENGTH(p);
  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 6, allocVector(REALSXP, (R_xlen_t)np));
  SET_VECTOR_ELT(out, 7, allocVector(REALSXP, (R_xlen_t)np));
  memset(&b, 0, sizeof b);
  korvath_bootstrap_fit(REAL(x), (size_t)XLENGTH(x), &how, (size_t)r,
                        (uint64_t)s, (int)t, np > 0 ? REAL(p) : NULL, np, l,
                        np > 0 ? REAL(VECTOR_ELT(out, 6)) : NULL,
                        np > 0 ? REAL(VECTOR_ELT(out, 7)) : NULL, &b);
  v = allocVector(REALSXP, 5);
  SET_VECTOR_ELT(out, 0, v);
  REAL(v)[0] = b.curve.family;
  REAL(v)[1] = b.curve.gamma;
  REAL(v)[2] = b.curve.delta;
  REAL(v)[3] = b.curve.lambda;
  REAL(v)[4] = b.curve.xi;
  SET_VECTOR_ELT(out, 1, ScalarReal(b.ks));
  SET_VECTOR_ELT(out, 2, ScalarReal(b.ad));
  SET_VECTOR_ELT(out, 3, ScalarReal(b.ks_pvalue));
  SET_VECTOR_ELT(out, 4, ScalarReal(b.ad_pvalue));
  SET_VECTOR_ELT(out, 5, ScalarReal((double)b.failed));
  SET_VECTOR_ELT(out, 8, ScalarInteger(b.status));
  SET_VECTOR_ELT(out, 9, mkString(b.message));
  UNPROTECT(1);
  return out;
}

/* korvath_bootstrap_capability(x, method, limits, level, replicates, seed,
 * threads): the percentile intervals of the percentile method's indices
 * (Pp, Ppk, Ppl, Ppu, Ppm) by the parametric bootstrap of the fit method
 * (six doubles, as for korvath_bootstrap) for limits = c(lsl, usl, target),
 * as the list (lower, upper, failed, status, message), or the fault in
 * words. */
static SEXP korvath_bootstrap_capability_of(SEXP x, SEXP method, SEXP limits,
                                            SEXP level, SEXP replicates,
                                            SEXP seed, SEXP threads) {
  static const char *names[] = {"lower",  "upper",   "failed",
                                "status", "message", ""};
  korvath_method how;
  korvath_bootstrap b;
  double l, r, s, t;
  SEXP out;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  if (!isReal(method) || XLENGTH(method) != 6)
    return fault_string("the method is six doubles");
  if (!isReal(limits) || XLENGTH(limits) != 3 || !scalar_double(level, &l) ||
      !scalar_double(replicates, &r) || !scalar_double(seed, &s) ||
      !scalar_double(threads, &t))
    return fault_string(
        "limits are three doubles; level, replicates, seed and threads "
        "single doubles");
  read_method(method, &how);
  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, allocVector(REALSXP, 5));
  SET_VECTOR_ELT(out, 1, allocVector(REALSXP, 5));
  memset(&b, 0, sizeof b);
  korvath_bootstrap_capability(
      REAL(x), (size_t)XLENGTH(x), &how, (size_t)r, (uint64_t)s, (int)t,
      REAL(limits)[0], REAL(limits)[1], REAL(limits)[2], l,
      REAL(VECTOR_ELT(out, 0)), REAL(VECTOR_ELT(out, 1)), &b);
  SET_VECTOR_ELT(out, 2, ScalarReal((double)b.failed));
  SET_VECTOR_ELT(out, 3, ScalarInteger(b.status));
  SET_VECTOR_ELT(out, 4, mkString(b.message));
  UNPROTECT(1);
  return out;
}

/* korvath_gof(curve, x, fitted): the goodness of fit of the curve to x,
 * fitted TRUE when the curve was fitted to these data (the p-values are
 * then NaN), as a named list, or the fault in words. */
static SEXP korvath_gof_of(SEXP curve, SEXP x, SEXP fitted) {
  static const char *names[] = {"count",     "ks",    "ks_pvalue", "ad",
                                "ad_pvalue", "below", "above",     ""};
  korvath_curve c;
  korvath_gof g;
  char message[KORVATH_MESSAGE_SIZE];
  const char *reason = read_curve(curve, &c, message, sizeof message);
  SEXP out;
  if (reason != NULL) return fault_string(reason);
  if (!isReal(x)) return fault_string("the data are not a double vector");
  memset(&g, 0, sizeof g);
  if (korvath_goodness_of_fit(&c, REAL(x), (size_t)XLENGTH(x),
                              asLogical(fitted) == TRUE, NULL,
                              &g) != KORVATH_OK)
    return fault_string(g.message[0] != '\0' ? g.message
                                             : korvath_status_text(g.status));
  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, ScalarReal(g.count));
  SET_VECTOR_ELT(out, 1, ScalarReal(g.ks));
  SET_VECTOR_ELT(out, 2, ScalarReal(g.ks_pvalue));
  SET_VECTOR_ELT(out, 3, ScalarReal(g.ad));
  SET_VECTOR_ELT(out, 4, ScalarReal(g.ad_pvalue));
  SET_VECTOR_ELT(out, 5, ScalarReal((double)g.below));
  SET_VECTOR_ELT(out, 6, ScalarReal((double)g.above));
  UNPROTECT(1);
  return out;
}

/* A curve as the vector c(family, gamma, delta, lambda, xi) the entry points
 * read (family -1: no curve). */
static SEXP curve_vector(const korvath_curve *c) {
  SEXP v = allocVector(REALSXP, 5);
  REAL(v)[0] = c->family;
  REAL(v)[1] = c->gamma;
  REAL(v)[2] = c->delta;
  REAL(v)[3] = c->lambda;
  REAL(v)[4] = c->xi;
  return v;
}

/* korvath_normality(x): the Anderson-Darling test of normality of x as a
 * named list, or the fault in words. */
static SEXP korvath_normality_of(SEXP x) {
  static const char *names[] = {"count",       "mean",   "sd",     "ad",
                                "ad_modified", "pvalue", "status", ""};
  korvath_normality t;
  SEXP out;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  memset(&t, 0, sizeof t);
  if (korvath_normality_test(REAL(x), (size_t)XLENGTH(x), NULL, &t) !=
      KORVATH_OK)
    return fault_string(t.message[0] != '\0' ? t.message
                                             : korvath_status_text(t.status));
  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, ScalarReal(t.count));
  SET_VECTOR_ELT(out, 1, ScalarReal(t.mean));
  SET_VECTOR_ELT(out, 2, ScalarReal(t.sd));
  SET_VECTOR_ELT(out, 3, ScalarReal(t.ad));
  SET_VECTOR_ELT(out, 4, ScalarReal(t.ad_modified));
  SET_VECTOR_ELT(out, 5, ScalarReal(t.pvalue));
  SET_VECTOR_ELT(out, 6, ScalarInteger(t.status));
  UNPROTECT(1);
  return out;
}

/* korvath_transform(x, criterion, grid, table): the transformation to
 * normality over the grid c(z_from, z_to, z_step) (0, 0, 0: the default
 * grid; criterion 0: the default criterion) as a named list, with the
 * table of candidates (one column per field) when table is TRUE, or the
 * fault in words. */
static SEXP korvath_transform_of(SEXP x, SEXP criterion, SEXP grid,
                                 SEXP table) {
  static const char *names[] = {
      "curve",    "z",       "criterion", "ad_before", "p_before",
      "ad_after", "p_after", "adequate",  "needed",    "candidates",
      "valid",    "message", "table",     ""};
  static const char *columns[] = {"z",      "family", "gamma",       "delta",
                                  "lambda", "xi",     "valid",       "status",
                                  "ad",     "pvalue", "status_text", ""};
  korvath_transformation t;
  korvath_transform_row *rows = NULL;
  const double *g;
  double crit, room = 0;
  size_t i, size = 0, count;
  SEXP out, columns_out;
  if (!isReal(x)) return fault_string("the data are not a double vector");
  if (!scalar_double(criterion, &crit) || !isReal(grid) || XLENGTH(grid) != 3)
    return fault_string("criterion is one double and the grid three");
  g = REAL(grid);
  /* Room for every row of a grid the curve layer takes (at most 100000
   * points; one more for rounding), else none: it refuses the grid. */
  if (asLogical(table) == TRUE) {
    if (g[0] == 0 && g[1] == 0 && g[2] == 0)
      room = 101;
    else if (g[2] > 0 && g[1] >= g[0])
      room = floor((g[1] - g[0]) / g[2]) + 2;
    if (!(room <= 100001)) room = 100001;
    size = (size_t)room;
    if (size > 0) rows = (korvath_transform_row *)R_alloc(size, sizeof *rows);
  }
  memset(&t, 0, sizeof t);
  if (korvath_johnson_transform(REAL(x), (size_t)XLENGTH(x), crit, g[0], g[1],
                                g[2], NULL, rows, size, &t) != KORVATH_OK)
    return fault_string(t.message[0] != '\0' ? t.message
                                             : korvath_status_text(t.status));
  out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, curve_vector(&t.curve));
  SET_VECTOR_ELT(out, 1, ScalarReal(t.z));
  SET_VECTOR_ELT(out, 2, ScalarReal(t.criterion));
  SET_VECTOR_ELT(out, 3, ScalarReal(t.ad_before));
  SET_VECTOR_ELT(out, 4, ScalarReal(t.p_before));
  SET_VECTOR_ELT(out, 5, ScalarReal(t.ad_after));
  SET_VECTOR_ELT(out, 6, ScalarReal(t.p_after));
  SET_VECTOR_ELT(out, 7, ScalarLogical(t.adequate != 0));
  SET_VECTOR_ELT(out, 8, ScalarLogical(t.needed != 0));
  SET_VECTOR_ELT(out, 9, ScalarReal((double)t.candidates));
  SET_VECTOR_ELT(out, 10, ScalarReal((double)t.valid));
  SET_VECTOR_ELT(out, 11, mkString(t.message));
  if (rows != NULL) {
    int j;
    count = t.candidates < size ? t.candidates : size;
    columns_out = mkNamed(VECSXP, columns);
    SET_VECTOR_ELT(out, 12, columns_out);
    for (j = 0; j < 11; ++j) {
      SEXPTYPE type = (j == 1 || j == 7) ? INTSXP
                      : j == 6           ? LGLSXP
                      : j == 10          ? STRSXP
                                         : REALSXP;
      SET_VECTOR_ELT(columns_out, j, allocVector(type, (R_xlen_t)count));
    }
    for (i = 0; i < count; ++i) {
      const korvath_transform_row *r = &rows[i];
      REAL(VECTOR_ELT(columns_out, 0))[i] = r->z;
      INTEGER(VECTOR_ELT(columns_out, 1))
      [i] = r->status == KORVATH_OK ? r->curve.family : NA_INTEGER;
      REAL(VECTOR_ELT(columns_out, 2))
      [i] = r->status == KORVATH_OK ? r->curve.gamma : NA_REAL;
      REAL(VECTOR_ELT(columns_out, 3))
      [i] = r->status == KORVATH_OK ? r->curve.delta : NA_REAL;
      REAL(VECTOR_ELT(columns_out, 4))
      [i] = r->status == KORVATH_OK ? r->curve.lambda : NA_REAL;
      REAL(VECTOR_ELT(columns_out, 5))
      [i] = r->status == KORVATH_OK ? r->curve.xi : NA_REAL;
      LOGICAL(VECTOR_ELT(columns_out, 6))[i] = r->valid != 0;
      INTEGER(VECTOR_ELT(columns_out, 7))[i] = r->status;
      REAL(VECTOR_ELT(columns_out, 8))[i] = r->ad;
      REAL(VECTOR_ELT(columns_out, 9))[i] = r->pvalue;
      SET_STRING_ELT(VECTOR_ELT(columns_out, 10), (R_xlen_t)i,
                     mkChar(korvath_status_text(r->status)));
    }
  }
  UNPROTECT(1);
  return out;
}

/* korvath_capability(curve, x, limits): process capability of the curve
 * fitted to x for limits = c(lsl, usl, target) (NaN for one missing) as a
 * named list, or the fault in words. */
static SEXP korvath_capability_of(SEXP curve, SEXP x, SEXP limits) {
  static const char *names[] = {"lsl",
                                "usl",
                                "target",
                                "x_lower",
                                "x_median",
                                "x_upper",
                                "pp",
                                "ppk",
                                "ppl",
                                "ppu",
                                "ppm",
                                "z_lsl",
                                "z_usl",
                                "score_mean",
                                "score_sd",
                                "t_pp",
                                "t_ppk",
                                "t_ppl",
                                "t_ppu",
                                "ppm_below",
                                "ppm_above",
                                "ppm_outside",
                                "observed_below",
                                "observed_above",
                                "observed_outside",
                                "count",
                                "message",
                                ""};
  korvath_curve c;
  korvath_capability k;
  char message[KORVATH_MESSAGE_SIZE];
  const char *reason = read_curve(curve, &c, message, sizeof message);
  const double *l;
  SEXP out;
  int j;
  if (reason != NULL) return fault_string(reason);
  if (!isReal(x)) return fault_string("the data are not a double vector");
  if (!isReal(limits) || XLENGTH(limits) != 3)
    return fault_string("the limits are three doubles: lsl, usl, target");
  l = REAL(limits);
  memset(&k, 0, sizeof k);
  if (korvath_process_capability(&c, REAL(x), (size_t)XLENGTH(x), l[0], l[1],
                                 l[2], &k) != KORVATH_OK)
    return fault_string(k.message[0] != '\0' ? k.message
                                             : korvath_status_text(k.status));
  {
    const double fields[] = {k.lsl,
                             k.usl,
                             k.target,
                             k.x_lower,
                             k.x_median,
                             k.x_upper,
                             k.pp,
                             k.ppk,
                             k.ppl,
                             k.ppu,
                             k.ppm,
                             k.z_lsl,
                             k.z_usl,
                             k.score_mean,
                             k.score_sd,
                             k.t_pp,
                             k.t_ppk,
                             k.t_ppl,
                             k.t_ppu,
                             k.ppm_below,
                             k.ppm_above,
                             k.ppm_outside,
                             k.observed_below,
                             k.observed_above,
                             k.observed_outside,
                             k.count};
    out = PROTECT(mkNamed(VECSXP, names));
    for (j = 0; j < (int)(sizeof fields / sizeof fields[0]); ++j)
      SET_VECTOR_ELT(out, j, ScalarReal(fields[j]));
    SET_VECTOR_ELT(out, j, mkString(k.message));
  }
  UNPROTECT(1);
  return out;
}
#endif

/* The names of the families by their codes 1, 2, ..., as the curve layer
 * gives them. */
static SEXP korvath_family_names(void) {
  int n = 0;
  while (korvath_family_name(n + 1) != NULL) n++;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; i++)
    SET_STRING_ELT(out, i, Rf_mkChar(korvath_family_name(i + 1)));
  UNPROTECT(1);
  return out;
}

/* The cast goes through void (*)(void), the one function type that any
 * function pointer converts to without a warning. */
#define CALL_METHOD(name, function, n) \
  { name, (DL_FUNC)(void (*)(void))(function), n }

static const R_CallMethodDef call_methods[] = {
    CALL_METHOD("korvath_distribution", korvath_distribution, 5),
    CALL_METHOD("korvath_check", korvath_check, 1),
    CALL_METHOD("korvath_family_names", korvath_family_names, 0),
    CALL_METHOD("korvath_moments", korvath_moments_of, 1),
    CALL_METHOD("korvath_fit", korvath_fit_moments, 5),
    CALL_METHOD("korvath_fit_data", korvath_fit_from_data, 3),
#ifdef KORVATH_R_DATA
    CALL_METHOD("korvath_fit_mle", korvath_fit_likelihood, 5),
    CALL_METHOD("korvath_threshold_range", korvath_threshold, 2),
    CALL_METHOD("korvath_choose", korvath_choose_of, 2),
    CALL_METHOD("korvath_intervals", korvath_intervals, 7),
    CALL_METHOD("korvath_index_intervals", korvath_index_intervals, 7),
    CALL_METHOD("korvath_bootstrap_capability", korvath_bootstrap_capability_of,
                7),
    CALL_METHOD("korvath_bootstrap", korvath_bootstrap_of, 7),
    CALL_METHOD("korvath_gof", korvath_gof_of, 3),
    CALL_METHOD("korvath_normality", korvath_normality_of, 1),
    CALL_METHOD("korvath_transform", korvath_transform_of, 4),
    CALL_METHOD("korvath_capability", korvath_capability_of, 3),
#endif
    {NULL, NULL, 0}};

void R_init_korvath(DllInfo *dll) {
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
