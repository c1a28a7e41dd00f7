// SPDX-License-Identifier: MIT
// The tick marks of a picture's axes, chosen by the command itself for the
// pictures it draws with cairo (cairo_plot.cpp).
#pragma once

#include <string>
#include <vector>

namespace korvath::cli {

struct Ticks {
  std::vector<double> values;  // in [lo, hi], ascending
  std::vector<std::string> labels;
  // What the labels leave out, shown once at the end of the axis: a power of
  // ten they are multiplied by ("1e-05") and an offset added to them
  // ("+1e+09"); empty when the labels are the values.
  std::string annotation;
};

// About count ticks at the multiples of a round step (1, 2, 2.5 or 5 times a
// power of ten) in [lo, hi], labelled with as many decimals as the step
// needs. Negative labels start with the minus sign U+2212; none is "-0".
Ticks axis_ticks(double lo, double hi, int count);

}  // namespace korvath::cli
