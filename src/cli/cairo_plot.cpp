// SPDX-License-Identifier: MIT
// The picture of a fit drawn with cairo: the histogram with the fitted
// density on the left, the normal probability plot of the normal scores on
// the right, with titles, axis labels, ticks and legends. One drawing routine
// writes PNG, SVG or PDF, as the output file's extension asks. The layout is
// that of a matplotlib figure of 11 x 4.4 inches at 100 dots per inch: the
// PNG has 1100 x 440 pixels, SVG and PDF the same picture in points.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "format.hpp"
#include "plot.hpp"
#include "plot_layout.hpp"
#include "ticks.hpp"

namespace korvath::cli {
namespace {

using namespace layout;

// ---- colours and sizes ----

struct Rgb {
  double r, g, b;
};

constexpr Rgb hex(unsigned v) {
  return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0,
          (v & 255) / 255.0};
}

constexpr Rgb black = hex(0x000000);
constexpr Rgb white = hex(0xffffff);
constexpr Rgb bar_fill = hex(0xc6d7ea);
constexpr Rgb bar_edge = hex(0x5a7fa8);
constexpr Rgb curve_red = hex(0xc0392b);
constexpr Rgb dot_blue = hex(0x2c5d8f);

// ---- text ----

// Byte offsets of the code points of valid UTF-8, and its size at the end.
std::vector<std::size_t> code_points(const std::string& s) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) >> 6) != 2) at.push_back(i);
  }
  at.push_back(s.size());
  return at;
}

// The standard places of DejaVu Sans: Debian and Ubuntu (fonts-dejavu-core),
// Fedora, Arch and openSUSE, then a local installation. Fontconfig's choice
// for "DejaVu Sans" comes first, when it is that font.
const char* const font_paths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

// The file of DejaVu Sans, or empty.
std::string find_font() {
  std::string found;
  if (FcInit() != 0) {
    FcPattern* want =
        FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    if (want != nullptr) {
      FcConfigSubstitute(nullptr, want, FcMatchPattern);
      FcDefaultSubstitute(want);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, want, &result);
      FcChar8* family = nullptr;
      FcChar8* file = nullptr;
      if (match != nullptr &&
          FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
          FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          std::strcmp(reinterpret_cast<const char*>(family), "DejaVu Sans") ==
              0 &&
          access(reinterpret_cast<const char*>(file), R_OK) == 0) {
        found = reinterpret_cast<const char*>(file);
      }
      if (match != nullptr) FcPatternDestroy(match);
      FcPatternDestroy(want);
    }
  }
  for (const char* path : font_paths) {
    if (found.empty() && access(path, R_OK) == 0) found = path;
  }
  return found;
}

enum class Align { left, centre, right };

// Text in DejaVu Sans on a cairo context, in points at 100 dots per inch
// (the scale of a matplotlib figure saved at dpi = 100), measured without
// hinting, so that widths scale with the size.
class Font {
 public:
  // The font loaded for cr, or null with the reason in error.
  static std::unique_ptr<Font> open(cairo_t* cr, std::string* error) {
    const std::string file = find_font();
    if (file.empty()) {
      *error = std::string(
                   "--plot needs the font DejaVu Sans (Debian's "
                   "fonts-dejavu-core), which is not at ") +
               font_paths[0] + " nor at the other usual places";
      return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE,
                       reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, 0);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    cairo_set_font_face(cr, face);
    cairo_font_face_destroy(face);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr, 10 * px_per_pt);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || !(e.height > 0)) {
      *error = "--plot: the font " + file +
               " cannot be used: " + cairo_status_to_string(cairo_status(cr));
      return nullptr;
    }
    return std::unique_ptr<Font>(new Font(cr));
  }

  // The advance width of a line of clean UTF-8 text, in pixels.
  double width(const std::string& text, double pt) {
    set_size(pt);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    return e.x_advance;
  }
  // Height above the baseline of the capitals and digits, the distance from
  // one baseline to the next, and the font's ascent, in pixels.
  double cap_height(double pt) {
    set_size(pt);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, "H", &e);
    return -e.y_bearing;
  }
  double line_height(double pt) {
    set_size(pt);
    cairo_font_extents_t e;
    cairo_font_extents(cr_, &e);
    return e.height;
  }
  double ascent(double pt) {
    set_size(pt);
    cairo_font_extents_t e;
    cairo_font_extents(cr_, &e);
    return e.ascent;
  }

  // Draws one line with its baseline through (x, y), aligned on x. Upwards,
  // the text reads from bottom to top, its baseline the vertical through x
  // and aligned on y.
  void draw(const std::string& text, double x, double y, double pt, Rgb colour,
            Align align, bool upwards = false) {
    const double w = width(text, pt);
    const double shift = align == Align::left     ? 0
                         : align == Align::centre ? -w / 2
                                                  : -w;
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
    cairo_translate(cr_, x, y);
    if (upwards) cairo_rotate(cr_, -M_PI / 2);
    cairo_move_to(cr_, shift, 0);
    cairo_show_text(cr_, text.c_str());
    cairo_new_path(cr_);
    cairo_restore(cr_);
  }

  // text at pt, or at a smaller size down to min_pt, or cut short with an
  // ellipsis, so that it is at most max_width wide. The size is computed
  // from one measurement (widths scale with it), the cut by a binary search
  // over the code points: a name of 100,000 characters costs a few
  // measurements, not one for each character.
  void fit(std::string* text, double* pt, double max_width, double least_pt) {
    const double w = width(*text, *pt);
    if (w <= max_width) return;
    if (*pt > least_pt) {
      // The largest half point at which it fits, at least least_pt.
      *pt = std::max(least_pt, std::floor(2 * *pt * max_width / w) / 2);
      while (*pt > least_pt && width(*text, *pt) > max_width) {
        *pt = std::max(least_pt, *pt - 0.5);
      }
      if (width(*text, *pt) <= max_width) return;
    }
    static const std::string ellipsis = "\u2026";
    const std::vector<std::size_t> at = code_points(*text);
    // The most code points k < size whose prefix and the ellipsis fit.
    std::size_t lo = 0, hi = at.size() - 1;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (width(text->substr(0, at[mid]) + ellipsis, *pt) <= max_width) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    *text = text->substr(0, at[lo]) + ellipsis;
  }

 private:
  explicit Font(cairo_t* cr) : cr_(cr) {}
  void set_size(double pt) { cairo_set_font_size(cr_, pt * px_per_pt); }
  cairo_t* cr_;
};

// ---- layout ----

// Shapes on the context: each is gathered as one path and filled or stroked
// once, so that overlapping markers, the joins of a polyline and adjacent
// bars neither darken nor show a seam.
void set_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void clip_to(cairo_t* cr, Rect r) {
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
}

void add_polyline(cairo_t* cr, const std::vector<Point>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, p[i].x, p[i].y);
    } else {
      cairo_line_to(cr, p[i].x, p[i].y);
    }
  }
}

void stroke(cairo_t* cr, Rgb colour, double width,
            const std::vector<double>& dash = {}) {
  set_colour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr,
                     dash.empty() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), 0);
  cairo_stroke(cr);
}

void add_rect(cairo_t* cr, Rect r) {
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void add_disc(cairo_t* cr, Point c, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, c.x, c.y, radius, 0, 2 * M_PI);
  cairo_close_path(cr);
}

class Figure {
 public:
  Figure(cairo_t* cr, Font* font) : cr_(cr), font_(font) {}

  cairo_t* cr() { return cr_; }
  Font* font() { return font_; }

  // Text centred on x (upwards: on y) and fitted into [lo, hi] along it.
  void centred(const std::string& text, double x, double y, double pt,
               double lo, double hi, bool upwards = false) {
    std::string s = clean_utf8(text);
    const double c = upwards ? y : x;
    font_->fit(&s, &pt, 2 * std::min(c - lo, hi - c), min_pt);
    font_->draw(s, x, y, pt, black, Align::centre, upwards);
  }

  // Chooses ticks for the vertical axis of a frame from top to bottom and
  // returns the width of its widest label.
  Ticks y_ticks(const Range& y, double top, double bottom, double* widest) {
    const double spacing_needed = font_->line_height(tick_pt) + 4;
    Ticks t;
    for (int count = static_cast<int>((bottom - top) / 40); count >= 1;
         --count) {
      t = axis_ticks(y.lo, y.hi, count);
      if (t.values.size() < 2) break;
      const double step = t.values[1] - t.values[0];
      if (step / (y.hi - y.lo) * (bottom - top) >= spacing_needed) break;
    }
    *widest = 0;
    for (const std::string& l : t.labels) {
      *widest = std::max(*widest, font_->width(l, tick_pt));
    }
    return t;
  }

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
      if (step / (x.hi - x.lo) * (right - left) >= widest + 12) break;
    }
    return t;
  }

  void frame(const Axes& a, const Ticks& xt, const Ticks& yt) {
    const double l = a.left, t = a.top, r = a.right, b = a.bottom;
    add_rect(cr_, {l, t, l + 1, b + 1});
    add_rect(cr_, {r, t, r + 1, b + 1});
    add_rect(cr_, {l + 1, t, r, t + 1});
    add_rect(cr_, {l + 1, b, r, b + 1});
    const double cap = font_->cap_height(tick_pt);
    const double label_baseline = b + 1 + tick_length + tick_pad + cap;
    for (const double v : xt.values) {
      const double col = std::floor(a.px(v));
      if (col < l || col > r) continue;
      add_rect(cr_, {col, b + 1, col + 1, b + 1 + tick_length});
    }
    for (const double v : yt.values) {
      const double row = std::floor(a.py(v));
      if (row < t || row > b) continue;
      add_rect(cr_, {l - tick_length, row, l, row + 1});
    }
    set_colour(cr_, black);
    cairo_fill(cr_);
    for (std::size_t i = 0; i < xt.values.size(); ++i) {
      const double col = std::floor(a.px(xt.values[i]));
      if (col < l || col > r) continue;
      font_->draw(xt.labels[i], col + 0.5, label_baseline, tick_pt, black,
                  Align::centre);
    }
    for (std::size_t i = 0; i < yt.values.size(); ++i) {
      const double row = std::floor(a.py(yt.values[i]));
      if (row < t || row > b) continue;
      font_->draw(yt.labels[i], l - tick_length - tick_pad, row + 0.5 + cap / 2,
                  tick_pt, black, Align::right);
    }
    if (!yt.annotation.empty()) {
      font_->draw(yt.annotation, l, t - 5, tick_pt, black, Align::left);
    }
    if (!xt.annotation.empty()) {
      font_->draw(xt.annotation, r + 1,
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
    double text_width = 0;
    for (const LegendEntry& e : entries) {
      text_width = std::max(text_width, font_->width(e.label, label_pt));
    }
    const double w = 2 * legend_pad + legend_handle + legend_gap + text_width;
    const double h =
        2 * legend_pad +
        static_cast<double>(entries.size()) * font_->line_height(label_pt) +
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

  void legend(const Axes& a, const std::vector<LegendEntry>& entries,
              Rect box) {
    const double cap = font_->cap_height(label_pt);
    const double row = font_->line_height(label_pt);
    double y = box.top + legend_pad;
    for (const LegendEntry& e : entries) {
      const double mid = std::floor(y + row / 2) + 0.5;
      const double x0 = box.left + legend_pad, x1 = x0 + legend_handle;
      cairo_save(cr_);
      clip_to(cr_, a.clip());
      switch (e.handle) {
        case Handle::line:
          add_polyline(cr_, {{x0, mid}, {x1, mid}});
          stroke(cr_, curve_red, density_width);
          break;
        case Handle::dashed:
          add_polyline(cr_, {{x0, mid}, {x1, mid}});
          stroke(cr_, curve_red, line_width, dashes);
          break;
        case Handle::patch: {
          const Rect r{std::floor(x0) + 0.5, std::floor(mid - 0.35 * em) + 0.5,
                       std::floor(x1) + 0.5, std::floor(mid + 0.35 * em) + 0.5};
          add_rect(cr_, r);
          set_colour(cr_, bar_fill);
          cairo_fill_preserve(cr_);
          stroke(cr_, bar_edge, bar_edge_width);
          break;
        }
        case Handle::dot:
          add_disc(cr_, {(x0 + x1) / 2, mid}, dot_radius);
          set_colour(cr_, dot_blue);
          cairo_fill(cr_);
          break;
      }
      cairo_restore(cr_);
      font_->draw(e.label, x1 + legend_gap, mid + cap / 2, label_pt, black,
                  Align::left);
      y += row + legend_spacing;
    }
  }

 private:
  cairo_t* cr_;
  Font* font_;
};

// The density's line in pixels. Far above the frame the line is clipped; a
// bounded coordinate keeps its segments short.
std::vector<Point> curve_points(const Axes& a, const DensityLine& line) {
  std::vector<Point> curve;
  const double span = a.y.hi - a.y.lo;
  for (std::size_t i = 0; i < line.x.size(); ++i) {
    curve.push_back(
        a.at(line.x[i], std::clamp(line.y[i], a.y.lo - span, a.y.hi + span)));
  }
  return curve;
}

const std::vector<LegendEntry> left_legend = {{Handle::line, "fitted curve"},
                                              {Handle::patch, "data"}};
const std::vector<LegendEntry> right_legend = {
    {Handle::dot, "data"}, {Handle::dashed, "standard normal"}};

// The whole picture onto cr, in pixels of the PNG; false with the reason.
bool draw_figure(cairo_t* cr, const PlotData& d, std::string* error) {
  std::unique_ptr<Font> font = Font::open(cr, error);
  if (!font) return false;
  Figure fig(cr, font.get());

  set_colour(cr, white);
  cairo_paint(cr);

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

  Layout l = make_layout(&fig, x, y, !d.note.empty());

  // When the left legend would cover data in both upper corners, the frame
  // grows upwards (by at most a half) to free the emptier one.
  {
    const Axes& a = l.axes[0];
    Obstacles o;
    o.bars = bar_rects(a, d.edges, heights);
    o.points = curve_points(a, line);
    double cost;
    fig.legend_box(a, left_legend, o, {Corner::upper_right, Corner::upper_left},
                   &cost);
    if (cost > 0) {
      double best_hi = std::numeric_limits<double>::infinity();
      for (const Corner c : {Corner::upper_right, Corner::upper_left}) {
        const Rect box = fig.legend_box(a, left_legend, o, {c}, &cost);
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
        l = make_layout(&fig, x, y, !d.note.empty());
      }
    }
  }

  // ---- the histogram and the density ----
  const Axes& h = l.axes[0];
  Obstacles left;
  left.bars = bar_rects(h, d.edges, heights);
  left.points = curve_points(h, line);
  cairo_save(cr);
  clip_to(cr, h.clip());
  for (const Rect& r : left.bars) add_rect(cr, r);
  set_colour(cr, bar_fill);
  cairo_fill(cr);
  for (const Rect& r : left.bars) {
    add_polyline(cr, {{r.left, r.bottom},
                      {r.left, r.top},
                      {r.right, r.top},
                      {r.right, r.bottom}});
  }
  stroke(cr, bar_edge, bar_edge_width);
  cairo_restore(cr);
  cairo_save(cr);
  clip_to(cr, h.clip());
  add_polyline(cr, left.points);
  stroke(cr, curve_red, density_width);
  cairo_restore(cr);

  // ---- the probability plot ----
  const Axes& q = l.axes[1];
  Obstacles right;
  cairo_save(cr);
  clip_to(cr, q.clip());
  if (has_line) {
    const Point a = q.at(line_lo, line_lo), b = q.at(line_hi, line_hi);
    add_polyline(cr, {a, b});
    stroke(cr, curve_red, line_width, dashes);
    for (int k = 0; k <= 100; ++k) {
      right.points.push_back(
          {a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100});
    }
  }
  for (std::size_t i = 0; i < d.expected.size() && i < d.scores.size(); ++i) {
    const Point c = q.at(d.expected[i], d.scores[i]);
    add_disc(cr, c, dot_radius);
    right.points.push_back(c);
  }
  set_colour(cr, dot_blue);
  cairo_fill(cr);
  cairo_restore(cr);

  // ---- frames, ticks, legends and words over the data ----
  for (int p = 0; p < 2; ++p) fig.frame(l.axes[p], l.xticks[p], l.yticks[p]);
  double cost;
  fig.legend(h, left_legend,
             fig.legend_box(h, left_legend, left,
                            {Corner::upper_right, Corner::upper_left}, &cost));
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
    const double x0 = p * half + margin, x1 = (p + 1) * half - margin;
    const double centre = (a.left + a.right + 1) / 2;
    fig.centred(titles[p], centre, l.axes_title_baseline, title_pt, x0, x1);
    fig.centred(ylabels[p], l.ylabel_baseline[p], (a.top + a.bottom + 1) / 2,
                label_pt, a.top, a.bottom + 1, true);
    fig.centred(xlabels[p], centre, l.xlabel_baseline, label_pt, x0, x1);
    if (p == 1 && !d.note.empty()) {
      fig.centred(d.note, centre,
                  l.xlabel_baseline + font->line_height(label_pt), label_pt, x0,
                  x1);
    }
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    *error = std::string("--plot: drawing failed: ") +
             cairo_status_to_string(cairo_status(cr));
    return false;
  }
  return true;
}

// ---- output ----

// The file being written, through cairo's stream callbacks, with the first
// error of the writes kept.
struct Output {
  std::FILE* file = nullptr;
  int error = 0;
};

cairo_status_t write_out(void* closure, const unsigned char* data,
                         unsigned int length) {
  auto* out = static_cast<Output*>(closure);
  if (out->error == 0 && std::fwrite(data, 1, length, out->file) != length) {
    out->error = errno != 0 ? errno : EIO;
  }
  return out->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Closes the output; false, with the file removed and the reason in error,
// when a write, the flush or cairo failed.
bool finish(Output* out, cairo_status_t status, const std::string& path,
            std::string* error) {
  if (out->error == 0 && std::fflush(out->file) != 0) out->error = errno;
  if (std::fclose(out->file) != 0 && out->error == 0) out->error = errno;
  if (out->error == 0 && status == CAIRO_STATUS_SUCCESS) return true;
  std::remove(path.c_str());
  *error = "--plot: cannot write '" + path + "': " +
           (out->error != 0 ? std::strerror(out->error)
                            : cairo_status_to_string(status));
  return false;
}

// Paints a picture of width x height pixels onto a context.
using Painter = std::function<bool(cairo_t*, std::string*)>;

bool write_picture(const std::string& path, int width, int height,
                   const Painter& paint, std::string* error);

bool draw_file(const PlotData& d, const std::string& path, std::string* error) {
  return write_picture(
      path, figure_width, figure_height,
      [&](cairo_t* cr, std::string* e) { return draw_figure(cr, d, e); },
      error);
}

bool draw_capability_figure(cairo_t* cr, const CapabilityPlotData& d,
                            std::string* error);

}  // namespace

bool draw(const PlotData& d, const std::string& path, std::string* error) {
  const bool drawn = draw_file(d, path, error);
  // The command draws one picture: cairo's caches of fonts and fontconfig's
  // configuration are released (no cairo object is alive any more), so that
  // a leak checker sees none.
  cairo_debug_reset_static_data();
  FcFini();
  return drawn;
}

bool draw_capability(const CapabilityPlotData& d, const std::string& path,
                     std::string* error) {
  const bool drawn = write_picture(
      path, capability_width, capability_height,
      [&](cairo_t* cr, std::string* e) {
        return draw_capability_figure(cr, d, e);
      },
      error);
  cairo_debug_reset_static_data();
  FcFini();
  return drawn;
}

namespace {

bool write_picture(const std::string& path, int width, int height,
                   const Painter& paint, std::string* error) {
  const PictureFormat format = picture_format(path);
  if (format == PictureFormat::none) {
    *error = format_refused(path);
    return false;
  }
  // The picture is drawn before the file is opened: a missing font or a
  // failed drawing leaves no file behind.
  if (format == PictureFormat::png) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    const bool drawn = paint(cr, error);
    cairo_destroy(cr);
    if (!drawn) {
      cairo_surface_destroy(surface);
      return false;
    }
    Output out;
    out.file = std::fopen(path.c_str(), "wb");
    if (out.file == nullptr) {
      *error = "--plot: cannot write '" + path + "': " + std::strerror(errno);
      cairo_surface_destroy(surface);
      return false;
    }
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface, write_out, &out);
    cairo_surface_destroy(surface);
    return finish(&out, status, path, error);
  }
  // SVG and PDF: the same picture in points, 72 of them to 100 pixels. The
  // vector surface writes while it draws, so the font is looked for first on
  // a scratch surface.
  {
    cairo_surface_t* scratch =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    const bool usable = Font::open(cr, error) != nullptr;
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    if (!usable) return false;
  }
  Output out;
  out.file = std::fopen(path.c_str(), "wb");
  if (out.file == nullptr) {
    *error = "--plot: cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const double w = width / px_per_pt, h = height / px_per_pt;
  cairo_surface_t* surface =
      format == PictureFormat::svg
          ? cairo_svg_surface_create_for_stream(write_out, &out, w, h)
          : cairo_pdf_surface_create_for_stream(write_out, &out, w, h);
  if (format == PictureFormat::pdf) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                   "korvath");
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 1 / px_per_pt, 1 / px_per_pt);
  const bool drawn = paint(cr, error);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (!drawn) {
    std::fclose(out.file);
    std::remove(path.c_str());
    return false;
  }
  return finish(&out, status, path, error);
}

// ---- the picture of korvath capability ----

constexpr Rgb limit_grey = hex(0x222222);
constexpr Rgb target_green = hex(0x1e8449);
constexpr Rgb legend_edge = hex(0xcccccc);

// A white ground in a light frame under a legend: a limit's line or the
// points it must cover end at its edge instead of running through its
// words.
void backdrop(cairo_t* cr, const Axes& a, Rect box) {
  cairo_save(cr);
  clip_to(cr, a.clip());
  const Rect r{std::floor(box.left - 2) + 0.5, std::floor(box.top - 2) + 0.5,
               std::floor(box.right + 2) + 0.5,
               std::floor(box.bottom + 2) + 0.5};
  add_rect(cr, r);
  set_colour(cr, white);
  cairo_fill_preserve(cr);
  stroke(cr, legend_edge, 1);
  cairo_restore(cr);
}

// The ranges of a probability plot: its quantiles and values.
void probability_ranges(const ProbabilityPanel& p, Range* x, Range* y) {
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
void draw_probability(Figure* fig, const Axes& q, const ProbabilityPanel& p,
                      const char* dots) {
  cairo_t* cr = fig->cr();
  Obstacles obstacles;
  cairo_save(cr);
  clip_to(cr, q.clip());
  if (std::isfinite(p.mean) && std::isfinite(p.sd)) {
    const Point a = q.at(q.x.lo, p.mean + p.sd * q.x.lo);
    const Point b = q.at(q.x.hi, p.mean + p.sd * q.x.hi);
    add_polyline(cr, {a, b});
    stroke(cr, curve_red, line_width, dashes);
    for (int k = 0; k <= 100; ++k) {
      obstacles.points.push_back(
          {a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100});
    }
  }
  // The limits across the frame, named at its right end.
  Font* font = fig->font();
  for (const auto& [v, name] : {std::pair<double, const char*>{p.lsl, "LSL"},
                                std::pair<double, const char*>{p.usl, "USL"}}) {
    if (!(v >= q.y.lo && v <= q.y.hi)) continue;
    const double row = std::floor(q.py(v)) + 0.5;
    add_polyline(cr, {{q.left, row}, {q.right, row}});
    stroke(cr, limit_grey, line_width, dashes);
    // The name above the line, or below it where the frame's top is near.
    const double cap = font->cap_height(label_pt);
    const bool above = row - 4 - cap > q.top + 2;
    font->draw(name, q.right - 4, above ? row - 4 : row + 4 + cap, label_pt,
               limit_grey, Align::right);
    for (int k = 0; k <= 100; ++k) {
      obstacles.points.push_back({q.left + (q.right - q.left) * k / 100, row});
    }
  }
  for (std::size_t i = 0; i < p.expected.size() && i < p.values.size(); ++i) {
    const Point c = q.at(p.expected[i], p.values[i]);
    add_disc(cr, c, dot_radius);
    obstacles.points.push_back(c);
  }
  set_colour(cr, dot_blue);
  cairo_fill(cr);
  cairo_restore(cr);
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
  backdrop(cr, q, box);
  fig->legend(q, entries, box);
  const double row = font->line_height(label_pt);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double y =
        box.top + legend_pad +
        static_cast<double>(entries.size() + i) * (row + legend_spacing);
    font->draw(notes[i], box.left + legend_pad,
               std::floor(y + row / 2) + 0.5 + font->cap_height(label_pt) / 2,
               label_pt, black, Align::left);
  }
}

bool draw_capability_figure(cairo_t* cr, const CapabilityPlotData& d,
                            std::string* error) {
  std::unique_ptr<Font> font = Font::open(cr, error);
  if (!font) return false;
  Figure fig(cr, font.get());
  set_colour(cr, white);
  cairo_paint(cr);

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
      make_panels<3>(&fig, capability_width, capability_height, x, y, 1);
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
  cairo_save(cr);
  clip_to(cr, h.clip());
  for (const Rect& r : bars) add_rect(cr, r);
  set_colour(cr, bar_fill);
  cairo_fill(cr);
  for (const Rect& r : bars) {
    add_polyline(cr, {{r.left, r.bottom},
                      {r.left, r.top},
                      {r.right, r.top},
                      {r.right, r.bottom}});
  }
  stroke(cr, bar_edge, bar_edge_width);
  add_polyline(cr, curve_points(h, line));
  stroke(cr, curve_red, density_width);
  cairo_restore(cr);

  // A limit inside the frame is a vertical line named at its top; one
  // beyond it is named, with its value and an arrow, at that edge.
  struct Mark {
    double value;
    const char* name;
    Rgb colour;
    bool leftwards;  // its name to the left of the line
  };
  const Mark marks[] = {{d.lsl, "LSL", limit_grey, false},
                        {d.usl, "USL", limit_grey, true},
                        {d.target, "target", target_green, false}};
  const double row = font->line_height(label_pt);
  const double cap = font->cap_height(label_pt);
  int outside_left = 0, outside_right = 0;
  for (const Mark& m : marks) {
    if (std::isnan(m.value)) continue;
    const double px = std::floor(h.px(m.value)) + 0.5;
    const double baseline = h.top + 4 + cap + (m.name[0] == 't' ? row : 0);
    if (px >= h.left + 1 && px <= h.right) {
      cairo_save(cr);
      clip_to(cr, h.clip());
      add_polyline(cr, {{px, h.top}, {px, h.bottom}});
      stroke(cr, m.colour, line_width,
             m.name[0] == 't' ? std::vector<double>{line_width, 2 * line_width}
                              : dashes);
      cairo_restore(cr);
      const double wide = font->width(m.name, label_pt);
      const bool leftwards =
          m.leftwards ? px - wide - 4 > h.left + 1 : px + wide + 4 > h.right;
      font->draw(m.name, leftwards ? px - 4 : px + 4, baseline, label_pt,
                 m.colour, leftwards ? Align::right : Align::left);
    } else {
      const bool beyond_left = px < h.left + 1;
      int& count = beyond_left ? outside_left : outside_right;
      const std::string text =
          beyond_left ? "\u2190 " + std::string(m.name) + " " + num(m.value)
                      : std::string(m.name) + " " + num(m.value) + " \u2192";
      const double at_y = h.top + 4 + cap + count * row;
      font->draw(text, beyond_left ? h.left + 5 : h.right - 4, at_y, label_pt,
                 m.colour, beyond_left ? Align::left : Align::right);
      ++count;
    }
  }

  // ---- the probability plots ----
  draw_probability(&fig, l.axes[1], d.before, "data");
  draw_probability(&fig, l.axes[2], d.after, "normal scores");

  // ---- frames, ticks, the legend and words ----
  for (std::size_t p = 0; p < 3; ++p) {
    fig.frame(l.axes[p], l.xticks[p], l.yticks[p]);
  }
  const double share = capability_width / 3.0;
  fig.centred(d.title, capability_width / 2.0, l.title_baseline, title_pt,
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
    fig.centred(titles[p], centre, l.axes_title_baseline, title_pt, x0, x1);
    fig.centred(ylabels[p], l.ylabel_baseline[p], (a.top + a.bottom + 1) / 2,
                label_pt, a.top, a.bottom + 1, true);
    fig.centred(xlabels[p], centre, l.xlabel_baseline, label_pt, x0, x1);
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    *error = std::string("--plot: drawing failed: ") +
             cairo_status_to_string(cairo_status(cr));
    return false;
  }
  return true;
}

}  // namespace
}  // namespace korvath::cli
