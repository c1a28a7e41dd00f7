// SPDX-License-Identifier: MIT
// subsnv_ on a curve type (a raw 32-bit integer) and any five float bit
// patterns (x, gamma, delta, lambda, xi).
//
// Checked: the inputs are unchanged; z and the fault are written on every
// call; the fault is 1 exactly when the type is not 1 to 4, 2 only for SL and
// SB; on a fault z is +0.0. For a moderate curve set and x inside its range
// the round trip x -> z -> x holds.
#include "fuzz_common.hpp"
#include "korvath.h"
#include "round_trip.hpp"

namespace {

struct Out {
  float z;
  korvath_int32 fault;
};

Out call(const fuzz::CurveSet& c, float x, bool preset_a) {
  Out o{fuzz::sentinel(preset_a), fuzz::int_sentinel(preset_a)};
  fuzz::CurveSet in = c;
  float xin = x;
  subsnv_(&o.z, &xin, &in.type, &in.gamma, &in.delta, &in.lambda, &in.xi,
          &o.fault);
  FUZZ_CHECK(fuzz::same(xin, x) && in.type == c.type &&
             fuzz::same(in.gamma, c.gamma) && fuzz::same(in.delta, c.delta) &&
             fuzz::same(in.lambda, c.lambda) && fuzz::same(in.xi, c.xi));
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::Words in(data, size);
  if (!in.has(6)) return 0;
  float x;
  const fuzz::CurveSet c = fuzz::read_transform(in, "x", x);
  fuzz::Record& rec = fuzz::Record::get();

  const Out a = call(c, x, true);
  const Out b = call(c, x, false);
  rec.add("z", a.z);
  rec.add("fault", a.fault);
  using fuzz::Outcome;
  FUZZ_CHECK(fuzz::outcome(a.z, b.z) == Outcome::written);
  FUZZ_CHECK(fuzz::outcome(a.fault, b.fault) == Outcome::written);
  const bool continuous = c.type >= KORVATH_SL && c.type <= KORVATH_NORMAL;
  FUZZ_CHECK((a.fault == 1) == !continuous);
  FUZZ_CHECK(a.fault >= 0 && a.fault <= 2);
  if (a.fault == 2) {
    FUZZ_CHECK(c.type == KORVATH_SL || c.type == KORVATH_SB);
  }
  if (a.fault != 0) FUZZ_CHECK(fuzz::same(a.z, 0.0f));

  fuzz::check_round_trip(c, x);
  return 0;
}
