// SPDX-License-Identifier: MIT
// The pictures painted where cairo is missing (a machine with libpng and
// FreeType but not libcairo2-dev), as RGB PNGs: what goes where is
// plot_figure.hpp's, the same as cairo's; this file gives its Figure the
// canvas (canvas.hpp) to paint on. PNG only; SVG and PDF need cairo
// (cairo_plot.cpp).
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
#include "plot_figure.hpp"
#include "plot_layout.hpp"
#include "ticks.hpp"

namespace korvath::cli {

// ---- the figure ----

namespace {

using namespace layout;

class Figure : public FigureBase<Figure, Font> {
 public:
  Figure(Font* font, int width, int height)
      : FigureBase(font),
        canvas_(width, height, hex(paint_rgb(Paint::white))) {}

  Canvas& canvas() { return canvas_; }
  Rect whole() const {
    return {0, 0, static_cast<double>(canvas_.width()),
            static_cast<double>(canvas_.height())};
  }

  // Words in a colour, their baseline at y.
  void text(const std::string& s, double x, double y, double pt, Paint paint,
            Align align, bool upwards = false) {
    font_->draw(&canvas_, s, x, y, pt, hex(paint_rgb(paint)), align, upwards);
  }

  // Painting within a clip rectangle: each call's shapes are one mask,
  // blended once.
  void fill_rects(Rect clip, const std::vector<Rect>& rects, Paint paint) {
    canvas_.begin(clip);
    for (const Rect& r : rects) canvas_.add_rect(r);
    canvas_.end(hex(paint_rgb(paint)));
  }
  void stroke_lines(Rect clip, const std::vector<std::vector<Point>>& lines,
                    Paint paint, double width,
                    const std::vector<double>& dash = {}) {
    canvas_.begin(clip);
    for (const std::vector<Point>& l : lines) {
      canvas_.add_polyline(l, width, dash);
    }
    canvas_.end(hex(paint_rgb(paint)));
  }
  void fill_discs(Rect clip, const std::vector<Point>& centres, double radius,
                  Paint paint) {
    canvas_.begin(clip);
    for (const Point& c : centres) canvas_.add_disc(c, radius);
    canvas_.end(hex(paint_rgb(paint)));
  }

 private:
  Canvas canvas_;
};

// A PNG of width x height pixels at path, drawn by paint(Figure*); false
// with the reason in error (SVG and PDF are cairo's).
template <class Draw>
bool write_png(const std::string& path, int width, int height,
               const Draw& paint, std::string* error) {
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
  Figure fig(font.get(), width, height);
  paint(&fig);
  return fig.canvas().write_png(path, error);
}

}  // namespace

bool draw(const PlotData& d, const std::string& path, std::string* error) {
  return write_png(
      path, figure_width, figure_height,
      [&](Figure* fig) { draw_data_picture(fig, d); }, error);
}

bool draw_capability(const CapabilityPlotData& d, const std::string& path,
                     std::string* error) {
  return write_png(
      path, capability_width, capability_height,
      [&](Figure* fig) { draw_capability_picture(fig, d); }, error);
}

}  // namespace korvath::cli
