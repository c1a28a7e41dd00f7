// SPDX-License-Identifier: MIT
// korvath data FILE: every fit of a column of numbers side by side and the
// chosen curve beside the data, or the fit of one method, and --plot's
// picture of it. Every number comes from the curve layer (korvath_data.h).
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

#include "command.hpp"
#include "format.hpp"
#include "korvath_curves.h"
#include "korvath_data.h"
#include "output_file.hpp"
#include "plot.hpp"
#include "read_data.hpp"

namespace korvath::cli {

// Turns the words of the command line into one set of options, checks them against each other,
// reads a column of numbers, fits it and prints the report. Command-line faults are reported
// before the data are read, save those the reader itself finds, and the picture's path is checked
// in between. The sample moments come next, because the printing style depends on their sd. One of
// four fitting routes then fills the common fit record, which the printing of the curve, the
// percentage points, the goodness of fit and the picture share. The likelihood record beside it
// has meaning only on the likelihood routes. The exit code is settled last, from the picture and
// the convergence of the exact fit.
const char* const data_help =
    "usage: korvath data FILE [--column N|NAME]\n"
    "                    [--method moments|percentiles|mle|auto]\n"
    "                    [--family F] [--bounds LO,HI] [--threshold T]\n"
    "                    [--criterion aic|bic] [--bootstrap N [--seed S]]\n"
    "                    [--delimiter D] [--decimal M] [--skip-missing]\n"
    "                    [--core] [--digits N] [--plot OUT]\n"
    "\n"
    "Reads numbers from one column of FILE ('-' for standard input), ASCII\n"
    "or UTF-8 text (a byte order mark is skipped; lines end in LF, CRLF or\n"
    "CR): fields separated by commas, semicolons, tabs or blanks, as the\n"
    "first line shows (a tab, else a semicolon, else a comma, else blanks);\n"
    "fields may be quoted. Where commas do not separate fields, numbers may\n"
    "have decimal commas (1,5), as the first value with a mark shows. A\n"
    "header row, blank lines and lines starting with '#' are allowed.\n"
    "Without --column, a file of several columns is read only when its\n"
    "first column is its one column of numbers.\n"
    "\n"
    "Prints the sample moments, then (without --method) every fit side by\n"
    "side: the maximum-likelihood fits of the normal, SL, SU and SB\n"
    "families, the core's moment fit, the exact moment fit and the\n"
    "percentile fit, each with its number of parameters k, log-likelihood\n"
    "lnL, AIC = 2k - 2 lnL, BIC = k ln n - 2 lnL, its KS and AD statistics\n"
    "and its parameters, the chosen curve (the likelihood fit of least AIC)\n"
    "marked. Then the chosen curve (or the fit of --method) with its own\n"
    "moments, its percentage points beside the data's own and the normal\n"
    "curve's (for a likelihood fit with 95 % intervals by the delta\n"
    "method), and the Kolmogorov-Smirnov and Anderson-Darling statistics of\n"
    "the normal scores. A curve fitted to the data has no tabulated\n"
    "p-values: --bootstrap gives them. Values are any finite doubles: an\n"
    "offset of 1e9 or a spread of 1e-200 keeps its digits. Warnings (a\n"
    "bound inside the data, a percentile fit of fewer than 100 values, a\n"
    "likelihood fit by spacings or toward a limit, an exact fit that did\n"
    "not converge) go to standard error.\n"
    "\n"
    "  --column N|NAME  the column by number (from 1) or by its header name\n"
    "                   (also --column=NAME, -c NAME); default the file's\n"
    "                   one column of numbers (with several, choose one)\n"
    "  --delimiter D    fields separated by D: ',', ';', tab or space (runs\n"
    "                   of blanks and tabs); default from the first line\n"
    "  --decimal M      the decimal mark, '.' or ',' (not with commas\n"
    "                   between fields); default from the first value\n"
    "  --skip-missing   skip missing values (an empty field, NA, N/A or NaN)\n"
    "                   and report how many; without it one is an error\n"
    "  --method moments      fit the curve with the sample moments (plain g1\n"
    "                        and b2, the moments of the sample itself) by the\n"
    "                        exact fit: the curve has the four sample moments\n"
    "                        to within 1e-10 (without --method: every fit\n"
    "                        side by side, the likelihood fit of least AIC\n"
    "                        chosen)\n"
    "  --method percentiles  fit the curve through the sample's 5.8, 30, 70\n"
    "                        and 94.2 % points (Slifker and Shapiro 1980)\n"
    "  --method mle     the maximum-likelihood fit of --family: normal, SL\n"
    "                   (free threshold), SU or SB (free bounds), at least\n"
    "                   5 values (4 for normal, whose report gives the\n"
    "                   sample moments); where the likelihood has no\n"
    "                   maximum the fit is by the maximum product of\n"
    "                   spacings, or far toward the limiting family, with a\n"
    "                   warning\n"
    "  --method auto    the likelihood fit of least AIC (--criterion)\n"
    "  --family F       normal, SL, SU or SB (implies --method mle)\n"
    "  --bounds LO,HI   the known range of an SB curve (implies --family SB\n"
    "                   and --method mle): only gamma and delta are fitted\n"
    "  --threshold T    the known threshold of an SL curve (implies --family\n"
    "                   SL and --method mle), below the data or above them\n"
    "  --criterion aic|bic  the choice of family by AIC (default) or BIC\n"
    "  --bootstrap N    p-values of the KS and AD statistics and 95 %\n"
    "                   percentile intervals of the percentage points from N\n"
    "                   parametric resamples (19 to 10000000; 999 is usual),\n"
    "                   each refitted by the same method (on every core)\n"
    "  --seed S         the seed of the bootstrap (0 to 2^64 - 1, default\n"
    "                   1): the same seed gives the same p-values\n"
    "  --core           with moments: the core's fit instead of the exact one\n"
    "                   (the moment fit of korvath.h, in single precision):\n"
    "                   the curve has the sample mean and sd, but the\n"
    "                   skewness and kurtosis it fits; without --method it\n"
    "                   implies --method moments\n"
    "  --exact          with moments: the exact fit, the default (kept for\n"
    "                   older scripts); without --method it implies\n"
    "                   --method moments\n"
    "  --digits N       at least N significant digits in every number (1 to\n"
    "                   17, default 6); values in the units of the data get\n"
    "                   as many as resolve the sample sd to N digits\n"
    "  --plot OUT       draw a histogram with the fitted density and a\n"
    "                   normal probability plot of the normal scores, as\n"
    "                   PNG, SVG or PDF as OUT ends in .png, .svg or .pdf\n"
    "                   (needs " KORVATH_PLOT_NEEDS
    ").\n"
    "                   The picture is written to a new file beside OUT\n"
    "                   and renamed onto it once complete: a failure\n"
    "                   leaves OUT as it was. OUT must be a regular file\n"
    "                   or a new one, and not the data file\n"
    "  --help           this text\n\n";

namespace {

// How korvath data fits: every fit side by side (the default), or one.
enum class Method { table, moments, percentiles, likelihood, choice };

// The options as the parser leaves them. command_data goes on changing them afterwards: an implied
// method or family is filled in, a threshold is turned into a range, and the table falls back to
// moments for a small sample, so later code must read these fields and not the command line.
struct DataOptions {
  std::string file;
  ReadOptions read;
  Method method = Method::table;
  // Tells a typed --method from the default table. An option that implies a method may replace the
  // default, but it has to agree with a typed one.
  bool method_given = false;
  FitChoice fit;
  std::string plot;
  // The likelihood fit: the family (0: none given), and a known range.
  int family = 0;
  bool bounds = false, threshold = false;
  // The two ends are shared by --bounds, which sets both, and --threshold, which sets the lower
  // one and makes the upper one infinite until the data show on which side they lie. NaN means
  // that no range was given.
  double lower = std::numeric_limits<double>::quiet_NaN();
  double upper = std::numeric_limits<double>::quiet_NaN();
  // The choice of family.
  int criterion = KORVATH_AIC;
  // Needed because --criterion aic leaves the criterion at its default value, so the value alone
  // cannot show that the option was typed beside a method it does not belong to.
  bool criterion_given = false;
  // The parametric bootstrap: resamples (0: none) and the seed.
  std::size_t bootstrap = 0;
  std::uint64_t seed = 1;
  // Needed for the same reason: --seed 1 equals the default, yet without --bootstrap it must be
  // refused.
  bool seed_given = false;
};

// The plot's numbers, all from the curve layer.
bool make_plot(const korvath_curve& c, const std::vector<double>& x,
               const korvath_sample& s, const std::string& title,
               const std::string& xlabel, const std::string& path,
               std::string* error) {
  if (c.family == KORVATH_TWO_POINT) {
    // Two-valued data: the curve is their two values.
    *error =
        "--plot: a two-point curve has no density and no normal scores to "
        "draw";
    return false;
  }
  const double lo = s.min, hi = s.max;
  // The picture spans the data and a margin of a fifth of their range on
  // either side; beyond the largest double it has no scale.
  const double span = hi - lo;
  // The three tests catch different overflows. Data from 0 to 1.5e308 have a finite span, but 1.4
  // times it is infinite. Data from -1.7e308 to -1e308 pass that test with 9.8e307, and only the
  // left margin, at -1.84e308, goes beyond the largest double.
  if (!std::isfinite(1.4 * span) || !std::isfinite(lo - 0.2 * span) ||
      !std::isfinite(hi + 0.2 * span)) {
    *error = "--plot: the data reach so near the largest double (from " +
             num(lo) + " to " + num(hi) +
             ") that the picture's axes cannot hold them";
    return false;
  }
  PlotData d;
  d.title = title;
  d.xlabel = xlabel;
  std::size_t below = 0, above = 0;
  // Fills the drawing's arrays and counts the values outside the curve's range on either side. On
  // failure the reason is already in error and nothing has been drawn.
  if (!picture_numbers(c, x, &d, &below, &above, error)) return false;
  if (below + above > 0) {
    // The values left out are counted in the note, so that the picture does not seem to show the
    // whole sample. With 2 below and none above it reads "2 values beyond the curve's lower bound
    // not shown"; with some on both sides it says "range".
    d.note = std::to_string(below + above) + " value" +
             (below + above == 1 ? "" : "s") + " beyond the curve's " +
             (below > 0 && above > 0 ? "range"
              : below > 0            ? "lower bound"
                                     : "upper bound") +
             " not shown";
  }
  return draw(d, path, error);
}

// The family of --family: normal, SL, SU or SB, in any case.
bool parse_family(std::string v, int* family) {
  // The cast to unsigned char is required: tolower is undefined for a negative char, which a byte
  // outside ASCII can be. The string is a copy, so the caller's text keeps its case.
  for (char& c : v)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "normal")
    *family = KORVATH_NORMAL;
  else if (v == "sl")
    *family = KORVATH_SL;
  else if (v == "su")
    *family = KORVATH_SU;
  else if (v == "sb")
    *family = KORVATH_SB;
  else
    return false;
  return true;
}

// --bounds LO,HI: two numbers (inf allowed), LO below HI.
bool parse_bounds(const std::string& v, double* lo, double* hi) {
  const std::size_t comma = v.find(',');
  // Exactly one comma is accepted, since it separates the two numbers. A decimal comma therefore
  // has no place here: "1,5,2" is refused and not guessed at.
  if (comma == std::string::npos || v.find(',', comma + 1) != std::string::npos)
    return false;
  // The ends are written as they are parsed, so after a false return they may have changed; the
  // caller gives up at that point. The strict comparison refuses "3,3" and would refuse a NaN too.
  // Infinite ends pass here and are judged later, once the family is known.
  return parse_number(std::string_view(v).substr(0, comma), lo) ==
             parsed::number &&
         parse_number(std::string_view(v).substr(comma + 1), hi) ==
             parsed::number &&
         *lo < *hi;
}

// --seed S: a whole number from 0 to 2^64 - 1, in decimal digits.
bool parse_seed(const std::string& v, std::uint64_t* seed) {
  // The largest seed, 18446744073709551615, has 20 digits, so a longer text is refused even when
  // it only has leading zeros.
  if (v.empty() || v.size() > 20) return false;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), *seed);
  // from_chars takes no sign and no leading blank for an unsigned type, and it reports a value
  // above 2^64 - 1 as an error. The pointer test refuses trailing text, so "12x" does not pass as
  // 12.
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// The words go into the picture's title and into the refusal of --core or --exact beside another
// method. The default case serves both the table and --method auto, which end in the curve chosen
// among the likelihood fits.
const char* method_word(Method m) {
  switch (m) {
    case Method::moments:
      return "moments";
    case Method::percentiles:
      return "percentiles";
    case Method::likelihood:
      return "maximum likelihood";
    default:
      return "the choice of family";
  }
}

// Worded to follow a family's name and a comma or colon in the method line. An estimator that is
// neither the maximum nor the spacings reads as a fit toward a limit.
const char* estimator_word(int estimator) {
  switch (estimator) {
    case KORVATH_BY_MAXIMUM:
      return "by maximum likelihood";
    case KORVATH_BY_SPACINGS:
      return "by the maximum product of spacings";
    default:
      return "far toward a limiting family";
  }
}

// A log-likelihood or a criterion: two decimals, which tell apart the
// criteria that differ by a parameter's 2 (never -0.00).
std::string fixed2(double v) {
  if (!std::isfinite(v)) return num(v);
  char text[64];
  // Rounding comes before formatting so that the sign of a tiny negative value can be dropped. For
  // -0.004, times 100 is -0.4, which rounds to -0; adding 0.0 makes it +0 and the text is "0.00".
  // -0.006 rounds to -1 and stays "-0.01".
  const double r = std::round(v * 100) / 100 + 0.0;
  std::snprintf(text, sizeof text, "%.2f", r == 0 ? 0.0 : r);
  return text;
}

// The table of every fit: family, method, k, lnL, AIC, BIC, KS, AD, the
// values beyond the curve's range and the parameters, the chosen row
// marked.
void print_choice(const korvath_choice& c, const Style& style) {
  std::printf(
      "fits:    every fit of the data, scored by its log-likelihood; KS and "
      "AD of each curve against these data, to which it was fitted (no "
      "p-values)\n");
  // The headings fix the order of the cells: the pushes in the loop below must follow it one for
  // one, since a row is matched to its headings by position only.
  const char* head[] = {"family", "method", "k",  "lnL",    "AIC",
                        "BIC",    "KS",     "AD", "beyond", "gamma",
                        "delta",  "lambda", "xi"};
  constexpr std::size_t columns = sizeof head / sizeof head[0];
  std::vector<std::vector<std::string>> cell;
  // Bounded by the array's size as well as by the reported number of rows, so the table is not
  // read past its end.
  for (int i = 0; i < c.rows && i < KORVATH_CHOICE_ROWS; ++i) {
    const korvath_candidate& r = c.table[i];
    std::vector<std::string> row;
    // A substitute status still comes with a curve and scores, so its row gets numbers. The test
    // after the fit in command_data draws the same line between a fit and a failure.
    const bool ok = r.status == KORVATH_OK || r.status == KORVATH_W_SUBSTITUTE;
    const char* name = korvath_family_name(r.curve.family);
    row.push_back(ok && name != nullptr ? name : "-");
    std::string method =
        r.method == KORVATH_BY_LIKELIHOOD
            ? (r.estimator == KORVATH_BY_SPACINGS ? "mle, by spacings"
               : r.estimator == KORVATH_BY_LIMIT  ? "mle, toward a limit"
                                                  : "mle")
        : r.method == KORVATH_BY_PERCENTILES ? "percentiles"
        : r.exact                            ? "moments, exact"
                                             : "moments, core";
    // A failed row shows "-" for its family, so the method cell has to say which family was tried.
    // That is taken from the row's position, the first four being normal, SL, SU and SB: a failure
    // at index 2 reads "mle SU". The fallback to 0 keeps the index inside the array.
    if (r.method == KORVATH_BY_LIKELIHOOD && !ok) {
      static const char* names[4] = {"normal", "SL", "SU", "SB"};
      method = std::string("mle ") + names[i < 4 ? i : 0];
    }
    row.push_back(method);
    if (!ok) {
      // The fit's own reason (tied quantiles for the percentile fit, values
      // the family cannot take), else the status in words.
      row.push_back(std::string("no fit: ") +
                    (r.message[0] != '\0'
                         ? printable(r.message)
                         : std::string(korvath_status_text(r.status))));
      // This row has three cells, the last one a sentence. Its short length is what the width loop
      // and the line printer below recognise it by.
      cell.push_back(row);
      continue;
    }
    row.push_back(std::to_string(r.parameters));
    row.push_back(fixed2(r.log_likelihood));
    row.push_back(fixed2(r.aic));
    row.push_back(fixed2(r.bic));
    row.push_back(num(r.ks, 4));
    row.push_back(num(r.ad, 4));
    row.push_back(std::to_string(r.below + r.above));
    row.push_back(style.absolute(r.curve.gamma));
    // A two-point curve's delta is a probability and gets the style's plain digits. For the other
    // families delta is printed here with num's own default, without the extra digits that
    // print_curve derives from the size of gamma.
    row.push_back(r.curve.family == KORVATH_TWO_POINT
                      ? style.plain(r.curve.delta)
                      : num(r.curve.delta));
    row.push_back(r.curve.family == KORVATH_SL ? style.plain(r.curve.lambda)
                  : r.curve.family == KORVATH_TWO_POINT
                      ? style.at(r.curve.lambda)
                      : style.unrounded(r.curve.lambda));
    row.push_back(style.at(r.curve.xi));
    cell.push_back(row);
  }
  std::vector<std::size_t> width(columns);
  // Starting from the headings keeps a column at least as wide as its title, also when no row has
  // a fit.
  for (std::size_t j = 0; j < columns; ++j) width[j] = std::strlen(head[j]);
  for (const auto& row : cell) {
    // Rows without a fit are left out of the widths; otherwise the sentence in the third cell
    // would stretch the narrow k column to its own length.
    if (row.size() != columns) continue;
    for (std::size_t j = 0; j < columns; ++j)
      width[j] = std::max(width[j], row[j].size());
  }
  // The family and method left, the numbers right.
  const auto line = [&](const std::vector<std::string>& row, bool mark) {
    // Both prefixes are four characters wide, so the marked row stays in line with the others.
    std::string out = mark ? "  * " : "    ";
    for (std::size_t j = 0; j < row.size(); ++j) {
      const int w = static_cast<int>(width[j]);
      char text[512];
      if (j < 2 || row.size() != columns) {
        // The last cell of a row gets width 0, which leaves no trailing blanks. This concerns the
        // rows without a fit, whose reason is the last cell; in a full row only the first two
        // columns come through here. snprintf cuts a cell longer than the buffer to 511
        // characters.
        std::snprintf(text, sizeof text, "%-*s", j + 1 == row.size() ? 0 : w,
                      row[j].c_str());
      } else {
        std::snprintf(text, sizeof text, "%*s", w, row[j].c_str());
      }
      out += text;
      if (j + 1 < row.size()) out += "  ";
    }
    std::printf("%s\n", out.c_str());
  };
  // The headings go through the same printer as a full row, so the titles of the numeric columns
  // are right-aligned over their numbers.
  line(std::vector<std::string>(head, head + columns), false);
  // Each table entry has pushed exactly one row, failed ones included, so the index here is still
  // the index in the table that c.chosen refers to. Dropping failed rows would move the mark to
  // another curve.
  for (std::size_t i = 0; i < cell.size(); ++i)
    line(cell[i], static_cast<int>(i) == c.chosen);
  std::printf(
      "  * the chosen curve: the least %s among the likelihood fits (mle); "
      "k parameters, AIC = 2k - 2 lnL, BIC = k ln n - 2 lnL; beyond: "
      "values outside the curve's range\n",
      c.criterion == KORVATH_BIC ? "BIC" : "AIC");
}

void print_likelihood_method(const korvath_likelihood_fit& f,
                             const DataOptions& o, const Style& style) {
  std::string range;
  if (o.method == Method::likelihood && (o.bounds || o.threshold)) {
    // Which ends are finite decides the wording, so --threshold and --bounds with an infinite end
    // read alike: "--family SL --bounds=-inf,10" gives "x < 10". It relies on the ends having been
    // put in order against the data before the fit.
    range = std::isfinite(o.lower) && std::isfinite(o.upper)
                ? ", with the range known, " + style.at(o.lower) + " < x < " +
                      style.at(o.upper)
            : std::isfinite(o.lower)
                ? ", with the threshold known, x > " + style.at(o.lower)
                : ", with the threshold known, x < " + style.at(o.upper);
  }
  if (o.method == Method::likelihood) {
    std::printf("method:  likelihood, the %s family%s: %s\n",
                korvath_family_name(f.fit.curve.family), range.c_str(),
                estimator_word(f.estimator));
  } else {
    // Reached for --method auto and for the table. Neither takes a known range, so the range text
    // is left out.
    std::printf(
        "method:  the choice of family by the least %s among the likelihood "
        "fits: %s, %s\n",
        o.criterion == KORVATH_BIC ? "BIC" : "AIC",
        korvath_family_name(f.fit.curve.family), estimator_word(f.estimator));
  }
  // The count goes through num, which formats doubles; 17 digits keep it whole, so a sample of
  // 1234567 values is not shown rounded.
  std::printf("         lnL %s, AIC %s, BIC %s (k = %d parameters, n = %s)\n",
              fixed2(f.log_likelihood).c_str(), fixed2(f.aic).c_str(),
              fixed2(f.bic).c_str(), f.parameters,
              num(f.fit.sample.count, 17).c_str());
}

// The standard errors of the estimated parameters (none for a fit by
// spacings or toward a limit).
void print_standard_errors(const korvath_likelihood_fit& f,
                           const Style& style) {
  static const char* names[4] = {"gamma", "delta", "lambda", "xi"};
  std::string text;
  for (int j = 0; j < 4; ++j) {
    // A parameter that was held fixed has no error of its own, for example the ends of an SB curve
    // given by --bounds, where only gamma and delta are fitted.
    if (!f.estimated[j]) continue;
    const double se = f.standard_error[j];
    if (!text.empty()) text += ", ";
    // Indexes 2 and 3 are lambda and xi, whose errors are in the units of the data and follow the
    // data's style; those of gamma and delta are pure numbers and get four digits.
    text += std::string(names[j]) + " " +
            (j >= 2 ? style.unrounded(se) : num(se, 4));
  }
  if (text.empty()) return;
  // The estimator is tested after the text is built, so the line "none" appears only when there
  // were estimated parameters whose errors a reader could miss. The collected numbers are then
  // dropped.
  if (f.estimator != KORVATH_BY_MAXIMUM) {
    std::printf("errors:  none: the fit is not the likelihood's maximum\n");
  } else {
    std::printf("errors:  standard errors %s\n", text.c_str());
  }
}

}  // namespace

// Runs the whole subcommand and returns its exit code. Until the method is settled the order of
// the checks matters, since implied methods and families are filled in between them. Later
// failures return at once with what was printed so far left standing, except a failed picture or
// an unconverged exact fit, which are only noted in the code returned at the end.
int command_data(int argc, char** argv) {
  // Help is looked for in a pass of its own before the options are parsed, so it is printed
  // wherever it stands on the line, even after an option that would have been refused.
  for (int i = 0; i < argc; ++i) {
    if (is_help(argv[i])) {
      std::fputs(data_help, stdout);
      std::fputs(exit_codes, stdout);
      return exit_ok;
    }
  }
  DataOptions o;
  bool have_file = false;
  Arguments args(argc, argv);
  while (args.next()) {
    // Only options go to fit_option: it reads argv itself and knows nothing of "--", so after "--"
    // it would take a file named --core for the option. It advances the shared index when it uses
    // a separate value, and it sets code only when it returns -1.
    if (!args.operand()) {
      int code;
      const int taken =
          fit_option("data", argc, argv, args.index(), &o.fit, &code);
      if (taken < 0) return code;
      if (taken > 0) continue;
    }
    // Empty for a FILE, so a file name matches none of the comparisons below and falls through to
    // rest, which also takes the options of reading the data.
    const std::string& a = args.option();
    const auto value = [&](std::string* v) { return args.value(v); };
    if (a == "--method") {
      std::string v;
      if (!value(&v)) {
        return usage_error("data",
                           "--method needs moments, percentiles, mle or auto");
      }
      if (v == "moments") {
        o.method = Method::moments;
      } else if (v == "percentiles") {
        o.method = Method::percentiles;
      } else if (v == "mle") {
        o.method = Method::likelihood;
      } else if (v == "auto") {
        o.method = Method::choice;
      } else {
        return usage_error("data",
                           "--method '" + printable(v) +
                               "': expected moments, percentiles, mle or auto");
      }
      o.method_given = true;
    } else if (a == "--family") {
      std::string v;
      if (!value(&v) || !parse_family(v, &o.family)) {
        return usage_error("data",
                           "--family needs normal, SL, SU or SB (the "
                           "families of the likelihood fit)");
      }
    } else if (a == "--bounds") {
      std::string v;
      if (!value(&v) || !parse_bounds(v, &o.lower, &o.upper)) {
        return usage_error("data",
                           "--bounds needs LO,HI: two numbers, LO below HI "
                           "(the known range of an SB curve)");
      }
      o.bounds = true;
    } else if (a == "--threshold") {
      std::string v;
      // The upper end becomes infinite, as if the threshold lay below the data: --threshold 5 is
      // held as 5 to infinity. Once the values are known the range is worked out anew.
      if (!value(&v) || parse_number(v, &o.lower) != parsed::number ||
          !std::isfinite(o.lower)) {
        return usage_error("data",
                           "--threshold needs a finite number (the known "
                           "threshold of an SL curve)");
      }
      o.upper = std::numeric_limits<double>::infinity();
      o.threshold = true;
    } else if (a == "--criterion") {
      std::string v;
      if (!value(&v) ||
          (v != "aic" && v != "bic" && v != "AIC" && v != "BIC")) {
        return usage_error("data", "--criterion needs aic or bic");
      }
      o.criterion = (v == "bic" || v == "BIC") ? KORVATH_BIC : KORVATH_AIC;
      o.criterion_given = true;
    } else if (a == "--bootstrap") {
      std::string v;
      double r;
      // The floor test refuses 99.5 and also NaN, which is unequal to itself; an infinity passes
      // it and is stopped by the upper limit. What remains is a whole number of at most 10000000,
      // so the conversion to an integer is exact.
      if (!value(&v) || parse_number(v, &r) != parsed::number ||
          r != std::floor(r) || r < 19 || r > 1e7) {
        return usage_error("data",
                           "--bootstrap needs a whole number of resamples "
                           "from 19 to 10000000 (999 is usual)");
      }
      o.bootstrap = static_cast<std::size_t>(r);
    } else if (a == "--seed") {
      std::string v;
      if (!value(&v) || !parse_seed(v, &o.seed)) {
        return usage_error("data",
                           "--seed needs a whole number from 0 to "
                           "18446744073709551615");
      }
      o.seed_given = true;
    } else if (a == "--plot") {
      // An empty value, as in "--plot=", has to be refused here, because an empty path later means
      // that no picture was asked for.
      if (!value(&o.plot) || o.plot.empty()) {
        return usage_error(
            "data", "--plot needs an output file (OUT.png, .svg or .pdf)");
      }
    } else if (std::string problem;
               !args.rest(&o.file, &have_file, &o.read, &problem)) {
      return usage_error("data", problem);
    }
  }
  if (!have_file)
    return usage_error("data", "missing FILE ('-' for standard input)");
  // --core and --exact choose the moment fit, which they imply.
  if ((o.fit.exact || o.fit.core) && o.method_given &&
      o.method != Method::moments) {
    return usage_error("data", std::string(o.fit.exact ? "--exact" : "--core") +
                                   " chooses the moment fit; it does not "
                                   "apply to --method " +
                                   method_word(o.method));
  }
  if ((o.fit.exact || o.fit.core) && !o.method_given) {
    o.method = Method::moments;
  }
  // A known range implies its family; it and --family belong to the
  // likelihood fit.
  if (o.bounds && o.threshold) {
    return usage_error("data",
                       "--bounds (an SB curve's range) and --threshold (an "
                       "SL curve's) exclude each other");
  }
  // Without a typed --method these options select the likelihood fit themselves. A typed one is
  // kept and tested just below, so "--method auto --family SU" is refused, the choice of family
  // being the very thing auto does.
  if ((o.family != 0 || o.bounds || o.threshold) && !o.method_given) {
    o.method = Method::likelihood;
  }
  if (o.family != 0 || o.bounds || o.threshold) {
    const char* what = o.family != 0 ? "--family"
                       : o.bounds    ? "--bounds"
                                     : "--threshold";
    if (o.method != Method::likelihood) {
      return usage_error("data", std::string(what) +
                                     " belongs to the likelihood fit "
                                     "(--method mle)");
    }
  }
  if (o.method == Method::likelihood) {
    // A typed family is kept and then tested against the range, so "--threshold 0 --family SU" is
    // an error and not silently an SL fit. "--method mle" alone still has no family here and is
    // refused next.
    if (o.family == 0) {
      if (o.bounds) o.family = KORVATH_SB;
      if (o.threshold) o.family = KORVATH_SL;
    }
    if (o.family == 0) {
      return usage_error("data",
                         "--method mle needs --family normal, SL, SU or SB "
                         "(or --method auto to choose it)");
    }
    if (o.threshold && o.family != KORVATH_SL) {
      return usage_error("data", std::string("--threshold is the SL curve's; "
                                             "--family is ") +
                                     korvath_family_name(o.family));
    }
    // The option parser lets an infinite end through for the sake of the SL curve, so the SB
    // curve's need for two finite ends is enforced here: "--bounds 0,inf" alone implies SB and
    // stops at this test.
    if (o.bounds && o.family == KORVATH_SB &&
        !(std::isfinite(o.lower) && std::isfinite(o.upper))) {
      return usage_error("data",
                         "--bounds of an SB curve are finite (an SL curve's, "
                         "with one end inf, need --family SL)");
    }
    // For SL the comparison of the two tests is an exclusive or: exactly one end must be finite.
    // "--family SL --bounds 0,inf" passes, while "--bounds 0,10" with SL is refused, as is a range
    // with both ends infinite.
    if (o.bounds && o.family != KORVATH_SB &&
        !(o.family == KORVATH_SL &&
          std::isfinite(o.lower) != std::isfinite(o.upper))) {
      return usage_error(
          "data", std::string("--bounds is the SB curve's range (or, with one "
                              "end inf, the SL curve's); --family is ") +
                      korvath_family_name(o.family));
    }
  }
  if (o.criterion_given && o.method != Method::table &&
      o.method != Method::choice) {
    return usage_error("data",
                       "--criterion belongs to the choice of family (--method "
                       "auto, or no --method)");
  }
  if (o.seed_given && o.bootstrap == 0) {
    return usage_error("data",
                       "--seed seeds the bootstrap: give --bootstrap N");
  }
  if (o.bootstrap > 0 && o.criterion == KORVATH_BIC &&
      (o.method == Method::table || o.method == Method::choice)) {
    return usage_error("data",
                       "--bootstrap refits each resample by the choice of "
                       "least AIC; it does not apply to --criterion bic");
  }
  // With a comma in both roles, "1,5" could be one value or two fields.
  if (o.read.decimal == ',' && o.read.delimiter == ',') {
    return usage_error("data",
                       "--decimal , needs fields separated by another "
                       "delimiter (--delimiter ';', tab or space)");
  }

  // The picture's path, refused before anything is read when it is not a
  // file the command may replace: a symbolic link, a device, a directory or
  // the data file itself.
  std::string error;
  std::unique_ptr<OutputFile> output;
  if (!o.plot.empty()) {
    std::vector<FileId> inputs(1);
    // When the data file has no identity to compare, the list is emptied, so that the blank entry
    // is not taken for a file.
    if (!input_id(o.file, &inputs[0])) inputs.clear();
    // The same object is kept until the end, where it opens, commits or discards the picture. The
    // pointer stays null without --plot, and the only later use is behind the same test of the
    // path.
    output = std::make_unique<OutputFile>(o.plot, inputs);
    if (!output->check(&error)) {
      std::fprintf(stderr, "korvath data: %s\n", error.c_str());
      return exit_plot;
    }
  }

  DataColumn col;
  const ReadFault fault = read_column(o.file, o.read, &col, &error);
  // The reader can also find that the options do not fit the file. That counts as a command-line
  // fault, with exit code 2 and the hint to --help; its other faults give exit code 3.
  if (fault == ReadFault::usage) return usage_error("data", error);
  if (fault != ReadFault::none) {
    std::fprintf(stderr, "korvath data: %s\n", error.c_str());
    return exit_data;
  }
  // A reference into col, not a copy, so col must live and keep its values unchanged as long as
  // the fits and the picture use x.
  const std::vector<double>& x = col.values;
  const std::size_t n = x.size();
  // One scratch array for every call that sorts a copy of the data (the
  // fits, the quantiles, the goodness of fit), its pages touched once.
  std::vector<double> work(n);
  const std::string shown =
      o.file == "-" ? "standard input" : printable(o.file);
  // How the file was read, where that is not plain CSV or blanks.
  std::string how;
  // The parts are joined by commas into one remark after the data line, for example " (fields
  // separated by semicolons, decimal commas, 2 missing values skipped)". It stays empty when there
  // is nothing to remark on.
  if (col.delimiter == ';' || col.delimiter == '\t') {
    how = "fields separated by " +
          std::string(col.delimiter == ';' ? "semicolons" : "tabs");
  }
  if (col.decimal == ',')
    how += (how.empty() ? "" : ", ") + std::string("decimal commas");
  if (col.missing > 0) {
    how += (how.empty() ? "" : ", ") + std::to_string(col.missing) +
           " missing value" + (col.missing == 1 ? "" : "s") + " skipped";
  }
  if (!how.empty()) how = " (" + how + ")";

  korvath_sample s;
  // Comes before any fit: it rejects an unusable sample with one message for every method, and it
  // supplies the mean, sd and extremes that the rest of the report and the picture need.
  if (korvath_sample_moments(x.data(), nullptr, n, KORVATH_PLAIN, &s) !=
      KORVATH_OK) {
    std::fprintf(stderr, "korvath data: %s, %s: %s\n", shown.c_str(),
                 col.label.c_str(), s.message);
    return exit_data;
  }
  // Values in the units of the data are resolved against the sample sd, so the style can be made
  // only now, and what is printed in those units has to come after it.
  const Style style(o.fit.digits, s.moments.sd);
  // The data's own extremes, never rounded to 0 beside the spread.
  std::printf("data:    %s, %s: %zu values from %s to %s%s\n", shown.c_str(),
              col.label.c_str(), n, style.unrounded(s.min).c_str(),
              style.unrounded(s.max).c_str(), how.c_str());
  std::printf("moments: %s\n", moments_text(s.moments, style).c_str());

  // Without --method every fit is made side by side, which needs the five
  // values of the likelihood fits; fewer get the fit by moments alone.
  if (o.method == Method::table && n < 5) {
    std::fprintf(stderr,
                 "korvath data: note: %zu values: the likelihood fits need "
                 "at least 5, so only the fit by moments is made\n",
                 n);
    // Must stay ahead of the two flags below, which are derived from the method. A sample of four
    // values thus becomes an exact moment fit, with the bootstrap and the picture's title
    // following suit.
    o.method = Method::moments;
  }
  const bool exact = o.method == Method::moments && !o.fit.core;
  // The table counts as a likelihood route because the curve it goes on with is the one chosen
  // among the likelihood fits.
  const bool likely = o.method == Method::likelihood ||
                      o.method == Method::choice || o.method == Method::table;

  // The fit: a data fit (moments, percentiles) or a likelihood fit (one
  // family, or the choice among them).
  korvath_data_fit f{};
  // Stays zeroed on the moment and percentile routes, so it may be read only where likely is true.
  // The common record f is what the rest of the report uses.
  korvath_likelihood_fit lf{};
  std::unique_ptr<korvath_choice> choice;
  if (o.method == Method::percentiles) {
    korvath_fit_data_percentiles(x.data(), n, 0, work.data(), &f);
  } else if (o.method == Method::moments) {
    korvath_fit_data_moments(x.data(), nullptr, n, KORVATH_PLAIN, exact, &f);
  } else if (o.method == Method::likelihood) {
    if (o.bounds || o.threshold) {
      // A known threshold lies below the data unless every value lies
      // below it (lambda -1: an upper threshold).
      if (o.threshold) {
        // The threshold is passed by value as well as by address, so overwriting o.lower is
        // harmless. From here on the two ends hold the range on the data's side of the threshold,
        // and the fit, the method line and the bootstrap all read them from there.
        korvath_threshold_range(x.data(), n, o.lower, &o.lower, &o.upper);
      }
      korvath_fit_mle_known(x.data(), n, o.family, o.lower, o.upper, &lf);
    } else {
      korvath_fit_mle(x.data(), n, o.family, work.data(), &lf);
    }
    // Copied so that the status test, the curve and the messages below need not know which route
    // made the fit.
    f = lf.fit;
  } else {
    choice = std::make_unique<korvath_choice>();
    korvath_choose_family(x.data(), n, o.criterion, work.data(), choice.get());
    if (choice->status != KORVATH_OK) {
      std::fprintf(stderr, "korvath data: %s\n",
                   counted_from_one(choice->message).c_str());
      // A choice that finds no curve gives exit code 1, and its other failures count as unusable
      // data, code 3. The single fits below are sorted the same way, with impossible moments added
      // to the first group.
      return choice->status == KORVATH_E_NO_CURVE ? exit_no_curve : exit_data;
    }
    lf = choice->best;
    f = lf.fit;
  }
  // A substitute curve is not a failure: the report goes on with it, and the status line below
  // says what it is.
  if (f.status != KORVATH_OK && f.status != KORVATH_W_SUBSTITUTE) {
    std::fprintf(stderr, "korvath data: %s\n",
                 counted_from_one(f.message).c_str());
    return f.status == KORVATH_E_IMPOSSIBLE || f.status == KORVATH_E_NO_CURVE
               ? exit_no_curve
               : exit_data;
  }
  if (o.method == Method::table) {
    std::printf("\n");
    print_choice(*choice, style);
    std::printf("\nthe chosen curve:\n");
  }
  if (o.method == Method::percentiles) {
    // The four percentages are computed back from the normal point the fit used. With z = 0.524
    // the points are at -1.572, -0.524, 0.524 and 1.572, whose normal probabilities are 5.8, 30,
    // 70 and 94.2 %.
    std::printf(
        "method:  percentiles: the sample's %s, %s, %s and %s %% points at "
        "normal points +-%s and +-%s; ratio m n / p^2 = %s\n",
        num(100 * korvath_normal_cdf(-3 * f.z), 3).c_str(),
        num(100 * korvath_normal_cdf(-f.z), 3).c_str(),
        num(100 * korvath_normal_cdf(f.z), 3).c_str(),
        num(100 * korvath_normal_cdf(3 * f.z), 3).c_str(), num(f.z, 3).c_str(),
        num(3 * f.z, 4).c_str(), style.plain(f.ratio).c_str());
  } else if (exact) {
    std::printf("method:  moments, exact: %s\n",
                exact_text(f.converged, f.iterations, f.max_error).c_str());
  } else if (o.method == Method::moments) {
    std::printf(
        "method:  moments, the core's fit (--core): the curve has the "
        "sample mean and sd, and the skewness and kurtosis that the core "
        "fits\n");
  } else {
    print_likelihood_method(lf, o, style);
  }
  std::printf("status:  %s\n", korvath_status_text(f.status));
  print_curve(f.curve, style);
  if (likely) print_standard_errors(lf, style);
  // Warnings go to standard error: a bound inside the data, a percentile
  // fit of few values, a likelihood fit by spacings or toward a limit.
  if (f.message[0] != '\0') {
    std::fprintf(stderr, "korvath data: warning: %s\n",
                 counted_from_one(f.message).c_str());
  }
  // The curve layer's message names a bound inside the data before a
  // sample too small for the percentile fit's outer points: both are said.
  if (o.method == Method::percentiles && n < KORVATH_PERCENTILE_MIN_N &&
      f.below + f.above > 0) {
    std::fprintf(stderr,
                 "korvath data: warning: %zu values: below %d the percentile "
                 "fit's outer points (the %s and %s %% points) are poorly "
                 "estimated\n",
                 n, KORVATH_PERCENTILE_MIN_N,
                 num(100 * korvath_normal_cdf(-3 * f.z), 3).c_str(),
                 num(100 * korvath_normal_cdf(3 * f.z), 3).c_str());
  }
  warn_resolution(s.moments.mean, s.moments.sd, style);
  std::printf("\n");

  double data_x[points], curve_x[points], normal_x[points];
  double low_x[points], high_x[points];
  double p[points];
  // Percentages become probabilities, 0.135 % being 0.00135. The sample quantiles, the bootstrap
  // and the delta-method intervals all take this array, and curve_points and normal_points convert
  // the same list, so the columns agree row by row.
  for (std::size_t i = 0; i < points; ++i) p[i] = percent[i] / 100;
  korvath_sample_quantiles(x.data(), n, p, data_x, points, work.data());
  normal_points(s.moments.mean, s.moments.sd, normal_x);
  curve_points(f.curve, curve_x);

  // The bootstrap: the same method on resamples of the fitted curve.
  korvath_bootstrap b{};
  if (o.bootstrap > 0) {
    korvath_method how{};
    // The table and --method auto both go in as likelihood fits.
    how.method = o.method == Method::moments       ? int{KORVATH_BY_MOMENTS}
                 : o.method == Method::percentiles ? int{KORVATH_BY_PERCENTILES}
                                                   : int{KORVATH_BY_LIKELIHOOD};
    how.exact = exact ? 1 : 0;
    // The family is named only when one was asked for. For the table and --method auto it is -1,
    // so that each resample is refitted by choosing among the families again; fixing the chosen
    // one would leave the uncertainty of the choice out of the p-values.
    how.family = o.method == Method::likelihood ? o.family : -1;
    how.z = 0;
    // A known range is handed on so that the resamples are refitted under the same constraint as
    // the data. NaN stands for no range, as in the defaults of the options.
    how.lower = o.method == Method::likelihood && (o.bounds || o.threshold)
                    ? o.lower
                    : std::numeric_limits<double>::quiet_NaN();
    how.upper = o.method == Method::likelihood && (o.bounds || o.threshold)
                    ? o.upper
                    : std::numeric_limits<double>::quiet_NaN();
    // Fills the interval arrays at the same probabilities as the table and leaves the KS and AD
    // statistics with their p-values in b for the last part of the report. On failure the command
    // ends here, before the percentage points and the picture.
    if (korvath_bootstrap_fit(x.data(), n, &how, o.bootstrap, o.seed, 0, p,
                              points, 0.95, low_x, high_x, &b) != KORVATH_OK) {
      std::fprintf(
          stderr, "korvath data: --bootstrap: %s\n",
          b.message[0] != '\0' ? b.message : korvath_status_text(b.status));
      return exit_no_curve;
    }
    if (b.message[0] != '\0') {
      std::fprintf(stderr, "korvath data: warning: --bootstrap: %s\n",
                   b.message);
    }
    std::printf(
        "percentage points of the data, the fitted curve with 95 %% "
        "bootstrap intervals (%zu resamples, seed %llu), and the normal "
        "curve with the data's mean and sd:\n",
        o.bootstrap, static_cast<unsigned long long>(o.seed));
    print_points({{"data", data_x},
                  {"curve", curve_x},
                  {"95% lower", low_x},
                  {"95% upper", high_x},
                  {"normal", normal_x}},
                 style);
  } else if (likely && lf.estimator == KORVATH_BY_MAXIMUM &&
             korvath_quantile_intervals(&lf, p, points, 0.95, nullptr, low_x,
                                        high_x) == KORVATH_OK) {
    // Reached only for a fit at the likelihood's maximum, since the delta method rests on its
    // standard errors, and only when the interval call succeeded; otherwise the two arrays hold
    // nothing to print and the table below does without them.
    std::printf(
        "percentage points of the data, the fitted curve with 95 %% "
        "intervals (delta method), and the normal curve with the data's "
        "mean and sd:\n");
    print_points({{"data", data_x},
                  {"curve", curve_x},
                  {"95% lower", low_x},
                  {"95% upper", high_x},
                  {"normal", normal_x}},
                 style);
  } else {
    std::printf(
        "percentage points of the data, the fitted curve and the normal "
        "curve with the data's mean and sd:\n");
    print_points({{"data", data_x}, {"curve", curve_x}, {"normal", normal_x}},
                 style);
    if (likely) {
      std::printf(
          "  (no intervals: a fit %s has no standard errors; --bootstrap N "
          "gives them)\n",
          lf.estimator == KORVATH_BY_SPACINGS ? "by spacings"
                                              : "toward a limit");
    }
  }

  korvath_gof g;
  if (o.bootstrap > 0) {
    // The statistics are taken from the bootstrap record, beside the p-values that belong to them.
    // The separate goodness-of-fit call is then not made, and g is left unset and unread.
    std::printf(
        "\ngoodness of fit of the normal scores: Kolmogorov-Smirnov D = %s "
        "(p = %s), Anderson-Darling A^2 = %s (p = %s)\n"
        "  (p-values of a curve fitted to these data, from a parametric "
        "bootstrap: %zu resamples of the fitted curve, each refitted by the "
        "same method; seed %llu)\n",
        style.plain(b.ks).c_str(), num(b.ks_pvalue, 3).c_str(),
        style.plain(b.ad).c_str(), num(b.ad_pvalue, 3).c_str(), o.bootstrap,
        static_cast<unsigned long long>(o.seed));
  } else if (korvath_goodness_of_fit(&f.curve, x.data(), n, 1, work.data(),
                                     &g) == KORVATH_OK) {
    std::printf(
        "\ngoodness of fit of the normal scores: Kolmogorov-Smirnov D = %s, "
        "Anderson-Darling A^2 = %s\n"
        "  (the curve was fitted to these data, so no p-value is given; "
        "smaller is closer; --bootstrap N gives p-values)\n",
        style.plain(g.ks).c_str(), style.plain(g.ad).c_str());
  } else {
    std::printf("\ngoodness of fit: %s\n", g.message);
  }

  int code = exit_ok;
  if (!o.plot.empty()) {
    // Built from the method as it stands now, so a table that fell back on a small sample is
    // titled as fitted by moments.
    const std::string title = std::string(family_name(f.curve.family)) +
                              " curve fitted by " + method_word(o.method) +
                              " to " + col.label + " (" + shown +
                              ", n = " + std::to_string(n) + ")";
    std::string temp;
    // The steps depend on each other in this order: open names the temporary file, the drawing
    // goes into it, and commit puts it in the place of OUT. The first one to fail stops the chain
    // and leaves its reason in error.
    if (output->open(&temp, &error) &&
        make_plot(f.curve, x, s, title, col.label, temp, &error) &&
        output->commit(&error)) {
      std::printf("plot:    %s\n", printable(o.plot).c_str());
    } else {
      output->discard();
      // The drawing names the file it wrote, the temporary one.
      for (std::size_t at;
           !temp.empty() && (at = error.find(temp)) != std::string::npos;) {
        // The user never asked for the temporary name, so each mention of it is replaced by OUT.
        // The test for an empty name matters when open failed before giving one: an empty text is
        // found in any string, and the loop would not end.
        error.replace(at, temp.size(), printable(o.plot));
      }
      std::fprintf(stderr, "korvath data: %s\n", error.c_str());
      // Noted and not returned, so that the warning about an exact fit that did not converge is
      // still given below.
      code = exit_plot;
    }
  }
  // Whether the fit converged is asked of the exact fit only; the other routes do not answer for
  // it. The curve has been printed and drawn by now, as the nearest one found.
  if (exact && !f.converged) {
    warn_inexact("data", f.max_error);
    // A picture that failed is the graver fault.
    if (code == exit_ok) code = exit_inexact;
  }
  return code;
}

}  // namespace korvath::cli
