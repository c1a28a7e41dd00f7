// SPDX-License-Identifier: MIT
// The first six moments about the origin of the standard SB variate
// y = 1 / (1 + exp((gamma - z) / delta)) on (0, 1), z standard normal.
//
// Method (Draper 1952; the series of Hill, Hill and Holder 1976): with
// w = gamma / delta and the substitution z = sqrt(2) tau,
//   m_i = (1 / sqrt(pi))
//         int exp(-tau^2) (1 + exp(w - sqrt(2) tau / delta))^-i dtau.
// The trapezoidal rule with step h over the whole line turns this into
//   m_i ~ (h / sqrt(pi)) [a0^-i + sum_{n>=1} exp(-n^2 h^2)
//                         ((1 + exp(w - n k))^-i + (1 + exp(w + n k))^-i)],
// a0 = 1 + exp(w), k = sqrt(2) h / delta. For this integrand the rule
// converges faster than any power of h, so the series is summed outward from
// the centre until a pass changes none of the six sums, and repeated with
// half the step until two steps agree to a relative 1e-5.
//
// Cost: an inner pass takes at most three exponentials (the two denominators
// and the next weight) and twelve divisions; the weight exp(-n^2 h^2) is
// carried by its exponent, v = v + eta, eta = eta + 2 h^2. Below -23.7 the
// lower denominator is exactly 1 in float and needs no exponential; above
// 23.7 the upper terms are below the float resolution of the sums and the
// upper side is closed.
//
// The new sums are formed and compared in long double (a 64-bit significand
// on x86-64): the loop over the six sums stops at the first sum a term no
// longer changes, and the wider sum lets the higher moments, many orders of
// magnitude smaller than the first for large ratios gamma / delta, keep
// their tails. Only the stored sums are rounded to float.
//
// Exits: the ratio guard (gamma / delta > 80) and a negative delta write
// nothing; a zero sum or the 500th inner pass of an outer pass write the
// six raw sums, unscaled; a zero moment or the 500th outer pass write the
// moments of that pass. All of these are faults, and so is a converged
// result that is not six finite values (a NaN ratio gives NaN moments).
#include "core/fit/sb_moments.hpp"

#include <cmath>

#include "core/frame/arith.hpp"

namespace korvath {

namespace {

constexpr float ratio_limit = 80.0f;
constexpr float root2 = 1.4142135f;  // 0x3fb504f3, sqrt(2)
constexpr float step_switch = 3.0f;  // delta below this: h = 0.25 delta
constexpr float step_factor = 0.25f;
constexpr float wide_step = 0.75f;  // the first step for delta >= 3
constexpr float wide_weight =
    0.56978285f;                 // 0x3f11dd0a, exp(-0.5625) = exp(-0.75^2)
constexpr float cutoff = 23.7f;  // 0x41bd999a
constexpr float inner_tolerance = 0.00000001f;  // 0x322bcc77, 1e-8
constexpr float outer_tolerance = 0.00001f;     // 0x3727c5ac, 1e-5
constexpr float inv_sqrt_pi = 0.5641896f;       // 0x3f106ebb, 1 / sqrt(pi)
constexpr int32 pass_limit = 500;

// True when |now - before| / |now| exceeds the tolerance (false for NaN).
bool changed(float now, float before, float tolerance) {
  return std::fabs(wide(now) - before) / std::fabs(wide(now)) > tolerance;
}

// The inner test |now - before| / |now| > 1e-8 for a stored sum. Any change
// of a finite float sum is at least 2^-24 relative, above the tolerance, and
// an infinite or NaN sum makes the ratio NaN (a NaN sum stays NaN, so a NaN
// before has a NaN now): so the test is a change of a finite sum, and needs
// no division.
static_assert(inner_tolerance < 0x1p-24f);
bool sum_changed(float now, float before) {
  return now != before && std::isfinite(now);
}

bool all_finite(const float (&m)[6]) {
  for (float x : m) {
    if (!std::isfinite(x)) {
      return false;
    }
  }
  return true;
}

// How the series for one step ended.
enum class series_end {
  settled,     // a pass changed none of the six sums
  zero_sum,    // a sum is zero: the fault of a zero sum
  pass_limit,  // the 500th pass still changed a sum: the inner-limit fault
};

// The trapezoidal series for the step h, summed outward from the central
// terms c: pass n adds weight_n / a^i and weight_n / b^i, with
// a = 1 + exp(w - n k), b = 1 + exp(w + n k), k = r h and
// weight_n = exp(-n^2 h^2), to the six sums, until a pass changes none of
// them. passes counts the passes made.
series_end sum_series(const float (&c)[6], float w, float r, float h,
                      float weight1, float (&sum)[6], int32& passes) {
  for (int i = 0; i < 6; ++i) {
    sum[i] = c[i];
  }
  const float k = static_cast<float>(wide(r) * h);
  float u = w;  // w - n k, the lower exponent
  float t = w;  // w + n k, the upper exponent
  const float eta0 = static_cast<float>(wide(h) * h);
  const float step = static_cast<float>(2.0 * eta0);
  float eta = eta0;
  float v = eta0;  // n^2 h^2
  float weight = weight1;

  for (int32 inner = 1;; ++inner) {
    ++passes;
    float before[6];
    for (int i = 0; i < 6; ++i) {
      before[i] = sum[i];
    }

    u = static_cast<float>(wide(u) - k);
    const float a = u > -cutoff ? static_cast<float>(1.0 + exp_f(u)) : 1.0f;
    t = static_cast<float>(wide(t) + k);
    bool closed = t > cutoff;
    float b = 0.0f;
    if (!closed) {
      b = static_cast<float>(1.0 + exp_f(t));
    }

    // Add the terms weight / a^i and weight / b^i to the sums in order,
    // until a lower term no longer changes its sum.
    // (A quotient of two floats rounded to double and then to float is
    // the float quotient, so the chains divide in float.)
    float p = weight;
    float q = weight;
    for (int i = 0; i < 6; ++i) {
      p = p / a;
      long double s = static_cast<long double>(sum[i]) + p;
      if (s == sum[i]) {
        break;
      }
      if (!closed) {
        q = q / b;
        const long double s2 = s + q;
        closed = s2 == s;
        s = s2;
      }
      sum[i] = static_cast<float>(s);
    }

    // The inner test: settled when no stored sum changed; a zero sum ends
    // the series at once.
    bool settled = true;
    for (int i = 0; i < 6; ++i) {
      if (sum[i] == 0.0f) {
        return series_end::zero_sum;
      }
      if (sum_changed(sum[i], before[i])) {
        settled = false;
        break;
      }
    }
    if (settled) {
      return series_end::settled;
    }
    if (inner == pass_limit) {
      return series_end::pass_limit;
    }
    eta = static_cast<float>(wide(eta) + step);
    v = static_cast<float>(wide(v) + eta);
    weight = exp_f(-wide(v));
  }
}

}  // namespace

sb_moments_result sb_moments(float gamma, float delta) {
  sb_moments_result out{};
  out.fault = flag_true;

  // Ratio guard; a NaN ratio is not caught here.
  if (wide(gamma) / delta > ratio_limit) {
    return out;
  }
  // A negative delta is no curve: the step would be negative and the sums
  // the negated moments.
  if (delta < 0.0f) {
    return out;
  }
  out.written = true;

  const float w = static_cast<float>(wide(gamma) / delta);
  const float a0 = static_cast<float>(1.0 + exp_f(w));
  const float r = static_cast<float>(wide(root2) / delta);

  float h;
  float weight1;  // exp(-h^2), the weight of the first inner pass
  if (delta < step_switch) {
    h = static_cast<float>(wide(step_factor) * delta);
    weight1 = exp_f(-(wide(h) * h));
  } else {  // delta >= 3, or a NaN delta
    h = wide_step;
    weight1 = wide_weight;
  }

  // The central terms a0^-i, computed once for every outer pass.
  float c[6];
  c[0] = static_cast<float>(1.0 / wide(a0));
  for (int i = 1; i < 6; ++i) {
    c[i] = static_cast<float>(wide(c[i - 1]) / a0);
  }

  float previous[6] = {};  // the moments of the previous outer pass
  float* const m = out.m;
  for (int32 outer = 1;; ++outer) {
    out.outer = outer;
    float sum[6];
    if (sum_series(c, w, r, h, weight1, sum, out.inner) !=
        series_end::settled) {
      // A zero sum or the inner pass limit: the fault, with the raw sums.
      for (int j = 0; j < 6; ++j) {
        m[j] = sum[j];
      }
      return out;
    }

    // The moments of this step, tested against those of the previous step.
    const double scale = wide(inv_sqrt_pi) * h;
    bool converged = true;
    for (int i = 0; i < 6; ++i) {
      m[i] = static_cast<float>(wide(sum[i]) * scale);
    }
    for (int i = 0; i < 6; ++i) {
      if (m[i] == 0.0f) {  // the zero-moment fault: this step's moments
        return out;
      }
      if (changed(m[i], previous[i], outer_tolerance)) {
        converged = false;
        break;
      }
    }
    if (converged) {  // a fault all the same unless all six are finite
      out.fault = all_finite(out.m) ? flag_false : flag_true;
      return out;
    }
    if (outer == pass_limit) {  // the outer-limit fault: this step's moments
      return out;
    }
    for (int i = 0; i < 6; ++i) {
      previous[i] = m[i];
    }
    h = static_cast<float>(0.5 * h);
    weight1 = exp_f(-(wide(h) * h));
  }
}

}  // namespace korvath
