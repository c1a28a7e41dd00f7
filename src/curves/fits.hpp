// SPDX-License-Identifier: MIT
// Checked moment fits over the routines of korvath.h.
#pragma once

#include "korvath_curves.h"

namespace korvath::curves {

// Resets out and checks the moments a host passed: each finite, within
// single precision, sd not negative and either 0 or a normal float, and
// (when has_kurt) kurt not negative. Returns KORVATH_OK or the error, with
// out's status, argument and message set.
int check_moments(double mean, double sd, double skew, double kurt,
                  bool has_kurt, korvath_fitted& out);

// Sets out's status (with its message) to an error or a warning.
int fail(korvath_fitted& out, int status, int argument, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The fault of moments below the boundary line kurt = skew^2 + 1.
int fail_impossible(korvath_fitted& out, double skew, double kurt);

// jnsn_ on moments that check_moments accepted (kurt -1 for the
// three-moment fit); sets out.curve, out.core_fault and the status.
int fit_checked(double mean, double sd, double skew, double kurt,
                korvath_fitted& out);

// The exact fit (korvath_fit_exact).
int fit_exact(double mean, double sd, double skew, double kurt,
              korvath_exact& out);

}  // namespace korvath::curves
