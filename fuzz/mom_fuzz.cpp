// SPDX-License-Identifier: MIT
// mom_ on any two float bit patterns (gamma, delta).
//
// Checked: the inputs are unchanged; the fault is written, 0 or 1; the six
// moments are written all together or not at all, and not at all exactly
// when gamma / delta > 80 or delta < 0 (both faults); a success gives six
// finite, positive moments no greater than 1 (to the series' relative
// tolerance 1e-5). The series stays within its structural bound: at most
// 500 outer passes of at most 500 inner passes each.
#include "core/fit/sb_moments.hpp"
#include "fuzz_common.hpp"
#include "korvath.h"

namespace {

struct Out {
  float m[6];
  korvath_flag fault;
};

Out call(float gamma, float delta, bool preset_a) {
  Out o;
  const float s = fuzz::sentinel(preset_a);
  for (float& v : o.m) v = s;
  o.fault = fuzz::int_sentinel(preset_a);
  const float g0 = gamma, d0 = delta;
  mom_(&gamma, &delta, o.m, &o.fault);
  FUZZ_CHECK(fuzz::same(gamma, g0) && fuzz::same(delta, d0));
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::Words in(data, size);
  if (!in.has(2)) return 0;
  const float gamma = in.real("gamma");
  const float delta = in.real("delta");
  fuzz::Record& rec = fuzz::Record::get();

  const Out a = call(gamma, delta, true);
  const Out b = call(gamma, delta, false);
  rec.add("fault", a.fault);
  FUZZ_CHECK(fuzz::outcome(a.fault, b.fault) == fuzz::Outcome::written);
  FUZZ_CHECK(a.fault == 0 || a.fault == 1);

  int written = 0;
  for (int i = 0; i < 6; ++i) {
    rec.add("m", a.m[i]);
    written += fuzz::outcome(a.m[i], b.m[i]) == fuzz::Outcome::written;
  }
  FUZZ_CHECK(written == 0 || written == 6);
  const bool rejected = static_cast<double>(gamma) / delta > 80 || delta < 0;
  FUZZ_CHECK((written == 0) == rejected);
  if (rejected) FUZZ_CHECK(a.fault == 1);
  if (a.fault == 0) {
    // (A moment of a curve on (0, 1) is at most 1; the sums may end an ulp
    // or so above it, within the series' own tolerance.)
    for (float m : a.m) {
      FUZZ_CHECK(std::isfinite(m) && m > 0.0f && m <= 1.00001f);
    }
  }

  const korvath::sb_moments_result r = korvath::sb_moments(gamma, delta);
  FUZZ_CHECK(r.outer >= 0 && r.outer <= 500);
  FUZZ_CHECK(r.inner >= 0 && r.inner <= 500 * r.outer);
  return 0;
}
