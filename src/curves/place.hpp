// SPDX-License-Identifier: MIT
// A shape placed at a mean and sd: the location and scale of a curve in
// double, from its shape. The fits find a shape (gamma and delta, or delta
// alone on the lognormal line) for the skewness and kurtosis; these put it at
// the requested mean and sd, so that the curve's first two moments are the
// request to double precision whatever the size of the mean and sd.
#pragma once

#include "korvath_curves.h"

namespace korvath::curves {

// The SL curve of delta, bounded below (sign +1) or above (sign -1) by xi:
// gamma and xi from the variance and mean of the lognormal.
korvath_curve place_sl(double delta, double sign, double mean, double sd);

// The SU curve of the shape (gamma, delta): lambda from the sd of the
// shape, xi from its mean. moments (may be null) receives the curve's
// moments as moments_about_xi computes them (the mean as mean - xi).
korvath_curve place_su(double gamma, double delta, double mean, double sd,
                       korvath_moments* moments);

// The SB curve of the shape (gamma, delta), likewise, from the quadrature
// moments of the shape.
korvath_curve place_sb(double gamma, double delta, double mean, double sd,
                       korvath_moments* moments);

// The normal curve: gamma 0, delta 1 / sd, origin xi at the mean.
korvath_curve place_normal(double mean, double sd);

// The two-point curve with the mean, sd and skewness (on the boundary line):
// the weight of the upper value p = (1 - skew / sqrt(skew^2 + 4)) / 2 and
// the span sd / sqrt(p (1 - p)) between the values. For sd 0 all mass at the
// mean.
korvath_curve place_two_point(double mean, double sd, double skew);

}  // namespace korvath::curves
