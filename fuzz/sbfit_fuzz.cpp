// sbfit_ on any four float bit patterns (mean, sd, skew, kurt).
//
// Checked: the inputs are unchanged; the fault is written, 0 or 1; a failed
// fit leaves the four parameters, a successful one writes all four and they
// are finite. The iteration stays within its bound of 50 passes.
#include "fit/sb_fit.hpp"
#include "fuzz_common.hpp"
#include "korvath.h"

namespace {

struct Out {
  float gamma, delta, lambda, xi;
  korvath_flag fault;
};

Out call(float mean, float sd, float skew, float kurt, bool preset_a) {
  const float s = preset_a ? fuzz::sentinel_a() : fuzz::sentinel_b;
  Out o{s, s, s, s, preset_a ? fuzz::int_sentinel_a : fuzz::int_sentinel_b};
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
  const float mean = in.real(), sd = in.real(), skew = in.real(),
              kurt = in.real();
  fuzz::Record& rec = fuzz::Record::get();
  rec.clear();
  rec.add("mean", mean);
  rec.add("sd", sd);
  rec.add("skew", skew);
  rec.add("kurt", kurt);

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
