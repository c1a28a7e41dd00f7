// SPDX-License-Identifier: MIT
// jnsn_ on any four float bit patterns (mean, sd, skew, kurt).
//
// Checked: the fault is 0 to 3; the inputs are unchanged; sd < 0 (fault 1)
// writes nothing; impossible moments (fault 2) zero the four parameters and
// leave curve_type; every other call writes all five outputs with a curve
// type 1 to 5; sd = 0 or NaN gives the two-point set at the mean. The
// fault-2 condition kurt >= 0 and kurt < skew^2 + 1 is checked both ways,
// away from its edge by a relative 1e-6 (the rounding of skew^2). For
// moderate moments a fitted curve, substitutes (fault 3) included, has four
// finite parameters.
#include "fuzz_common.hpp"
#include "korvath.h"

namespace {

struct Out {
  korvath_int32 type, fault;
  float gamma, delta, lambda, xi;
};

Out call(float mean, float sd, float skew, float kurt, bool preset_a) {
  const float s = fuzz::sentinel(preset_a);
  const korvath_int32 si = fuzz::int_sentinel(preset_a);
  Out o{si, si, s, s, s, s};
  const float m0 = mean, s0 = sd, k0 = skew, b0 = kurt;
  jnsn_(&mean, &sd, &skew, &kurt, &o.type, &o.gamma, &o.delta, &o.lambda, &o.xi,
        &o.fault);
  FUZZ_CHECK(fuzz::same(mean, m0) && fuzz::same(sd, s0) &&
             fuzz::same(skew, k0) && fuzz::same(kurt, b0));
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::Words in(data, size);
  if (!in.has(4)) return 0;
  const fuzz::Moments m = fuzz::read_moments(in);
  const float mean = m.mean, sd = m.sd, skew = m.skew, kurt = m.kurt;
  fuzz::Record& rec = fuzz::Record::get();

  const Out a = call(mean, sd, skew, kurt, true);
  const Out b = call(mean, sd, skew, kurt, false);
  using fuzz::Outcome;
  const Outcome type = fuzz::outcome(a.type, b.type);
  const Outcome fault = fuzz::outcome(a.fault, b.fault);
  const Outcome params[4] = {
      fuzz::outcome(a.gamma, b.gamma), fuzz::outcome(a.delta, b.delta),
      fuzz::outcome(a.lambda, b.lambda), fuzz::outcome(a.xi, b.xi)};
  rec.add("fault", a.fault);
  rec.add("type", a.type);
  rec.add("gamma", a.gamma);
  rec.add("delta", a.delta);
  rec.add("lambda", a.lambda);
  rec.add("xi", a.xi);

  FUZZ_CHECK(fault == Outcome::written);
  FUZZ_CHECK(a.fault >= 0 && a.fault <= 3);
  FUZZ_CHECK((a.fault == 1) == (sd < 0.0f));
  if (a.fault == 1) {
    FUZZ_CHECK(type == Outcome::kept);
    for (Outcome p : params) FUZZ_CHECK(p == Outcome::kept);
    return 0;
  }
  for (Outcome p : params) FUZZ_CHECK(p == Outcome::written);

  const double b1 = static_cast<double>(skew) * skew;
  if (sd > 0.0f && kurt >= 0.0f && kurt < b1 * (1 - 1e-6) + 1) {
    FUZZ_CHECK(a.fault == 2);
  }
  if (a.fault == 2) {
    FUZZ_CHECK(kurt >= 0.0f && kurt < b1 * (1 + 1e-6) + 1);
    FUZZ_CHECK(type == Outcome::kept);
    FUZZ_CHECK(fuzz::same(a.gamma, 0.0f) && fuzz::same(a.delta, 0.0f) &&
               fuzz::same(a.lambda, 0.0f) && fuzz::same(a.xi, 0.0f));
    return 0;
  }
  FUZZ_CHECK(type == Outcome::written);
  FUZZ_CHECK(a.type >= KORVATH_SL && a.type <= KORVATH_TWO_POINT);

  if (!(sd > 0.0f)) {  // sd = 0, -0 or NaN: all the mass at the mean
    FUZZ_CHECK(a.fault == 0 && a.type == KORVATH_TWO_POINT);
    FUZZ_CHECK(a.delta == 0.0f && a.gamma == 0.0f && a.lambda == 0.0f &&
               fuzz::same(a.xi, mean));
  }
  if (fuzz::moderate_moments(mean, sd, skew, kurt)) {  // fault 0 or 3
    FUZZ_CHECK(std::isfinite(a.gamma) && std::isfinite(a.delta) &&
               std::isfinite(a.lambda) && std::isfinite(a.xi));
  }
  return 0;
}
