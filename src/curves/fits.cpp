// SPDX-License-Identifier: MIT
// Checked fits: the moments a host passes are tested before they reach the
// single-precision routines, so that NaN, infinite or unrepresentable
// moments and the excess kurtosis mistaken for beta2 are errors that name
// the argument, and every returned curve is one that the curve layer
// accepts. The routines get the standardised problem (mean 0, sd 1) and
// choose the shape; the location and scale are placed in double.
#include "curves/fits.hpp"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "curves/check.hpp"
#include "curves/family.hpp"
#include "curves/message.hpp"
#include "curves/place.hpp"
#include "korvath.h"

namespace korvath::curves {

namespace {

constexpr const char* argument_name[4] = {"mean", "sd", "skew", "kurt"};

// Resets the status of a result; the curve is written only on success.
void reset(korvath_fitted& out) {
  out.status = KORVATH_OK;
  out.core_fault = -1;
  out.argument = -1;
  out.message[0] = '\0';
}

// The fitted curve c must be one the layer accepts; only then is it written.
int accept_curve(korvath_fitted& out, const korvath_curve& c,
                 int status_if_good) {
  char why[160];
  if (check_curve(c, why, sizeof why) != KORVATH_OK) {
    return fail(out, KORVATH_E_NO_CURVE, -1,
                "the fit yielded no valid curve: %s", why);
  }
  out.curve = c;
  out.status = status_if_good;
  return status_if_good;
}

// Moments below the boundary line belong to no distribution (in double).
int check_possible(double skew, double kurt, korvath_fitted& out) {
  return kurt < skew * skew + 1 ? fail_impossible(out, skew, kurt) : KORVATH_OK;
}

// The checked moments of a direct fit (sufit_, sbfit_), the shape moments
// rounded to float as the routines read them.
int check_direct(double mean, double sd, double skew, double kurt,
                 korvath_fitted& out, float& skew_f, float& kurt_f) {
  int status = check_moments(mean, sd, skew, kurt, true, out);
  if (status == KORVATH_OK) status = check_possible(skew, kurt, out);
  skew_f = static_cast<float>(skew);
  kurt_f = static_cast<float>(kurt);
  return status;
}

// The shape a routine wrote (gamma and delta) placed at mean and sd; a shape
// that is not finite stays so, for accept_curve to refuse.
korvath_curve place_shape(std::int32_t family, float gamma, float delta,
                          float lambda, double mean, double sd, double skew) {
  if (!std::isfinite(gamma) || !std::isfinite(delta)) {
    return {family, gamma, delta, lambda, nan};
  }
  switch (family) {
    case KORVATH_SL:
      return place_sl(delta, lambda, mean, sd);
    case KORVATH_SU:
      return place_su(gamma, delta, mean, sd, nullptr);
    case KORVATH_SB:
      return place_sb(gamma, delta, mean, sd, nullptr);
    case KORVATH_NORMAL:
      return place_normal(mean, sd);
    case KORVATH_TWO_POINT:
      return place_two_point(mean, sd, skew);
  }
  // A code of no family: no curve, for accept_curve to refuse.
  return {family, gamma, delta, lambda, nan};
}

// A direct fit (sufit_, sbfit_) of the standardised moments, placed at mean
// and sd; fit runs the routine and returns its fault: 0 for none, -1 for a
// routine that reports none (sufit_), 1 for a failed SB fit.
template <class Fit>
int fit_direct(double mean, double sd, double skew, double kurt,
               korvath_fitted& out, std::int32_t family, Fit fit) {
  float k = 0.0f, b2 = 0.0f;
  const int status = check_direct(mean, sd, skew, kurt, out, k, b2);
  if (status != KORVATH_OK) return status;
  const float m = 0.0f, s = 1.0f;
  float gamma = 0.0f, delta = 0.0f, lambda = 0.0f, xi = 0.0f;
  const int fault = fit(&m, &s, &k, &b2, &gamma, &delta, &lambda, &xi);
  out.core_fault = fault;
  if (fault > 0) {
    return fail(out, KORVATH_E_NO_CURVE, -1,
                "the SB fit failed for these moments (no convergence, or "
                "they lie outside the SB region)");
  }
  return accept_curve(out,
                      place_shape(family, gamma, delta, lambda, mean, sd, skew),
                      KORVATH_OK);
}

}  // namespace

int fail_impossible(korvath_fitted& out, double skew, double kurt) {
  // As many digits as it takes to tell the two apart (kurt 1.9999999999
  // against 2).
  const double boundary = skew * skew + 1;
  int digits = 9;
  char a[32], b[32];
  do {
    std::snprintf(a, sizeof a, "%.*g", digits, kurt);
    std::snprintf(b, sizeof b, "%.*g", digits, boundary);
  } while (std::strcmp(a, b) == 0 && ++digits <= 17);
  // kurt is beta2; the excess kurtosis (beta2 - 3) given in its place is
  // the likeliest reason for a kurtosis below the boundary that beta2 = kurt
  // + 3 would clear.
  return fail(out, KORVATH_E_IMPOSSIBLE, 3,
              "kurt = %s is below skew^2 + 1 = %s: no distribution has "
              "these moments%s",
              a, b,
              kurt < 3 && kurt + 3 >= boundary
                  ? " (kurt is beta2, 3 for the normal: for an excess "
                    "kurtosis k give k + 3)"
                  : "");
}

int fail(korvath_fitted& out, int status, int argument, const char* format,
         ...) {
  out.status = status;
  out.argument = argument;
  va_list args;
  va_start(args, format);
  write_message_list(out.message, sizeof out.message, format, args);
  va_end(args);
  return status;
}

int check_moments(double mean, double sd, double skew, double kurt,
                  bool has_kurt, korvath_fitted& out) {
  reset(out);
  const double value[4] = {mean, sd, skew, kurt};
  const int count = has_kurt ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(value[i])) {
      const char* text = std::isnan(value[i]) ? "NaN"
                         : value[i] > 0       ? "inf"
                                              : "-inf";
      return fail(out, KORVATH_E_NOT_FINITE, i,
                  "%s = %s: the moments must be finite numbers",
                  argument_name[i], text);
    }
  }
  // The shape moments reach the single-precision routines.
  for (int i = 2; i < count; ++i) {
    if (std::isinf(static_cast<float>(value[i]))) {
      return fail(out, KORVATH_E_RANGE, i,
                  "%s = %.9g: beyond the single-precision range (about "
                  "3.4e38) of the fit",
                  argument_name[i], value[i]);
    }
  }
  if (sd < 0) {
    return fail(out, KORVATH_E_NEGATIVE_SD, 1,
                "sd = %.9g: the standard deviation must not be negative", sd);
  }
  if (sd > 0 && sd < DBL_MIN) {
    return fail(out, KORVATH_E_RANGE, 1,
                "sd = %.9g: below the least normal double (%.9g); such a "
                "curve cannot be represented",
                sd, DBL_MIN);
  }
  if (has_kurt && kurt < 0) {
    return fail(out, KORVATH_E_NEGATIVE_KURT, 3,
                "kurt = %.9g: kurt is beta2, the kurtosis that is 3 for the "
                "normal distribution, not the excess kurtosis (beta2 - 3); "
                "to fit from the first three moments, leave kurt out",
                kurt);
  }
  return KORVATH_OK;
}

int fit_checked(double mean, double sd, double skew, double kurt,
                korvath_fitted& out) {
  const bool has_kurt = kurt >= 0;
  if (has_kurt && check_possible(skew, kurt, out) != KORVATH_OK) {
    return out.status;
  }
  const float m = 0.0f, s = sd > 0 ? 1.0f : 0.0f, k = static_cast<float>(skew),
              b2 = static_cast<float>(kurt);
  korvath_int32 type = KORVATH_NORMAL, fault = 0;
  float gamma = 0.0f, delta = 1.0f, lambda = 0.0f, xi = 0.0f;
  jnsn_(&m, &s, &k, &b2, &type, &gamma, &delta, &lambda, &xi, &fault);
  out.core_fault = fault;
  if (fault == KORVATH_JNSN_IMPOSSIBLE) {
    // Possible in double: on the boundary, or so near it that rounding the
    // moments to float took them below it. Its curve is the two-point one.
    type = KORVATH_TWO_POINT;
  }
  const korvath_curve c =
      place_shape(type, gamma, delta, lambda, mean, sd, skew);
  const int status = accept_curve(
      out, c,
      fault == KORVATH_JNSN_SUBSTITUTE ? KORVATH_W_SUBSTITUTE : KORVATH_OK);
  if (status == KORVATH_W_SUBSTITUTE) {
    const family_traits* t = traits(type);
    write_message(out.message, sizeof out.message,
                  "the fit of these moments failed; a substitute %s curve "
                  "was fitted",
                  t != nullptr ? t->name : "?");
  }
  return status;
}

}  // namespace korvath::curves

using namespace korvath::curves;

extern "C" {

int korvath_fit(double mean, double sd, double skew, double kurt,
                korvath_fitted* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  const int status = check_moments(mean, sd, skew, kurt, true, *out);
  if (status != KORVATH_OK) return status;
  return fit_checked(mean, sd, skew, kurt, *out);
}

int korvath_fit3(double mean, double sd, double skew, korvath_fitted* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  const int status = check_moments(mean, sd, skew, 0.0, false, *out);
  if (status != KORVATH_OK) return status;
  return fit_checked(mean, sd, skew, -1.0, *out);
}

int korvath_fit_su(double mean, double sd, double skew, double kurt,
                   korvath_fitted* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return fit_direct(
      mean, sd, skew, kurt, *out, KORVATH_SU,
      [](const float* m, const float* s, const float* k, const float* b2,
         float* gamma, float* delta, float* lambda, float* xi) {
        sufit_(m, s, k, b2, gamma, delta, lambda, xi);
        return -1;
      });
}

int korvath_fit_sb(double mean, double sd, double skew, double kurt,
                   korvath_fitted* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return fit_direct(
      mean, sd, skew, kurt, *out, KORVATH_SB,
      [](const float* m, const float* s, const float* k, const float* b2,
         float* gamma, float* delta, float* lambda, float* xi) {
        korvath_flag fault = 0;
        sbfit_(m, s, k, b2, gamma, delta, lambda, xi, &fault);
        return static_cast<int>(fault);
      });
}

int korvath_sb_moments(double gamma, double delta, double moments[6],
                       char* message, std::size_t size) {
  if (message != nullptr && size > 0) message[0] = '\0';
  if (moments == nullptr) {
    write_message(message, size, "moments is a null pointer");
    return KORVATH_E_ARGUMENT;
  }
  const double value[2] = {gamma, delta};
  constexpr const char* name[2] = {"gamma", "delta"};
  for (int i = 0; i < 2; ++i) {
    if (!std::isfinite(value[i])) {
      write_message(message, size, "%s = %g is not a finite number", name[i],
                    value[i]);
      return KORVATH_E_NOT_FINITE;
    }
    if (std::fabs(value[i]) > FLT_MAX) {
      write_message(message, size,
                    "%s = %g is beyond single precision, where the SB "
                    "moments are computed",
                    name[i], value[i]);
      return KORVATH_E_RANGE;
    }
  }
  if (!(delta > 0)) {
    write_message(message, size,
                  "the SB moments could not be computed: delta = %g, and "
                  "an SB curve has delta > 0",
                  delta);
    return KORVATH_E_CURVE;
  }
  const float g = static_cast<float>(gamma), d = static_cast<float>(delta);
  float m[6] = {};
  korvath_flag fault = 0;
  mom_(&g, &d, m, &fault);
  if (fault != 0 || !(d > 0)) {
    write_message(message, size,
                  "the SB moments could not be computed (gamma %g, delta "
                  "%g; they are not for gamma / delta above 80, or a series "
                  "that gives no finite, nonzero moments)",
                  static_cast<double>(g), static_cast<double>(d));
    return KORVATH_E_RANGE;
  }
  for (int i = 0; i < 6; ++i) moments[i] = m[i];
  return KORVATH_OK;
}

}  // extern "C"
