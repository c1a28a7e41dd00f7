// SPDX-License-Identifier: MIT
// An RGB raster with anti-aliased shapes, text through FreeType and output as
// PNG through libpng: what the command needs to draw its pictures itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot_layout.hpp"

namespace korvath::cli {

struct Rgb {
  std::uint8_t r, g, b;
};

// 0xrrggbb as a colour.
constexpr Rgb hex(unsigned v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

using layout::Point;
using layout::Rect;

// Pixel (i, j) covers [i, i + 1) x [j, j + 1); its centre is (i + 0.5, j + 0.5).
//
// A shape is gathered as a coverage mask (begin, add ..., end) and blended
// once, so the joins of a polyline and overlapping markers do not darken:
// strokes and discs take the larger coverage, rectangles add up (adjacent bars
// show no seam).
class Canvas {
 public:
  Canvas(int width, int height, Rgb background);

  int width() const { return width_; }
  int height() const { return height_; }

  void begin(Rect clip);
  // A segment of the given width with round ends.
  void add_segment(Point a, Point b, double width);
  // A polyline, dashed by the lengths on, off, on, ... (all positive) when
  // dash is not empty.
  void add_polyline(const std::vector<Point>& p, double width,
                    const std::vector<double>& dash = {});
  void add_disc(Point c, double radius);
  // Exact area coverage at the edges.
  void add_rect(Rect r);
  void end(Rgb colour);

  // Blends colour into pixel (x, y) with opacity alpha in [0, 1].
  void blend(int x, int y, Rgb colour, double alpha);

  // Writes the raster as an 8-bit RGB PNG; false with the reason in error.
  bool write_png(const std::string& path, std::string* error) const;

 private:
  void cover(int x, int y, float c, bool add);

  int width_, height_;
  std::vector<std::uint8_t> rgb_;
  std::vector<float> mask_;
  // The clip rectangle in whole pixels, and the part of the mask in use.
  int clip_x0_ = 0, clip_y0_ = 0, clip_x1_ = 0, clip_y1_ = 0;
  int dirty_x0_ = 0, dirty_y0_ = 0, dirty_x1_ = 0, dirty_y1_ = 0;
};

using layout::Align;

// DejaVu Sans through FreeType. Sizes are in points at 100 dots per inch, the
// scale of a matplotlib figure saved at dpi = 100.
class Font {
 public:
  // The font at the standard places (Debian's fonts-dejavu-core first), or
  // null with the reason in error.
  static std::unique_ptr<Font> open(std::string* error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The advance width of a line of UTF-8 text, in pixels.
  double width(const std::string& text, double pt);
  // Height above the baseline of the capitals and digits, and the distance
  // from one baseline to the next, in pixels.
  double cap_height(double pt);
  double line_height(double pt);
  double ascent(double pt);

  // Draws one line with its baseline through (x, y), aligned on x. Upwards,
  // the text reads from bottom to top, its baseline the vertical through x
  // and aligned on y.
  void draw(Canvas* canvas, const std::string& text, double x, double y,
            double pt, Rgb colour, Align align, bool upwards = false);

  // text at pt, or at a smaller size down to min_pt, or cut short with "...",
  // so that it is at most max_width wide.
  void fit(std::string* text, double* pt, double max_width, double min_pt);

 private:
  struct Library;
  explicit Font(std::unique_ptr<Library> library);
  void set_size(double pt);
  std::unique_ptr<Library> lib_;
};

}  // namespace korvath::cli
