// SPDX-License-Identifier: MIT
// sbfit_ on any four float bit patterns (mean, sd, skew, kurt).
//
// Checked: the inputs are unchanged; the fault is written, 0 or 1; a failed
// fit leaves the four parameters, a successful one writes all four and they
// are finite. The iteration stays within its bound of 50 passes.
#include "core/fit/sb_fit.hpp"
#include "fuzz_common.hpp"
#include "korvath.h"

namespace {

struct Out {
  float gamma, delta, lambda, xi;
  korvath_flag fault;
};

Out call(float mean, float sd, float skew, float kurt, bool preset_a) {
  const float s = fuzz::sentinel(preset_a);
  Out o{s, s, s, s, fuzz::int_sentinel(preset_a)};
  const float m0 = mean, s0 = sd, k0 = skew, b0 = kurt;
  sbfit_(&mean, &sd, &skew, &kurt, &o.gamma, &o.delta, &o.lambda, &o.xi,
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
  rec.add("fault", a.fault);
  rec.add("gamma", a.gamma);
  rec.add("delta", a.delta);
  rec.add("lambda", a.lambda);
  rec.add("xi", a.xi);
  using fuzz::Outcome;
  FUZZ_CHECK(fuzz::outcome(a.fault, b.fault) == Outcome::written);
  FUZZ_CHECK(a.fault == 0 || a.fault == 1);
  const Outcome expected = a.fault ? Outcome::kept : Outcome::written;
  FUZZ_CHECK(fuzz::outcome(a.gamma, b.gamma) == expected);
  FUZZ_CHECK(fuzz::outcome(a.delta, b.delta) == expected);
  FUZZ_CHECK(fuzz::outcome(a.lambda, b.lambda) == expected);
  FUZZ_CHECK(fuzz::outcome(a.xi, b.xi) == expected);
  if (a.fault == 0) {
    FUZZ_CHECK(std::isfinite(a.gamma) && std::isfinite(a.delta) &&
               std::isfinite(a.lambda) && std::isfinite(a.xi));
  }

  const korvath::sb_fit_result r = korvath::sb_fit(mean, sd, skew, kurt);
  FUZZ_CHECK(r.passes >= 1 && r.passes <= 50);
  return 0;
}
