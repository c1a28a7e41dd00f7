// Checked fits: the moments a host passes are tested before they reach the
// single-precision routines, so that NaN, infinite or unrepresentable
// moments and the excess kurtosis mistaken for beta2 are errors that name
// the argument, and every returned curve is one that the curve layer
// accepts.
#include "curves/fits.hpp"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "curves/check.hpp"
#include "curves/family.hpp"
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

// Moments below the boundary line belong to no distribution.
int check_possible(double skew, double kurt, korvath_fitted& out) {
  return kurt < skew * skew + 1 ? fail_impossible(out, skew, kurt) : KORVATH_OK;
}

// The moments of a direct fit (sufit_, sbfit_) as the routines read them:
// checked, possible, rounded to float.
struct direct_moments {
  float mean, sd, skew, kurt;
};

int check_direct(double mean, double sd, double skew, double kurt,
                 korvath_fitted& out, direct_moments& m) {
  int status = check_moments(mean, sd, skew, kurt, true, out);
  if (status == KORVATH_OK) status = check_possible(skew, kurt, out);
  m = {static_cast<float>(mean), static_cast<float>(sd),
       static_cast<float>(skew), static_cast<float>(kurt)};
  return status;
}

}  // namespace

int fail_impossible(korvath_fitted& out, double skew, double kurt) {
  return fail(out, KORVATH_E_IMPOSSIBLE, 3,
              "kurt = %.9g is below skew^2 + 1 = %.9g: no distribution has "
              "these moments",
              kurt, skew * skew + 1);
}

int fail(korvath_fitted& out, int status, int argument, const char* format,
         ...) {
  out.status = status;
  out.argument = argument;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out.message, sizeof out.message, format, args);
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
  for (int i = 0; i < count; ++i) {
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
  if (sd > 0 && sd < FLT_MIN) {
    return fail(out, KORVATH_E_RANGE, 1,
                "sd = %.9g: below the least normal single-precision number "
                "(%.9g); such a curve cannot be represented",
                sd, double(FLT_MIN));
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
  const float m = static_cast<float>(mean), s = static_cast<float>(sd),
              k = static_cast<float>(skew), b2 = static_cast<float>(kurt);
  korvath_int32 type = KORVATH_NORMAL, fault = 0;
  korvath_curve c{KORVATH_NORMAL, 0.0f, 1.0f, 0.0f, 0.0f};
  jnsn_(&m, &s, &k, &b2, &type, &c.gamma, &c.delta, &c.lambda, &c.xi, &fault);
  out.core_fault = fault;
  if (fault == KORVATH_JNSN_IMPOSSIBLE) return fail_impossible(out, skew, kurt);
  if (fault == KORVATH_JNSN_NEGATIVE_SD) {  // not reached: sd was checked
    return fail(out, KORVATH_E_NEGATIVE_SD, 1,
                "sd = %.9g: the standard deviation must not be negative", sd);
  }
  c.family = type;
  const int status = accept_curve(
      out, c,
      fault == KORVATH_JNSN_SUBSTITUTE ? KORVATH_W_SUBSTITUTE : KORVATH_OK);
  if (status == KORVATH_W_SUBSTITUTE) {
    const family_traits* t = traits(type);
    std::snprintf(out.message, sizeof out.message,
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
  direct_moments m;
  const int status = check_direct(mean, sd, skew, kurt, *out, m);
  if (status != KORVATH_OK) return status;
  korvath_curve c{KORVATH_SU, 0.0f, 0.0f, 0.0f, 0.0f};
  sufit_(&m.mean, &m.sd, &m.skew, &m.kurt, &c.gamma, &c.delta, &c.lambda,
         &c.xi);
  return accept_curve(*out, c, KORVATH_OK);
}

int korvath_fit_sb(double mean, double sd, double skew, double kurt,
                   korvath_fitted* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  direct_moments m;
  const int status = check_direct(mean, sd, skew, kurt, *out, m);
  if (status != KORVATH_OK) return status;
  korvath_curve c{KORVATH_SB, 0.0f, 0.0f, 0.0f, 0.0f};
  korvath_flag fault = 0;
  sbfit_(&m.mean, &m.sd, &m.skew, &m.kurt, &c.gamma, &c.delta, &c.lambda, &c.xi,
         &fault);
  out->core_fault = fault;
  if (fault != 0) {
    return fail(*out, KORVATH_E_NO_CURVE, -1,
                "the SB fit failed for these moments (no convergence, or "
                "they lie outside the SB region)");
  }
  return accept_curve(*out, c, KORVATH_OK);
}

}  // extern "C"
