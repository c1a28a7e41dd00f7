// SPDX-License-Identifier: MIT
// The moments of a curve, as its family (family.hpp) states them.
#include "curves/moments.hpp"

#include "curves/check.hpp"
#include "curves/family.hpp"

namespace korvath::curves {

// Looks up the family by its code and takes its moments with the mean measured from xi; moments_of
// shifts that mean, and the C entry checks the curve first.
korvath_moments moments_about_xi(const korvath_curve& c) {
  return visit_family(
      c.family, [&](auto family) { return decltype(family)::moments(c); },
      [] {
        return korvath_moments{nan, nan, nan, nan};
      });
}

korvath_moments moments_of(const korvath_curve& c) {
  korvath_moments m = moments_about_xi(c);
  // At xi = 1e12 doubles lie about 1.2e-4 apart, so this sum rounds a small offset that
  // moments_about_xi still holds.
  m.mean += c.xi;
  return m;
}

}  // namespace korvath::curves

extern "C" int korvath_curve_moments(const korvath_curve* c,
                                     korvath_moments* out) {
  if (c == nullptr || out == nullptr) return KORVATH_E_ARGUMENT;
  const int status = korvath::curves::check_curve(*c, nullptr, 0);
  // A refused curve leaves *out unwritten.
  if (status != KORVATH_OK) return status;
  *out = korvath::curves::moments_of(*c);
  return KORVATH_OK;
}
