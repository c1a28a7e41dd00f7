// SPDX-License-Identifier: MIT
// korvath.hpp - the C++ layer: Johnson curves as checked values, fits that
// report faults as values, and the distribution functions of a curve and of
// arrays of curves.
//
// A thin skin over the curve layer of korvath_curves.h (link
// Korvath::korvath_curves): every number here is computed there, once, for
// every host. A Curve is checked where it is made, so that every Curve is a
// valid one; its parameters and functions are double precision. The
// functions have the names of NumPy and SciPy (cdf, sf, ppf, isf, pdf,
// logpdf, logcdf, logsf), each over one value and over spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "korvath_curves.h"

namespace korvath {

// The curve families.
enum class family : std::int32_t {
  sl = KORVATH_SL,
  su = KORVATH_SU,
  sb = KORVATH_SB,
  normal = KORVATH_NORMAL,
  two_point = KORVATH_TWO_POINT,
};

// What went wrong, if anything: the status codes of the curve layer.
enum class fault : int {
  none = KORVATH_OK,
  substitute = KORVATH_W_SUBSTITUTE,  // a substitute curve was fitted
  negative_sd = KORVATH_E_NEGATIVE_SD,
  impossible = KORVATH_E_IMPOSSIBLE,        // kurtosis below skewness^2 + 1
  not_finite = KORVATH_E_NOT_FINITE,        // a NaN or infinite argument
  out_of_range = KORVATH_E_RANGE,           // beyond single precision
  negative_kurt = KORVATH_E_NEGATIVE_KURT,  // excess kurtosis for beta2?
  no_curve = KORVATH_E_NO_CURVE,            // no curve with finite parameters
  invalid_curve = KORVATH_E_CURVE,          // parameters that are no curve
  no_transformation = KORVATH_E_NO_TRANSFORM,  // two-point: no normal score
  bad_argument = KORVATH_E_ARGUMENT,
};

inline std::string_view to_string(fault f) {
  return korvath_status_text(static_cast<int>(f));
}

inline std::string_view to_string(family f) {
  const char* label = korvath_family_label(static_cast<std::int32_t>(f));
  return label != nullptr ? label : "unknown family";
}

// Mean, standard deviation, skewness (signed square root of beta1) and
// kurtosis (beta2, 3 for the normal).
using Moments = korvath_moments;

// The standard normal quantile, relative error about 1e-15 on (0, 1),
// subnormal p included; -inf at 0, +inf at 1, NaN outside [0, 1].
inline double normal_quantile(double p) { return korvath_normal_quantile(p); }

struct CurveResult;
namespace detail {
struct curve_access;
}  // namespace detail

// A curve of the Johnson system: its family and four double parameters (the
// normal curve z = gamma + delta (x - xi)). Made only by make() or a fit (or
// by default, the standard normal curve), so that it is always valid.
class Curve {
 public:
  Curve() : c_{KORVATH_NORMAL, 0.0, 1.0, 0.0, 0.0} {}

  // The curve with these parameters, or the fault invalid_curve with the
  // reason.
  static CurveResult make(korvath::family type, double gamma, double delta,
                          double lambda, double xi);

  korvath::family type() const {
    return static_cast<korvath::family>(c_.family);
  }
  double gamma() const { return c_.gamma; }
  double delta() const { return c_.delta; }
  double lambda() const { return c_.lambda; }
  double xi() const { return c_.xi; }
  const korvath_curve& c_curve() const { return c_; }

  // Elementwise over spans of equal length: the functions of
  // korvath_curves.h. Two-point curves have no normal score: normal_score
  // and from_normal return fault::no_transformation and write nothing.
  fault cdf(std::span<const double> x, std::span<double> out) const {
    return call(korvath_cdf, x, out);
  }
  fault sf(std::span<const double> x, std::span<double> out) const {
    return call(korvath_sf, x, out);
  }
  fault logcdf(std::span<const double> x, std::span<double> out) const {
    return call(korvath_logcdf, x, out);
  }
  fault logsf(std::span<const double> x, std::span<double> out) const {
    return call(korvath_logsf, x, out);
  }
  fault ppf(std::span<const double> p, std::span<double> out) const {
    return call(korvath_ppf, p, out);
  }
  fault isf(std::span<const double> q, std::span<double> out) const {
    return call(korvath_isf, q, out);
  }
  fault pdf(std::span<const double> x, std::span<double> out) const {
    return call(korvath_pdf, x, out);
  }
  fault logpdf(std::span<const double> x, std::span<double> out) const {
    return call(korvath_logpdf, x, out);
  }
  fault normal_score(std::span<const double> x, std::span<double> z) const {
    return call(korvath_normal_score, x, z);
  }
  fault from_normal(std::span<const double> z, std::span<double> x) const {
    return call(korvath_from_normal, z, x);
  }

  // One value at a time. NaN in gives NaN out, and so does a probability
  // outside [0, 1]; normal_score and from_normal of a two-point curve are NaN.
  double cdf(double x) const { return one(korvath_cdf, x); }
  double sf(double x) const { return one(korvath_sf, x); }
  double logcdf(double x) const { return one(korvath_logcdf, x); }
  double logsf(double x) const { return one(korvath_logsf, x); }
  double ppf(double p) const { return one(korvath_ppf, p); }
  double isf(double q) const { return one(korvath_isf, q); }
  double pdf(double x) const { return one(korvath_pdf, x); }
  double logpdf(double x) const { return one(korvath_logpdf, x); }
  double normal_score(double x) const { return one(korvath_normal_score, x); }
  double from_normal(double z) const { return one(korvath_from_normal, z); }

  // Deprecated: ppf(p), under the name it had before the functions took
  // the names of NumPy and SciPy.
  double quantile(double p) const { return ppf(p); }

  // The mean, sd, skewness and kurtosis of the curve.
  Moments moments() const {
    Moments m{};
    korvath_curve_moments(&c_, &m);
    return m;
  }

  // A random variate from a standard normal variate of urbg (for SL and SB
  // curves strictly inside the range).
  template <class URBG>
  double sample(URBG& urbg) const {
    std::normal_distribution<double> normal;
    return one(korvath_sample_normal, normal(urbg));
  }

 private:
  friend struct detail::curve_access;

  using kernel = korvath_array_function;
  explicit Curve(const korvath_curve& c) : c_(c) {}

  fault call(kernel k, std::span<const double> in,
             std::span<double> out) const {
    if (in.size() != out.size()) return fault::bad_argument;
    return static_cast<fault>(k(&c_, in.data(), out.data(), in.size()));
  }
  double one(kernel k, double in) const {
    double out = std::numeric_limits<double>::quiet_NaN();
    k(&c_, &in, &out, 1);
    return out;
  }

  korvath_curve c_;
};

namespace detail {
// Makes a Curve of parameters the curve layer has checked, and sees an
// array of Curves as the array of korvath_curve it is (a Curve is its
// korvath_curve and nothing else).
struct curve_access {
  static Curve from(const korvath_curve& c) { return Curve(c); }
  static const korvath_curve* array(std::span<const Curve> curves) {
    static_assert(std::is_standard_layout_v<Curve> &&
                  sizeof(Curve) == sizeof(korvath_curve));
    return reinterpret_cast<const korvath_curve*>(curves.data());
  }
};

// An array function of korvath_curves.h over an array of curves, as a
// function object (korvath::cdf(curves, x, out) and so on, below).
template <korvath_array_function F>
struct over_curves {
  fault operator()(std::span<const Curve> curves, std::span<const double> in,
                   std::span<double> out, std::size_t* bad = nullptr) const {
    if (curves.size() != in.size() || in.size() != out.size()) {
      return fault::bad_argument;
    }
    return static_cast<fault>(
        korvath_array_call_curves(F, curve_access::array(curves), in.data(),
                                  out.data(), in.size(), 0, bad));
  }
};
}  // namespace detail

// Elementwise over an array of curves: f(curves, in, out, bad = nullptr)
// gives out[i] = f of curves[i] at in[i], three spans of equal length (else
// fault::bad_argument), each value the one its curve gives alone; a run of
// equal curves (a curve repeated along a row of values) is computed as one
// span. normal_score and from_normal of a two-point curve are
// fault::no_transformation with the first such index in *bad (when bad is
// given) and nothing written.
inline constexpr detail::over_curves<korvath_cdf> cdf{};
inline constexpr detail::over_curves<korvath_sf> sf{};
inline constexpr detail::over_curves<korvath_logcdf> logcdf{};
inline constexpr detail::over_curves<korvath_logsf> logsf{};
inline constexpr detail::over_curves<korvath_ppf> ppf{};
inline constexpr detail::over_curves<korvath_isf> isf{};
inline constexpr detail::over_curves<korvath_pdf> pdf{};
inline constexpr detail::over_curves<korvath_logpdf> logpdf{};
inline constexpr detail::over_curves<korvath_normal_score> normal_score{};
inline constexpr detail::over_curves<korvath_from_normal> from_normal{};

// A curve, or the fault that kept it from being made, with the message.
struct CurveResult {
  Curve curve;
  korvath::fault fault = fault::none;
  std::string message;
  explicit operator bool() const { return fault == fault::none; }
};

inline CurveResult Curve::make(korvath::family type, double gamma, double delta,
                               double lambda, double xi) {
  const korvath_curve c{static_cast<std::int32_t>(type), gamma, delta, lambda,
                        xi};
  char why[KORVATH_MESSAGE_SIZE];
  CurveResult r;
  if (korvath_curve_check(&c, why, sizeof why) != KORVATH_OK) {
    r.fault = fault::invalid_curve;
    r.message = why;
    return r;
  }
  r.curve = detail::curve_access::from(c);
  return r;
}

// A fitted curve and the fault of the fit, with a message that names the bad
// argument.
struct FitResult {
  Curve curve;
  korvath::fault fault = fault::none;
  std::string message;
  // A curve was fitted (possibly a substitute, fault::substitute).
  bool has_curve() const {
    return fault == fault::none || fault == fault::substitute;
  }
};

namespace detail {
// A fit's result as the C++ layer gives it.
inline FitResult wrap(const korvath_fitted& f) {
  FitResult r;
  r.fault = static_cast<korvath::fault>(f.status);
  r.message = f.message;
  if (r.has_curve()) r.curve = detail::curve_access::from(f.curve);
  return r;
}
}  // namespace detail

// The Johnson curve for four moments (jnsn_ on checked, standardised moments,
// the location and scale in double): kurt is beta2; a negative kurt is the
// fault negative_kurt. The curve has the mean and sd; its skewness and
// kurtosis are jnsn_'s (fit_exact meets them). The three-argument form fits
// from mean, sd and skewness alone.
inline FitResult fit(double mean, double sd, double skew, double kurt) {
  korvath_fitted f;
  korvath_fit(mean, sd, skew, kurt, &f);
  return detail::wrap(f);
}
inline FitResult fit(double mean, double sd, double skew) {
  korvath_fitted f;
  korvath_fit3(mean, sd, skew, &f);
  return detail::wrap(f);
}

// An SU curve (sufit_) or an SB curve (sbfit_) for four moments; no_curve
// when the routine gives no valid curve.
inline FitResult fit_su(double mean, double sd, double skew, double kurt) {
  korvath_fitted f;
  korvath_fit_su(mean, sd, skew, kurt, &f);
  return detail::wrap(f);
}
inline FitResult fit_sb(double mean, double sd, double skew, double kurt) {
  korvath_fitted f;
  korvath_fit_sb(mean, sd, skew, kurt, &f);
  return detail::wrap(f);
}

// How an exact fit ended.
struct ExactStatus {
  // The returned curve's moments, from its parameters, are within
  // KORVATH_EXACT_TOLERANCE (1e-10): mean and sd within that many sd (the
  // mean beyond the double rounding of its location), skewness within it,
  // kurtosis within it of itself.
  bool converged = false;
  int iterations = 0;  // Newton steps (0 for the closed-form families)
  // The largest of |mean error| / sd, |sd error| / sd, |skewness error| and
  // |kurtosis error| / kurt of the returned curve.
  double max_error = std::numeric_limits<double>::quiet_NaN();
};

// The curve of the Johnson system with exactly these four moments. As for
// fit(), a substitute curve (fault::substitute, with the message that says
// so) is a curve: has_curve() is true and the fault stays visible.
struct ExactFitResult {
  Curve curve;
  korvath::fault fault = fault::none;
  std::string message;
  ExactStatus status;
  bool has_curve() const {
    return fault == fault::none || fault == fault::substitute;
  }
};

namespace detail {
// An exact fit's result as the C++ layer gives it.
inline ExactFitResult wrap(const korvath_exact& e) {
  ExactFitResult r;
  const FitResult f = wrap(e.fit);
  r.curve = f.curve;
  r.fault = f.fault;
  r.message = f.message;
  r.status.converged = e.converged != 0;
  r.status.iterations = e.iterations;
  r.status.max_error = e.max_error;
  return r;
}
}  // namespace detail

inline ExactFitResult fit_exact(double mean, double sd, double skew,
                                double kurt) {
  korvath_exact e;
  korvath_fit_exact(mean, sd, skew, kurt, &e);
  return detail::wrap(e);
}

}  // namespace korvath
