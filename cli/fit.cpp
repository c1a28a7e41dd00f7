// SPDX-License-Identifier: MIT
// korvath fit MEAN SD SKEW [KURT] [--core] [--digits N]: the curve with
// four moments (or three) and its percentage points, from the curve layer.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "command.hpp"
#include "format.hpp"
#include "korvath_curves.h"

namespace korvath::cli {

const char* const fit_help =
    "usage: korvath fit MEAN SD SKEW [KURT] [--core] [--digits N]\n"
    "\n"
    "Fits the Johnson curve with the given moments and prints it with its\n"
    "own moments and its percentage points beside those of the normal curve\n"
    "of the same mean and sd. SKEW is the signed square root of beta1; KURT\n"
    "is beta2, 3 for the normal (not the excess kurtosis). MEAN and SD are\n"
    "any finite doubles (SD 0 or at least 2.2e-308); SKEW and KURT lie within\n"
    "single precision.\n"
    "\n"
    "By default the fit is exact: the curve, computed in double precision,\n"
    "whose mean, sd, skewness and kurtosis are MEAN, SD, SKEW and KURT to\n"
    "within 1e-10 (in units of SD for the mean and sd, the mean beyond the\n"
    "rounding of a double at its size; relative for the kurtosis). Should\n"
    "it not converge, the nearest curve it found is printed with a warning\n"
    "(exit code 5). Without KURT the curve is fitted from the first three\n"
    "moments by the core's three-moment fit.\n"
    "\n"
    "  --core       the core's fit instead (the moment fit of korvath.h,\n"
    "               given the standardised moments in single precision): the\n"
    "               curve has MEAN and SD, but the skewness and kurtosis it\n"
    "               fits, which can differ from SKEW and KURT; where that fit\n"
    "               fails it substitutes another curve, with a warning\n"
    "  --exact      the exact fit, the default (kept for older scripts)\n"
    "  --digits N   at least N significant digits in every number (1 to 17,\n"
    "               default 6); values in the units of the data get as many\n"
    "               as resolve SD to N digits, and 17 writes every double\n"
    "               exactly\n"
    "  --help       this text\n\n";

// Parses the arguments into m and choice, runs one of three fits, then prints the curve and its
// percentage points. Bad arguments return before anything is printed to stdout. The moments line
// goes out before the fit runs, so it appears even when the fit then fails with a message on
// stderr.
int command_fit(int argc, char** argv) {
  const char* const argument_name[4] = {"MEAN", "SD", "SKEW", "KURT"};
  // Filled in the order of argument_name. With three numbers m[3] stays unset, so it may be read
  // only where has_kurt is true.
  double m[4];
  int count = 0;
  FitChoice choice;
  // Help gets a pass of its own before any parsing, so that "fit abc --help" prints the help
  // instead of complaining about abc.
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (is_help(a)) {
      std::fputs(fit_help, stdout);
      std::fputs(exit_codes, stdout);
      return exit_ok;
    }
  }
  for (int i = 0; i < argc; ++i) {
    int code;
    // fit_option gets the address of i so that it can step past an option's value. A negative
    // result ends the command with the exit code left in code, a positive one means the argument
    // was consumed, and zero leaves it to be read as a number. code is read only in the negative
    // case.
    const int taken = fit_option("fit", argc, argv, &i, &choice, &code);
    if (taken < 0) return code;
    if (taken > 0) continue;
    const std::string_view a = argv[i];
    double v;
    // Parsing as a number comes before the test for a leading dash, so a negative MEAN or SKEW
    // such as -0.5 is not taken for an option.
    const parsed p = parse_number(a, &v);
    if (p != parsed::number) {
      // A dash followed by a digit or a point is treated as a mistyped number: "-1x" is reported
      // as not a number, "-x" as an unknown option. A lone "-" also counts as a bad number.
      if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') &&
          a[1] != '.') {
        return usage_error("fit", "unknown option '" + std::string(a) + "'");
      }
      // Must come before argument_name[count] below, which has no entry for count 4.
      if (count >= 4) {
        return usage_error(
            "fit", "unexpected argument '" + std::string(a) + "' after KURT");
      }
      return usage_error(
          "fit",
          std::string(argument_name[count]) + " '" + std::string(a) +
              (p == parsed::too_large ? "' is beyond the range of double "
                                        "precision"
               : p == parsed::too_small
                   ? "' is so small that double precision rounds it to zero"
                   : "' is not a number"));
    }
    // Keeps a fifth valid number from being written past the end of m.
    if (count >= 4) {
      return usage_error(
          "fit", "unexpected argument '" + std::string(a) + "' after KURT");
    }
    m[count++] = v;
  }
  if (count < 3) {
    return usage_error("fit", "expected MEAN SD SKEW [KURT], got " +
                                  std::to_string(count) + " number" +
                                  (count == 1 ? "" : "s"));
  }
  const bool has_kurt = count == 4;
  if (choice.exact && !has_kurt) {
    return usage_error("fit",
                       "--exact needs KURT: the exact fit matches four "
                       "moments");
  }
  // Four numbers select the exact fit unless --core was given; choice.exact matters only for the
  // check above.
  const bool exact = has_kurt && !choice.core;
  // Built only after the loop, since --digits may follow the numbers and SD must be known.
  const Style style(choice.digits, m[1]);

  if (has_kurt) {
    std::printf("moments: mean %s, sd %s, skewness %s, kurtosis %s\n",
                style.at(m[0]).c_str(), style.plain(m[1]).c_str(),
                style.plain(m[2]).c_str(), style.plain(m[3]).c_str());
  } else {
    std::printf("moments: mean %s, sd %s, skewness %s (three-moment fit)\n",
                style.at(m[0]).c_str(), style.plain(m[1]).c_str(),
                style.plain(m[2]).c_str());
  }
  korvath_exact e{};
  // f refers to the fit inside e, so the status, curve and message are read the same way whichever
  // fit ran. The other fields of e are used only when exact is true.
  korvath_fitted& f = e.fit;
  if (exact) {
    korvath_fit_exact(m[0], m[1], m[2], m[3], &e);
  } else if (has_kurt) {
    korvath_fit(m[0], m[1], m[2], m[3], &f);
  } else {
    korvath_fit3(m[0], m[1], m[2], &f);
  }
  // A substituted curve is still a usable result, so it goes on to be printed, with its message as
  // a warning further down.
  if (f.status != KORVATH_OK && f.status != KORVATH_W_SUBSTITUTE) {
    std::fprintf(stderr, "korvath fit: %s\n", f.message);
    return f.status == KORVATH_E_IMPOSSIBLE || f.status == KORVATH_E_NO_CURVE
               ? exit_no_curve
               : exit_usage;
  }
  if (exact) {
    std::printf("method:  exact: %s\n",
                exact_text(e.converged, e.iterations, e.max_error).c_str());
  } else if (has_kurt) {
    std::printf(
        "method:  the core's fit (--core): the curve has the mean and sd, "
        "and the skewness and kurtosis that the core fits\n");
  } else {
    std::printf("method:  the core's three-moment fit\n");
  }
  std::printf("status:  %s\n", korvath_status_text(f.status));
  print_curve(f.curve, style);
  if (f.message[0] != '\0') std::printf("warning: %s\n", f.message);
  warn_resolution(m[0], m[1], style);
  std::printf("\n");
  double curve_x[points], normal_x[points];
  curve_points(f.curve, curve_x);
  normal_points(m[0], m[1], normal_x);
  std::printf(
      "percentage points of the curve, beside those of the normal curve with "
      "the same mean and sd:\n");
  print_points({{"curve", curve_x}, {"normal", normal_x}}, style);
  // A fit that did not converge still prints its full output; only the exit code and this last
  // warning set it apart from a success.
  if (exact && !e.converged) {
    warn_inexact("fit", e.max_error);
    return exit_inexact;
  }
  return exit_ok;
}

}  // namespace korvath::cli
