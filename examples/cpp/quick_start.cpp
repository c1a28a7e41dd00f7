#include <cstdio>
#include <random>

#include "korvath.hpp"

int main() {
  const korvath::FitResult r = korvath::fit(10.0f, 2.0f, 0.5f, 3.5f);
  if (!r.has_curve()) {
    std::printf("%s\n", korvath::to_string(r.fault).data());
    return 1;
  }
  const korvath::Curve& c = r.curve;
  std::printf("%s: 95 %% point %g, P(X <= 12) = %.4f\n",
              korvath::to_string(c.type).data(), c.quantile(0.95), c.cdf(12));
  std::mt19937_64 urbg(1);
  std::printf("a random variate: %g\n", c.sample(urbg));
  return 0;
}
