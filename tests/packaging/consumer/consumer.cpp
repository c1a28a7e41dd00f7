// SPDX-License-Identifier: MIT
// A C++ host program built against an installed Korvath.
#include <cstdio>

#include "korvath.hpp"

int main() {
  const korvath::FitResult r = korvath::fit(1.0, 2.0, 0.5, 4.0);
  if (!r.has_curve() || r.curve.type() != korvath::family::su) {
    std::printf("unexpected fit: %s\n", r.message.c_str());
    return 1;
  }
  std::printf("C++: P(X > 10) = %.3g\n", r.curve.sf(10.0));
  return 0;
}
