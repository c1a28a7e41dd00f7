// SPDX-License-Identifier: MIT
// The pictures painted with cairo: what goes where is plot_figure.hpp's (the
// histogram with the fitted density, the normal probability plots, titles,
// axis labels, ticks and legends); this file gives its Figure the font and
// the cairo context, and writes PNG, SVG or PDF, as the output file's
// extension asks. The layout is that of a matplotlib figure at 100 dots per
// inch: the PNG of korvath data has 1100 x 440 pixels, SVG and PDF the same
// picture in points.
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
#include "plot_figure.hpp"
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

// The paints of plot_figure.hpp.
constexpr Rgb white = hex(paint_rgb(Paint::white));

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

class Figure : public FigureBase<Figure, Font> {
 public:
  Figure(cairo_t* cr, Font* font, int width, int height)
      : FigureBase(font), cr_(cr), width_(width), height_(height) {}

  Rect whole() const {
    return {0, 0, static_cast<double>(width_), static_cast<double>(height_)};
  }

  // Words in a colour, their baseline at y.
  void text(const std::string& s, double x, double y, double pt, Paint paint,
            Align align, bool upwards = false) {
    font_->draw(s, x, y, pt, hex(paint_rgb(paint)), align, upwards);
  }

  // Painting within a clip rectangle: each call's shapes are one path,
  // filled or stroked once.
  void fill_rects(Rect clip, const std::vector<Rect>& rects, Paint paint) {
    cairo_save(cr_);
    clip_to(cr_, clip);
    for (const Rect& r : rects) add_rect(cr_, r);
    set_colour(cr_, hex(paint_rgb(paint)));
    cairo_fill(cr_);
    cairo_restore(cr_);
  }
  void stroke_lines(Rect clip, const std::vector<std::vector<Point>>& lines,
                    Paint paint, double width,
                    const std::vector<double>& dash = {}) {
    cairo_save(cr_);
    clip_to(cr_, clip);
    for (const std::vector<Point>& l : lines) add_polyline(cr_, l);
    stroke(cr_, hex(paint_rgb(paint)), width, dash);
    cairo_restore(cr_);
  }
  void fill_discs(Rect clip, const std::vector<Point>& centres, double radius,
                  Paint paint) {
    cairo_save(cr_);
    clip_to(cr_, clip);
    for (const Point& c : centres) add_disc(cr_, c, radius);
    set_colour(cr_, hex(paint_rgb(paint)));
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  int width_, height_;
};

// A picture of width x height pixels onto cr, on white, drawn by
// draw(Figure*); false with the reason.
template <class Draw>
bool paint_figure(cairo_t* cr, int width, int height, const Draw& draw,
                  std::string* error) {
  std::unique_ptr<Font> font = Font::open(cr, error);
  if (!font) return false;
  Figure fig(cr, font.get(), width, height);
  set_colour(cr, white);
  cairo_paint(cr);
  draw(&fig);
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
      [&](cairo_t* cr, std::string* e) {
        return paint_figure(
            cr, figure_width, figure_height,
            [&](Figure* fig) { draw_data_picture(fig, d); }, e);
      },
      error);
}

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
        return paint_figure(
            cr, capability_width, capability_height,
            [&](Figure* fig) { draw_capability_picture(fig, d); }, e);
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

}  // namespace
}  // namespace korvath::cli
