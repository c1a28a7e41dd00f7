// SPDX-License-Identifier: MIT
// The standard normal distribution in double precision: the one special
// function on which every distribution function of the curve layer is built.
#pragma once

namespace korvath::curves {

// The normal density phi(z) and its logarithm.
double normal_pdf(double z);
double normal_logpdf(double z);

// Phi(z) = P(Z <= z), accurate in relative terms throughout the lower tail
// (down to the smallest subnormal, z about -38.5); the upper tail is
// Phi(-z), never 1 - Phi(z).
double normal_cdf(double z);

// ln Phi(z), accurate also where Phi(z) underflows (z below -37).
double normal_logcdf(double z);

// The z with Phi(z) = p: -inf at 0, +inf at 1, NaN outside [0, 1] and for
// NaN. Relative error about 1e-15, subnormal p included.
double normal_quantile(double p);

// The z with ln Phi(z) = log_p, for log_p <= 0: also where p = exp(log_p)
// underflows (ln p = -800 gives -39.9) and, above the median, without
// rounding p to 1. NaN for log_p > 0 and NaN.
double normal_quantile_log(double log_p);

}  // namespace korvath::curves
