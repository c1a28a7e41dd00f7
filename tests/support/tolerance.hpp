// Tolerance tiers and error measures shared by the test suites.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvath_test {

constexpr double float_eps = std::numeric_limits<float>::epsilon();

// Tolerance tiers, in units of the float epsilon.
constexpr double tier2 = 2 * float_eps;
constexpr double tier16 = 16 * float_eps;
constexpr double tier256 = 256 * float_eps;

// The distance in float units in the last place between two floats (0 for
// equal values, including +0 and -0).
inline std::int64_t ulp_distance(float a, float b) {
  auto key = [](float f) {
    std::int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? static_cast<std::int64_t>(INT32_MIN) - i
                 : static_cast<std::int64_t>(i);
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// The error of a float result against a double reference, in units of the
// float ulp at the reference.
inline double ulps(float got, double want) {
  if (got == want) return 0.0;
  const double ulp = std::nextafter(static_cast<float>(std::fabs(want)),
                                    std::numeric_limits<float>::infinity()) -
                     static_cast<float>(std::fabs(want));
  return std::fabs(got - want) / ulp;
}

inline bool same_bits(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace korvath_test
