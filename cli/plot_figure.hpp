// SPDX-License-Identifier: MIT
// The command's pictures drawn once, whatever paints them: cairo
// (cairo_plot.cpp) or libpng and FreeType (png_plot.cpp). FigureBase holds
// what does not depend on the painting (words fitted into their room, the
// axes' ticks, frames and legends); each back end's Figure adds its font and
// four ways of painting, within a clip rectangle where one is given:
//   text(text, x, y, pt, paint, align[, upwards])
//   fill_rects(clip, rects, paint)
//   stroke_lines(clip, polylines, paint, width[, dashes])
//   fill_discs(clip, centres, radius, paint)
// This file decides what goes where; the back ends only paint it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "format.hpp"
#include "plot.hpp"
#include "plot_layout.hpp"

namespace korvath::cli {

// The colours of the pictures, named by what they paint.
enum class Paint {
  black,
  white,
  bar_fill,
  bar_edge,
  curve_red,
  dot_blue,
  limit_grey,
  target_green,
  legend_edge
};

// 0xrrggbb of each paint.
inline constexpr unsigned paint_rgb(Paint p) {
  switch (p) {
    case Paint::black:
      return 0x000000;
    case Paint::white:
      return 0xffffff;
    case Paint::bar_fill:
      return 0xc6d7ea;
    case Paint::bar_edge:
      return 0x5a7fa8;
    case Paint::curve_red:
      return 0xc0392b;
    case Paint::dot_blue:
      return 0x2c5d8f;
    case Paint::limit_grey:
      return 0x222222;
    case Paint::target_green:
      return 0x1e8449;
    case Paint::legend_edge:
      return 0xcccccc;
  }
  return 0;
}

namespace layout {

// What a figure draws the same whatever paints it: words fitted into their
// room, the axes' ticks, frames and legends. Self is the back end's Figure,
// which gives text(text, x, y, pt, paint, align[, upwards]), fill_rects,
// stroke_lines, fill_discs and whole() (its own rectangle); Font gives the
// measures width, line_height, cap_height, ascent and fit.
template <class Self, class Font>
class FigureBase {
 public:
  explicit FigureBase(Font* font) : font_(font) {}

  Font* font() { return font_; }

  // Text centred on x (upwards: on y) and fitted into [lo, hi] along it.
  void centred(const std::string& text, double x, double y, double pt,
               double lo, double hi, bool upwards = false) {
    std::string s = clean_utf8(text);
    const double c = upwards ? y : x;
    font_->fit(&s, &pt, 2 * std::min(c - lo, hi - c), min_pt);
    self()->text(s, x, y, pt, Paint::black, Align::centre, upwards);
  }

  Ticks y_ticks(const Range& y, double top, double bottom, double* widest) {
    return choose_y_ticks(font_, y, top, bottom, widest);
  }
  Ticks x_ticks(const Range& x, double left, double right) {
    return choose_x_ticks(font_, x, left, right);
  }

  // The spines on the pixel columns and rows of the frame, the ticks outside
  // it, and their labels.
  void frame(const Axes& a, const Ticks& xt, const Ticks& yt) {
    const double l = a.left, t = a.top, r = a.right, b = a.bottom;
    std::vector<Rect> marks = {{l, t, l + 1, b + 1},
                               {r, t, r + 1, b + 1},
                               {l + 1, t, r, t + 1},
                               {l + 1, b, r, b + 1}};
    const double cap = font_->cap_height(tick_pt);
    const double label_baseline = b + 1 + tick_length + tick_pad + cap;
    for (const double v : xt.values) {
      const double col = std::floor(a.px(v));
      if (col < l || col > r) continue;
      marks.push_back({col, b + 1, col + 1, b + 1 + tick_length});
    }
    for (const double v : yt.values) {
      const double row = std::floor(a.py(v));
      if (row < t || row > b) continue;
      marks.push_back({l - tick_length, row, l, row + 1});
    }
    self()->fill_rects(self()->whole(), marks, Paint::black);
    for (std::size_t i = 0; i < xt.values.size(); ++i) {
      const double col = std::floor(a.px(xt.values[i]));
      if (col < l || col > r) continue;
      self()->text(xt.labels[i], col + 0.5, label_baseline, tick_pt,
                   Paint::black, Align::centre);
    }
    for (std::size_t i = 0; i < yt.values.size(); ++i) {
      const double row = std::floor(a.py(yt.values[i]));
      if (row < t || row > b) continue;
      self()->text(yt.labels[i], l - tick_length - tick_pad,
                   row + 0.5 + cap / 2, tick_pt, Paint::black, Align::right);
    }
    if (!yt.annotation.empty()) {
      self()->text(yt.annotation, l, t - 5, tick_pt, Paint::black, Align::left);
    }
    if (!xt.annotation.empty()) {
      self()->text(xt.annotation, r + 1,
                   label_baseline + font_->line_height(tick_pt) + 2, tick_pt,
                   Paint::black, Align::right);
    }
  }

  Rect legend_box(const Axes& a, const std::vector<LegendEntry>& entries,
                  const Obstacles& obstacles,
                  std::initializer_list<Corner> corners, double* cost) {
    return choose_legend_box(font_, a, entries, obstacles, corners, cost);
  }

  // A legend without a frame in box: each entry's handle and its label.
  void legend(const Axes& a, const std::vector<LegendEntry>& entries,
              Rect box) {
    const double cap = font_->cap_height(label_pt);
    const double row = font_->line_height(label_pt);
    double y = box.top + legend_pad;
    for (const LegendEntry& e : entries) {
      const double mid = std::floor(y + row / 2) + 0.5;
      const double x0 = box.left + legend_pad, x1 = x0 + legend_handle;
      switch (e.handle) {
        case Handle::line:
          self()->stroke_lines(a.clip(), {{{x0, mid}, {x1, mid}}},
                               Paint::curve_red, density_width);
          break;
        case Handle::dashed:
          self()->stroke_lines(a.clip(), {{{x0, mid}, {x1, mid}}},
                               Paint::curve_red, line_width, dashes);
          break;
        case Handle::patch: {
          const Rect r{std::floor(x0) + 0.5, std::floor(mid - 0.35 * em) + 0.5,
                       std::floor(x1) + 0.5, std::floor(mid + 0.35 * em) + 0.5};
          self()->fill_rects(a.clip(), {r}, Paint::bar_fill);
          self()->stroke_lines(a.clip(),
                               {{{r.left, r.top},
                                 {r.right, r.top},
                                 {r.right, r.bottom},
                                 {r.left, r.bottom},
                                 {r.left, r.top}}},
                               Paint::bar_edge, bar_edge_width);
          break;
        }
        case Handle::dot:
          self()->fill_discs(a.clip(), {{(x0 + x1) / 2, mid}}, dot_radius,
                             Paint::dot_blue);
          break;
      }
      self()->text(e.label, x1 + legend_gap, mid + cap / 2, label_pt,
                   Paint::black, Align::left);
      y += row + legend_spacing;
    }
  }

 protected:
  Font* font_;

 private:
  Self* self() { return static_cast<Self*>(this); }
};

inline const std::vector<LegendEntry> left_legend = {
    {Handle::line, "fitted curve"}, {Handle::patch, "data"}};
inline const std::vector<LegendEntry> right_legend = {
    {Handle::dot, "data"}, {Handle::dashed, "standard normal"}};

// korvath data's picture onto a white figure_width x figure_height figure:
// the histogram with the fitted density, and the normal probability plot of
// the normal scores.
template <class Figure>
void draw_data_picture(Figure* fig, const PlotData& d) {
  // The histogram as a density: count / (n width).
  double n = 0;
  for (const double c : d.counts) n += c;
  std::vector<double> heights(d.counts.size(), 0);
  for (std::size_t i = 0; i < d.counts.size() && i + 1 < d.edges.size(); ++i) {
    const double w = d.edges[i + 1] - d.edges[i];
    // (count / n) / width: n times a width of 1e306 would overflow
    heights[i] = n > 0 && w > 0 ? d.counts[i] / n / w : 0;
  }
  const DensityLine line = density_line(d);

  // ---- data ranges ----
  Range x[2], y[2];
  for (const double e : d.edges) x[0].add(e);
  for (const double v : line.x) x[0].add(v);
  x[0] = x[0].padded(0.03);
  double tallest = 0, densest = 0;
  for (const double h : heights) tallest = std::max(tallest, h);
  for (const double v : line.y) densest = std::max(densest, v);
  // A density far above the bars next to a bound is cut off at the top
  // rather than flattening the histogram.
  y[0].add(0);
  y[0].add(1.05 * std::max(tallest, tallest > 0 ? std::min(densest, 3 * tallest)
                                                : densest));
  if (!(y[0].hi > 0)) y[0].hi = 1;
  const bool has_line = !d.expected.empty() && !d.scores.empty();
  double line_lo = 0, line_hi = 0;
  for (const double v : d.expected) x[1].add(v);
  for (const double v : d.scores) y[1].add(v);
  if (has_line) {
    line_lo = std::min(d.expected.front(), d.scores.front());
    line_hi = std::max(d.expected.back(), d.scores.back());
    for (Range* r : {&x[1], &y[1]}) {
      r->add(line_lo);
      r->add(line_hi);
    }
  }
  x[1] = x[1].padded(0.05);
  y[1] = y[1].padded(0.05);

  Layout l = make_layout(fig, x, y, !d.note.empty());

  // When the left legend would cover data in both upper corners, the frame
  // grows upwards (by at most a half) to free the emptier one.
  {
    const Axes& a = l.axes[0];
    Obstacles o;
    o.bars = bar_rects(a, d.edges, heights);
    o.points = line_pixels(a, line.x, line.y);
    double cost;
    fig->legend_box(a, left_legend, o,
                    {Corner::upper_right, Corner::upper_left}, &cost);
    if (cost > 0) {
      double best_hi = std::numeric_limits<double>::infinity();
      for (const Corner c : {Corner::upper_right, Corner::upper_left}) {
        const Rect box = fig->legend_box(a, left_legend, o, {c}, &cost);
        const auto data_x = [&](double px) {
          return a.x.lo +
                 (px - a.left - 0.5) / (a.right - a.left) * (a.x.hi - a.x.lo);
        };
        const double u0 = data_x(box.left), u1 = data_x(box.right);
        // The highest bar or point of the curve below the box.
        double m = 0;
        for (std::size_t i = 0; i < heights.size(); ++i) {
          if (d.edges[i] < u1 && d.edges[i + 1] > u0)
            m = std::max(m, heights[i]);
        }
        for (std::size_t i = 0; i < line.x.size(); ++i) {
          if (line.x[i] >= u0 && line.x[i] <= u1) {
            m = std::max(m, std::min(line.y[i], a.y.hi));
          }
        }
        const double share = (box.bottom + 4 - a.top) / (a.bottom - a.top);
        best_hi = std::min(best_hi, m / (1 - share));
      }
      if (best_hi > y[0].hi && best_hi <= 1.5 * y[0].hi) {
        y[0].hi = best_hi;
        l = make_layout(fig, x, y, !d.note.empty());
      }
    }
  }

  // ---- the histogram and the density ----
  const Axes& h = l.axes[0];
  Obstacles left;
  left.bars = bar_rects(h, d.edges, heights);
  left.points = line_pixels(h, line.x, line.y);
  fig->fill_rects(h.clip(), left.bars, Paint::bar_fill);
  std::vector<std::vector<Point>> edges;
  for (const Rect& r : left.bars) {
    edges.push_back({{r.left, r.bottom},
                     {r.left, r.top},
                     {r.right, r.top},
                     {r.right, r.bottom}});
  }
  fig->stroke_lines(h.clip(), edges, Paint::bar_edge, bar_edge_width);
  fig->stroke_lines(h.clip(), {left.points}, Paint::curve_red, density_width);

  // ---- the probability plot ----
  const Axes& q = l.axes[1];
  Obstacles right;
  if (has_line) {
    const Point a = q.at(line_lo, line_lo), b = q.at(line_hi, line_hi);
    fig->stroke_lines(q.clip(), {{a, b}}, Paint::curve_red, line_width, dashes);
    for (int k = 0; k <= 100; ++k) {
      right.points.push_back(
          {a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100});
    }
  }
  std::vector<Point> dots;
  for (std::size_t i = 0; i < d.expected.size() && i < d.scores.size(); ++i) {
    dots.push_back(q.at(d.expected[i], d.scores[i]));
  }
  fig->fill_discs(q.clip(), dots, dot_radius, Paint::dot_blue);
  right.points.insert(right.points.end(), dots.begin(), dots.end());

  // ---- frames, ticks, legends and words over the data ----
  for (int p = 0; p < 2; ++p) fig->frame(l.axes[p], l.xticks[p], l.yticks[p]);
  double cost;
  fig->legend(
      h, left_legend,
      fig->legend_box(h, left_legend, left,
                      {Corner::upper_right, Corner::upper_left}, &cost));
  fig->legend(
      q, right_legend,
      fig->legend_box(q, right_legend, right,
                      {Corner::upper_left, Corner::lower_right}, &cost));

  const double half = figure_width / 2.0;
  fig->centred(d.title, figure_width / 2.0, l.title_baseline, title_pt, margin,
               figure_width - margin);
  const char* const titles[2] = {
      "Histogram and fitted density",
      "Normal probability plot of the normal scores"};
  const char* const ylabels[2] = {"density",
                                  "normal score of the data under the curve"};
  const std::string xlabels[2] = {d.xlabel, "expected normal quantile"};
  for (int p = 0; p < 2; ++p) {
    const Axes& a = l.axes[p];
    const double x0 = p * half + margin, x1 = (p + 1) * half - margin;
    const double centre = (a.left + a.right + 1) / 2;
    fig->centred(titles[p], centre, l.axes_title_baseline, title_pt, x0, x1);
    fig->centred(ylabels[p], l.ylabel_baseline[p], (a.top + a.bottom + 1) / 2,
                 label_pt, a.top, a.bottom + 1, true);
    fig->centred(xlabels[p], centre, l.xlabel_baseline, label_pt, x0, x1);
    if (p == 1 && !d.note.empty()) {
      fig->centred(d.note, centre,
                   l.xlabel_baseline + fig->font()->line_height(label_pt),
                   label_pt, x0, x1);
    }
  }
}

// A white ground in a light frame under a legend: a limit's line or the
// points it must cover end at its edge instead of running through its
// words.
template <class Figure>
void backdrop(Figure* fig, const Axes& a, Rect box) {
  const Rect r{std::floor(box.left - 2) + 0.5, std::floor(box.top - 2) + 0.5,
               std::floor(box.right + 2) + 0.5,
               std::floor(box.bottom + 2) + 0.5};
  fig->fill_rects(a.clip(), {r}, Paint::white);
  fig->stroke_lines(a.clip(),
                    {{{r.left, r.top},
                      {r.right, r.top},
                      {r.right, r.bottom},
                      {r.left, r.bottom},
                      {r.left, r.top}}},
                    Paint::legend_edge, 1);
}

// The ranges of a probability plot: its quantiles and values.
inline void probability_ranges(const ProbabilityPanel& p, Range* x, Range* y) {
  for (const double v : p.expected) x->add(v);
  for (const double v : p.values) y->add(v);
  // A limit within half the values' span of them is shown too.
  const double span = y->hi - y->lo;
  for (const double v : {p.lsl, p.usl}) {
    if (v >= y->lo - span / 2 && v <= y->hi + span / 2) y->add(v);
  }
  *x = x->padded(0.05);
  *y = y->padded(0.05);
}

// Dots of the sorted values against the normal quantiles, the reference
// line values = mean + sd q across the frame, the legend, and the test's
// words in a white box in the lower right corner.
template <class Figure>
void draw_probability(Figure* fig, const Axes& q, const ProbabilityPanel& p,
                      const char* dots) {
  Obstacles obstacles;
  if (std::isfinite(p.mean) && std::isfinite(p.sd)) {
    const Point a = q.at(q.x.lo, p.mean + p.sd * q.x.lo);
    const Point b = q.at(q.x.hi, p.mean + p.sd * q.x.hi);
    fig->stroke_lines(q.clip(), {{a, b}}, Paint::curve_red, line_width, dashes);
    for (int k = 0; k <= 100; ++k) {
      obstacles.points.push_back(
          {a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100});
    }
  }
  // The limits across the frame, named at its right end.
  auto* font = fig->font();
  for (const auto& [v, name] : {std::pair<double, const char*>{p.lsl, "LSL"},
                                std::pair<double, const char*>{p.usl, "USL"}}) {
    if (!(v >= q.y.lo && v <= q.y.hi)) continue;
    const double row = std::floor(q.py(v)) + 0.5;
    fig->stroke_lines(q.clip(), {{{q.left, row}, {q.right, row}}},
                      Paint::limit_grey, line_width, dashes);
    // The name above the line, or below it where the frame's top is near.
    const double cap = font->cap_height(label_pt);
    const bool above = row - 4 - cap > q.top + 2;
    fig->text(name, q.right - 4, above ? row - 4 : row + 4 + cap, label_pt,
              Paint::limit_grey, Align::right);
    for (int k = 0; k <= 100; ++k) {
      obstacles.points.push_back({q.left + (q.right - q.left) * k / 100, row});
    }
  }
  std::vector<Point> centres;
  for (std::size_t i = 0; i < p.expected.size() && i < p.values.size(); ++i) {
    centres.push_back(q.at(p.expected[i], p.values[i]));
  }
  fig->fill_discs(q.clip(), centres, dot_radius, Paint::dot_blue);
  obstacles.points.insert(obstacles.points.end(), centres.begin(),
                          centres.end());
  // The legend, with the test's words as a last row without a handle.
  const std::vector<LegendEntry> entries = {
      {Handle::dot, dots},
      {Handle::dashed, "normal line (mean, sd estimated)"}};
  // The note's lines (split at newlines) are rows of the legend too.
  std::vector<LegendEntry> room = entries;
  std::vector<std::string> notes;
  for (std::size_t from = 0; from < p.note.size();) {
    const std::size_t end = std::min(p.note.find('\n', from), p.note.size());
    notes.push_back(clean_utf8(p.note.substr(from, end - from)));
    room.push_back({Handle::dot, notes.back()});
    from = end + 1;
  }
  double cost;
  const Rect box = fig->legend_box(
      q, room, obstacles, {Corner::upper_left, Corner::lower_right}, &cost);
  backdrop(fig, q, box);
  fig->legend(q, entries, box);
  const double row = font->line_height(label_pt);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double y =
        box.top + legend_pad +
        static_cast<double>(entries.size() + i) * (row + legend_spacing);
    fig->text(notes[i], box.left + legend_pad,
              std::floor(y + row / 2) + 0.5 + font->cap_height(label_pt) / 2,
              label_pt, Paint::black, Align::left);
  }
}

// korvath capability's picture onto a white capability_width x
// capability_height figure: the histogram with the curve's density and the
// limits, and the probability plots of the data and of their normal scores.
template <class Figure>
void draw_capability_picture(Figure* fig, const CapabilityPlotData& d) {
  const PlotData& hd = d.histogram;
  double n = 0;
  for (const double c : hd.counts) n += c;
  std::vector<double> heights(hd.counts.size(), 0);
  for (std::size_t i = 0; i < hd.counts.size() && i + 1 < hd.edges.size();
       ++i) {
    const double w = hd.edges[i + 1] - hd.edges[i];
    heights[i] = n > 0 && w > 0 ? hd.counts[i] / n / w : 0;
  }
  const DensityLine line = density_line(hd);

  Range x[3], y[3];
  for (const double e : hd.edges) x[0].add(e);
  for (const double v : hd.grid) x[0].add(v);
  // The limits within a span of the data are inside the frame; those
  // farther away are named at its edge.
  if (!hd.edges.empty()) {
    const double lo = hd.edges.front(), hi = hd.edges.back(), span = hi - lo;
    for (const double v : {d.lsl, d.usl, d.target}) {
      if (v >= lo - span && v <= hi + span) x[0].add(v);
    }
  }
  x[0] = x[0].padded(0.02);
  double tallest = 0, densest = 0;
  for (const double h : heights) tallest = std::max(tallest, h);
  for (const double v : line.y) densest = std::max(densest, v);
  y[0].add(0);
  // Room above the bars for the limits' names.
  y[0].add(1.2 * std::max(tallest, tallest > 0 ? std::min(densest, 3 * tallest)
                                               : densest));
  if (!(y[0].hi > 0)) y[0].hi = 1;
  probability_ranges(d.before, &x[1], &y[1]);
  probability_ranges(d.after, &x[2], &y[2]);
  Panels<3> l =
      make_panels<3>(fig, capability_width, capability_height, x, y, 1);
  // The offset or power of ten of a probability plot's values (data near
  // 1e9) would stand over the panel's title: it joins the axis label.
  std::string ylabels[3] = {"density", d.before.ylabel, d.after.ylabel};
  for (std::size_t p = 1; p < 3; ++p) {
    if (l.yticks[p].annotation.empty()) continue;
    ylabels[p] += " (" + l.yticks[p].annotation + ")";
    l.yticks[p].annotation.clear();
  }

  // ---- the histogram, the density and the limits ----
  const Axes& h = l.axes[0];
  const std::vector<Rect> bars = bar_rects(h, hd.edges, heights);
  fig->fill_rects(h.clip(), bars, Paint::bar_fill);
  std::vector<std::vector<Point>> edges;
  for (const Rect& r : bars) {
    edges.push_back({{r.left, r.bottom},
                     {r.left, r.top},
                     {r.right, r.top},
                     {r.right, r.bottom}});
  }
  fig->stroke_lines(h.clip(), edges, Paint::bar_edge, bar_edge_width);
  fig->stroke_lines(h.clip(), {line_pixels(h, line.x, line.y)},
                    Paint::curve_red, density_width);

  // A limit inside the frame is a vertical line named at its top; one
  // beyond it is named, with its value and an arrow, at that edge.
  struct Mark {
    double value;
    const char* name;
    Paint colour;
    bool leftwards;  // its name to the left of the line
  };
  const Mark marks[] = {{d.lsl, "LSL", Paint::limit_grey, false},
                        {d.usl, "USL", Paint::limit_grey, true},
                        {d.target, "target", Paint::target_green, false}};
  auto* font = fig->font();
  const double row = font->line_height(label_pt);
  const double cap = font->cap_height(label_pt);
  int outside_left = 0, outside_right = 0;
  for (const Mark& m : marks) {
    if (std::isnan(m.value)) continue;
    const double px = std::floor(h.px(m.value)) + 0.5;
    const double baseline = h.top + 4 + cap + (m.name[0] == 't' ? row : 0);
    if (px >= h.left + 1 && px <= h.right) {
      fig->stroke_lines(
          h.clip(), {{{px, h.top}, {px, h.bottom}}}, m.colour, line_width,
          m.name[0] == 't' ? std::vector<double>{line_width, 2 * line_width}
                           : dashes);
      const double wide = font->width(m.name, label_pt);
      const bool leftwards =
          m.leftwards ? px - wide - 4 > h.left + 1 : px + wide + 4 > h.right;
      fig->text(m.name, leftwards ? px - 4 : px + 4, baseline, label_pt,
                m.colour, leftwards ? Align::right : Align::left);
    } else {
      const bool beyond_left = px < h.left + 1;
      int& count = beyond_left ? outside_left : outside_right;
      const std::string text =
          beyond_left ? "\u2190 " + std::string(m.name) + " " + num(m.value)
                      : std::string(m.name) + " " + num(m.value) + " \u2192";
      const double at_y = h.top + 4 + cap + count * row;
      fig->text(text, beyond_left ? h.left + 5 : h.right - 4, at_y, label_pt,
                m.colour, beyond_left ? Align::left : Align::right);
      ++count;
    }
  }

  // ---- the probability plots ----
  draw_probability(fig, l.axes[1], d.before, "data");
  draw_probability(fig, l.axes[2], d.after, "normal scores");

  // ---- frames, ticks, the legend and words ----
  for (std::size_t p = 0; p < 3; ++p) {
    fig->frame(l.axes[p], l.xticks[p], l.yticks[p]);
  }
  const double share = capability_width / 3.0;
  fig->centred(d.title, capability_width / 2.0, l.title_baseline, title_pt,
               margin, capability_width - margin);
  // The histogram's title names the curve, in place of a legend that
  // would hide the limits' names.
  const std::string titles[3] = {
      "The data, " +
          (d.curve_label.empty() ? std::string("the fitted curve")
                                 : d.curve_label) +
          ", the limits",
      d.before.title, d.after.title};
  const std::string xlabels[3] = {hd.xlabel, "expected normal quantile",
                                  "expected normal quantile"};
  for (std::size_t p = 0; p < 3; ++p) {
    const Axes& a = l.axes[p];
    const double x0 = static_cast<double>(p) * share + margin;
    const double x1 = static_cast<double>(p + 1) * share - margin;
    const double centre = (a.left + a.right + 1) / 2;
    fig->centred(titles[p], centre, l.axes_title_baseline, title_pt, x0, x1);
    fig->centred(ylabels[p], l.ylabel_baseline[p], (a.top + a.bottom + 1) / 2,
                 label_pt, a.top, a.bottom + 1, true);
    fig->centred(xlabels[p], centre, l.xlabel_baseline, label_pt, x0, x1);
  }
}

}  // namespace layout
}  // namespace korvath::cli
