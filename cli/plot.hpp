// SPDX-License-Identifier: MIT
// The pictures of a fit: a histogram of the data with the fitted density, and
// a normal probability plot of the normal scores, as one PNG, SVG or PDF.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "korvath_curves.h"

// What --plot needs when the command runs, for its help text.
#if KORVATH_NATIVE_PLOT
#define KORVATH_PLOT_NEEDS "the font DejaVu Sans (fonts-dejavu-core)"
#else
#define KORVATH_PLOT_NEEDS "/usr/bin/python3 with matplotlib"
#endif

namespace korvath::cli {

// What the picture shows; every number is computed by the caller through the
// curve layer, the drawing only scales and places them.
struct PlotData {
  std::string title;
  std::string xlabel;
  std::vector<double> edges, counts;     // histogram: edges.size() = counts + 1
  std::vector<double> grid, density;     // the fitted density on a grid
  std::vector<double> expected, scores;  // normal quantiles, sorted scores
  std::string note;  // under the probability plot, when not empty
  // The curve's support (korvath_ppf at 0 and 1): the density is drawn only
  // between them.
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
};

enum class PictureFormat { none, png, svg, pdf };

// The format named by the path's extension, in any case: .png, .svg, .pdf.
inline PictureFormat picture_format(const std::string& path) {
  const std::size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return PictureFormat::none;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  if (ext == "png") return PictureFormat::png;
  if (ext == "svg") return PictureFormat::svg;
  if (ext == "pdf") return PictureFormat::pdf;
  return PictureFormat::none;
}

// The reason a path names no picture format, for the error message.
inline std::string format_refused(const std::string& path) {
  return "--plot: '" + path +
         "' names no picture format: the file name must end in .png, .svg "
         "or .pdf";
}

// The density's line as drawn: its points inside the support [lower,
// upper], less the runs of zero density at either end (the grid's points
// beyond a bound, where the density is 0 along the axis, or where it
// underflows) but for the point next to the curve, from which it rises. That
// point, when it lies beyond a bound, is moved along its segment onto the
// bound: the line is cut there, as a clip at the bound would cut it.
struct DensityLine {
  std::vector<double> x, y;
};

inline DensityLine density_line(const PlotData& d) {
  const std::size_t n = std::min(d.grid.size(), d.density.size());
  const double lower = std::isnan(d.lower) ? -HUGE_VAL : d.lower;
  const double upper = std::isnan(d.upper) ? HUGE_VAL : d.upper;
  const auto inside = [&](std::size_t i) {
    return d.grid[i] >= lower && d.grid[i] <= upper;
  };
  const auto value = [&](std::size_t i) {
    return std::isfinite(d.density[i]) && d.density[i] > 0 ? d.density[i] : 0;
  };
  DensityLine line;
  std::size_t a = 0, b = n;  // the positive values inside: [a, b)
  while (a < n && !(inside(a) && value(a) > 0)) ++a;
  while (b > a && !(inside(b - 1) && value(b - 1) > 0)) --b;
  if (a == b) {
    // Nothing positive: the line lies on the axis across the support.
    for (std::size_t i = 0; i < n; ++i) {
      if (inside(i)) {
        line.x.push_back(d.grid[i]);
        line.y.push_back(value(i));
      }
    }
    return line;
  }
  // The point before a (after b - 1), or where its segment meets the bound.
  const auto end = [&](std::size_t from, std::size_t to, double bound) {
    if (inside(from)) {
      line.x.push_back(d.grid[from]);
      line.y.push_back(value(from));
      return;
    }
    const double t = (bound - d.grid[from]) / (d.grid[to] - d.grid[from]);
    if (!(t >= 0 && t <= 1)) return;
    line.x.push_back(bound);
    line.y.push_back(value(from) + t * (value(to) - value(from)));
  };
  if (a > 0) end(a - 1, a, lower);
  for (std::size_t i = a; i < b; ++i) {
    if (!inside(i)) continue;
    line.x.push_back(d.grid[i]);
    line.y.push_back(value(i));
  }
  if (b < n) end(b, b - 1, upper);
  return line;
}

// The code points of UTF-8 text; a byte that starts no valid sequence (a
// stray continuation byte, a truncated sequence, an overlong form, a
// surrogate, a value beyond U+10FFFF) reads as U+FFFD, and reading goes on
// from the next byte.
inline std::vector<char32_t> code_points(const std::string& s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80         ? 0
                      : (b >> 5) == 6  ? 1
                      : (b >> 4) == 14 ? 2
                      : (b >> 3) == 30 ? 3
                                       : -1;
    char32_t c = extra == 0   ? b
                 : extra == 1 ? b & 0x1f
                 : extra == 2 ? b & 0x0f
                              : b & 0x07;
    bool valid = extra >= 0 && i + extra < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      valid = (t >> 6) == 2;
      c = (c << 6) | (t & 0x3f);
    }
    static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (valid) {
      valid = c >= least[extra] && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
    }
    out.push_back(valid ? c : char32_t{0xfffd});
    i += valid ? 1 + static_cast<std::size_t>(extra) : 1;
  }
  return out;
}

// Text from outside as valid UTF-8 that cairo and matplotlib can show: what
// code_points() reads as U+FFFD, and a control character (a NUL, a tab, an
// escape), as U+FFFD.
inline std::string clean_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : code_points(s)) {
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) c = 0xfffd;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// The histogram, density, support and probability plot of d for the data x
// under the curve c (korvath_picture_numbers), and the values beyond the
// curve's lower and upper bound (below and above may be null). False with
// the curve layer's message, after "--plot: ", in error.
bool picture_numbers(const korvath_curve& c, const std::vector<double>& x,
                     PlotData* d, std::size_t* below, std::size_t* above,
                     std::string* error);

// Draws the two panels into the file path, in the format its extension
// names: with cairo (cairo_plot.cpp, the font DejaVu Sans), or in a build
// without cairo by /usr/bin/python3 and matplotlib (plot_matplotlib.cpp).
// Returns false with the reason in error.
bool draw(const PlotData& data, const std::string& path, std::string* error);

// The picture of korvath capability: the histogram with the curve's
// density and the specification limits, and two normal probability plots,
// of the data and of their normal scores under the curve.
struct ProbabilityPanel {
  std::string title, ylabel;
  std::vector<double> expected, values;  // normal quantiles, sorted values
  // The reference line values = mean + sd * quantile.
  double mean = 0, sd = 1;
  std::string note;  // the test's p-value, lines under the legend
  // The specification limits on this panel's scale (NaN for none), drawn
  // across it when they lie near the values.
  double lsl = std::numeric_limits<double>::quiet_NaN();
  double usl = std::numeric_limits<double>::quiet_NaN();
};

struct CapabilityPlotData {
  std::string title;
  // The histogram and the density (its title and probability plot unused).
  PlotData histogram;
  std::string curve_label;  // the density's legend
  // The limits and the target, NaN for none. One beyond the histogram's
  // range is named at the edge it lies beyond.
  double lsl = std::numeric_limits<double>::quiet_NaN();
  double usl = std::numeric_limits<double>::quiet_NaN();
  double target = std::numeric_limits<double>::quiet_NaN();
  ProbabilityPanel before, after;
};

// Draws the three panels into path as draw does; false with the reason in
// error (where only matplotlib draws, the picture is not available).
bool draw_capability(const CapabilityPlotData& data, const std::string& path,
                     std::string* error);

}  // namespace korvath::cli
