// korvath: Johnson curves from the command line.
//
//   korvath fit MEAN SD SKEW [KURT] [--exact]
//   korvath data FILE [--column N|NAME] [--method moments|percentiles]
//                [--exact] [--plot OUT.png]
//
// Every number comes from the curve layer (korvath_curves.h and
// korvath_data.h); the command reads arguments and files, makes the calls and
// words the results.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "format.hpp"
#include "korvath_curves.h"
#include "korvath_data.h"
#include "plot.hpp"
#include "read_data.hpp"

namespace korvath::cli {
namespace {

// Exit codes.
enum : int {
  // Scripts see these values as the process status, and the text in exit_codes below describes
  // them again, so a change here needs the same change there.
  exit_ok = 0,
  exit_no_curve = 1,  // the moments or data admit no curve
  exit_usage = 2,     // a bad command line
  exit_data = 3,      // the data cannot be read or are not usable
  exit_plot = 4,      // the picture cannot be drawn
};

// Appended to the help of the command and of both subcommands. KORVATH_PLOT_NEEDS must expand to a
// string literal, because it is joined to its neighbours at compile time.
const char* const exit_codes =
    "exit codes:\n"
    "  0  success\n"
    "  1  no curve: no distribution has the moments, or the fit failed\n"
    "  2  usage error: an unknown option, a missing or malformed argument,\n"
    "     or a moment the fit rejects (NaN, infinite, beyond single\n"
    "     precision, a negative sd or kurtosis)\n"
    "  3  the data cannot be read or used: a missing file, a value that is\n"
    "     not a finite number or that single precision turns into infinity\n"
    "     or zero (with its line number), fewer than four values, no spread\n"
    "  4  --plot failed: the file could not be written, or what drawing\n"
    "     needs is missing (" KORVATH_PLOT_NEEDS ")\n";

// Ends with a blank line, as the two texts below do, because exit_codes normally follows. It is
// printed alone when no command is given.
const char* const main_help =
    "usage: korvath COMMAND [ARGUMENTS]\n"
    "\n"
    "Johnson curves fitted by moments or percentiles.\n"
    "\n"
    "commands:\n"
    "  fit MEAN SD SKEW [KURT] [--exact]\n"
    "      the curve with four moments (or three), and its percentage points\n"
    "  data FILE [--column N|NAME] [--method moments|percentiles] [--exact]\n"
    "       [--plot OUT.png]\n"
    "      the curve fitted to a column of numbers, beside the data\n"
    "\n"
    "'korvath COMMAND --help' describes a command.\n\n";

// Read as plain text by fputs and not as a format, so a percent sign in these help texts stays
// single.
const char* const fit_help =
    "usage: korvath fit MEAN SD SKEW [KURT] [--exact]\n"
    "\n"
    "Fits the Johnson curve with the given moments and prints it with its\n"
    "percentage points beside those of the normal curve of the same mean and\n"
    "sd. SKEW is the signed square root of beta1; KURT is beta2, 3 for the\n"
    "normal (not the excess kurtosis). Without KURT the curve is fitted from\n"
    "the first three moments.\n"
    "\n"
    "  --exact   refine the fit in double precision until the curve has the\n"
    "            four moments exactly (as far as float parameters allow)\n"
    "  --help    this text\n\n";

const char* const data_help =
    "usage: korvath data FILE [--column N|NAME] [--method "
    "moments|percentiles]\n"
    "                    [--exact] [--plot OUT.png]\n"
    "\n"
    "Reads numbers from one column of FILE ('-' for standard input): a CSV\n"
    "file, or fields separated by blanks; a header row, blank lines and\n"
    "lines starting with '#' are allowed. Prints the sample moments, the\n"
    "fitted curve, its percentage points beside the data's own and the\n"
    "normal curve's, and the Kolmogorov-Smirnov and Anderson-Darling\n"
    "statistics of the normal scores.\n"
    "\n"
    "  --column N|NAME  the column by number (from 1) or by its header name;\n"
    "                   default 1\n"
    "  --method moments      fit the curve with the sample moments (plain g1\n"
    "                        and b2, the moments of the sample itself); the\n"
    "                        default\n"
    "  --method percentiles  fit the curve through the sample's 5.8, 30, 70\n"
    "                        and 94.2 % points (Slifker and Shapiro 1980)\n"
    "  --exact          with moments: refine until the curve has the four\n"
    "                   sample moments exactly\n"
    "  --plot OUT.png   draw a histogram with the fitted density and a\n"
    "                   normal probability plot of the normal scores\n"
    "                   (needs " KORVATH_PLOT_NEEDS
    ")\n"
    "  --help           this text\n\n";

// Returns the exit code so that a caller can report and leave in one statement. With command "fit"
// the line starts "korvath fit:"; with an empty command the extra space is dropped, giving
// "korvath:" and "see 'korvath --help'".
int usage_error(const char* command, const std::string& what) {
  std::fprintf(stderr, "korvath%s%s: %s\n(see 'korvath%s%s --help')\n",
               *command ? " " : "", command, what.c_str(), *command ? " " : "",
               command);
  return exit_usage;
}

bool is_help(std::string_view a) { return a == "--help" || a == "-h"; }

// A whole argument as a double; false when it is not a number.
bool parse_number(std::string_view s, double* v, bool* out_of_range) {
  *out_of_range = false;
  // std::from_chars takes a leading minus but no leading plus, so "+0.5" is passed on as "0.5". A
  // lone "+" becomes empty and is refused by the next test.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  // The number must use up the whole argument: "3x" stops at the x and is refused. This comes
  // before the range test, so "1e999x" counts as malformed and not as out of range.
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    *out_of_range = true;
    // from_chars leaves *v unwritten here, so callers must not read it after a false return.
    return false;
  }
  return r.ec == std::errc();
}

// The family's label, from the curve layer's table of families.
const char* family_name(int family) {
  // A null label must not reach printf's %s or the std::string built for the plot title, hence the
  // fallback word.
  const char* label = korvath_family_label(family);
  return label != nullptr ? label : "unknown";
}

void print_curve(const korvath_curve& c) {
  std::printf("curve:   %s\n", family_name(c.family));
  std::printf("         gamma %s, delta %s, lambda %s, xi %s\n",
              num(c.gamma).c_str(), num(c.delta).c_str(), num(c.lambda).c_str(),
              num(c.xi).c_str());
}

// The percentage points a quality engineer reads: the 3-sigma tails
// (0.135 % and 99.865 %), the usual tolerance points and the quartiles.
constexpr double percent[] = {0.135, 1, 5, 25, 50, 75, 95, 99, 99.865};
// Taken from the table, so a percentage added to percent resizes the arrays and loops of both
// commands. At present it is 9.
constexpr std::size_t points = sizeof percent / sizeof percent[0];

// The curve's percentage points, or false for a two-point curve.
bool curve_points(const korvath_curve& c, double* x) {
  double p[points];
  // The curve layer takes probabilities, not percentages: 0.135 becomes 0.00135.
  for (std::size_t i = 0; i < points; ++i) p[i] = percent[i] / 100;
  return korvath_ppf(&c, p, x, points) == KORVATH_OK;
}

void normal_points(double mean, double sd, double* x) {
  for (std::size_t i = 0; i < points; ++i) {
    // A normal quantile is the mean plus sd times the standard normal one. With mean 10 and sd 2,
    // the 99.865 % point lies about 3 sd up, near 16.
    x[i] = mean + sd * korvath_normal_quantile(percent[i] / 100);
  }
}

// ---- korvath fit ----

int command_fit(int argc, char** argv) {
  // Indexed by count, the number of values accepted so far, to name the argument that failed to
  // parse.
  const char* const argument_name[4] = {"MEAN", "SD", "SKEW", "KURT"};
  double m[4];
  int count = 0;
  bool exact = false;
  // Help is looked for in a pass of its own, so it wins even when an earlier argument is
  // malformed.
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (is_help(a)) {
      std::fputs(fit_help, stdout);
      std::fputs(exit_codes, stdout);
      return exit_ok;
    }
  }
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--exact") {
      exact = true;
      continue;
    }
    bool too_large;
    double v;
    // Parsing comes before the option test because skewness and mean may be negative: "-0.5" is a
    // value, not an option.
    if (!parse_number(a, &v, &too_large)) {
      // Only text that failed to parse gets here. A minus followed by a digit or a point, as in
      // "-5x", was meant as a number and is reported as a bad one; "-foo" is reported as an
      // option.
      if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') &&
          a[1] != '.') {
        return usage_error("fit", "unknown option '" + std::string(a) + "'");
      }
      // Needed before argument_name[count] is read below: with four values stored, index 4 would
      // be past the end of the table.
      if (count >= 4) {
        return usage_error(
            "fit", "unexpected argument '" + std::string(a) + "' after KURT");
      }
      return usage_error(
          "fit", std::string(argument_name[count]) + " '" + std::string(a) +
                     (too_large ? "' is beyond the range of double precision"
                                : "' is not a number"));
    }
    // The same limit for an argument that did parse, since m has room for four values.
    if (count >= 4) {
      return usage_error(
          "fit", "unexpected argument '" + std::string(a) + "' after KURT");
    }
    m[count++] = v;
  }
  // Checked after the loop, so --exact may stand before, between or after the numbers.
  if (count < 3) {
    return usage_error("fit", "expected MEAN SD SKEW [KURT], got " +
                                  std::to_string(count) + " number" +
                                  (count == 1 ? "" : "s"));
  }
  const bool has_kurt = count == 4;
  if (exact && !has_kurt) {
    return usage_error("fit",
                       "--exact needs KURT: the exact fit matches four "
                       "moments");
  }

  if (has_kurt) {
    std::printf("moments: mean %s, sd %s, skewness %s, kurtosis %s\n",
                num(m[0]).c_str(), num(m[1]).c_str(), num(m[2]).c_str(),
                num(m[3]).c_str());
  } else {
    std::printf("moments: mean %s, sd %s, skewness %s (three-moment fit)\n",
                num(m[0]).c_str(), num(m[1]).c_str(), num(m[2]).c_str());
  }
  // All three fits report through f, which refers to the fit inside e. The code after the calls
  // therefore reads one place whichever fit ran; the convergence fields of e are printed only for
  // the exact one.
  korvath_exact e{};
  korvath_fitted& f = e.fit;
  if (exact) {
    korvath_fit_exact(m[0], m[1], m[2], m[3], &e);
  } else if (has_kurt) {
    korvath_fit(m[0], m[1], m[2], m[3], &f);
  } else {
    korvath_fit3(m[0], m[1], m[2], &f);
  }
  // A substitute curve counts as a result: it is printed with its status text and the command
  // still succeeds. Any other status but OK ends here, with the message on stderr.
  if (f.status != KORVATH_OK && f.status != KORVATH_W_SUBSTITUTE) {
    std::fprintf(stderr, "korvath fit: %s\n", f.message);
    // Moments that no distribution or no curve can have give exit 1. The remaining failures are
    // blamed on the arguments and give exit 2.
    return f.status == KORVATH_E_IMPOSSIBLE || f.status == KORVATH_E_NO_CURVE
               ? exit_no_curve
               : exit_usage;
  }
  std::printf("status:  %s\n", korvath_status_text(f.status));
  print_curve(f.curve);
  if (exact) {
    std::printf("exact:   %s after %d Newton step%s, largest moment error %s\n",
                e.converged ? "converged" : "did not converge", e.iterations,
                e.iterations == 1 ? "" : "s", num(e.max_error, 3).c_str());
  }
  std::printf("\n");
  double curve_x[points], normal_x[points];
  // For a two-point curve the parameters hold the distribution itself: xi and lambda are the two
  // values and delta is the probability of lambda. With xi 0, lambda 1 and delta 0.3, the value 0
  // has probability 0.7 and 1 has 0.3.
  if (!curve_points(f.curve, curve_x)) {
    std::printf(
        "a two-point curve: the values %s and %s with probabilities "
        "%s and %s\n",
        num(f.curve.xi).c_str(), num(f.curve.lambda).c_str(),
        num(1.0 - f.curve.delta).c_str(), num(f.curve.delta).c_str());
    // No table follows, but the fit itself succeeded, so this is not an error.
    return exit_ok;
  }
  // Uses the requested mean and sd, not moments computed back from the fitted curve.
  normal_points(m[0], m[1], normal_x);
  std::printf(
      "percentage points of the curve, beside those of the normal curve with "
      "the same mean and sd:\n");
  std::printf("%10s %14s %14s\n", "percent", "curve", "normal");
  for (std::size_t i = 0; i < points; ++i) {
    std::printf("%9.3f%% %14s %14s\n", percent[i], num(curve_x[i]).c_str(),
                num(normal_x[i]).c_str());
  }
  return exit_ok;
}

// ---- korvath data ----

struct DataOptions {
  // "-" stands for standard input.
  std::string file;
  Column column;
  bool percentiles = false;
  bool exact = false;
  // Empty means that no picture was asked for.
  std::string plot;
};

// The plot's numbers, all from the curve layer.
bool make_plot(const korvath_curve& c, const std::vector<double>& x,
               const korvath_sample& s, const std::string& title,
               const std::string& xlabel, const std::string& path,
               std::string* error) {
  PlotData d;
  d.title = title;
  d.xlabel = xlabel;
  const std::size_t n = x.size();
  // Histogram: bins of Freedman and Diaconis' width 2 IQR / n^(1/3), 10 to
  // 100 of them.
  const double lo = s.min, hi = s.max;
  // Serves as both input and output of the call below: the probabilities go in and the sample
  // quartiles come back in their place.
  double quartiles[2] = {0.25, 0.75};
  korvath_sample_quantiles(x.data(), n, quartiles, quartiles, 2, nullptr);
  const double fd =
      2 * (quartiles[1] - quartiles[0]) / std::cbrt(static_cast<double>(n));
  // With IQR 4, n = 1000 and a range of 10, fd is 8 / 10 = 0.8 and 10 / 0.8 = 12.5 rounds up to 13
  // bins. The cap is applied before the cast, so a huge ratio never reaches the integer
  // conversion. An IQR of zero gives no width, and 100 bins are used.
  std::size_t bins =
      fd > 0
          ? static_cast<std::size_t>(std::min(100.0, std::ceil((hi - lo) / fd)))
          : 100;
  bins = std::max<std::size_t>(10, bins);
  // Each value is divided by this width below, so the data must have max above min.
  const double width = (hi - lo) / static_cast<double>(bins);
  d.edges.resize(bins + 1);
  for (std::size_t i = 0; i <= bins; ++i) {
    d.edges[i] = lo + width * static_cast<double>(i);
  }
  // lo + width * bins can miss the maximum by rounding; the last edge is set to it exactly.
  d.edges[bins] = hi;
  d.counts.assign(bins, 0);
  for (const double v : x) {
    // No value is below lo, so the cast, which cuts towards zero, gives the bin's index.
    std::size_t k = static_cast<std::size_t>((v - lo) / width);
    // The maximum falls on the last edge. For data from 0 to 10 in 10 bins, the value 10 gives k =
    // 10 and is counted in bin 9.
    if (k >= bins) k = bins - 1;
    d.counts[k] += 1;
  }
  // The density over the data's range and a margin.
  const std::size_t g = 400;
  const double margin = 0.05 * (hi - lo);
  d.grid.resize(g);
  for (std::size_t i = 0; i < g; ++i) {
    // Dividing by g - 1 puts the end points on the grid. For data from 0 to 10 the margin is 0.5
    // and the grid runs from -0.5 to 10.5.
    d.grid[i] = (lo - margin) + (hi - lo + 2 * margin) *
                                    static_cast<double>(i) /
                                    static_cast<double>(g - 1);
  }
  d.density.resize(g);
  if (korvath_pdf(&c, d.grid.data(), d.density.data(), g) != KORVATH_OK) {
    *error = "--plot: the curve has no density";
    return false;
  }
  // A density can be infinite at a bound, and the drawing needs finite numbers.
  for (double& v : d.density) {
    if (!std::isfinite(v)) v = 0;
  }
  // Normal probability plot: the sorted normal scores against the normal
  // quantiles at the midpoint positions (i - 1/2) / n, at most 2000 of them.
  std::vector<double> z(n);
  if (korvath_normal_score(&c, x.data(), z.data(), n) != KORVATH_OK) {
    *error = "--plot: the curve has no normal scores";
    return false;
  }
  std::sort(z.begin(), z.end());
  const std::size_t shown = std::min<std::size_t>(n, 2000);
  for (std::size_t k = 0; k < shown; ++k) {
    // Spreads the shown ranks evenly and keeps both extremes. With n = 5001, k = 1 gives rank 2
    // and k = 1999 gives rank 5000. Up to 2000 values, each rank is used.
    const std::size_t i = shown == n ? k : k * (n - 1) / (shown - 1);
    // A value beyond a bound of the curve has an infinite score, which has no place in the
    // picture. The others keep the rank they hold in the full sample, so their expected quantiles
    // do not shift.
    if (!std::isfinite(z[i])) continue;
    d.expected.push_back(korvath_normal_quantile(
        (static_cast<double>(i) + 0.5) / static_cast<double>(n)));
    d.scores.push_back(z[i]);
  }
  // Counted over the whole sample, not just the ranks picked for the plot, so the note gives the
  // true number.
  std::size_t below = 0, above = 0;
  for (const double v : z) {
    below += v == -std::numeric_limits<double>::infinity();
    above += v == std::numeric_limits<double>::infinity();
  }
  if (below + above > 0) {
    // Two values under a lower bound read "2 values beyond the curve's lower bound not shown";
    // "range" is used when both ends are affected.
    d.note = std::to_string(below + above) + " value" +
             (below + above == 1 ? "" : "s") + " beyond the curve's " +
             (below > 0 && above > 0 ? "range"
              : below > 0            ? "lower bound"
                                     : "upper bound") +
             " not shown";
  }
  return draw(d, path, error);
}

int command_data(int argc, char** argv) {
  // As in command_fit, a request for help anywhere wins over errors in the other arguments.
  for (int i = 0; i < argc; ++i) {
    if (is_help(argv[i])) {
      std::fputs(data_help, stdout);
      std::fputs(exit_codes, stdout);
      return exit_ok;
    }
  }
  DataOptions o;
  bool have_file = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not see it again.
    // It is false when the option is the last argument. The value may start with a minus sign, as
    // a column name can.
    const auto value = [&](const char* option, std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      (void)option;
      return true;
    };
    if (a == "--column") {
      std::string v;
      if (!value("--column", &v)) {
        return usage_error("data", "--column needs a number or a name");
      }
      double number;
      bool too_large;
      // Anything that parses as a number is a column number, so a header called "2020" cannot be
      // chosen by that name.
      if (parse_number(v, &number, &too_large)) {
        // Written as a negation so that NaN is refused too; 0 and 2.5 are refused as well. The
        // upper limit keeps the cast to int within range.
        if (!(number >= 1) || number != std::floor(number) || number > 1e6) {
          return usage_error("data",
                             "--column " + v + ": columns are numbered from 1");
        }
        o.column.number = static_cast<int>(number);
        // A number given after a name replaces it.
        o.column.name.clear();
      } else {
        if (v.empty()) return usage_error("data", "--column needs a name");
        o.column.name = v;
      }
    } else if (a == "--method") {
      std::string v;
      if (!value("--method", &v)) {
        return usage_error("data", "--method needs moments or percentiles");
      }
      if (v == "moments") {
        o.percentiles = false;
      } else if (v == "percentiles") {
        o.percentiles = true;
      } else {
        return usage_error(
            "data", "--method '" + v + "': expected moments or percentiles");
      }
    } else if (a == "--exact") {
      o.exact = true;
    } else if (a == "--plot") {
      // An empty name is refused here because an empty o.plot later means that there is no picture
      // to draw.
      if (!value("--plot", &o.plot) || o.plot.empty()) {
        return usage_error("data", "--plot needs an output file (OUT.png)");
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("data", "unknown option '" + a + "'");
    } else if (have_file) {
      return usage_error("data", "one FILE only; '" + a + "' is a second");
    } else {
      o.file = a;
      have_file = true;
    }
  }
  if (!have_file)
    return usage_error("data", "missing FILE ('-' for standard input)");
  // Tested after the loop, so the order of --exact and --method does not matter.
  if (o.exact && o.percentiles) {
    return usage_error("data",
                       "--exact refines the moment fit; it does not "
                       "apply to --method percentiles");
  }

  DataColumn col;
  std::string error;
  bool usage = false;
  // The usage flag separates a mistake in the command line, which exits with 2 and points to the
  // help, from unreadable data, which exits with 3.
  if (!read_column(o.file, o.column, &col, &error, &usage)) {
    if (usage) return usage_error("data", error);
    std::fprintf(stderr, "korvath data: %s\n", error.c_str());
    return exit_data;
  }
  // A reference into col, which must therefore live as long as x is used, down to the plot.
  const std::vector<double>& x = col.values;
  const std::size_t n = x.size();
  const std::string shown = o.file == "-" ? "standard input" : o.file;

  // Filled before the fit and used for more than the moments line: the normal column takes its
  // mean and sd, and the plot its min and max.
  korvath_sample s;
  if (korvath_sample_moments(x.data(), nullptr, n, KORVATH_PLAIN, &s) !=
      KORVATH_OK) {
    std::fprintf(stderr, "korvath data: %s, %s: %s\n", shown.c_str(),
                 col.label.c_str(), s.message);
    return exit_data;
  }
  std::printf("data:    %s, %s: %zu values from %s to %s\n", shown.c_str(),
              col.label.c_str(), n, num(s.min).c_str(), num(s.max).c_str());
  std::printf("moments: mean %s, sd %s, skewness %s, kurtosis %s\n",
              num(s.moments.mean).c_str(), num(s.moments.sd).c_str(),
              num(s.moments.skew).c_str(), num(s.moments.kurt).c_str());

  korvath_data_fit f;
  if (o.percentiles) {
    korvath_fit_data_percentiles(x.data(), n, 0, nullptr, &f);
  } else {
    korvath_fit_data_moments(x.data(), nullptr, n, KORVATH_PLAIN, o.exact, &f);
  }
  // As in command_fit, a substitute curve is accepted and shown.
  if (f.status != KORVATH_OK && f.status != KORVATH_W_SUBSTITUTE) {
    std::fprintf(stderr, "korvath data: %s\n", f.message);
    // Unlike in command_fit, a rejected argument here means the data, since the command line has
    // already been checked.
    return f.status == KORVATH_E_ARGUMENT ? exit_data : exit_no_curve;
  }
  if (o.percentiles) {
    // The four percentages are computed back from the fit's z through the normal distribution.
    // With z = 0.524, -z gives about 30 % and -3z, or -1.572, about 5.8 %.
    std::printf(
        "method:  percentiles: the sample's %s, %s, %s and %s %% points at "
        "normal points +-%s and +-%s; ratio m n / p^2 = %s\n",
        num(100 * korvath_normal_cdf(-3 * f.z), 3).c_str(),
        num(100 * korvath_normal_cdf(-f.z), 3).c_str(),
        num(100 * korvath_normal_cdf(f.z), 3).c_str(),
        num(100 * korvath_normal_cdf(3 * f.z), 3).c_str(), num(f.z, 3).c_str(),
        num(3 * f.z, 4).c_str(), num(f.ratio, 4).c_str());
  } else if (o.exact) {
    std::printf(
        "method:  moments, exact: %s after %d Newton step%s, largest "
        "moment error %s\n",
        f.converged ? "converged" : "did not converge", f.iterations,
        f.iterations == 1 ? "" : "s", num(f.max_error, 3).c_str());
  } else {
    std::printf("method:  moments\n");
  }
  std::printf("status:  %s\n", korvath_status_text(f.status));
  print_curve(f.curve);
  // Reached only with an accepted status, so a message here goes with a usable curve and is not a
  // failure.
  if (f.message[0] != '\0') std::printf("warning: %s\n", f.message);
  std::printf("\n");

  double data_x[points], curve_x[points], normal_x[points];
  double p[points];
  for (std::size_t i = 0; i < points; ++i) p[i] = percent[i] / 100;
  korvath_sample_quantiles(x.data(), n, p, data_x, points, nullptr);
  normal_points(s.moments.mean, s.moments.sd, normal_x);
  // A curve without percentage points still leaves the data and normal columns worth printing; its
  // own column shows NaN.
  if (!curve_points(f.curve, curve_x)) {
    for (double& v : curve_x) v = NAN;
  }
  std::printf(
      "percentage points of the data, the fitted curve and the normal curve "
      "with the data's mean and sd:\n");
  std::printf("%10s %14s %14s %14s\n", "percent", "data", "curve", "normal");
  for (std::size_t i = 0; i < points; ++i) {
    std::printf("%9.3f%% %14s %14s %14s\n", percent[i], num(data_x[i]).c_str(),
                num(curve_x[i]).c_str(), num(normal_x[i]).c_str());
  }

  korvath_gof g;
  // A failure here is reported in place of the statistics and does not change the exit code.
  if (korvath_goodness_of_fit(&f.curve, x.data(), n, 1, nullptr, &g) ==
      KORVATH_OK) {
    std::printf(
        "\ngoodness of fit of the normal scores: Kolmogorov-Smirnov D = %s, "
        "Anderson-Darling A^2 = %s\n"
        "  (the curve was fitted to these data, so no p-value is given; "
        "smaller is closer)\n",
        num(g.ks, 4).c_str(), num(g.ad, 4).c_str());
  } else {
    std::printf("\ngoodness of fit: %s\n", g.message);
  }

  // Drawn last, so the numbers are already printed if the picture fails with exit 4.
  if (!o.plot.empty()) {
    const std::string title =
        std::string(family_name(f.curve.family)) + " curve fitted by " +
        (o.percentiles ? "percentiles" : "moments") + " to " + col.label +
        " (" + shown + ", n = " + std::to_string(n) + ")";
    if (!make_plot(f.curve, x, s, title, col.label, o.plot, &error)) {
      std::fprintf(stderr, "korvath data: %s\n", error.c_str());
      return exit_plot;
    }
    std::printf("plot:    %s\n", o.plot.c_str());
  }
  return exit_ok;
}

}  // namespace
}  // namespace korvath::cli

int main(int argc, char** argv) {
  using namespace korvath::cli;
  // A missing command is an error, so the help goes to stderr with exit 2; help that was asked for
  // goes to stdout with exit 0.
  if (argc < 2) {
    std::fputs(main_help, stderr);
    return exit_usage;
  }
  const std::string_view command = argv[1];
  if (is_help(command) || command == "help") {
    std::fputs(main_help, stdout);
    std::fputs(exit_codes, stdout);
    return exit_ok;
  }
  // Drops the program and command names, so index 0 in the handlers is the first real argument.
  if (command == "fit") return command_fit(argc - 2, argv + 2);
  if (command == "data") return command_data(argc - 2, argv + 2);
  // The empty command name makes the message point to the general help.
  return usage_error("", "unknown command '" + std::string(command) +
                             "' (the commands are fit and data)");
}
