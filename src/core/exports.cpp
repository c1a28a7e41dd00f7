// SPDX-License-Identifier: MIT
// The export table: thin C entry points over the routines in namespace
// korvath. Each reads its arguments through the caller's addresses, calls the
// routine that does the work and writes the results back, in the order in
// which a caller may observe them. Every float result passes through
// output(), so that a NaN is always the same quiet NaN. Nothing else is
// exported.
#include "core/fit/sb_fit.hpp"
#include "core/fit/sb_moments.hpp"
#include "core/fit/select_curve.hpp"
#include "core/fit/su_fit.hpp"
#include "core/frame/arith.hpp"
#include "core/frame/types.hpp"
#include "korvath.h"
#include "core/transform/transform.hpp"

using korvath::int32;

extern "C" {

// The general moment fit. fault is set to 1 first; a negative sd is rejected
// with nothing else written. Otherwise the four parameters are reset to 0 and
// fault to 0 before the family is chosen; curve_type is written only once a
// family has been chosen, so impossible moments (fault 2) leave it alone.
void jnsn_(const float* mean, const float* sd, const float* skew,
           const float* kurt, int32* curve_type, float* gamma, float* delta,
           float* lambda, float* xi, int32* fault) {
  *fault = korvath::select_negative_sd;
  if (*sd < 0.0f) {
    return;
  }
  *xi = 0.0f;
  *lambda = 0.0f;
  *gamma = 0.0f;
  *delta = 0.0f;
  *fault = korvath::select_ok;
  const korvath::curve_selection r =
      korvath::select_curve(*mean, *sd, *skew, *kurt);
  if (r.typed) {
    *curve_type = r.type;
  }
  *delta = korvath::output(r.p.delta);
  *gamma = korvath::output(r.p.gamma);
  *lambda = korvath::output(r.p.lambda);
  *xi = r.xi_is_mean ? r.p.xi : korvath::output(r.p.xi);
  *fault = r.fault;
}

// z from x. The fault and z are reset before anything but the curve type is
// read; a rejected type reads no other argument.
void subsnv_(float* z, const float* x, const int32* curve_type,
             const float* gamma, const float* delta, const float* lambda,
             const float* xi, int32* fault) {
  const int32 type = *curve_type;
  *fault = korvath::transform_bad_type;
  *z = +0.0f;
  if (!korvath::is_continuous(type)) {
    return;
  }
  korvath::transform_result r{};
  switch (type) {
    case korvath::curve_sl:
      r = korvath::sl_normal_score(*x, *gamma, *delta, *lambda, *xi);
      break;
    case korvath::curve_su:
      r = korvath::su_normal_score(*x, *gamma, *delta, *lambda, *xi);
      break;
    case korvath::curve_sb:
      r = korvath::sb_normal_score(*x, *gamma, *delta, *lambda, *xi);
      break;
    case korvath::curve_normal:  // lambda and xi are not read
      r = {korvath::normal_normal_score(*x, *gamma, *delta),
           korvath::transform_ok};
      break;
  }
  *fault = r.fault;
  *z = korvath::output(r.value);
}

// x from z, with the same frame as subsnv_ and no domain fault.
void subajv_(float* x, const float* z, const int32* curve_type,
             const float* gamma, const float* delta, const float* lambda,
             const float* xi, int32* fault) {
  const int32 type = *curve_type;
  *fault = korvath::transform_bad_type;
  *x = +0.0f;
  if (!korvath::is_continuous(type)) {
    return;
  }
  *fault = korvath::transform_ok;
  switch (type) {
    case korvath::curve_sl:
      *x = korvath::output(
          korvath::sl_from_normal(*z, *gamma, *delta, *lambda, *xi));
      break;
    case korvath::curve_su:
      *x = korvath::output(
          korvath::su_from_normal(*z, *gamma, *delta, *lambda, *xi));
      break;
    case korvath::curve_sb:
      *x = korvath::output(
          korvath::sb_from_normal(*z, *gamma, *delta, *lambda, *xi));
      break;
    case korvath::curve_normal:  // lambda and xi are not read, nor added
      *x = korvath::output(korvath::normal_from_normal(*z, *gamma, *delta));
      break;
  }
}

// The SU fit. skew and kurt are read first; then delta and gamma are written,
// sd is read and lambda written, mean is read and xi written.
void sufit_(const float* mean, const float* sd, const float* skew,
            const float* kurt, float* gamma, float* delta, float* lambda,
            float* xi) {
  const korvath::su_shape shape = korvath::su_fit_shape(*skew, *kurt);
  *delta = korvath::output(shape.delta);
  *gamma = korvath::output(shape.gamma);
  *lambda = korvath::output(korvath::su_fit_lambda(shape, *sd));
  *xi = korvath::output(korvath::su_fit_xi(shape, *lambda, *mean));
}

// The six SB moments. fault is reset before the shape is read; the moments
// are written all six together, or (for a rejected shape) not at all.
void mom_(const float* gamma, const float* delta, float* moments,
          korvath::flag* fault) {
  *fault = korvath::flag_false;
  const float d = *delta;
  const float g = *gamma;
  const korvath::sb_moments_result r = korvath::sb_moments(g, d);
  if (r.written) {
    for (int i = 0; i < 6; ++i) {
      moments[i] = korvath::output(r.m[i]);
    }
  }
  *fault = r.fault;
}

// The SB fit. On success delta, lambda, gamma and xi are written in that
// order; on failure none of them is.
void sbfit_(const float* mean, const float* sd, const float* skew,
            const float* kurt, float* gamma, float* delta, float* lambda,
            float* xi, korvath::flag* fault) {
  const korvath::sb_fit_result r = korvath::sb_fit(*mean, *sd, *skew, *kurt);
  *fault = r.fault;
  if (!r.fault) {
    *delta = korvath::output(r.p.delta);
    *lambda = korvath::output(r.p.lambda);
    *gamma = korvath::output(r.p.gamma);
    *xi = korvath::output(r.p.xi);
  }
}

}  // extern "C"
