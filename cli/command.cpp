// SPDX-License-Identifier: MIT
// What the korvath command's subcommands share (command.hpp): the exit
// codes, usage errors, and the printing of a curve and its percentage
// points.
#include "command.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "format.hpp"
#include "korvath_curves.h"
#include "korvath_data.h"
#include "output_file.hpp"
#include "plot.hpp"
#include "read_data.hpp"

namespace korvath::cli {

const char* const exit_codes =
    "exit codes:\n"
    "  0  success\n"
    "  1  no curve: no distribution has the moments, the fit failed, or\n"
    "     every refit of --bootstrap failed\n"
    "  2  usage error: an unknown option, a missing or malformed argument,\n"
    "     or a moment the fit rejects (NaN, infinite, a negative sd or\n"
    "     kurtosis, an sd below the least normal double 2.2e-308, a\n"
    "     skewness or kurtosis beyond single precision)\n"
    "  3  the data cannot be read or used: a missing file, a directory, a\n"
    "     line that is not text (a NUL byte), a value that is not a finite\n"
    "     double or a missing value without --skip-missing (with its line\n"
    "     number), fewer than four values (five for a likelihood fit but the\n"
    "     normal), no spread, a spread the fits cannot hold, a value on or\n"
    "     beyond a known bound (--bounds, --threshold), or not enough\n"
    "     memory to hold the data\n"
    "  4  --plot failed: the file could not be written (the file that was\n"
    "     there is left as it was), the path is not a regular file (a\n"
    "     symbolic link, a directory, a device, a FIFO) or is the data file,\n"
    "     its name does not end in .png, .svg or .pdf, what drawing needs\n"
    "     is missing (" KORVATH_PLOT_NEEDS
    "),\n"
    "     or the curve is a two-point one, which has no density to draw\n"
    "  5  the exact fit did not converge: the nearest curve it found is\n"
    "     printed (and drawn), and a warning on standard error says how far\n"
    "     its moments are from those asked for (4 when --plot fails too)\n";

int usage_error(const char* command, const std::string& what) {
  std::fprintf(stderr, "korvath%s%s: %s\n(see 'korvath%s%s --help')\n",
               *command ? " " : "", command, what.c_str(), *command ? " " : "",
               command);
  return exit_usage;
}

// --digits N: a whole number from 1 to 17.
bool parse_digits(const std::string& v, int* digits) {
  double d;
  if (parse_number(v, &d) != parsed::number || d != std::floor(d) || d < 1 ||
      d > max_digits) {
    return false;
  }
  *digits = static_cast<int>(d);
  return true;
}

// The family's label, from the curve layer's table of families.
const char* family_name(int family) {
  const char* label = korvath_family_label(family);
  return label != nullptr ? label : "unknown";
}

std::string moments_text(const korvath_moments& m, const Style& style) {
  return "mean " + style.at(m.mean) + ", sd " + style.plain(m.sd) +
         ", skewness " + style.plain(m.skew) + ", kurtosis " +
         style.plain(m.kurt);
}

// The curve, its moments and, for SL, SB and two-point curves, where its
// values lie.
void print_curve(const korvath_curve& c, const Style& style) {
  std::printf("curve:   %s\n", family_name(c.family));
  // gamma is added to delta f(x) in z = gamma + delta f(x): both are
  // resolved so that z is. lambda and xi are in the units of the data (SL's
  // lambda is +1 or -1, the two-point curve's delta a probability).
  const int z_digits =
      style.digits() + (c.gamma != 0 && std::isfinite(c.gamma)
                            ? std::max(0, leading_exponent(c.gamma))
                            : 0);
  std::printf("         gamma %s, delta %s, lambda %s, xi %s\n",
              style.absolute(c.gamma).c_str(),
              (c.family == KORVATH_TWO_POINT ? style.plain(c.delta)
                                             : num(c.delta, z_digits))
                  .c_str(),
              (c.family == KORVATH_SL          ? style.plain(c.lambda)
               : c.family == KORVATH_TWO_POINT ? style.at(c.lambda)
                                               : style.unrounded(c.lambda))
                  .c_str(),
              style.at(c.xi).c_str());
  korvath_moments m;
  if (korvath_curve_moments(&c, &m) == KORVATH_OK) {
    std::printf("         with %s\n", moments_text(m, style).c_str());
  }
  if (c.family == KORVATH_TWO_POINT) {
    if (c.xi == c.lambda || c.delta == 0 || c.delta == 1) {
      std::printf("values:  %s with probability 1\n",
                  style.at(c.delta == 1 ? c.lambda : c.xi).c_str());
    } else {
      std::printf("values:  %s with probability %s, %s with probability %s\n",
                  style.at(c.xi).c_str(), style.plain(1.0 - c.delta).c_str(),
                  style.at(c.lambda).c_str(), style.plain(c.delta).c_str());
    }
    return;
  }
  // The ends of the range, ppf(0) and ppf(1).
  const double p[2] = {0, 1};
  double ends[2];
  if (korvath_ppf(&c, p, ends, 2) != KORVATH_OK) return;
  const bool lower = std::isfinite(ends[0]), upper = std::isfinite(ends[1]);
  if (lower && upper) {
    std::printf("bounds:  %s < x < %s\n", style.at(ends[0]).c_str(),
                style.at(ends[1]).c_str());
  } else if (lower) {
    std::printf("bounds:  x > %s\n", style.at(ends[0]).c_str());
  } else if (upper) {
    std::printf("bounds:  x < %s\n", style.at(ends[1]).c_str());
  }
}

// The curve's percentage points (NaN where it has none).
void curve_points(const korvath_curve& c, double* x) {
  double p[points];
  for (std::size_t i = 0; i < points; ++i) p[i] = percent[i] / 100;
  if (korvath_ppf(&c, p, x, points) != KORVATH_OK) {
    std::fill(x, x + points, std::numeric_limits<double>::quiet_NaN());
  }
}

void normal_points(double mean, double sd, double* x) {
  for (std::size_t i = 0; i < points; ++i) {
    x[i] = mean + sd * korvath_normal_quantile(percent[i] / 100);
  }
}

// A table of percentage points, one column for each named array, the
// columns as wide as their widest value.
void print_points(
    const std::vector<std::pair<const char*, const double*>>& cols,
    const Style& style) {
  std::vector<std::vector<std::string>> text(cols.size());
  std::vector<int> width(cols.size(), 14);
  for (std::size_t j = 0; j < cols.size(); ++j) {
    for (std::size_t i = 0; i < points; ++i) {
      text[j].push_back(style.at(cols[j].second[i]));
      width[j] =
          std::max(width[j], static_cast<int>(text[j].back().size()) + 1);
    }
  }
  std::printf("%10s", "percent");
  for (std::size_t j = 0; j < cols.size(); ++j) {
    std::printf(" %*s", width[j], cols[j].first);
  }
  std::printf("\n");
  for (std::size_t i = 0; i < points; ++i) {
    std::printf("%9.3f%%", percent[i]);
    for (std::size_t j = 0; j < cols.size(); ++j) {
      std::printf(" %*s", width[j], text[j][i].c_str());
    }
    std::printf("\n");
  }
}

// The line that says how the exact fit ended.
std::string exact_text(bool converged, int iterations, double max_error) {
  return std::string(converged ? "converged" : "did not converge") + " after " +
         std::to_string(iterations) + " Newton step" +
         (iterations == 1 ? "" : "s") + ", largest moment error " +
         num(max_error, 3) +
         // The mean may miss by the rounding of a double at its size.
         (converged && max_error > KORVATH_EXACT_TOLERANCE
              ? " (the rounding of doubles at the mean)"
              : "");
}

// A warning when doubles near the mean lie so far apart, compared with the
// sd, that the curve's values are visibly rounded to them.
void warn_resolution(double mean, double sd, const Style& style) {
  const double a = std::fabs(mean);
  const double gap = std::nextafter(a, HUGE_VAL) - a;
  if (!(sd > 0) || !std::isfinite(gap) || !(gap > 1e-3 * sd)) return;
  std::printf(
      "warning: doubles near %s lie %s apart, %s sd: the values of the "
      "curve are rounded to them\n",
      style.at(mean).c_str(), num(gap, 3).c_str(), num(gap / sd, 3).c_str());
}

// The warning of an exact fit that did not converge, on standard error.
void warn_inexact(const char* command, double max_error) {
  std::fprintf(stderr,
               "korvath %s: warning: the exact fit did not converge: the "
               "curve printed is the nearest it found, and its moments miss "
               "those asked for by up to %s (in sd for the mean and sd, "
               "relative for the kurtosis)\n",
               command, num(max_error, 3).c_str());
}

// Reads --core, --exact and --digits N at argv[*i]; returns 1 when taken, 0
// when the argument is none of them, -1 after a usage error (in *code).
int fit_option(const char* command, int argc, char** argv, int* i,
               FitChoice* choice, int* code) {
  const std::string_view a = argv[*i];
  if (a == "--core") {
    choice->core = true;
  } else if (a == "--exact") {
    choice->exact = true;
  } else if (a == "--digits" || a.substr(0, 9) == "--digits=") {
    const bool joined = a.size() > 8;
    if ((!joined && *i + 1 >= argc) ||
        !parse_digits(joined ? std::string(a.substr(9)) : argv[*i + 1],
                      &choice->digits)) {
      *code =
          usage_error(command, "--digits needs a whole number from 1 to 17");
      return -1;
    }
    if (!joined) ++*i;
  } else {
    return 0;
  }
  if (choice->core && choice->exact) {
    *code = usage_error(command,
                        "--core and --exact exclude each other (the exact "
                        "fit is the default)");
    return -1;
  }
  return 1;
}

}  // namespace korvath::cli
