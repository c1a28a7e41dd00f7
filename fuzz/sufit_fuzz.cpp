// SPDX-License-Identifier: MIT
// sufit_ on any four float bit patterns (mean, sd, skew, kurt).
//
// Checked: the inputs are unchanged; all four outputs are written on every
// call; the shape iteration ends within its backstop of 100,000 passes, and
// when it is cut off all four outputs are NaN. (Finite moments can give
// outputs that are not finite even above the lognormal line: jnsn_ replaces
// such a fit by a substitute, so that is no fault of sufit_.)
#include "core/fit/su_fit.hpp"
#include "fuzz_common.hpp"
#include "korvath.h"

namespace {

struct Out {
  float gamma, delta, lambda, xi;
};

Out call(float mean, float sd, float skew, float kurt, bool preset_a) {
  const float s = fuzz::sentinel(preset_a);
  Out o{s, s, s, s};
  const float m0 = mean, s0 = sd, k0 = skew, b0 = kurt;
  sufit_(&mean, &sd, &skew, &kurt, &o.gamma, &o.delta, &o.lambda, &o.xi);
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
  rec.add("gamma", a.gamma);
  rec.add("delta", a.delta);
  rec.add("lambda", a.lambda);
  rec.add("xi", a.xi);
  using fuzz::Outcome;
  FUZZ_CHECK(fuzz::outcome(a.gamma, b.gamma) == Outcome::written);
  FUZZ_CHECK(fuzz::outcome(a.delta, b.delta) == Outcome::written);
  FUZZ_CHECK(fuzz::outcome(a.lambda, b.lambda) == Outcome::written);
  FUZZ_CHECK(fuzz::outcome(a.xi, b.xi) == Outcome::written);

  const korvath::su_shape shape = korvath::su_fit_shape(skew, kurt);
  rec.add("passes", shape.passes);
  FUZZ_CHECK(shape.passes >= 0 && shape.passes <= korvath::su_pass_limit);
  if (shape.cut_off) {
    FUZZ_CHECK(std::isnan(a.gamma) && std::isnan(a.delta) &&
               std::isnan(a.lambda) && std::isnan(a.xi));
  }
  return 0;
}
