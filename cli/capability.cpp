// SPDX-License-Identifier: MIT
// korvath capability: the capability of a process from a column of its
// measurements and the specification limits, for quality engineers.
//
//   korvath capability FILE --lsl L --usl U [--target T] [--criterion P]
//                      [--curve normal|transform|auto|mle|moments|
//                               percentiles]
//                      [--table] [--plot OUT] [--column N|NAME]
//                      [--delimiter D] [--decimal M] [--skip-missing]
//                      [--digits N]
//
// The data are tested for normality (Anderson-Darling), the Johnson
// transformation to normality is searched for (Chou, Polansky and Mason),
// and the capability indices follow from the curve: the transformation's,
// or where it finds none adequate the likelihood fit of least AIC. Every
// number comes from the curve layer (korvath_data.h); the command reads
// the arguments and the file, makes the calls and words the results.
#include "capability.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "format.hpp"
#include "korvath_curves.h"
#include "korvath_data.h"
#include "output_file.hpp"
#include "plot.hpp"
#include "read_data.hpp"

namespace korvath::cli {

// Printed by run for --help. The text repeats numbers that the code holds elsewhere: the 8 values
// of least_values, the defaults of Options (criterion 0.10, 6 digits, seed 1), the 4 and 3 digits
// chosen in run, the ranges checked in parse_options and the exit codes. A change to one of them
// has to be made here as well.
const char* const capability_help =
    "usage: korvath capability FILE --lsl L --usl U [--target T]\n"
    "                          [--criterion P]\n"
    "                          [--curve normal|transform|auto|mle|moments|"
    "percentiles]\n"
    "                          [--family normal|SL|SU|SB]\n"
    "                          [--bootstrap N [--seed S]]\n"
    "                          [--table] [--plot OUT] [--column N|NAME]\n"
    "                          [--delimiter D] [--decimal M] [--skip-missing]\n"
    "                          [--digits N]\n"
    "\n"
    "The capability of a process from one column of its measurements in\n"
    "FILE ('-' for standard input), read as by 'korvath data' (the same\n"
    "delimiters, decimal commas, header, comments and missing values), and\n"
    "its specification limits. Either limit may be left out for a one-sided\n"
    "limit, not both. It needs at least 8 values (a capability\n"
    "study usually has 100 or more).\n"
    "\n"
    "Prints the data's summary; the Anderson-Darling test of normality with\n"
    "the mean and variance estimated (A^2, the modified A* and the p-value\n"
    "of D'Agostino and Stephens); the Johnson transformation to normality\n"
    "(Chou, Polansky and Mason 1998): for each z from 0.25 to 1.25 in steps\n"
    "of 0.01 the curve through the sample's quantiles at -3z, -z, z and 3z,\n"
    "the family from their ratio, and the Anderson-Darling p-value of the\n"
    "transformed data; the candidate of the largest p-value is kept, and it\n"
    "is adequate when that p-value reaches the criterion. Where none is\n"
    "adequate, the curve is the maximum-likelihood fit of least AIC, and the\n"
    "report says so; data that pass the test themselves are rated by the\n"
    "normal curve with their mean and sd. Then the indices side by side: by "
    "the percentile\n"
    "method (ISO 22514-2: the curve's 0.135 %, 50 % and 99.865 % points in\n"
    "place of mu -/+ 3 sigma and mu) and on the transformed scale (the\n"
    "limits and the data mapped by the curve's normal score, the normal\n"
    "formulas on the scores' mean and sd); and the parts per million below,\n"
    "above and outside the limits, expected from the curve and observed in\n"
    "the data.\n"
    "\n"
    "  --lsl L          the lower specification limit\n"
    "  --usl U          the upper specification limit (above L)\n"
    "  --target T       the target, for Ppm\n"
    "  --criterion P    the p-value an adequate transformation reaches, in\n"
    "                   (0, 1); default 0.10\n"
    "  --curve C        the curve of the indices; without it the normal\n"
    "                   curve when the data pass the normality test, else\n"
    "                   the transformation when it is adequate, else the\n"
    "                   likelihood fit of least AIC; or\n"
    "                     normal: the normal curve with the data's mean and\n"
    "                       sd (divisor n - 1), the textbook indices\n"
    "                     transform: the transformation's best candidate even\n"
    "                       when it is not adequate (with a warning)\n"
    "                     auto: the likelihood fit of least AIC\n"
    "                     mle: the likelihood fit of --family F (normal,\n"
    "                       SL, SU or SB)\n"
    "                     moments: the exact fit of the sample moments\n"
    "                     percentiles: the fit through the 5.8, 30, 70 and\n"
    "                       94.2 % points (Slifker and Shapiro 1980)\n"
    "  --bootstrap N    95 % intervals of the indices by the parametric\n"
    "                   bootstrap: N resamples of the curve, each refitted\n"
    "                   the same way (the transformation's curve too)\n"
    "  --seed S         the bootstrap's seed (default 1); the intervals do\n"
    "                   not depend on the number of threads\n"
    "  --table          every candidate of the transformation's search: z,\n"
    "                   family, A^2, p and parameters, the kept one marked\n"
    "  --plot OUT       draw the histogram with the curve's density and the\n"
    "                   limits, and normal probability plots of the data and\n"
    "                   of their normal scores under the curve, with the\n"
    "                   p-values, as PNG, SVG or PDF as OUT ends in .png,\n"
    "                   .svg or .pdf (written beside OUT and renamed onto it:\n"
    "                   a failure leaves OUT as it was)\n"
    "  --column N|NAME, --delimiter D, --decimal M, --skip-missing\n"
    "                   which column, and how to read it, as for\n"
    "                   'korvath data'\n"
    "  --digits N       at least N significant digits in every value in the\n"
    "                   data's units and every parameter (1 to 17, default\n"
    "                   6); indices and ppm get 4 unless it is given, and\n"
    "                   p-values 3\n"
    "  --help           this text\n"
    "\n"
    "exit codes:\n"
    "  0  success\n"
    "  1  no curve: no fit of the data succeeded, or with --curve transform\n"
    "     no candidate of the search gave a curve\n"
    "  2  usage error: an unknown option, a missing or malformed value, a\n"
    "     limit given twice, no limit, lsl not below usl\n"
    "  3  the data cannot be read or used (as for 'korvath data'), fewer\n"
    "     than 8 values, or no spread\n"
    "  4  --plot failed (the file that was there is left as it was)\n\n";

namespace {

// Marks a limit or target that was not given. It goes as it is to the curve layer and to the
// picture, and comparisons with it are false, so code that takes a minimum or a maximum has to
// skip it first.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The least sample of the normality test (korvath_normality_test).
constexpr std::size_t least_values = 8;

int usage_error(const std::string& what) {
  return cli::usage_error("capability", what);
}

// A whole argument as a finite double.
bool parse_finite(std::string_view s, double* v) {
  // parse_number alone is not enough: a limit or a criterion that is infinite or NaN would pass
  // for a number, and NaN already means "not given" here.
  return parse_number(s, v) == parsed::number && std::isfinite(*v);
}

// automatic is the absence of --curve, where run picks the curve from the tests. It is not the
// option's value "auto", which parse_options maps to choice.
enum class CurveChoice {
  automatic,
  normal,
  transform,
  choice,      // the likelihood fit of least AIC
  likelihood,  // the likelihood fit of one family (--family)
  moments,
  percentiles
};

// The has_ flags serve twice: parse_options uses them to refuse a limit given twice, and run to
// decide which lines of the report exist. A limit whose flag is false still holds NaN.
struct Options {
  std::string file;
  ReadOptions read;
  double lsl = nan, usl = nan, target = nan;
  bool has_lsl = false, has_usl = false, has_target = false;
  double criterion = 0.10;
  CurveChoice curve = CurveChoice::automatic;
  // Below 0 means not given; the checks at the end of parse_options rely on that.
  int family = -1;  // --family, for --curve mle
  bool table = false;
  std::string plot;
  int digits = 6;
  std::size_t bootstrap = 0;  // --bootstrap N: resamples for the intervals
  std::uint64_t seed = 1;
  // Kept apart from digits because an explicit --digits 6 also applies to indices, ppm and
  // p-values, while the default of 6 leaves those at 4 and 3.
  bool digits_given = false;
};

// Reads the command line into o; returns -1 when it is good, else the exit
// code of the usage error (already reported).
int parse_options(int argc, char** argv, Options* o) {
  bool have_file = false;
  bool seen_criterion = false, seen_curve = false, seen_plot = false;
  // The command's own options are matched first, and what is left goes to args.rest, which fills
  // in the file and the reading options or states the problem.
  Arguments args(argc, argv);
  while (args.next()) {
    const std::string& a = args.option();
    const bool joined = args.joined();
    const auto value = [&](std::string* v) { return args.value(v); };
    // A number option: its value a finite number, given once.
    const auto limit = [&](const char* name, double* v, bool* seen) {
      // Like parse_options itself, this returns -1 for good and an exit code otherwise, so the
      // branches for the three limits only store the result and leave the return to the check at
      // the end of the loop.
      std::string text;
      if (*seen) return usage_error(std::string(name) + " is given twice");
      if (!value(&text)) {
        return usage_error(std::string(name) + " needs a number");
      }
      if (!parse_finite(text, v)) {
        return usage_error(std::string(name) + " '" + printable(text) +
                           "': expected a finite number");
      }
      *seen = true;
      return -1;
    };
    // The same convention for options that are not plain numbers. The flag is set before the value
    // is read, which does no harm, as a bad value ends the parse anyway.
    const auto once = [&](bool* seen) {
      if (*seen) return usage_error(a + " is given twice");
      *seen = true;
      return -1;
    };
    int code = -1;
    if (a == "--lsl") {
      code = limit("--lsl", &o->lsl, &o->has_lsl);
    } else if (a == "--usl") {
      code = limit("--usl", &o->usl, &o->has_usl);
    } else if (a == "--target") {
      code = limit("--target", &o->target, &o->has_target);
    } else if (a == "--criterion") {
      std::string v;
      if ((code = once(&seen_criterion)) >= 0) return code;
      // The tests run from left to right, so the range is looked at only after the value was read.
      // The range is open at both ends: 0 and 1 are refused.
      if (!value(&v) || !parse_finite(v, &o->criterion) ||
          !(o->criterion > 0 && o->criterion < 1)) {
        return usage_error(
            "--criterion needs a p-value strictly between 0 and 1 (default "
            "0.10)");
      }
    } else if (a == "--curve") {
      std::string v;
      if ((code = once(&seen_curve)) >= 0) return code;
      const char* const expected =
          "normal, transform, auto, mle, moments or percentiles";
      if (!value(&v))
        return usage_error(std::string("--curve needs ") + expected);
      if (v == "auto") {
        // The word "auto" goes straight to the likelihood fit of least AIC, whatever the normality
        // test and the transformation say.
        o->curve = CurveChoice::choice;
      } else if (v == "normal") {
        o->curve = CurveChoice::normal;
      } else if (v == "transform") {
        o->curve = CurveChoice::transform;
      } else if (v == "mle") {
        o->curve = CurveChoice::likelihood;
      } else if (v == "moments") {
        o->curve = CurveChoice::moments;
      } else if (v == "percentiles") {
        o->curve = CurveChoice::percentiles;
      } else {
        return usage_error("--curve '" + printable(v) + "': expected " +
                           expected);
      }
    } else if (a == "--family") {
      std::string v;
      if (!value(&v)) return usage_error("--family needs normal, SL, SU or SB");
      if (v == "normal") {
        o->family = KORVATH_NORMAL;
      } else if (v == "SL" || v == "sl") {
        o->family = KORVATH_SL;
      } else if (v == "SU" || v == "su") {
        o->family = KORVATH_SU;
      } else if (v == "SB" || v == "sb") {
        o->family = KORVATH_SB;
      } else {
        return usage_error("--family '" + printable(v) +
                           "': expected normal, SL, SU or SB");
      }
    } else if (a == "--bootstrap") {
      std::string v;
      double d;
      // The number is read as a double, found whole by comparing it with its floor, and held to
      // the range before the cast, so 100.5 and 2e6 are refused and 1e3 is accepted as 1000.
      if (!value(&v) || !parse_finite(v, &d) || d != std::floor(d) || d < 19 ||
          d > 1e6) {
        return usage_error(
            "--bootstrap needs a whole number of resamples from 19 to "
            "1000000");
      }
      o->bootstrap = static_cast<std::size_t>(d);
    } else if (a == "--seed") {
      std::string v;
      double d;
      // Up to 2^53 a double holds every whole number exactly. Beyond it a seed could be rounded to
      // its neighbour, and the run would use another seed than the one typed.
      if (!value(&v) || !parse_finite(v, &d) || d != std::floor(d) || d < 0 ||
          d > 9007199254740992.0) {
        return usage_error("--seed needs a whole number from 0 to 2^53");
      }
      o->seed = static_cast<std::uint64_t>(d);
    } else if (a == "--table" && !joined) {
      // An argument for which joined() is true is not taken as this flag but falls through to
      // args.rest.
      o->table = true;
    } else if (a == "--plot") {
      if ((code = once(&seen_plot)) >= 0) return code;
      if (!value(&o->plot) || o->plot.empty()) {
        return usage_error(
            "--plot needs an output file (OUT.png, .svg or .pdf)");
      }
    } else if (a == "--digits") {
      std::string v;
      double d;
      // The value is at least 1 and at most max_digits before it becomes an int, so Style and num
      // get no other count from the command line.
      if (!value(&v) || !parse_finite(v, &d) || d != std::floor(d) || d < 1 ||
          d > max_digits) {
        return usage_error("--digits needs a whole number from 1 to 17");
      }
      o->digits = static_cast<int>(d);
      o->digits_given = true;
    } else if (std::string problem;
               !args.rest(&o->file, &have_file, &o->read, &problem)) {
      return usage_error(problem);
    }
    // Only the limit options get here with a code; the other branches return their errors on the
    // spot.
    if (code >= 0) return code;
  }
  // What concerns several options is checked after the loop, so that their order on the command
  // line does not matter: --family may stand before --curve mle.
  if (!have_file) return usage_error("missing FILE ('-' for standard input)");
  if (o->curve == CurveChoice::likelihood && o->family < 0) {
    return usage_error(
        "--curve mle needs --family normal, SL, SU or SB (--curve auto: the "
        "likelihood fit of least AIC)");
  }
  if (o->family >= 0 && o->curve != CurveChoice::likelihood) {
    return usage_error("--family goes with --curve mle");
  }
  if (!o->has_lsl && !o->has_usl) {
    return usage_error(
        "give --lsl L, --usl U or both: capability is measured against the "
        "specification limits");
  }
  // Written as a negation so that equal limits are refused too. The message uses 17 digits because
  // that many tell any two different doubles apart; with fewer, two close limits could be printed
  // as the same number.
  if (o->has_lsl && o->has_usl && !(o->lsl < o->usl)) {
    return usage_error("--lsl " + num(o->lsl, 17) + " is not below --usl " +
                       num(o->usl, 17));
  }
  // With a comma in both roles, "1,5" could be one value or two.
  if (o->read.decimal == ',' && o->read.delimiter == ',') {
    return usage_error(
        "--decimal , needs fields separated by another delimiter "
        "(--delimiter ';', tab or space)");
  }
  return -1;
}

// The label may be null, for a code that the curve layer does not know, and printf and std::string
// need a real string.
const char* family_name(int family) {
  const char* label = korvath_family_label(family);
  return label != nullptr ? label : "unknown";
}

// gamma, delta, lambda and xi as 'korvath data' prints them: gamma and
// delta resolved so that z is, lambda and xi in the data's units (SL's
// lambda is +1 or -1).
std::string parameters(const korvath_curve& c, const Style& style) {
  // The normal score is gamma plus delta times a function of x, so a large gamma has to be
  // cancelled by the other term, and delta needs correspondingly more digits. If leading_exponent
  // gives 3 for gamma, 6 digits become 9. A small gamma takes none away, and zero or a non-finite
  // gamma, which have no leading digit, add none.
  const int z_digits =
      style.digits() + (c.gamma != 0 && std::isfinite(c.gamma)
                            ? std::max(0, leading_exponent(c.gamma))
                            : 0);
  return "gamma " + style.absolute(c.gamma) + ", delta " +
         num(c.delta, z_digits) + ", lambda " +
         (c.family == KORVATH_SL ? style.plain(c.lambda)
                                 : style.unrounded(c.lambda)) +
         ", xi " + style.at(c.xi);
}

// Where the curve's values lie (SL and SB), or "".
std::string bounds_text(const korvath_curve& c, const Style& style) {
  // The values at probabilities 0 and 1 are the ends of the curve's range, infinite on an
  // unbounded side. A curve unbounded on both sides gives "", and so does a failed call, since
  // this is only an addition to the report's line.
  const double p[2] = {0, 1};
  double ends[2];
  if (korvath_ppf(&c, p, ends, 2) != KORVATH_OK) return "";
  const bool lower = std::isfinite(ends[0]), upper = std::isfinite(ends[1]);
  if (lower && upper) {
    return "; values in " + style.at(ends[0]) + " < x < " + style.at(ends[1]);
  }
  if (lower) return "; values x > " + style.at(ends[0]);
  if (upper) return "; values x < " + style.at(ends[1]);
  return "";
}

// A table: the columns as wide as their widest cell, the first left
// aligned, the others right aligned.
void print_table(const std::vector<std::vector<std::string>>& rows,
                 const char* indent) {
  // The widths need a first pass over all rows, since a later cell may be the widest. They count
  // bytes, so a cell with characters outside ASCII would shift the columns after it.
  std::vector<std::size_t> width;
  for (const auto& r : rows) {
    // Rows may differ in length; a short one simply ends early.
    if (width.size() < r.size()) width.resize(r.size(), 0);
    for (std::size_t j = 0; j < r.size(); ++j) {
      width[j] = std::max(width[j], r[j].size());
    }
  }
  for (const auto& r : rows) {
    std::string line = indent;
    for (std::size_t j = 0; j < r.size(); ++j) {
      // Never negative, as the first pass saw this same cell.
      const std::size_t pad = width[j] - r[j].size();
      if (j == 0) {
        line += r[j] + std::string(pad, ' ');
      } else {
        line += "  " + std::string(pad, ' ') + r[j];
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

// The candidates of the transformation's search.
void print_candidates(const std::vector<korvath_transform_row>& rows,
                      const korvath_transformation& t, const Style& style) {
  std::printf(
      "\ncandidates: %zu points z of the grid, %zu giving a curve with every "
      "value inside its range ('*' the one kept)\n",
      t.candidates, t.valid);
  std::vector<std::vector<std::string>> cell = {
      {"", "z", "family", "A^2", "p", "gamma", "delta", "lambda", "xi"}};
  for (const korvath_transform_row& r : rows) {
    // The kept candidate is recognised by its z, compared exactly. Without a valid candidate no
    // row is marked, whatever z the result holds.
    const bool kept = t.valid > 0 && r.valid && r.z == t.z;
    std::vector<std::string> row = {kept ? "*" : "", num(r.z, 3)};
    // No curve came from this z, so seven dashes fill the columns after it. A new column in the
    // heading needs another dash here.
    if (r.status != KORVATH_OK) {
      row.insert(row.end(), {"-", "-", "-", "-", "-", "-", "-"});
    } else {
      row.push_back(family_name(r.curve.family));
      // A curve can exist and still not be valid, when one of its bounds falls among the data. It
      // has no test result then, and the two cells read together as "bound inside", with the
      // parameters still shown.
      if (r.valid) {
        row.push_back(num(r.ad, 4));
        row.push_back(num(r.pvalue, 3));
      } else {
        row.push_back("bound");
        row.push_back("inside");
      }
      // The same rule as in parameters, so that a row of the table and the report's line show a
      // curve with the same digits.
      const int z_digits =
          style.digits() + (r.curve.gamma != 0 && std::isfinite(r.curve.gamma)
                                ? std::max(0, leading_exponent(r.curve.gamma))
                                : 0);
      row.push_back(style.absolute(r.curve.gamma));
      row.push_back(num(r.curve.delta, z_digits));
      row.push_back(r.curve.family == KORVATH_SL
                        ? style.plain(r.curve.lambda)
                        : style.unrounded(r.curve.lambda));
      row.push_back(style.at(r.curve.xi));
    }
    cell.push_back(row);
  }
  print_table(cell, "  ");
}

// The numbers of the picture, all from the curve layer.
bool make_plot(const korvath_curve& c, const std::vector<double>& x,
               const korvath_sample& s, const korvath_normality& before,
               const korvath_capability& k, const Options& o,
               const std::string& title, const std::string& xlabel,
               const std::string& curve_label, const std::string& after_title,
               const std::string& path, std::string* error) {
  const std::size_t n = x.size();
  const double lo = s.min, hi = s.max, span = hi - lo;
  // The view: the data, and a limit or the target within a span of them
  // (one farther away is named at the edge, so that it does not squeeze
  // the histogram into a corner).
  double view_lo = lo, view_hi = hi;
  // With data from 10 to 20 the span is 10: a limit of 28 widens the view to 28, while one of 35
  // is passed over here. Limits that were not given are NaN and are skipped, as they would
  // otherwise enter the minimum and maximum.
  for (const double v : {o.lsl, o.usl, o.target}) {
    if (std::isnan(v) || v < lo - span || v > hi + span) continue;
    view_lo = std::min(view_lo, v);
    view_hi = std::max(view_hi, v);
  }
  const double view = view_hi - view_lo;
  // Tests the view with a tenth of its width added on each side, hence 1.2 times the width in all.
  // Limits near the largest double can make the difference or the margins overflow to infinity,
  // even when each number is finite.
  if (!std::isfinite(1.2 * view) || !std::isfinite(view_lo - 0.1 * view) ||
      !std::isfinite(view_hi + 0.1 * view)) {
    *error =
        "--plot: the data and limits reach so near the largest double "
        "that the picture's axes cannot hold them";
    return false;
  }
  CapabilityPlotData d;
  d.title = title;
  d.curve_label = curve_label;
  // The limits go in as given, including NaN for a missing one and those left out of the view.
  d.lsl = o.lsl;
  d.usl = o.usl;
  d.target = o.target;
  PlotData& h = d.histogram;
  h.xlabel = xlabel;
  // The histogram, the density and the probability plot of the scores
  // under the curve; the plot of the data themselves is the same under the
  // normal curve z = x, whose scores are the values.
  std::size_t below = 0, above = 0;
  // Fills the histogram together with the expected and actual normal scores, and counts the values
  // below and above the curve's range.
  if (!picture_numbers(c, x, &h, &below, &above, error)) return false;
  const std::size_t beyond = below + above;
  // The scores are moved out of the histogram's data into the panel that shows them, so h.expected
  // and h.scores are not to be read after this.
  d.after.expected = std::move(h.expected);
  d.after.values = std::move(h.scores);
  PlotData data;
  const korvath_curve identity = {KORVATH_NORMAL, 0, 1, 0, 0};
  // No counts are asked for, as the normal curve is unbounded and no value can lie beyond it.
  if (!picture_numbers(identity, x, &data, nullptr, nullptr, error)) {
    return false;
  }
  d.before.expected = std::move(data.expected);
  d.before.values = std::move(data.scores);
  std::vector<double> z(n);
  // These scores serve only the test below; the points of the panel were moved over from h above.
  if (korvath_normal_score(&c, x.data(), z.data(), n) != KORVATH_OK) {
    *error = "--plot: the curve has no normal scores";
    return false;
  }
  d.before.lsl = o.lsl;
  d.before.usl = o.usl;
  // The axis of this panel is in normal scores, so it takes the limits as scored by the capability
  // call rather than in the data's units.
  d.after.lsl = k.z_lsl;
  d.after.usl = k.z_usl;
  d.before.title = "Normal probability plot of the data";
  d.before.ylabel = xlabel;
  d.before.mean = before.mean;
  d.before.sd = before.sd;
  d.before.note = "Anderson-Darling p = " + num(before.pvalue, 3);
  d.after.title = after_title;
  d.after.ylabel = "normal score of the data under the curve";
  // The scores' own test, its mean and sd the reference line.
  std::vector<double> finite;
  // A value on or beyond a bound of the curve has no finite score, and the test's mean and sd
  // could not be formed with it. The note below reports how many values lie beyond the range.
  for (const double v : z) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  korvath_normality after;
  if (korvath_normality_test(finite.data(), finite.size(), nullptr, &after) ==
      KORVATH_OK) {
    d.after.mean = after.mean;
    d.after.sd = after.sd;
    d.after.note = "Anderson-Darling p = " + num(after.pvalue, 3);
  } else {
    // The picture is still drawn when the test refuses the scores, for instance because too few
    // are finite. The reference line is then the standard normal's, and the note carries the
    // reason.
    d.after.mean = 0;
    d.after.sd = 1;
    d.after.note = after.message;
  }
  if (beyond > 0) {
    d.after.note += "\n" + std::to_string(beyond) + " value" +
                    (beyond == 1 ? "" : "s") + " beyond the curve's range";
  }
  // A limit beyond the curve's range has no normal score to draw.
  if (k.z_lsl == -HUGE_VAL) d.after.note += "\nLSL below the curve's range";
  // The comparison is exact because an infinite score is meant, not a large one. A limit that was
  // not given does not match either.
  if (k.z_usl == HUGE_VAL) d.after.note += "\nUSL above the curve's range";
  return draw_capability(d, path, error);
}

// An index, a p-value or parts per million: "-" where it is not defined.
std::string figure(double v, int digits) {
  return std::isnan(v) ? std::string("-") : num(v, digits);
}

// Parts per million: whole numbers from 10^digits up (16583, not
// 1.658e+04), else digits significant ones (0.002169 keeps its digits).
std::string ppm_text(double v, int digits) {
  if (std::isnan(v)) return "-";
  // With 4 digits the threshold is 10000: 16583.2 is printed as 16583, and 9876.54 goes to num
  // with 4 digits.
  if (std::fabs(v) >= std::pow(10.0, digits)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  return num(v, digits);
}

// Works in a fixed order: the options, the picture's path, the data, the normality test and the
// transformation, the choice of the curve, its indices and ppm, and last the picture. The report
// is printed as the results arrive, so a later failure leaves the earlier lines on stdout; its
// message goes to stderr and its kind into the exit code.
int run(int argc, char** argv) {
  // Looked for before the options are parsed, so that --help works even beside a faulty or
  // incomplete command line. After "--" it is no longer an option.
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::fputs(capability_help, stdout);
      return exit_ok;
    }
  }
  Options o;
  if (const int code = parse_options(argc, argv, &o); code >= 0) return code;

  // The picture's path, refused before anything is read when the command
  // may not replace it.
  std::string error;
  std::unique_ptr<OutputFile> output;
  if (!o.plot.empty()) {
    // The format follows from the name alone, so a wrong ending is reported before any data are
    // read or fitted.
    if (picture_format(o.plot) == PictureFormat::none) {
      std::fprintf(stderr, "korvath capability: %s\n",
                   format_refused(printable(o.plot)).c_str());
      return exit_plot;
    }
    std::vector<FileId> inputs(1);
    // The identity of the data file goes to OutputFile so that it can be compared with the
    // picture's path. When there is none to be had, the list is emptied rather than left with a
    // blank entry.
    if (!input_id(o.file, &inputs[0])) inputs.clear();
    output = std::make_unique<OutputFile>(o.plot, inputs);
    if (!output->check(&error)) {
      std::fprintf(stderr, "korvath capability: %s\n", error.c_str());
      return exit_plot;
    }
  }

  DataColumn col;
  const ReadFault fault = read_column(o.file, o.read, &col, &error);
  // A fault of the request, as opposed to one of the file, is reported as a usage error and ends
  // with exit code 2 instead of 3.
  if (fault == ReadFault::usage) return usage_error(error);
  if (fault != ReadFault::none) {
    std::fprintf(stderr, "korvath capability: %s\n", error.c_str());
    return exit_data;
  }
  const std::vector<double>& x = col.values;
  const std::size_t n = x.size();
  const std::string shown =
      o.file == "-" ? "standard input" : printable(o.file);
  // Checked ahead of the calls that need this many values, so that the message can name the file,
  // the column and the count.
  if (n < least_values) {
    std::fprintf(stderr,
                 "korvath capability: %s, %s: %zu value%s: the normality "
                 "test and the transformation need at least %zu\n",
                 shown.c_str(), col.label.c_str(), n, n == 1 ? "" : "s",
                 least_values);
    return exit_data;
  }
  korvath_sample s;
  if (korvath_sample_moments(x.data(), nullptr, n, KORVATH_PLAIN, &s) !=
      KORVATH_OK) {
    std::fprintf(stderr, "korvath capability: %s, %s: %s\n", shown.c_str(),
                 col.label.c_str(), s.message);
    return exit_data;
  }
  // Needs the sample's sd, so it can only be made after the moments. The lines below use it for
  // values in the data's units.
  const Style style(o.digits, s.moments.sd);
  // Indices and ppm get 4 significant digits, p-values 3, unless --digits.
  const int fig = o.digits_given ? o.digits : 4;
  const int pfig = o.digits_given ? o.digits : 3;
  std::string how;
  // Collects only what is unusual about how the file was read: a semicolon or tab, decimal commas,
  // skipped values. Such a line lets the reader see a wrong guess about the format; for a plain
  // file it stays empty.
  if (col.delimiter == ';' || col.delimiter == '\t') {
    how = "fields separated by " +
          std::string(col.delimiter == ';' ? "semicolons" : "tabs");
  }
  if (col.decimal == ',') {
    how += (how.empty() ? "" : ", ") + std::string("decimal commas");
  }
  if (col.missing > 0) {
    how += (how.empty() ? "" : ", ") + std::to_string(col.missing) +
           " missing value" + (col.missing == 1 ? "" : "s") + " skipped";
  }
  if (!how.empty()) how = " (" + how + ")";
  std::printf("data:      %s, %s: %zu values from %s to %s%s\n", shown.c_str(),
              col.label.c_str(), n, style.unrounded(s.min).c_str(),
              style.unrounded(s.max).c_str(), how.c_str());
  std::printf(
      "moments:   mean %s, sd %s, skewness %s, kurtosis %s\n",
      style.at(s.moments.mean).c_str(), style.unrounded(s.moments.sd).c_str(),
      style.plain(s.moments.skew).c_str(), style.plain(s.moments.kurt).c_str());
  std::string limits;
  if (o.has_lsl) limits = "lsl " + style.unrounded(o.lsl);
  if (o.has_usl)
    limits += (limits.empty() ? "" : ", ") + ("usl " + style.unrounded(o.usl));
  // No test for an empty string is needed: parse_options has made sure that at least one limit
  // comes before the target.
  if (o.has_target) limits += ", target " + style.unrounded(o.target);
  if (!o.has_lsl || !o.has_usl) {
    limits += o.has_lsl ? " (one-sided: no upper limit)"
                        : " (one-sided: no lower limit)";
  }
  std::printf("limits:    %s\n", limits.c_str());

  // The normality of the data, and the transformation with every candidate.
  korvath_normality before;
  // The result is used beyond this report: its mean and sd define the normal curve further down
  // and the reference line of the picture's first probability plot.
  if (korvath_normality_test(x.data(), n, nullptr, &before) != KORVATH_OK) {
    std::fprintf(stderr, "korvath capability: %s, %s: %s\n", shown.c_str(),
                 col.label.c_str(), counted_from_one(before.message).c_str());
    // Faulty values are an error of the data (3); a test that fails for another reason means that
    // no curve can be had (1).
    return before.status == KORVATH_E_NOT_FINITE ||
                   before.status == KORVATH_E_ARGUMENT
               ? exit_data
               : exit_no_curve;
  }
  std::printf(
      "\nnormality: Anderson-Darling A^2 = %s, A* = %s, p = %s (mean and sd "
      "estimated): %s at the criterion %s\n",
      num(before.ad, fig).c_str(), num(before.ad_modified, fig).c_str(),
      num(before.pvalue, pfig).c_str(),
      before.pvalue >= o.criterion ? "no evidence against normality"
                                   : "not normal",
      num(o.criterion, 3).c_str());
  // Room for every candidate: z from 0.25 to 1.25 in steps of 0.01 makes 101 points, well below
  // 1001.
  std::vector<korvath_transform_row> rows(1001);
  korvath_transformation t;
  if (korvath_johnson_transform(x.data(), n, o.criterion, 0, 0, 0, nullptr,
                                rows.data(), rows.size(), &t) != KORVATH_OK) {
    std::fprintf(stderr, "korvath capability: %s\n",
                 counted_from_one(t.message).c_str());
    return exit_data;
  }
  // Cuts off the rows that were not filled, which --table would otherwise print as candidates. The
  // minimum keeps the vector from growing should there be more candidates than rows.
  rows.resize(std::min(rows.size(), t.candidates));
  // Without a valid candidate t holds no curve to speak of, so its parameters are printed only in
  // the other branch.
  if (t.valid == 0) {
    std::printf(
        "transformation: none: every candidate of z = 0.25 to 1.25 puts a "
        "bound inside the data or has tied quantiles\n");
  } else {
    // The c_str() pointers belong to temporary strings that live until the end of this whole call,
    // including those inside the conditional. Storing such a pointer in a variable first would
    // leave it dangling.
    std::printf(
        "transformation: %s curve at z = %s (best of %zu candidates with "
        "a curve, of %zu)\n"
        "                %s\n"
        "                after: A^2 = %s, p = %s: %s\n",
        family_name(t.curve.family), num(t.z, 3).c_str(), t.valid, t.candidates,
        parameters(t.curve, style).c_str(), num(t.ad_after, fig).c_str(),
        num(t.p_after, pfig).c_str(),
        t.adequate ? ("adequate (p >= " + num(o.criterion, 3) + ")").c_str()
                   : ("no adequate transformation (p below " +
                      num(o.criterion, 3) + ")")
                         .c_str());
    // The search runs and is reported in any case; this line explains why its curve is not the one
    // used by default.
    if (!t.needed) {
      std::printf(
          "                (not needed: the data pass the normality test "
          "themselves)\n");
    }
  }
  if (o.table) print_candidates(rows, t, style);

  // The curve of the indices.
  korvath_curve c{};
  // How the curve was fitted, for the bootstrap's refits.
  korvath_method refit{KORVATH_BY_TRANSFORM, 0, -1, 0, nan, nan};
  // The likelihood fit the curve is, when it is one: its indices get
  // delta-method intervals.
  std::unique_ptr<korvath_likelihood_fit> likelihood;
  // Each branch below has to set c, source, plot_label and after_title. It also has to leave refit
  // matching its method, or the bootstrap would refit the resamples in another way than the data.
  std::string source;  // how the curve was found, for the report
  std::string plot_label;
  std::string after_title;  // the third panel's
  // Data that pass the normality test are rated by the normal curve, as
  // the textbook indices rate them; a transformation is for data that fail.
  const bool use_normal = o.curve == CurveChoice::normal ||
                          (o.curve == CurveChoice::automatic && !t.needed);
  // use_normal is tested first, so an adequate transformation does not displace the normal curve
  // when the data pass. With criterion 0.10 and no --curve, p = 0.3 gives the normal curve; p =
  // 0.02 with 0.4 after the transformation gives the transformation; p = 0.02 with 0.06 after it
  // gives the fit of least AIC.
  const bool use_transform =
      o.curve == CurveChoice::transform ||
      (o.curve == CurveChoice::automatic && t.valid > 0 && t.adequate);
  if (use_normal) {
    korvath_fitted f;
    // Skewness 0 and kurtosis 3 are those of the normal distribution, so the fit is the normal
    // curve with the sample's mean and sd.
    if (korvath_fit(before.mean, before.sd, 0, 3, &f) != KORVATH_OK) {
      std::fprintf(stderr, "korvath capability: %s\n", f.message);
      return exit_no_curve;
    }
    c = f.curve;
    // Holds the refits to the normal family. likelihood stays null in this branch, so the normal
    // curve gets intervals only with --bootstrap.
    refit = {KORVATH_BY_LIKELIHOOD, 0, KORVATH_NORMAL, 0, nan, nan};
    source = o.curve == CurveChoice::normal
                 ? "with the data's mean and sd (n - 1)"
                 : "with the data's mean and sd (n - 1), as the data pass "
                   "the normality test";
    plot_label = "the normal curve";
    after_title = "The data standardised (normal scores)";
  } else if (use_transform) {
    // Reached only with an explicit --curve transform, as the automatic choice requires a valid
    // and adequate candidate.
    if (t.valid == 0) {
      std::fprintf(stderr,
                   "korvath capability: --curve transform: no candidate of "
                   "the search gave a curve\n");
      return exit_no_curve;
    }
    // refit keeps its initial value here, which already names the transformation.
    c = t.curve;
    source = "the transformation's (z = " + num(t.z, 3) + ")";
    plot_label = "the " + std::string(korvath_family_name(c.family)) +
                 " curve of the transformation";
    after_title = "After the transformation (" +
                  std::string(korvath_family_name(c.family)) +
                  ", z = " + num(t.z, 3) + ")";
    // Again only for --curve transform. The curve is used as asked, and the warning goes to stderr
    // so that the report on stdout keeps its form.
    if (!t.adequate) {
      std::fprintf(stderr,
                   "korvath capability: warning: --curve transform: the "
                   "transformation is not adequate (p = %s below %s)\n",
                   num(t.p_after, 3).c_str(), num(o.criterion, 3).c_str());
    }
  } else if (o.curve == CurveChoice::likelihood) {
    // Held outside this branch because the delta-method intervals further down need the whole fit,
    // not just its curve.
    likelihood = std::make_unique<korvath_likelihood_fit>();
    korvath_likelihood_fit& lf = *likelihood;
    if (korvath_fit_mle(x.data(), n, o.family, nullptr, &lf) != KORVATH_OK) {
      std::fprintf(stderr, "korvath capability: %s\n",
                   counted_from_one(lf.fit.message).c_str());
      return lf.fit.status == KORVATH_E_NO_CURVE ? exit_no_curve : exit_data;
    }
    c = lf.fit.curve;
    // Passes on the family the user named, so that the refits cannot switch to another one.
    refit = {KORVATH_BY_LIKELIHOOD, 0, o.family, 0, nan, nan};
    source = "the maximum-likelihood fit of the " +
             std::string(korvath_family_name(o.family)) + " family";
    plot_label =
        "the " + std::string(korvath_family_name(c.family)) + " likelihood fit";
    after_title = "Normal scores under the " +
                  std::string(korvath_family_name(c.family)) +
                  " likelihood fit";
    // A fit can succeed and still carry a message; an empty one means there is nothing to tell.
    if (lf.fit.message[0] != '\0') {
      std::fprintf(stderr, "korvath capability: warning: %s\n",
                   counted_from_one(lf.fit.message).c_str());
    }
  } else if (o.curve == CurveChoice::automatic ||
             o.curve == CurveChoice::choice) {
    auto choice = std::make_unique<korvath_choice>();
    if (korvath_choose_family(x.data(), n, KORVATH_AIC, nullptr,
                              choice.get()) != KORVATH_OK) {
      std::fprintf(stderr, "korvath capability: %s\n",
                   counted_from_one(choice->message).c_str());
      return choice->status == KORVATH_E_NO_CURVE ? exit_no_curve : exit_data;
    }
    c = choice->best.fit.curve;
    // Copied, since choice ends with this branch and the intervals need the best fit later.
    likelihood = std::make_unique<korvath_likelihood_fit>(choice->best);
    // Here -1 stands where the branch above puts its family: no family is fixed for the refits.
    refit = {KORVATH_BY_LIKELIHOOD, 0, -1, 0, nan, nan};
    source = "the maximum-likelihood fit of least AIC";
    // The automatic choice arrives here only when the data failed the test and the transformation
    // did not help. The source says which of the two reasons applied; with --curve auto neither
    // played a part.
    if (o.curve == CurveChoice::automatic) {
      source += t.valid == 0 ? " (the transformation found none)"
                             : " (no adequate transformation)";
    }
    plot_label = "the " + std::string(korvath_family_name(c.family)) +
                 " curve of least AIC";
    after_title = "Normal scores under the " +
                  std::string(korvath_family_name(c.family)) +
                  " curve of least AIC";
    if (choice->best.fit.message[0] != '\0') {
      std::fprintf(stderr, "korvath capability: warning: %s\n",
                   counted_from_one(choice->best.fit.message).c_str());
    }
  } else {
    // Both fits report through f.status, so their return values are not looked at and one check
    // after them serves both.
    korvath_data_fit f;
    if (o.curve == CurveChoice::moments) {
      korvath_fit_data_moments(x.data(), nullptr, n, KORVATH_PLAIN, 1, &f);
      source = "the exact fit of the sample moments";
      // The 1 repeats the argument of the fit above, so that the refits run with the same setting;
      // the two have to change together.
      refit = {KORVATH_BY_MOMENTS, 1, -1, 0, nan, nan};
      plot_label = "the " + std::string(korvath_family_name(f.curve.family)) +
                   " moment fit";
    } else {
      korvath_fit_data_percentiles(x.data(), n, 0, nullptr, &f);
      source = "the percentile fit (5.8, 30, 70, 94.2 %)";
      refit = {KORVATH_BY_PERCENTILES, 0, -1, 0, nan, nan};
      plot_label = "the " + std::string(korvath_family_name(f.curve.family)) +
                   " percentile fit";
    }
    // A substitute curve is accepted along with a clean success. Its message, if there is one, is
    // printed as a warning just below.
    if (f.status != KORVATH_OK && f.status != KORVATH_W_SUBSTITUTE) {
      std::fprintf(stderr, "korvath capability: %s\n",
                   counted_from_one(f.message).c_str());
      // An impossible or unfound curve is exit code 1; every other status is put down to the data.
      return f.status == KORVATH_E_IMPOSSIBLE || f.status == KORVATH_E_NO_CURVE
                 ? exit_no_curve
                 : exit_data;
    }
    if (f.message[0] != '\0') {
      std::fprintf(stderr, "korvath capability: warning: %s\n",
                   counted_from_one(f.message).c_str());
    }
    // The curve is still used, and the warning gives the largest error so that the user can judge
    // whether it matters.
    if (o.curve == CurveChoice::moments && !f.converged) {
      std::fprintf(stderr,
                   "korvath capability: warning: the exact moment fit did "
                   "not converge (largest moment error %s)\n",
                   num(f.max_error, 3).c_str());
    }
    c = f.curve;
    after_title = "Normal scores under " + plot_label;
  }
  std::printf("\ncurve:     %s, %s\n           %s%s\n", family_name(c.family),
              source.c_str(), parameters(c, style).c_str(),
              bounds_text(c, style).c_str());

  korvath_capability k;
  // The one call behind all that follows: the percentile points, the scores, the indices by both
  // methods, and the ppm expected and observed. A limit that was not given goes in as NaN.
  if (korvath_process_capability(&c, x.data(), n, o.lsl, o.usl, o.target, &k) !=
      KORVATH_OK) {
    std::fprintf(stderr, "korvath capability: %s\n",
                 counted_from_one(k.message).c_str());
    // A refused argument at this point is blamed on the command line, not on the data, which the
    // calls above have already accepted.
    return k.status == KORVATH_E_ARGUMENT ? exit_usage : exit_no_curve;
  }
  std::printf(
      "points:    0.135 %% %s, 50 %% %s, 99.865 %% %s (the percentile "
      "method's spread and centre)\n",
      style.at(k.x_lower).c_str(), style.at(k.x_median).c_str(),
      style.at(k.x_upper).c_str());
  // Normal scores are numbers near 1: a mean of 1e-15 is 0.
  const auto score = [&](double v) {
    // Turns rounding noise into a plain 0. A score of 0.0123 is far above the threshold and keeps
    // its digits, and an infinite one passes through to num.
    return std::fabs(v) < 5e-5 ? std::string("0") : num(v, fig);
  };
  std::string scale = "normal scores: of the data mean " + score(k.score_mean) +
                      ", sd " + score(k.score_sd);
  if (o.has_lsl) scale += "; of lsl " + score(k.z_lsl);
  if (o.has_usl) scale += "; of usl " + score(k.z_usl);
  std::printf("scores:    %s\n", scale.c_str());

  std::printf("\ncapability indices:\n");
  // figure prints "-" for an index that is NaN. Ppm has no counterpart on the transformed scale,
  // so its last cell is a fixed "-".
  print_table({{"index", "percentile method", "transformed scale"},
               {"Pp", figure(k.pp, fig), figure(k.t_pp, fig)},
               {"Ppk", figure(k.ppk, fig), figure(k.t_ppk, fig)},
               {"Ppl", figure(k.ppl, fig), figure(k.t_ppl, fig)},
               {"Ppu", figure(k.ppu, fig), figure(k.t_ppu, fig)},
               {"Ppm", figure(k.ppm, fig), "-"}},
              "  ");
  if (!o.has_target) {
    std::printf("  (Ppm needs --target)\n");
  }
  // --bootstrap: percentile intervals of the indices, each resample of the
  // curve refitted the same way; else, for a likelihood fit, 95 % intervals
  // by the delta method.
  double mid[5], low[5], high[5];
  // The order is shared by five arrays: names, value, mid, low and high are read with the same
  // index. The curve layer fills the last three, so the names have to follow its order.
  const char* names[5] = {"Pp", "Ppk", "Ppl", "Ppu", "Ppm"};
  const double* value[5] = {&k.pp, &k.ppk, &k.ppl, &k.ppu, &k.ppm};
  if (o.bootstrap > 0) {
    korvath_bootstrap b;
    // The refits use the method recorded when the curve was chosen, and the limits and target are
    // the same as for the indices, so that the intervals belong to the numbers in the table above.
    if (korvath_bootstrap_capability(x.data(), n, &refit, o.bootstrap, o.seed,
                                     0, o.lsl, o.usl, o.target, 0.95, low, high,
                                     &b) != KORVATH_OK) {
      std::fprintf(stderr, "korvath capability: --bootstrap: %s\n",
                   counted_from_one(b.message).c_str());
      // Unlike a failure of the delta method, this one ends the command: the intervals were asked
      // for.
      return b.status == KORVATH_E_NO_CURVE ? exit_no_curve : exit_data;
    }
    if (b.message[0] != '\0') {
      std::fprintf(stderr, "korvath capability: warning: %s\n", b.message);
    }
    std::printf(
        "\n95 %% intervals of the percentile method's indices (parametric "
        "bootstrap: %zu resamples of the curve, each refitted the same way; "
        "seed %llu):\n",
        o.bootstrap, static_cast<unsigned long long>(o.seed));
    std::vector<std::vector<std::string>> rows{{"index", "lower", "upper"}};
    for (int i = 0; i < 5; ++i) {
      // An index that is not defined, such as Ppm without a target, has no interval and gets no
      // row.
      if (std::isnan(*value[i])) continue;
      rows.push_back({names[i], figure(low[i], fig), figure(high[i], fig)});
    }
    print_table(rows, "  ");
  } else if (likelihood && korvath_capability_intervals(
                               likelihood.get(), o.lsl, o.usl, o.target, 0.95,
                               mid, low, high) == KORVATH_OK) {
    // These intervals are an extra that was not asked for, so when the call fails they are left
    // out and the report goes on. Only the two likelihood branches set the fit that leads here.
    std::printf(
        "\n95 %% intervals of the percentile method's indices (the delta "
        "method of the likelihood fit):\n");
    std::vector<std::vector<std::string>> rows{{"index", "lower", "upper"}};
    for (int i = 0; i < 5; ++i) {
      if (std::isnan(mid[i])) continue;
      rows.push_back({names[i], figure(low[i], fig), figure(high[i], fig)});
    }
    print_table(rows, "  ");
  }
  // A limit on or beyond a bound of the curve: the curve expects no value
  // beyond it, and its normal score is infinite.
  if (o.has_lsl && k.z_lsl == -HUGE_VAL) {
    std::printf(
        "  (lsl lies on or below the curve's lower bound: the curve expects "
        "no value below it)\n");
  }
  // Exactly infinite only when the limit is on or beyond the bound. The flag comes first because
  // the score means something only for a limit that was given.
  if (o.has_usl && k.z_usl == HUGE_VAL) {
    std::printf(
        "  (usl lies on or above the curve's upper bound: the curve expects "
        "no value above it)\n");
  }

  // The observed counts behind the observed ppm.
  const auto count = [&](double ppm) {
    // Turns the rate back into a number of values: 12500 ppm of 80 values is 1. Rounding is needed
    // because a rate such as 1 in 3 is not exact, and truncation could lose a value.
    return std::llround(ppm * static_cast<double>(n) / 1e6);
  };
  const auto observed = [&](double ppm) {
    const long long c = count(ppm);
    return ppm_text(ppm, fig) + " (" + std::to_string(c) + " value" +
           (c == 1 ? "" : "s") + ")";
  };
  std::printf("\nparts per million beyond the limits:\n");
  std::vector<std::vector<std::string>> ppm = {
      {"", "expected from the curve", "observed"}};
  // A side without a limit gets no row, while the last row, for both sides together, is always
  // there.
  if (o.has_lsl) {
    ppm.push_back(
        {"below lsl", ppm_text(k.ppm_below, fig), observed(k.observed_below)});
  }
  if (o.has_usl) {
    ppm.push_back(
        {"above usl", ppm_text(k.ppm_above, fig), observed(k.observed_above)});
  }
  ppm.push_back(
      {"outside", ppm_text(k.ppm_outside, fig), observed(k.observed_outside)});
  print_table(ppm, "  ");

  // The picture comes last, when the whole report is already printed, so a failure here costs only
  // the picture and exit code 4.
  if (!o.plot.empty()) {
    const std::string title = "Capability of " + col.label + " (" + shown +
                              ", n = " + std::to_string(n) + ")";
    std::string temp;
    // The steps run in this order and stop at the first failure, which leaves its reason in error:
    // open names a temporary file, make_plot draws into it, and commit puts it in place of OUT.
    // Until then OUT is untouched.
    if (output->open(&temp, &error) &&
        make_plot(c, x, s, before, k, o, title, col.label, plot_label,
                  after_title, temp, &error) &&
        output->commit(&error)) {
      std::printf("\nplot:      %s\n", printable(o.plot).c_str());
    } else {
      output->discard();
      // The reason may name the temporary file, which the user never typed, so each mention is
      // replaced by the path given. The test for an empty name matters when open failed early: an
      // empty string is found in any text, and the loop would not end.
      for (std::size_t at;
           !temp.empty() && (at = error.find(temp)) != std::string::npos;) {
        error.replace(at, temp.size(), printable(o.plot));
      }
      std::fprintf(stderr, "korvath capability: %s\n", error.c_str());
      return exit_plot;
    }
  }
  return exit_ok;
}

}  // namespace

int run_capability(int argc, char** argv) { return run(argc, argv); }

}  // namespace korvath::cli
