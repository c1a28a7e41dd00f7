// SPDX-License-Identifier: MIT
// What the likelihood fits share: the fit of one family with its range
// estimated, and the covariance of a fit in the curve's parameters.
#pragma once

#include <cstddef>

#include "korvath_data.h"

namespace korvath::data {

// The maximum-likelihood fit of family (normal, SL, SU, SB) with its range
// estimated, on the n finite values x; s: n doubles of scratch. Fills out
// (its message and status included) and returns the status.
int fit_mle_free(const double* x, std::size_t n, int family, double* s,
                 korvath_likelihood_fit* out);

// Marks every parameter fixed, with NaN standard errors and covariance.
void clear_covariance(korvath_likelihood_fit* out);

}  // namespace korvath::data
