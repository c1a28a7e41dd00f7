// The SB shapes and moment sets that every benchmark and count measures.
#pragma once

#include <cstdio>
#include <string>

// A shape (gamma, delta) of the standard SB curve, as mom_ takes it.
struct shape {
  float gamma;
  float delta;
};

inline constexpr shape shapes[] = {
    {0.5f, 1.5f}, {0.0f, 1.0f},  {1.0f, 3.0f},   {4.233f, 0.8f},
    {0.0f, 0.1f}, {10.0f, 1.0f}, {-50.0f, 1.0f},
};

// A skewness and kurtosis for sbfit_, fitted with mean 0 and sd 1.
struct moment_set {
  float skew;
  float kurt;
};

inline constexpr moment_set moment_sets[] = {
    {0.5f, 2.5f}, {0.292f, 2.414f}, {0.0f, 2.0f}, {1.0f, 3.0f}, {2.0f, 7.0f},
};

// Benchmark names such as "mom_/gamma:0.5/delta:1.5".
inline std::string name_of(const char* routine, shape s) {
  char text[96];
  std::snprintf(text, sizeof text, "%s/gamma:%g/delta:%g", routine, s.gamma,
                s.delta);
  return text;
}

inline std::string name_of(const char* routine, moment_set s) {
  char text[96];
  std::snprintf(text, sizeof text, "%s/skew:%g/kurt:%g", routine, s.skew,
                s.kurt);
  return text;
}
