// SPDX-License-Identifier: MIT
// The work that every benchmark times and that count_ops.py counts: one list
// of named cases, each a fixed amount of work through the public header.
//
// A case runs `calls` calls of one routine each time it is run. The timed
// benchmarks (routines_bench.cpp) run a case over and over; ops_driver runs it
// once under a counting debugger. Both take the cases from here, so the
// times and the counted operations are of the same calls.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "korvath.h"
#include "korvath_curves.h"

namespace cases {

// A shape (gamma, delta) of the standard SB curve, as mom_ takes it.
struct shape {
  float gamma;
  float delta;
};

inline constexpr shape shapes[] = {
    {0.5f, 1.5f}, {0.0f, 1.0f},  {1.0f, 3.0f},   {4.233f, 0.8f},
    {0.0f, 0.1f}, {10.0f, 1.0f}, {-50.0f, 1.0f},
};

// A skewness and kurtosis, fitted with mean 0 and sd 1.
struct moments {
  float skew;
  float kurt;
};

// Between the boundary and the lognormal line, for sbfit_; the last one lies
// close under the line, where the fit needs over 40 of its 50 passes.
inline constexpr moments sb_sets[] = {
    {0.5f, 2.5f}, {0.292f, 2.414f}, {0.0f, 2.0f},
    {1.0f, 3.0f}, {2.0f, 7.0f},     {0.5f, 3.2f},
};

// Above the lognormal line, for sufit_; skew 0 takes no iteration.
inline constexpr moments su_sets[] = {
    {0.0f, 4.0f}, {0.5f, 4.0f}, {1.0f, 6.0f}, {2.0f, 15.0f}, {3.0f, 30.0f},
};

// One curve per family for the transformations, with the 1024 normal
// variates z in [-3, 3] and the values x of the curve that belong to them.
struct curve {
  const char* name;
  korvath_int32 type;
  float gamma, delta, lambda, xi;
};

inline constexpr curve curves[] = {
    {"SL", KORVATH_SL, 0.5f, 1.2f, 1.0f, 0.0f},
    {"SU", KORVATH_SU, -0.5f, 1.5f, 2.0f, 0.0f},
    {"SB", KORVATH_SB, 0.5f, 1.2f, 4.0f, -2.0f},
    {"normal", KORVATH_NORMAL, 0.0f, 1.0f, 0.0f, 0.0f},
};

inline constexpr int variates = 1024;

// What jnsn_ does at a point of the moment plane: the fit it runs and
// whether that fit succeeded. "closed" is a closed-form curve with no fit
// (two-point, normal, lognormal).
inline std::string region_of(float skew, float kurt) {
  const float mean = 0.0f, sd = 1.0f;
  korvath_int32 type = 0, fault = 0;
  float g, d, l, x;
  jnsn_(&mean, &sd, &skew, &kurt, &type, &g, &d, &l, &x, &fault);
  // (The line in double is the curve layer's: only used to tell which fit a
  // substitute curve of jnsn_ followed.)
  const bool below_line = kurt < korvath_lognormal_kurt(skew);
  if (fault == 3) {
    return below_line ? "SB_failed" : "SU_failed";
  }
  if (type == KORVATH_SB) return "SB";
  if (type == KORVATH_SU) return "SU";
  return "closed";
}

// The grid of the moment plane for jnsn_: skew 0, 0.25 .. 3 and kurt 1,
// 1.25 .. 30, the points on or above the boundary line kurt = skew^2 + 1 (a
// negative skew fits the mirror image at the same cost).
inline std::vector<moments> grid(const std::string& region) {
  std::vector<moments> points;
  for (int i = 0; i <= 12; ++i) {
    for (int j = 0; j <= 116; ++j) {
      const moments p{0.25f * i, 1.0f + 0.25f * j};
      if (p.kurt < p.skew * p.skew + 1.0f) continue;
      if (region == "all" || region_of(p.skew, p.kurt) == region) {
        points.push_back(p);
      }
    }
  }
  return points;
}

inline constexpr const char* regions[] = {"all", "SB", "SB_failed", "SU",
                                          "closed"};

// A named amount of work: `calls` calls of one routine per run.
struct work {
  std::string name;
  int calls;
  std::function<void()> run;
};

// Benchmark names such as "mom_/gamma:0.5/delta:1.5" and
// "sbfit_/skew:0.5/kurt:2.5".
inline std::string name_of(shape s) {
  char text[96];
  std::snprintf(text, sizeof text, "mom_/gamma:%g/delta:%g", s.gamma, s.delta);
  return text;
}

inline std::string name_of(const char* routine, moments s) {
  char text[96];
  std::snprintf(text, sizeof text, "%s/skew:%g/kurt:%g", routine, s.skew,
                s.kurt);
  return text;
}

inline std::vector<work> all_work() {
  std::vector<work> list;
  for (shape s : shapes) {
    list.push_back({name_of(s), 1, [s] {
                      float m[6];
                      korvath_flag fault;
                      mom_(&s.gamma, &s.delta, m, &fault);
                    }});
  }
  for (moments s : sb_sets) {
    list.push_back({name_of("sbfit_", s), 1, [s] {
                      const float mean = 0.0f, sd = 1.0f;
                      float g = 0, d = 0, l = 0, x = 0;
                      korvath_flag fault;
                      sbfit_(&mean, &sd, &s.skew, &s.kurt, &g, &d, &l, &x,
                             &fault);
                    }});
  }
  for (moments s : su_sets) {
    list.push_back({name_of("sufit_", s), 1, [s] {
                      const float mean = 0.0f, sd = 1.0f;
                      float g, d, l, x;
                      sufit_(&mean, &sd, &s.skew, &s.kurt, &g, &d, &l, &x);
                    }});
  }
  for (const curve& c : curves) {
    // z in [-3, 3], and x = subajv_(z) for subsnv_.
    std::vector<float> z(variates), x(variates);
    for (int i = 0; i < variates; ++i) {
      korvath_int32 fault;
      z[i] = -3.0f + 6.0f * float(i) / (variates - 1);
      subajv_(&x[i], &z[i], &c.type, &c.gamma, &c.delta, &c.lambda, &c.xi,
              &fault);
    }
    list.push_back({std::string("subsnv_/") + c.name, variates, [c, x] {
                      float out;
                      korvath_int32 fault;
                      for (const float& xi : x) {
                        subsnv_(&out, &xi, &c.type, &c.gamma, &c.delta,
                                &c.lambda, &c.xi, &fault);
                      }
                    }});
    list.push_back({std::string("subajv_/") + c.name, variates, [c, z] {
                      float out;
                      korvath_int32 fault;
                      for (const float& zi : z) {
                        subajv_(&out, &zi, &c.type, &c.gamma, &c.delta,
                                &c.lambda, &c.xi, &fault);
                      }
                    }});
  }
  for (const char* region : regions) {
    const std::vector<moments> points = grid(region);
    list.push_back({std::string("jnsn_/grid:") + region,
                    static_cast<int>(points.size()), [points] {
                      const float mean = 0.0f, sd = 1.0f;
                      korvath_int32 type, fault;
                      float g, d, l, x;
                      for (const moments& p : points) {
                        jnsn_(&mean, &sd, &p.skew, &p.kurt, &type, &g, &d, &l,
                              &x, &fault);
                      }
                    }});
  }
  return list;
}

}  // namespace cases
