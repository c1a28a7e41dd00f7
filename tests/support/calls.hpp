// SPDX-License-Identifier: MIT
// The six routines called as a host calls them, for the test programs.
//
// Each wrapper copies its inputs into its own storage, presets every output
// to the value the caller gives (a sentinel that shows whether the routine
// wrote it), calls the routine with the addresses of these copies, and
// expects the inputs to come back with their bits unchanged. A test that is
// about the addresses themselves (shared storage, read-only pages) calls the
// routine directly.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "korvath.h"
#include "support/core_types.hpp"
#include "support/tolerance.hpp"

namespace korvath_test {

// Sentinels that no routine writes: an output that still holds one was not
// written.
constexpr float kOutputSentinel = -7.25f;
constexpr korvath_int32 kFaultSentinel = 99;

inline bool same_bits(const Moments& a, const Moments& b) {
  return same_bits(a.mean, b.mean) && same_bits(a.sd, b.sd) &&
         same_bits(a.skew, b.skew) && same_bits(a.kurt, b.kurt);
}

inline bool same_bits(const CurveSet& a, const CurveSet& b) {
  return a.type == b.type && same_bits(a.gamma, b.gamma) &&
         same_bits(a.delta, b.delta) && same_bits(a.lambda, b.lambda) &&
         same_bits(a.xi, b.xi);
}

// ---------------------------------------------------------------------------
// jnsn_: the curve for four moments.

// What jnsn_ writes: a curve parameter set and the fault.
struct Curve {
  korvath_int32 type;
  float gamma, delta, lambda, xi;
  korvath_int32 fault;
};

inline bool same_bits(const Curve& a, const Curve& b) {
  return a.type == b.type && same_bits(a.gamma, b.gamma) &&
         same_bits(a.delta, b.delta) && same_bits(a.lambda, b.lambda) &&
         same_bits(a.xi, b.xi) && a.fault == b.fault;
}

inline bool all_finite(const Curve& c) {
  return std::isfinite(c.gamma) && std::isfinite(c.delta) &&
         std::isfinite(c.lambda) && std::isfinite(c.xi);
}

// jnsn_ with the outputs preset to before.
inline Curve call_jnsn(const Moments& in, const Curve& before) {
  Moments m = in;
  Curve c = before;
  jnsn_(&m.mean, &m.sd, &m.skew, &m.kurt, &c.type, &c.gamma, &c.delta,
        &c.lambda, &c.xi, &c.fault);
  EXPECT_TRUE(same_bits(m, in)) << "jnsn_ wrote to an input";
  return c;
}

// ---------------------------------------------------------------------------
// sufit_ and sbfit_: the direct fits.

// sufit_ with the four parameters preset to before.
inline Parameters call_sufit(const Moments& in, const Parameters& before) {
  Moments m = in;
  Parameters p = before;
  sufit_(&m.mean, &m.sd, &m.skew, &m.kurt, &p.gamma, &p.delta, &p.lambda,
         &p.xi);
  EXPECT_TRUE(same_bits(m, in)) << "sufit_ wrote to an input";
  return p;
}

// What sbfit_ writes: the four parameters (left alone on a fault) and the
// fault flag.
struct SbFit {
  float gamma, delta, lambda, xi;
  korvath_flag fault;
};

// sbfit_ with the outputs preset to before.
inline SbFit call_sbfit(const Moments& in, const SbFit& before) {
  Moments m = in;
  SbFit f = before;
  sbfit_(&m.mean, &m.sd, &m.skew, &m.kurt, &f.gamma, &f.delta, &f.lambda, &f.xi,
         &f.fault);
  EXPECT_TRUE(same_bits(m, in)) << "sbfit_ wrote to an input";
  return f;
}

// ---------------------------------------------------------------------------
// mom_: the six moments of the standard SB variate.

struct SbMoments {
  std::array<float, 6> m;
  korvath_flag fault;
};

// mom_ with the six moments preset to moment_before and the fault flag to
// fault_before.
inline SbMoments call_mom(float gamma, float delta,
                          float moment_before = kOutputSentinel,
                          korvath_flag fault_before = kFaultSentinel) {
  const float gamma_in = gamma, delta_in = delta;
  SbMoments r;
  r.m.fill(moment_before);
  r.fault = fault_before;
  mom_(&gamma, &delta, r.m.data(), &r.fault);
  EXPECT_TRUE(same_bits(gamma, gamma_in) && same_bits(delta, delta_in))
      << "mom_ wrote to an input";
  return r;
}

// ---------------------------------------------------------------------------
// subsnv_ and subajv_: the transformations of one value.

// What subsnv_ writes.
struct Score {
  float z;
  korvath_int32 fault;
};

// What subajv_ writes.
struct Variate {
  float x;
  korvath_int32 fault;
};

// subsnv_, z for x, with z and the fault preset.
inline Score call_subsnv(const CurveSet& in, float x,
                         float z_before = kOutputSentinel,
                         korvath_int32 fault_before = kFaultSentinel) {
  CurveSet c = in;
  const float x_in = x;
  Score r{z_before, fault_before};
  subsnv_(&r.z, &x, &c.type, &c.gamma, &c.delta, &c.lambda, &c.xi, &r.fault);
  EXPECT_TRUE(same_bits(x, x_in) && same_bits(c, in))
      << "subsnv_ wrote to an input";
  return r;
}

// subajv_, x for z, with x and the fault preset.
inline Variate call_subajv(const CurveSet& in, float z,
                           float x_before = kOutputSentinel,
                           korvath_int32 fault_before = kFaultSentinel) {
  CurveSet c = in;
  const float z_in = z;
  Variate r{x_before, fault_before};
  subajv_(&r.x, &z, &c.type, &c.gamma, &c.delta, &c.lambda, &c.xi, &r.fault);
  EXPECT_TRUE(same_bits(z, z_in) && same_bits(c, in))
      << "subajv_ wrote to an input";
  return r;
}

}  // namespace korvath_test
