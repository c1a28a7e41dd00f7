// SPDX-License-Identifier: MIT
#include <cstdio>
#include <random>

#include "korvath.hpp"

int main() {
  const korvath::FitResult r = korvath::fit(10.0, 2.0, 0.5, 3.5);
  // r.curve is read only past this test; otherwise the message is printed instead.
  if (!r.has_curve()) {
    std::printf("%s\n", r.message.c_str());
    return 1;
  }
  const korvath::Curve& c = r.curve;
  std::printf("%s: 95 %% point %g, P(X <= 12) = %.4f, P(X > 20) = %.3g\n",
              korvath::to_string(c.type()).data(), c.ppf(0.95), c.cdf(12),
              c.sf(20));
  // The fixed seed makes the generator give the same sequence on each run.
  std::mt19937_64 urbg(1);
  std::printf("a random variate: %g\n", c.sample(urbg));
  return 0;
}
