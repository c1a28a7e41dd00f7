// SPDX-License-Identifier: MIT
// The picture of a fit drawn natively where cairo is missing (a machine with
// libpng and FreeType but not libcairo2-dev): the histogram with the fitted
// density on the left, the normal probability plot of the normal scores on
// the right, with titles, axis labels, ticks and legends, as an RGB PNG.
// PNG only; SVG and PDF need cairo (cairo_plot.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "canvas.hpp"
#include "plot.hpp"
#include "plot_layout.hpp"
#include "ticks.hpp"

namespace korvath::cli {

// ---- the figure ----

namespace {

using namespace layout;

const Rgb black = hex(0x000000);
const Rgb white = hex(0xffffff);
const Rgb bar_fill = hex(0xc6d7ea);
const Rgb bar_edge = hex(0x5a7fa8);
const Rgb curve_red = hex(0xc0392b);
const Rgb dot_blue = hex(0x2c5d8f);

// Pairs one canvas with a borrowed font and holds the drawing steps that both pictures share. The
// font is not owned, so it must outlive the figure; both callers declare their font before the
// figure for this.
class Figure {
 public:
  explicit Figure(Font* font)
      : font_(font), canvas_(figure_width, figure_height, white) {}
  Figure(Font* font, int width, int height)
      : font_(font), canvas_(width, height, white) {}

  Canvas& canvas() { return canvas_; }

  // Text centred on x (upwards: on y) and fitted into [lo, hi] along it.
  void centred(std::string s, double x, double y, double pt, double lo,
               double hi, bool upwards = false) {
    // The text can only spread evenly from its centre, so the room is twice the distance to the
    // nearer end: centre 300 in [20, 500] gives 2 * min(280, 200) = 400. Both s and pt go to fit
    // by pointer and may change there, which is why they are copies.
    const double c = upwards ? y : x;
    font_->fit(&s, &pt, 2 * std::min(c - lo, hi - c), min_pt);
    font_->draw(&canvas_, s, x, y, pt, black, Align::centre, upwards);
  }

  // Chooses ticks for the vertical axis of a frame from top to bottom and
  // returns the width of its widest label.
  Ticks y_ticks(const Range& y, double top, double bottom, double* widest) {
    // Labels stand one above the other here, so the room they need is a line height and a small
    // gap, whatever their text.
    const double spacing_needed = font_->line_height(tick_pt) + 4;
    Ticks t;
    // Starts with about one tick in 40 pixels (400 pixels give a count of 10) and lowers the count
    // until neighbouring labels keep clear. If not even a count of 1 gives enough room, that last
    // attempt is kept.
    for (int count = static_cast<int>((bottom - top) / 40); count >= 1;
         --count) {
      t = axis_ticks(y.lo, y.hi, count);
      // With fewer than two ticks there is no step to measure and nothing to collide with.
      if (t.values.size() < 2) break;
      const double step = t.values[1] - t.values[0];
      // The step in pixels: a step of 0.1 on a range of 0.5 over 400 pixels is 80 pixels.
      if (step / (y.hi - y.lo) * (bottom - top) >= spacing_needed) break;
    }
    *widest = 0;
    for (const std::string& l : t.labels) {
      *widest = std::max(*widest, font_->width(l, tick_pt));
    }
    return t;
  }

  // The same search as in y_ticks, but labels stand side by side, so the room needed depends on
  // their text. A new step can bring longer labels, hence the widest is measured again for each
  // count.
  Ticks x_ticks(const Range& x, double left, double right) {
    Ticks t;
    for (int count = static_cast<int>((right - left) / 45); count >= 1;
         --count) {
      t = axis_ticks(x.lo, x.hi, count);
      if (t.values.size() < 2) break;
      double widest = 0;
      for (const std::string& l : t.labels) {
        widest = std::max(widest, font_->width(l, tick_pt));
      }
      const double step = t.values[1] - t.values[0];
      // The 12 pixels are the least gap between two labels if both are as wide as the widest.
      if (step / (x.hi - x.lo) * (right - left) >= widest + 12) break;
    }
    return t;
  }

  // Draws the box, the tick marks and the tick labels. The sides are filled rectangles one pixel
  // thick starting at left, top, right and bottom, so the outer edges lie at right + 1 and bottom
  // + 1; the centring of titles counts on this.
  void frame(const Axes& a, const Ticks& xt, const Ticks& yt) {
    const double l = a.left, t = a.top, r = a.right, b = a.bottom;
    canvas_.begin({0, 0, 1.0 * figure_width, 1.0 * figure_height});
    canvas_.add_rect({l, t, l + 1, b + 1});
    canvas_.add_rect({r, t, r + 1, b + 1});
    canvas_.add_rect({l, t, r + 1, t + 1});
    canvas_.add_rect({l, b, r + 1, b + 1});
    const double cap = font_->cap_height(tick_pt);
    // Text is placed by its baseline, so the height of a capital is added to the tick and its
    // padding to keep the label's top below them.
    const double label_baseline = b + 1 + tick_length + tick_pad + cap;
    for (std::size_t i = 0; i < xt.values.size(); ++i) {
      // Rounding down puts the mark on one whole pixel column, as sharp as the frame itself. Ticks
      // outside the frame are skipped, and the label loop repeats the same test so that no label
      // appears without its mark.
      const double col = std::floor(a.px(xt.values[i]));
      if (col < l || col > r) continue;
      canvas_.add_rect({col, b + 1, col + 1, b + 1 + tick_length});
    }
    for (std::size_t i = 0; i < yt.values.size(); ++i) {
      const double row = std::floor(a.py(yt.values[i]));
      if (row < t || row > b) continue;
      canvas_.add_rect({l - tick_length, row, l, row + 1});
    }
    // The sides and marks were gathered as one shape and are filled here in one go; the labels are
    // drawn after that shape is closed.
    canvas_.end(black);
    for (std::size_t i = 0; i < xt.values.size(); ++i) {
      const double col = std::floor(a.px(xt.values[i]));
      if (col < l || col > r) continue;
      font_->draw(&canvas_, xt.labels[i], col + 0.5, label_baseline, tick_pt,
                  black, Align::centre);
    }
    for (std::size_t i = 0; i < yt.values.size(); ++i) {
      const double row = std::floor(a.py(yt.values[i]));
      if (row < t || row > b) continue;
      // Half a capital's height below the middle of the row centres the label on its mark: row 100
      // with capitals 8 high gives a baseline of 104.5.
      font_->draw(&canvas_, yt.labels[i], l - tick_length - tick_pad,
                  row + 0.5 + cap / 2, tick_pt, black, Align::right);
    }
    // The annotation belongs to the whole axis (an offset or power of ten for its labels), so it
    // stands outside the frame, here above the top left corner and for the other axis below the
    // tick labels.
    if (!yt.annotation.empty()) {
      font_->draw(&canvas_, yt.annotation, l, t - 5, tick_pt, black,
                  Align::left);
    }
    if (!xt.annotation.empty()) {
      font_->draw(&canvas_, xt.annotation, r + 1,
                  label_baseline + font_->line_height(tick_pt) + 2, tick_pt,
                  black, Align::right);
    }
  }

  // The size of a legend without a frame, and the box for it in the corner
  // of the frame where it hides the least of the data (the first of equals
  // in the order given), with what it hides in *cost.
  Rect legend_box(const Axes& a, const std::vector<LegendEntry>& entries,
                  const Obstacles& obstacles,
                  std::initializer_list<Corner> corners, double* cost) {
    // Every row reserves a handle and a gap before its text, so the widest label alone decides the
    // width of the box.
    double text_width = 0;
    for (const LegendEntry& e : entries) {
      text_width = std::max(text_width, font_->width(e.label, label_pt));
    }
    const double w = 2 * legend_pad + legend_handle + legend_gap + text_width;
    // Rows have one gap fewer than there are entries, so the list must hold at least one. The row
    // height and gap must stay the same as those legend steps by, or the words leave the box.
    const double h =
        2 * legend_pad +
        static_cast<double>(entries.size()) * font_->line_height(label_pt) +
        static_cast<double>(entries.size() - 1) * legend_spacing;
    Rect best{};
    *cost = std::numeric_limits<double>::infinity();
    for (const Corner c : corners) {
      const bool right = c == Corner::upper_right || c == Corner::lower_right;
      const bool upper = c == Corner::upper_right || c == Corner::upper_left;
      // The left and top sides of the frame take up the pixel after their coordinate, hence the
      // extra 1 there; the right and bottom sides begin at theirs and need none.
      const double x0 =
          right ? a.right - legend_inset - w : a.left + 1 + legend_inset;
      const double y0 =
          upper ? a.top + 1 + legend_inset : a.bottom - legend_inset - h;
      const Rect box{x0, y0, x0 + w, y0 + h};
      const double c_cost = obstacles.cost(box);
      // The strict comparison keeps the earlier corner on a tie, so the order of the list is the
      // caller's preference. If no cost is finite, the empty box is returned.
      if (c_cost < *cost) {
        *cost = c_cost;
        best = box;
      }
    }
    return best;
  }

  void legend(const Axes& a, const std::vector<LegendEntry>& entries,
              Rect box) {
    // Rows are laid from the top of the box at the pitch legend_box measured with. The box may be
    // taller than these entries need: draw_probability leaves room below them for its notes.
    const double cap = font_->cap_height(label_pt);
    const double row = font_->line_height(label_pt);
    double y = box.top + legend_pad;
    for (const LegendEntry& e : entries) {
      // The middle of a pixel row, so that thin lines come out sharp: y = 20 with a row of 15
      // gives 27.5, which stays 27.5.
      const double mid = std::floor(y + row / 2) + 0.5;
      const double x0 = box.left + legend_pad, x1 = x0 + legend_handle;
      // Opens the shape that each case below must close with its own colour; a patch needs a
      // second shape, since its edge has another colour than its fill.
      canvas_.begin(a.clip());
      switch (e.handle) {
        case Handle::line:
          canvas_.add_segment({x0, mid}, {x1, mid}, density_width);
          canvas_.end(curve_red);
          break;
        case Handle::dashed:
          canvas_.add_polyline({{x0, mid}, {x1, mid}}, line_width, dashes);
          canvas_.end(curve_red);
          break;
        case Handle::patch: {
          // A small bar reaching 0.35 em above and below the middle of the row. Its corners lie on
          // pixel centres, so the outline drawn through them stays crisp.
          const Rect r{std::floor(x0) + 0.5, std::floor(mid - 0.35 * em) + 0.5,
                       std::floor(x1) + 0.5, std::floor(mid + 0.35 * em) + 0.5};
          canvas_.add_rect(r);
          canvas_.end(bar_fill);
          canvas_.begin(a.clip());
          canvas_.add_polyline({{r.left, r.top},
                                {r.right, r.top},
                                {r.right, r.bottom},
                                {r.left, r.bottom},
                                {r.left, r.top}},
                               bar_edge_width);
          canvas_.end(bar_edge);
          break;
        }
        case Handle::dot:
          canvas_.add_disc({(x0 + x1) / 2, mid}, dot_radius);
          canvas_.end(dot_blue);
          break;
      }
      font_->draw(&canvas_, e.label, x1 + legend_gap, mid + cap / 2, label_pt,
                  black, Align::left);
      y += row + legend_spacing;
    }
  }

  Font* font() { return font_; }

 private:
  Font* font_;
  Canvas canvas_;
};

// The density curve in pixels. Far above the frame the curve is clipped; a
// bounded coordinate keeps its segments short.
std::vector<Point> curve_points(const Axes& a, const PlotData& d) {
  std::vector<Point> curve;
  // One full height of the axis is allowed beyond either end. On an axis from 0 to 2 a density of
  // 500 becomes 4, which is still above the frame, so the curve leaves through the top.
  const double span = a.y.hi - a.y.lo;
  const DensityLine line = density_line(d);  // inside the curve's support
  for (std::size_t i = 0; i < line.x.size(); ++i) {
    curve.push_back(
        a.at(line.x[i], std::clamp(line.y[i], a.y.lo - span, a.y.hi + span)));
  }
  return curve;
}

// The order is that of the rows. The same list is given to legend_box for measuring and to legend
// for drawing, which keeps the box and its contents in step.
const std::vector<LegendEntry> left_legend = {{Handle::line, "fitted curve"},
                                              {Handle::patch, "data"}};
const std::vector<LegendEntry> right_legend = {
    {Handle::dot, "data"}, {Handle::dashed, "standard normal"}};

}  // namespace

// Ranges are gathered first, then turned into a layout, and only then is anything painted. Later
// paint covers earlier paint, so the order is bars, curve, line, dots, frames, legends and words.
// On failure it returns false with the reason in *error.
bool draw(const PlotData& d, const std::string& path, std::string* error) {
  // The format is settled before the font is opened, so a path that cannot be served is reported
  // first and no drawing is wasted on it.
  const PictureFormat format = picture_format(path);
  if (format == PictureFormat::none) {
    *error = format_refused(path);
    return false;
  }
  if (format != PictureFormat::png) {
    *error = "--plot: '" + path +
             "': this build draws PNG only; SVG and PDF need cairo "
             "(Debian's libcairo2-dev)";
    return false;
  }
  std::unique_ptr<Font> font = Font::open(error);
  if (!font) return false;
  Figure fig(font.get());
  Canvas& canvas = fig.canvas();

  // The histogram as a density: count / (n width).
  double n = 0;
  for (const double c : d.counts) n += c;
  std::vector<double> heights(d.counts.size(), 0);
  for (std::size_t i = 0; i < d.counts.size(); ++i) {
    // Bin i lies between edges i and i + 1, so there must be one more edge than counts. As an
    // example, 20 of 100 values in a bin 0.5 wide give 20 / 100 / 0.5 = 0.4.
    const double w = d.edges[i + 1] - d.edges[i];
    // (count / n) / width: n times a width of 1e306 would overflow
    heights[i] = n > 0 && w > 0 ? d.counts[i] / n / w : 0;
  }

  // ---- data ranges ----
  Range x[2], y[2];
  for (const double e : d.edges) x[0].add(e);
  for (const double g : d.grid) x[0].add(g);
  x[0] = x[0].padded(0.03);
  double tallest = 0, densest = 0;
  for (const double h : heights) tallest = std::max(tallest, h);
  for (const double v : d.density) {
    // A density can be infinite at a bound; letting it in would make the axis infinite.
    if (std::isfinite(v)) densest = std::max(densest, v);
  }
  // A density far above the bars next to a bound is cut off at the top
  // rather than flattening the histogram.
  y[0].add(0);
  // With bars up to 0.4 and a density up to 5, the curve counts only up to 3 * 0.4 = 1.2, and the
  // axis ends at 1.05 * 1.2 = 1.26. Without bars the density alone decides.
  y[0].add(1.05 * std::max(tallest, tallest > 0 ? std::min(densest, 3 * tallest)
                                                : densest));
  // Without counts and density the axis would have no height, and mapping to pixels would divide
  // by zero. The negated test also catches a NaN.
  if (!(y[0].hi > 0)) y[0].hi = 1;
  const bool has_line = !d.expected.empty() && !d.scores.empty();
  double line_lo = 0, line_hi = 0;
  for (const double v : d.expected) x[1].add(v);
  for (const double v : d.scores) y[1].add(v);
  if (has_line) {
    // The first and last elements are taken as the extremes, so both lists must be in ascending
    // order. Expected values from -2.3 to 2.3 and scores from -1.8 to 2.9 give a line from -2.3 to
    // 2.9.
    line_lo = std::min(d.expected.front(), d.scores.front());
    line_hi = std::max(d.expected.back(), d.scores.back());
    // The line is y = x, so its ends belong to both axes; added to each, they keep the whole line
    // inside the frame.
    for (Range* r : {&x[1], &y[1]}) {
      r->add(line_lo);
      r->add(line_hi);
    }
  }
  x[1] = x[1].padded(0.05);
  y[1] = y[1].padded(0.05);

  Layout l = make_layout(&fig, x, y, !d.note.empty());

  // When the left legend would cover data in both upper corners, the frame
  // grows upwards (by at most a half) to free the emptier one.
  {
    // This refers into l and so changes when l is assigned at the end of the block; nothing may
    // read it as the old axes after that.
    const Axes& a = l.axes[0];
    Obstacles o;
    o.bars = bar_rects(a, d.edges, heights);
    o.points = curve_points(a, d);
    double cost;
    // Only the cost matters here, and the box is dropped. Zero means that one of the corners hides
    // nothing and the axis can stay as it is.
    fig.legend_box(a, left_legend, o, {Corner::upper_right, Corner::upper_left},
                   &cost);
    if (cost > 0) {
      double best_hi = std::numeric_limits<double>::infinity();
      for (const Corner c : {Corner::upper_right, Corner::upper_left}) {
        // A list of one corner forces the box there, so each corner can be judged on its own.
        const Rect box = fig.legend_box(a, left_legend, o, {c}, &cost);
        // From a pixel back to a data value: left + 0.5 gives the low end of the range and right +
        // 0.5 the high end.
        const auto data_x = [&](double px) {
          return a.x.lo +
                 (px - a.left - 0.5) / (a.right - a.left) * (a.x.hi - a.x.lo);
        };
        const double u0 = data_x(box.left), u1 = data_x(box.right);
        // The highest bar or point of the curve below the box.
        double m = 0;
        for (std::size_t i = 0; i < heights.size(); ++i) {
          // A bar counts as soon as a part of it lies under the box, even if its middle does not.
          if (d.edges[i] < u1 && d.edges[i + 1] > u0)
            m = std::max(m, heights[i]);
        }
        for (std::size_t i = 0; i < d.grid.size() && i < d.density.size();
             ++i) {
          if (d.grid[i] >= u0 && d.grid[i] <= u1 &&
              std::isfinite(d.density[i])) {
            // The curve is cut off at the top of the frame anyway, so a peak beyond it must not
            // ask for more room than that.
            m = std::max(m, std::min(d.density[i], a.y.hi));
          }
        }
        // The part of the frame's height taken by the box and a gap of 4 pixels. If that is 0.25
        // and the highest data below is 0.6, an axis up to 0.6 / 0.75 = 0.8 leaves the top quarter
        // free. This relies on the axis starting at 0.
        const double share = (box.bottom + 4 - a.top) / (a.bottom - a.top);
        best_hi = std::min(best_hi, m / (1 - share));
      }
      // If the growth needed is above a half, the axis keeps its height and the legend later takes
      // the corner with the lower cost.
      if (best_hi > y[0].hi && best_hi <= 1.5 * y[0].hi) {
        y[0].hi = best_hi;
        // Ticks and axes were made from the old range, so a changed range needs a whole new
        // layout.
        l = make_layout(&fig, x, y, !d.note.empty());
      }
    }
  }

  // ---- the histogram and the density ----
  const Axes& h = l.axes[0];
  // Computed again rather than taken from the block above, because the layout may have changed
  // there.
  Obstacles left;
  left.bars = bar_rects(h, d.edges, heights);
  left.points = curve_points(h, d);
  canvas.begin(h.clip());
  for (const Rect& r : left.bars) canvas.add_rect(r);
  canvas.end(bar_fill);
  // The outlines form a second pass over the bars; drawn together with the fills, an edge could be
  // painted over by the neighbouring bar.
  canvas.begin(h.clip());
  for (const Rect& r : left.bars) {
    // Three sides only: the outline is left open at the bottom, where the frame's own line closes
    // it.
    canvas.add_polyline({{r.left, r.bottom},
                         {r.left, r.top},
                         {r.right, r.top},
                         {r.right, r.bottom}},
                        bar_edge_width);
  }
  canvas.end(bar_edge);
  canvas.begin(h.clip());
  canvas.add_polyline(left.points, density_width);
  canvas.end(curve_red);

  // ---- the probability plot ----
  const Axes& q = l.axes[1];
  Obstacles right;
  if (has_line) {
    const Point a = q.at(line_lo, line_lo), b = q.at(line_hi, line_hi);
    canvas.begin(q.clip());
    canvas.add_polyline({a, b}, line_width, dashes);
    canvas.end(curve_red);
    // The cost of a legend box is found from bars and points, so the line is represented by 101
    // points evenly spread from end to end. With its two ends alone, a box across its middle would
    // seem free.
    for (int k = 0; k <= 100; ++k) {
      right.points.push_back(
          {a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100});
    }
  }
  // The dots come after the line so that they stay visible where they lie on it, and each is noted
  // as an obstacle for the legend.
  canvas.begin(q.clip());
  for (std::size_t i = 0; i < d.expected.size() && i < d.scores.size(); ++i) {
    const Point c = q.at(d.expected[i], d.scores[i]);
    canvas.add_disc(c, dot_radius);
    right.points.push_back(c);
  }
  canvas.end(dot_blue);

  // ---- frames, ticks, legends and words over the data ----
  for (int p = 0; p < 2; ++p) fig.frame(l.axes[p], l.xticks[p], l.yticks[p]);
  // Filled by legend_box but not needed here; only the boxes are used.
  double cost;
  // These are the same two corners the axis was raised for, so the room gained above is found
  // again here.
  fig.legend(h, left_legend,
             fig.legend_box(h, left_legend, left,
                            {Corner::upper_right, Corner::upper_left}, &cost));
  // Sorted scores against sorted quantiles rise from the lower left to the upper right, so the two
  // other corners are the ones offered.
  fig.legend(q, right_legend,
             fig.legend_box(q, right_legend, right,
                            {Corner::upper_left, Corner::lower_right}, &cost));

  const double half = figure_width / 2.0;
  fig.centred(d.title, figure_width / 2.0, l.title_baseline, title_pt, margin,
              figure_width - margin);
  const char* const titles[2] = {
      "Histogram and fitted density",
      "Normal probability plot of the normal scores"};
  const char* const ylabels[2] = {"density",
                                  "normal score of the data under the curve"};
  const std::string xlabels[2] = {d.xlabel, "expected normal quantile"};
  for (int p = 0; p < 2; ++p) {
    const Axes& a = l.axes[p];
    // Each panel's words stay within its own half of the picture: with halves of 500 and a margin
    // of 10, the second panel gets 510 to 990.
    const double x0 = p * half + margin, x1 = (p + 1) * half - margin;
    // The 1 accounts for the thickness of the right side, so this is the middle between the outer
    // edges of the frame.
    const double centre = (a.left + a.right + 1) / 2;
    fig.centred(titles[p], centre, l.axes_title_baseline, title_pt, x0, x1);
    // Running upwards, the label has its baseline as x and is fitted between the top and bottom of
    // the frame instead of the panel's sides.
    fig.centred(ylabels[p], l.ylabel_baseline[p], (a.top + a.bottom + 1) / 2,
                label_pt, a.top, a.bottom + 1, true);
    fig.centred(xlabels[p], centre, l.xlabel_baseline, label_pt, x0, x1);
    if (p == 1 && !d.note.empty()) {
      // One line below the axis label of the second panel. The layout was told whether there is a
      // note, so both must go by the same test.
      fig.centred(d.note, centre,
                  l.xlabel_baseline + font->line_height(label_pt), label_pt, x0,
                  x1);
    }
  }
  return canvas.write_png(path, error);
}

// ---- the picture of korvath capability ----

namespace {

const Rgb limit_grey = hex(0x222222);
const Rgb target_green = hex(0x1e8449);
const Rgb legend_edge = hex(0xcccccc);

// A white ground in a light frame under a legend, so that a limit's line
// ends at its edge instead of running through its words.
void backdrop(Canvas* canvas, const Axes& a, Rect box) {
  // The ground reaches 2 pixels beyond the legend on each side, on pixel centres for a sharp
  // frame. It covers what is already there, so it must come after the data and limits and before
  // the legend's words.
  const Rect r{std::floor(box.left - 2) + 0.5, std::floor(box.top - 2) + 0.5,
               std::floor(box.right + 2) + 0.5,
               std::floor(box.bottom + 2) + 0.5};
  canvas->begin(a.clip());
  canvas->add_rect(r);
  canvas->end(white);
  canvas->begin(a.clip());
  canvas->add_polyline({{r.left, r.top},
                        {r.right, r.top},
                        {r.right, r.bottom},
                        {r.left, r.bottom},
                        {r.left, r.top}},
                       1);
  canvas->end(legend_edge);
}

void probability_ranges(const ProbabilityPanel& p, Range* x, Range* y) {
  for (const double v : p.expected) x->add(v);
  for (const double v : p.values) y->add(v);
  // A limit within half the values' span of them is shown too.
  const double span = y->hi - y->lo;
  // The span is taken before any limit is added, so one limit cannot widen the tolerance for the
  // next. For values from 10 to 20 an upper limit of 25 is shown and one of 26 is not. A NaN fails
  // both comparisons and is left out.
  for (const double v : {p.lsl, p.usl}) {
    if (v >= y->lo - span / 2 && v <= y->hi + span / 2) y->add(v);
  }
  *x = x->padded(0.05);
  *y = y->padded(0.05);
}

// Dots of the sorted values against the normal quantiles, the line values =
// mean + sd q, the limits across the frame, and the legend with the test's
// words as its last row.
void draw_probability(Figure* fig, const Axes& q, const ProbabilityPanel& p,
                      const char* dots) {
  Canvas& canvas = fig->canvas();
  Font* font = fig->font();
  Obstacles obstacles;
  // Without a finite mean and sd there is no line, but the dots, limits and legend are still
  // drawn.
  if (std::isfinite(p.mean) && std::isfinite(p.sd)) {
    // The line runs over the full width of the frame, and the clip cuts off what rises or falls
    // beyond it.
    const Point a = q.at(q.x.lo, p.mean + p.sd * q.x.lo);
    const Point b = q.at(q.x.hi, p.mean + p.sd * q.x.hi);
    canvas.begin(q.clip());
    canvas.add_polyline({a, b}, line_width, dashes);
    canvas.end(curve_red);
    for (int k = 0; k <= 100; ++k) {
      obstacles.points.push_back(
          {a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100});
    }
  }
  for (const auto& [v, name] : {std::pair<double, const char*>{p.lsl, "LSL"},
                                std::pair<double, const char*>{p.usl, "USL"}}) {
    // Written as a negation so that a NaN is skipped as well as a limit outside the frame.
    if (!(v >= q.y.lo && v <= q.y.hi)) continue;
    const double row = std::floor(q.py(v)) + 0.5;
    canvas.begin(q.clip());
    canvas.add_polyline({{q.left, row}, {q.right, row}}, line_width, dashes);
    canvas.end(limit_grey);
    const double cap = font->cap_height(label_pt);
    // The name stands above its line unless it would touch the top of the frame. With the top at
    // 50 and capitals 8 high, a line at 60.5 has its name below, at a baseline of 72.5.
    const bool above = row - 4 - cap > q.top + 2;
    font->draw(&canvas, name, q.right - 4, above ? row - 4 : row + 4 + cap,
               label_pt, limit_grey, Align::right);
    // The limit's line counts as an obstacle too, so the legend prefers a corner it does not
    // cross.
    for (int k = 0; k <= 100; ++k) {
      obstacles.points.push_back({q.left + (q.right - q.left) * k / 100, row});
    }
  }
  canvas.begin(q.clip());
  for (std::size_t i = 0; i < p.expected.size() && i < p.values.size(); ++i) {
    const Point c = q.at(p.expected[i], p.values[i]);
    canvas.add_disc(c, dot_radius);
    obstacles.points.push_back(c);
  }
  canvas.end(dot_blue);
  const std::vector<LegendEntry> entries = {
      {Handle::dot, dots},
      {Handle::dashed, "normal line (mean, sd estimated)"}};
  // The note's lines (split at newlines) are rows of the legend too.
  std::vector<LegendEntry> room = entries;
  std::vector<std::string> notes;
  // A last line without a newline ends at the end of the text. A trailing newline adds no row,
  // while an empty line in the middle stays as an empty row.
  for (std::size_t from = 0; from < p.note.size();) {
    const std::size_t end = std::min(p.note.find('\n', from), p.note.size());
    notes.push_back(clean_utf8(p.note.substr(from, end - from)));
    // The handle is only a placeholder: room is used for measuring and never drawn, so a note gets
    // no dot in front of it.
    room.push_back({Handle::dot, notes.back()});
    from = end + 1;
  }
  double cost;
  // Measured with the notes included, but only the entries are passed to legend; the rows left
  // over are filled by the loop at the end.
  const Rect box = fig->legend_box(
      q, room, obstacles, {Corner::upper_left, Corner::lower_right}, &cost);
  backdrop(&canvas, q, box);
  fig->legend(q, entries, box);
  const double row = font->line_height(label_pt);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Continues the rows where legend stopped: with two entries the first note is row 2, two
    // pitches below the first. The pitch must remain the one used in legend.
    const double y =
        box.top + legend_pad +
        static_cast<double>(entries.size() + i) * (row + legend_spacing);
    // Notes start at the handles' column, and the box was measured with a handle before each text,
    // so they fit with room to spare.
    font->draw(&canvas, notes[i], box.left + legend_pad,
               std::floor(y + row / 2) + 0.5 + font->cap_height(label_pt) / 2,
               label_pt, black, Align::left);
  }
}

}  // namespace

// The same stages as in draw, with three panels: the histogram with its limits, then a probability
// plot for each of d.before and d.after. Each panel has its own ranges.
bool draw_capability(const CapabilityPlotData& d, const std::string& path,
                     std::string* error) {
  const PictureFormat format = picture_format(path);
  if (format == PictureFormat::none) {
    *error = format_refused(path);
    return false;
  }
  if (format != PictureFormat::png) {
    *error = "--plot: '" + path +
             "': this build draws PNG only; SVG and PDF need cairo "
             "(Debian's libcairo2-dev)";
    return false;
  }
  std::unique_ptr<Font> font = Font::open(error);
  if (!font) return false;
  Figure fig(font.get(), capability_width, capability_height);
  Canvas& canvas = fig.canvas();

  const PlotData& hd = d.histogram;
  double n = 0;
  for (const double c : hd.counts) n += c;
  std::vector<double> heights(hd.counts.size(), 0);
  for (std::size_t i = 0; i < hd.counts.size() && i + 1 < hd.edges.size();
       ++i) {
    const double w = hd.edges[i + 1] - hd.edges[i];
    heights[i] = n > 0 && w > 0 ? hd.counts[i] / n / w : 0;
  }
  Range x[3], y[3];
  for (const double e : hd.edges) x[0].add(e);
  for (const double v : hd.grid) x[0].add(v);
  // The limits within a span of the data are inside the frame; those
  // farther away are named at its edge.
  if (!hd.edges.empty()) {
    const double lo = hd.edges.front(), hi = hd.edges.back(), span = hi - lo;
    for (const double v : {d.lsl, d.usl, d.target}) {
      // With edges from 10 to 20 a limit from 0 to 30 widens the axis to include it; one at 31
      // does not and is later written at the edge with an arrow. An absent limit is NaN and fails
      // the test.
      if (v >= lo - span && v <= hi + span) x[0].add(v);
    }
  }
  x[0] = x[0].padded(0.02);
  double tallest = 0, densest = 0;
  for (const double h : heights) tallest = std::max(tallest, h);
  for (const double v : density_line(hd).y) densest = std::max(densest, v);
  y[0].add(0);
  // Room above the bars for the limits' names.
  y[0].add(1.2 * std::max(tallest, tallest > 0 ? std::min(densest, 3 * tallest)
                                               : densest));
  if (!(y[0].hi > 0)) y[0].hi = 1;
  probability_ranges(d.before, &x[1], &y[1]);
  probability_ranges(d.after, &x[2], &y[2]);
  Panels<3> l =
      make_panels<3>(&fig, capability_width, capability_height, x, y, 1);
  // The offset or power of ten of a probability plot's values (data near
  // 1e9) would stand over the panel's title: it joins the axis label.
  std::string ylabels[3] = {"density", d.before.ylabel, d.after.ylabel};
  // Starts at 1, so the histogram keeps its annotation above the frame. Clearing the others must
  // happen before frame is called, which draws whatever annotation it finds.
  for (std::size_t p = 1; p < 3; ++p) {
    if (l.yticks[p].annotation.empty()) continue;
    ylabels[p] += " (" + l.yticks[p].annotation + ")";
    l.yticks[p].annotation.clear();
  }

  // ---- the histogram, the density and the limits ----
  const Axes& h = l.axes[0];
  const std::vector<Rect> bars = bar_rects(h, hd.edges, heights);
  canvas.begin(h.clip());
  for (const Rect& r : bars) canvas.add_rect(r);
  canvas.end(bar_fill);
  canvas.begin(h.clip());
  for (const Rect& r : bars) {
    canvas.add_polyline({{r.left, r.bottom},
                         {r.left, r.top},
                         {r.right, r.top},
                         {r.right, r.bottom}},
                        bar_edge_width);
  }
  canvas.end(bar_edge);
  canvas.begin(h.clip());
  canvas.add_polyline(curve_points(h, hd), density_width);
  canvas.end(curve_red);
  // A limit or target to mark in the histogram. The flag is the preferred side for its name: the
  // upper limit's goes to the left and the lower one's to the right, so both tend to stand between
  // the limits.
  struct Mark {
    double value;
    const char* name;
    Rgb colour;
    bool leftwards;
  };
  const Mark marks[] = {{d.lsl, "LSL", limit_grey, false},
                        {d.usl, "USL", limit_grey, true},
                        {d.target, "target", target_green, false}};
  const double row = font->line_height(label_pt);
  const double cap = font->cap_height(label_pt);
  // Count the names already written at each edge, so that further ones go a row lower instead of
  // on top of them.
  int outside_left = 0, outside_right = 0;
  for (const Mark& m : marks) {
    if (std::isnan(m.value)) continue;
    const double px = std::floor(h.px(m.value)) + 0.5;
    // The target is told apart by the first letter of its name, so renaming a mark can change its
    // line style and its row.
    const bool target = m.name[0] == 't';
    // The target's name goes one row lower, clear of a limit's name that may stand close beside
    // it.
    const double baseline = h.top + 4 + cap + (target ? row : 0);
    if (px >= h.left + 1 && px <= h.right) {
      canvas.begin(h.clip());
      canvas.add_polyline(
          {{px, h.top}, {px, h.bottom}}, line_width,
          target ? std::vector<double>{line_width, 2 * line_width} : dashes);
      canvas.end(m.colour);
      const double wide = font->width(m.name, label_pt);
      // The name changes sides if it does not fit on the preferred one. With the right side at
      // 400, a line at 380.5 and a name 30 wide would reach 414.5, so the name goes to the left.
      const bool leftwards =
          m.leftwards ? px - wide - 4 > h.left + 1 : px + wide + 4 > h.right;
      font->draw(&canvas, m.name, leftwards ? px - 4 : px + 4, baseline,
                 label_pt, m.colour, leftwards ? Align::right : Align::left);
    } else {
      const bool beyond_left = px < h.left + 1;
      // A reference, so the increment at the end reaches the counter of the side that was used.
      int& count = beyond_left ? outside_left : outside_right;
      char value[32];
      // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as -0.
      std::snprintf(value, sizeof value, "%g", m.value + 0.0);
      // The arrow is on the outer side and points to where the value lies beyond the frame.
      const std::string text =
          beyond_left ? "\u2190 " + std::string(m.name) + " " + value
                      : std::string(m.name) + " " + value + " \u2192";
      font->draw(&canvas, text, beyond_left ? h.left + 5 : h.right - 4,
                 h.top + 4 + cap + count * row, label_pt, m.colour,
                 beyond_left ? Align::left : Align::right);
      ++count;
    }
  }

  // ---- the probability plots, frames and words ----
  draw_probability(&fig, l.axes[1], d.before, "data");
  draw_probability(&fig, l.axes[2], d.after, "normal scores");
  // Frames come after the data of all panels, so their sides and ticks are not covered by bars or
  // dots.
  for (std::size_t p = 0; p < 3; ++p) {
    fig.frame(l.axes[p], l.xticks[p], l.yticks[p]);
  }
  const double share = capability_width / 3.0;
  fig.centred(d.title, capability_width / 2.0, l.title_baseline, title_pt,
              margin, capability_width - margin);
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
    // Each panel owns a third of the width, less a margin on both sides, and its title and axis
    // label are shrunk or cut to that.
    const double x0 = static_cast<double>(p) * share + margin;
    const double x1 = static_cast<double>(p + 1) * share - margin;
    const double centre = (a.left + a.right + 1) / 2;
    fig.centred(titles[p], centre, l.axes_title_baseline, title_pt, x0, x1);
    fig.centred(ylabels[p], l.ylabel_baseline[p], (a.top + a.bottom + 1) / 2,
                label_pt, a.top, a.bottom + 1, true);
    fig.centred(xlabels[p], centre, l.xlabel_baseline, label_pt, x0, x1);
  }
  return canvas.write_png(path, error);
}

}  // namespace korvath::cli
