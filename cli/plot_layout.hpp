// SPDX-License-Identifier: MIT
// The layout of the command's picture, whatever draws it (cairo_plot.cpp, or
// png_plot.cpp where cairo is missing): two panels laid out as a matplotlib
// figure of 11 x 4.4 inches at 100 dots per inch, their sizes in pixels,
// their data ranges and frames, and where a legend may go.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "ticks.hpp"

namespace korvath::cli::layout {

struct Point {
  double x, y;
};

// Where a line of text stands against its x: its start, centre or end.
enum class Align { left, centre, right };

// A rectangle [left, right) x [top, bottom) in pixels; y grows downwards.
struct Rect {
  double left, top, right, bottom;
};

inline constexpr int figure_width = 1100, figure_height = 440;
inline constexpr double px_per_pt = 100.0 / 72;

inline constexpr double title_pt = 12, label_pt = 10, tick_pt = 10, min_pt = 8;
inline constexpr double tick_length = 3.5 * px_per_pt;
inline constexpr double tick_pad = 3.5 * px_per_pt;
inline constexpr double em = label_pt * px_per_pt;  // legend spacing unit

inline constexpr double density_width = 2 * px_per_pt;
// Bar edges lie on pixel centres, one pixel wide, so that they stay sharp.
inline constexpr double bar_edge_width = 1;
inline constexpr double dot_radius = 2.0;
inline constexpr double line_width = 1.2 * px_per_pt;
inline const std::vector<double> dashes = {3.7 * line_width, 1.6 * line_width};

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // Widened by share of its span on each side; a range of one value or none
  // gets a span of its own.
  Range padded(double share) const {
    Range r = *this;
    if (!(r.hi >= r.lo)) {
      r.lo = -1;
      r.hi = 1;
    } else if (r.hi == r.lo) {
      const double d = r.lo != 0 ? std::fabs(r.lo) * 0.1 : 1;
      r.lo -= d;
      r.hi += d;
    }
    const double d = (r.hi - r.lo) * share;
    return {r.lo - d, r.hi + d};
  }
};

// One panel: its frame in pixels (the spines lie on the pixel columns left
// and right, the rows top and bottom) and its data ranges.
struct Axes {
  double left, top, right, bottom;
  Range x, y;
  double px(double v) const {
    return left + 0.5 + (v - x.lo) / (x.hi - x.lo) * (right - left);
  }
  double py(double v) const {
    return bottom + 0.5 - (v - y.lo) / (y.hi - y.lo) * (bottom - top);
  }
  Point at(double u, double v) const { return {px(u), py(v)}; }
  Rect clip() const { return {left, top, right + 1, bottom + 1}; }
};

enum class Handle { line, dashed, patch, dot };
enum class Corner { upper_right, upper_left, lower_right, lower_left };

// Legend spacing, as matplotlib's in units of the font size.
inline constexpr double legend_handle = 2 * em, legend_gap = 0.8 * em;
inline constexpr double legend_pad = 0.4 * em, legend_inset = 0.5 * em;
inline constexpr double legend_spacing = 0.5 * em;

struct LegendEntry {
  Handle handle;
  std::string label;
};

// What a legend must not hide: points of the drawn data, and the bars as
// rectangles.
struct Obstacles {
  std::vector<Point> points;
  std::vector<Rect> bars;
  double cost(Rect box) const {
    double c = 0;
    for (const Point& p : points) {
      c += p.x >= box.left && p.x < box.right && p.y >= box.top &&
           p.y < box.bottom;
    }
    for (const Rect& b : bars) {
      if (b.left < box.right && b.right > box.left && b.top < box.bottom) {
        c += 4 * (std::min(b.right, box.right) - std::max(b.left, box.left));
      }
    }
    return c;
  }
};

// The histogram's bars in pixels, their edges on pixel centres.
inline std::vector<Rect> bar_rects(const Axes& a,
                                   const std::vector<double>& edges,
                                   const std::vector<double>& heights) {
  std::vector<Rect> bars;
  const auto snap = [](double v) { return std::floor(v) + 0.5; };
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (heights[i] <= 0) continue;
    bars.push_back({snap(a.px(edges[i])), snap(a.py(heights[i])),
                    snap(a.px(edges[i + 1])), a.py(0)});
  }
  return bars;
}

// The choices of a figure that depend only on its font's measures, the same
// whatever draws it: Font is cairo_plot.cpp's or canvas.hpp's, with
// width(text, pt) and line_height(pt) in pixels.

// Ticks for the vertical axis of a frame from top to bottom, as many as
// leave a line of tick text and 4 pixels between them; the width of the
// widest label in *widest.
template <class Font>
Ticks choose_y_ticks(Font* font, const Range& y, double top, double bottom,
                     double* widest) {
  const double spacing_needed = font->line_height(tick_pt) + 4;
  Ticks t;
  for (int count = static_cast<int>((bottom - top) / 40); count >= 1; --count) {
    t = axis_ticks(y.lo, y.hi, count);
    if (t.values.size() < 2) break;
    const double step = t.values[1] - t.values[0];
    if (step / (y.hi - y.lo) * (bottom - top) >= spacing_needed) break;
  }
  *widest = 0;
  for (const std::string& l : t.labels) {
    *widest = std::max(*widest, font->width(l, tick_pt));
  }
  return t;
}

// Ticks for the horizontal axis from left to right, their labels 12 pixels
// apart at least.
template <class Font>
Ticks choose_x_ticks(Font* font, const Range& x, double left, double right) {
  Ticks t;
  for (int count = static_cast<int>((right - left) / 45); count >= 1; --count) {
    t = axis_ticks(x.lo, x.hi, count);
    if (t.values.size() < 2) break;
    double widest = 0;
    for (const std::string& l : t.labels) {
      widest = std::max(widest, font->width(l, tick_pt));
    }
    const double step = t.values[1] - t.values[0];
    if (step / (x.hi - x.lo) * (right - left) >= widest + 12) break;
  }
  return t;
}

// The size of a legend without a frame, and the box for it in the corner of
// the frame where it hides the least of the data (the first of equals in the
// order given), with what it hides in *cost.
template <class Font>
Rect choose_legend_box(Font* font, const Axes& a,
                       const std::vector<LegendEntry>& entries,
                       const Obstacles& obstacles,
                       std::initializer_list<Corner> corners, double* cost) {
  double text_width = 0;
  for (const LegendEntry& e : entries) {
    text_width = std::max(text_width, font->width(e.label, label_pt));
  }
  const double w = 2 * legend_pad + legend_handle + legend_gap + text_width;
  const double h =
      2 * legend_pad +
      static_cast<double>(entries.size()) * font->line_height(label_pt) +
      static_cast<double>(entries.size() - 1) * legend_spacing;
  Rect best{};
  *cost = std::numeric_limits<double>::infinity();
  for (const Corner c : corners) {
    const bool right = c == Corner::upper_right || c == Corner::lower_right;
    const bool upper = c == Corner::upper_right || c == Corner::upper_left;
    const double x0 =
        right ? a.right - legend_inset - w : a.left + 1 + legend_inset;
    const double y0 =
        upper ? a.top + 1 + legend_inset : a.bottom - legend_inset - h;
    const Rect box{x0, y0, x0 + w, y0 + h};
    const double c_cost = obstacles.cost(box);
    if (c_cost < *cost) {
      *cost = c_cost;
      best = box;
    }
  }
  return best;
}

// A line's points in pixels. Far above the frame the line is clipped; a
// bounded coordinate keeps its segments short.
inline std::vector<Point> line_pixels(const Axes& a,
                                      const std::vector<double>& x,
                                      const std::vector<double>& y) {
  std::vector<Point> out;
  const double span = a.y.hi - a.y.lo;
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    out.push_back(a.at(x[i], std::clamp(y[i], a.y.lo - span, a.y.hi + span)));
  }
  return out;
}

// Where everything goes, for given data ranges: panels side by side.
template <std::size_t N>
struct Panels {
  std::array<Axes, N> axes;
  std::array<Ticks, N> xticks, yticks;
  double title_baseline, axes_title_baseline, xlabel_baseline;
  std::array<double, N> ylabel_baseline;
};

using Layout = Panels<2>;

inline constexpr double margin = 8;  // around the figure

// N panels of equal width across a figure of width x height pixels, with
// lines of notes under the axis labels (below_lines counts the label's).
// Figure gives the font's measures (font()) and the axes' ticks (x_ticks,
// y_ticks) of the drawing that uses it.
template <std::size_t N, class Figure>
Panels<N> make_panels(Figure* fig, double width, double height,
                      const Range (&x)[N], const Range (&y)[N],
                      int below_lines) {
  auto* font = fig->font();
  Panels<N> l;
  const double title_line = font->line_height(title_pt);
  const double label_line = font->line_height(label_pt);
  const double descent = label_line - font->ascent(label_pt);
  const double cap = font->cap_height(tick_pt);
  l.title_baseline = margin + font->ascent(title_pt);
  l.axes_title_baseline = margin + title_line + 12 + font->ascent(title_pt);
  const double top = std::round(l.axes_title_baseline + 9);
  // From the bottom spine down: ticks, their labels, the axis label and the
  // notes, the same in every panel.
  const double bottom = std::round(
      height - margin + 2 - descent - (below_lines - 1) * label_line -
      (label_line + 2) - cap - tick_pad - tick_length - 1);
  l.xlabel_baseline =
      bottom + 1 + tick_length + tick_pad + cap + label_line + 2;
  const double share = width / static_cast<double>(N);
  for (std::size_t p = 0; p < N; ++p) {
    Axes& a = l.axes[p];
    const double x0 = static_cast<double>(p) * share, x1 = x0 + share;
    a.x = x[p];
    a.y = y[p];
    a.top = top;
    a.bottom = bottom;
    double widest;
    l.yticks[p] = fig->y_ticks(a.y, top, bottom, &widest);
    l.ylabel_baseline[p] = x0 + margin + font->ascent(label_pt);
    a.left = std::round(l.ylabel_baseline[p] + descent + 6 + widest + tick_pad +
                        tick_length);
    a.right = std::round(x1 - 20);
    // The last tick label stays inside the panel.
    for (int tries = 0; tries < 3; ++tries) {
      l.xticks[p] = fig->x_ticks(a.x, a.left, a.right);
      if (l.xticks[p].values.empty()) break;
      const double end = a.px(l.xticks[p].values.back()) +
                         font->width(l.xticks[p].labels.back(), tick_pt) / 2;
      if (end <= x1 - 4) break;
      a.right = std::round(a.right - (end - (x1 - 4)));
    }
  }
  return l;
}

// The two panels of korvath data's picture.
template <class Figure>
Layout make_layout(Figure* fig, const Range (&x)[2], const Range (&y)[2],
                   bool has_note) {
  return make_panels<2>(fig, figure_width, figure_height, x, y,
                        has_note ? 2 : 1);
}

// korvath capability's picture: three panels, 15.6 x 4.6 inches.
inline constexpr int capability_width = 1560, capability_height = 460;

}  // namespace korvath::cli::layout
