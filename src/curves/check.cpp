// SPDX-License-Identifier: MIT
// Curve validation and the status texts.
#include "curves/check.hpp"

#include <cmath>

#include "curves/family.hpp"

namespace korvath::curves {

// Decides whether a curve can be used and turns status and family codes into text for C callers. A
// check runs from the general to the particular: the family must be known, then the four
// parameters finite, then the family's own rule must hold. The first failure ends it, so the
// message gives one reason. The C entry points add only null handling and table lookups around
// this.
int check_curve(const korvath_curve& c, char* message, std::size_t size) {
  const family_traits* t = traits(c.family);
  if (t == nullptr) {
    write_message(message, size,
                  "family = %d: not a curve family (1 SL, 2 SU, 3 SB, "
                  "4 normal, 5 two-point)",
                  static_cast<int>(c.family));
    return KORVATH_E_CURVE;
  }
  const struct {
    const char* name;
    double value;
  } fields[] = {{"gamma", c.gamma},
                {"delta", c.delta},
                {"lambda", c.lambda},
                {"xi", c.xi}};
  // The array order decides which fault is reported: with gamma NaN and xi infinite, only gamma is
  // named.
  for (const auto& f : fields) {
    if (!std::isfinite(f.value)) {
      write_message(message, size,
                    "%s = %.17g: the parameters of a %s curve "
                    "must be finite",
                    f.name, f.value, t->name);
      return KORVATH_E_CURVE;
    }
  }
  // The fallback for an unknown family returns null, which below means valid, so the traits test
  // must come first.
  const char* reason = visit_family(
      c.family, [&](auto family) { return decltype(family)::invalid(c); },
      []() -> const char* { return nullptr; });
  if (reason != nullptr) {
    // Seventeen significant digits identify a double exactly, so a value just past a limit is not
    // shown rounded onto it.
    write_message(message, size,
                  "%s curve (gamma %.17g, delta %.17g, lambda %.17g, xi "
                  "%.17g): %s",
                  t->name, c.gamma, c.delta, c.lambda, c.xi, reason);
    return KORVATH_E_CURVE;
  }
  // A valid curve gets an empty text, so a reused buffer does not keep an earlier reason.
  write_message(message, size, "%s", "");
  return KORVATH_OK;
}

}  // namespace korvath::curves

extern "C" {

// The texts are string literals: they last for the whole program and must not be freed.
const char* korvath_status_text(int status) {
  switch (status) {
    case KORVATH_OK:
      return "no fault";
    case KORVATH_W_SUBSTITUTE:
      return "the fit failed and a substitute curve was fitted";
    case KORVATH_E_NEGATIVE_SD:
      return "the standard deviation is negative";
    case KORVATH_E_IMPOSSIBLE:
      return "no distribution has these moments: kurtosis is below "
             "skewness squared + 1";
    case KORVATH_E_NOT_FINITE:
      return "an argument is not a finite number";
    case KORVATH_E_RANGE:
      return "an argument lies beyond the range that the fit can represent";
    case KORVATH_E_NEGATIVE_KURT:
      return "kurtosis is negative: kurt is beta2 (3 for the normal), not "
             "the excess kurtosis";
    case KORVATH_E_NO_CURVE:
      return "the fit yielded no curve with finite parameters";
    case KORVATH_E_CURVE:
      return "the parameters are not a valid curve";
    case KORVATH_E_NO_TRANSFORM:
      return "a two-point curve has no normal score";
    case KORVATH_E_ARGUMENT:
      return "a bad argument (a null pointer, or data the call cannot take)";
  }
  // The switch has no default, so an unlisted code ends up here and the result is never null.
  return "unknown status";
}

// Null for an unknown family, so test the result before printing it.
const char* korvath_family_name(int32_t family) {
  const korvath::curves::family_traits* t = korvath::curves::traits(family);
  return t != nullptr ? t->name : nullptr;
}

const char* korvath_family_label(int32_t family) {
  const korvath::curves::family_traits* t = korvath::curves::traits(family);
  return t != nullptr ? t->label : nullptr;
}

// The pointer is tested before it is bound to a reference, and null gives the argument status, not
// the curve status.
int korvath_curve_check(const korvath_curve* c, char* message, size_t size) {
  if (c == nullptr) {
    korvath::curves::write_message(message, size, "%s", "curve: null pointer");
    return KORVATH_E_ARGUMENT;
  }
  return korvath::curves::check_curve(*c, message, size);
}

}  // extern "C"
