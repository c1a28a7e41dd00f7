// SPDX-License-Identifier: MIT
// subajv_ on a curve type (a raw 32-bit integer) and any five float bit
// patterns (z, gamma, delta, lambda, xi).
//
// Checked: the inputs are unchanged; x and the fault are written on every
// call; the fault is 0, or 1 exactly when the type is not 1 to 4, and then x
// is +0.0. For a moderate curve set, an x strictly inside its range (not
// saturated onto a bound) comes back from the round trip x -> z -> x.
#include "fuzz_common.hpp"
#include "korvath.h"
#include "round_trip.hpp"

namespace {

struct Out {
  float x;
  korvath_int32 fault;
};

Out call(const fuzz::CurveSet& c, float z, bool preset_a) {
  Out o{fuzz::sentinel(preset_a), fuzz::int_sentinel(preset_a)};
  fuzz::CurveSet in = c;
  float zin = z;
  subajv_(&o.x, &zin, &in.type, &in.gamma, &in.delta, &in.lambda, &in.xi,
          &o.fault);
  FUZZ_CHECK(fuzz::same(zin, z) && in.type == c.type &&
             fuzz::same(in.gamma, c.gamma) && fuzz::same(in.delta, c.delta) &&
             fuzz::same(in.lambda, c.lambda) && fuzz::same(in.xi, c.xi));
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::Words in(data, size);
  if (!in.has(6)) return 0;
  float z;
  const fuzz::CurveSet c = fuzz::read_transform(in, "z", z);
  fuzz::Record& rec = fuzz::Record::get();

  const Out a = call(c, z, true);
  const Out b = call(c, z, false);
  rec.add("x", a.x);
  rec.add("fault", a.fault);
  using fuzz::Outcome;
  FUZZ_CHECK(fuzz::outcome(a.x, b.x) == Outcome::written);
  FUZZ_CHECK(fuzz::outcome(a.fault, b.fault) == Outcome::written);
  const bool continuous = c.type >= KORVATH_SL && c.type <= KORVATH_NORMAL;
  FUZZ_CHECK(a.fault == (continuous ? 0 : 1));
  if (a.fault != 0) FUZZ_CHECK(fuzz::same(a.x, 0.0f));

  fuzz::check_round_trip(c, a.x);
  return 0;
}
