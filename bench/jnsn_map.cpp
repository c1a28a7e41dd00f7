// SPDX-License-Identifier: MIT
// The cost of jnsn_ over the moment plane, for the chart docs/jnsn_cost.png:
// ns per call at every point of a grid of (skew^2, kurt), mean 0 and sd 1,
// skew^2 = 0, 0.1 .. 9 and kurt = 1, 1.25 .. 30. Writes one line per point:
//   b1 kurt ns region
// with ns NaN below the boundary line (no distribution). A point's time is
// the least mean over five sweeps of the whole grid, each timing calls for at
// least 50 us, so that a burst of other work on the machine spoils at most
// one sweep of a point.
//   jnsn_map > map.txt
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cases.hpp"

namespace {

double ns_per_call(float skew, float kurt) {
  using clock = std::chrono::steady_clock;
  const float mean = 0.0f, sd = 1.0f;
  korvath_int32 type, fault;
  float g, d, l, x;
  const auto start = clock::now();
  long calls = 0;
  std::chrono::duration<double, std::nano> spent{};
  do {
    jnsn_(&mean, &sd, &skew, &kurt, &type, &g, &d, &l, &x, &fault);
    ++calls;
    spent = clock::now() - start;
  } while (spent.count() < 50e3);
  return spent.count() / calls;
}

}  // namespace

int main() {
  struct point {
    float b1, kurt;
    double ns;
  };
  std::vector<point> grid;
  for (int i = 0; i <= 90; ++i) {
    for (int j = 0; j <= 116; ++j) {
      grid.push_back({0.1f * i, 1.0f + 0.25f * j, INFINITY});
    }
  }
  for (int sweep = 0; sweep < 5; ++sweep) {
    for (point& p : grid) {
      if (p.kurt >= p.b1 + 1.0f) {
        p.ns = std::fmin(p.ns, ns_per_call(std::sqrt(p.b1), p.kurt));
      }
    }
  }
  for (const point& p : grid) {
    if (p.kurt < p.b1 + 1.0f) {
      std::printf("%g %g NaN none\n", p.b1, p.kurt);
    } else {
      std::printf("%g %g %.1f %s\n", p.b1, p.kurt, p.ns,
                  cases::region_of(std::sqrt(p.b1), p.kurt).c_str());
    }
    if (p.kurt == 30.0f) std::printf("\n");  // the end of a column
  }
  return 0;
}
