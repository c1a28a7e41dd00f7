// SPDX-License-Identifier: MIT
// The raster, its shapes, its text and its PNG file.
#include "canvas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plot.hpp"

namespace korvath::cli {

// ---- shapes ----

namespace {

// The pixel index of coordinate v, kept in [lo, hi] before the conversion,
// so that a coordinate far outside the raster (or NaN, which goes to lo) is
// harmless.
int cell(double v, int lo, int hi) {
  const double f = std::floor(v);
  if (!(f >= lo)) return lo;
  return f > hi ? hi : static_cast<int>(f);
}

}  // namespace

// Both buffers are row by row from the top, three bytes a pixel in rgb_ and one float in mask_.
// The cast makes the products std::size_t, as int products could overflow for a large raster. The
// mask starts at zero and has to be zero again whenever no shape is being gathered.
Canvas::Canvas(int width, int height, Rgb background)
    : width_(width),
      height_(height),
      rgb_(static_cast<std::size_t>(width) * height * 3),
      mask_(static_cast<std::size_t>(width) * height, 0.0f) {
  for (std::size_t i = 0; i < rgb_.size(); i += 3) {
    rgb_[i] = background.r;
    rgb_[i + 1] = background.g;
    rgb_[i + 2] = background.b;
  }
}

// Rounds the clip outwards to whole pixels: a clip from 10.4 to 20.2 allows columns 10 to 20, as
// clip_x1_ is 21 and exclusive. Limiting it to the raster here is what lets cover index the mask
// without a further check.
void Canvas::begin(Rect clip) {
  clip_x0_ = cell(clip.left, 0, width_);
  clip_y0_ = cell(clip.top, 0, height_);
  clip_x1_ = cell(std::ceil(clip.right), 0, width_);
  clip_y1_ = cell(std::ceil(clip.bottom), 0, height_);
  // The dirty box starts inside out, its low edges at the far side of the clip and its high edges
  // at the near side. The first covered pixel sets it by min and max, and a shape that covers
  // nothing leaves end's loops empty.
  dirty_x0_ = clip_x1_;
  dirty_y0_ = clip_y1_;
  dirty_x1_ = clip_x0_;
  dirty_y1_ = clip_y0_;
}

// The shapes write to the mask through here alone. The negated test drops a NaN coverage along
// with zero and negative ones.
void Canvas::cover(int x, int y, float c, bool add) {
  if (x < clip_x0_ || x >= clip_x1_ || y < clip_y0_ || y >= clip_y1_ ||
      !(c > 0)) {
    return;
  }
  float& m = mask_[static_cast<std::size_t>(y) * width_ + x];
  // A sum may pass 1, and end caps it. Two bars that meet at x = 10.3 give column 10 the coverages
  // 0.3 and 0.7, which add to 1; the maximum would leave a pale seam of 0.7.
  m = add ? m + c : std::max(m, c);
  dirty_x0_ = std::min(dirty_x0_, x);
  dirty_y0_ = std::min(dirty_y0_, y);
  dirty_x1_ = std::max(dirty_x1_, x + 1);
  dirty_y1_ = std::max(dirty_y1_, y + 1);
}

void Canvas::add_segment(Point a, Point b, double width) {
  // One sum tests all five numbers, since a NaN or an infinity among them makes it non-finite.
  if (!std::isfinite(a.x + a.y + b.x + b.y + width)) return;
  const double half = width / 2;
  // The ramp below ends half + 0.5 from the line, or 1 from it for strokes thinner than a pixel,
  // so a margin of half + 1 holds every pixel with coverage.
  const double reach = half + 1;
  const int x0 = cell(std::min(a.x, b.x) - reach, clip_x0_, clip_x1_);
  const int x1 =
      cell(std::ceil(std::max(a.x, b.x) + reach), clip_x0_, clip_x1_);
  const int y0 = cell(std::min(a.y, b.y) - reach, clip_y0_, clip_y1_);
  const int y1 =
      cell(std::ceil(std::max(a.y, b.y) + reach), clip_y0_, clip_y1_);
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Zero for a disc or a single point: t is then 0 and the distance is measured to a, without a
  // division by zero.
  const double length2 = dx * dx + dy * dy;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
      // The nearest point of the segment is a + t (b - a), t in [0, 1].
      const double t = length2 > 0
                           ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0)
                           : 0.0;
      // With width 2 a pixel centre 0.9 away gets 1 + 0.5 - 0.9 = 0.6; with width 0.5 one 0.2 away
      // gets 0.5 * 0.8 = 0.4. At width 1 both formulas below give 1 - d, so there is no jump
      // between them.
      const double d = std::hypot(px - t * dx, py - t * dy);
      // The share of the pixel inside the stroke, as a ramp one pixel wide
      // across its edge; strokes thinner than a pixel fade in proportion.
      const double c = width >= 1 ? std::clamp(half + 0.5 - d, 0.0, 1.0)
                                  : width * std::clamp(1 - d, 0.0, 1.0);
      cover(x, y, static_cast<float>(c), false);
    }
  }
}

void Canvas::add_polyline(const std::vector<Point>& p, double width,
                          const std::vector<double>& dash) {
  if (dash.empty()) {
    for (std::size_t i = 1; i < p.size(); ++i)
      add_segment(p[i - 1], p[i], width);
    if (p.size() == 1) add_segment(p[0], p[0], width);
    return;
  }
  // Walks the polyline, drawing the "on" stretches of the pattern.
  std::size_t k = 0;      // the current dash entry: even on, odd off
  double left = dash[0];  // what remains of it
  for (std::size_t i = 1; i < p.size(); ++i) {
    const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
    const double length = std::hypot(dx, dy);
    // An infinite length would keep the loop below from ending. The pattern resumes at the next
    // segment where it stopped.
    if (!std::isfinite(length)) continue;
    double s = 0;
    while (s < length) {
      // The pattern runs on across vertices, since k and left outlive the segment. With dash {6,
      // 4} and a segment of length 8, 6 are drawn and 2 skipped, and the next segment begins with
      // the other 2 of the gap.
      const double step = std::min(left, length - s);
      if (k % 2 == 0) {
        add_segment(
            {p[i - 1].x + dx * s / length, p[i - 1].y + dy * s / length},
            {p[i - 1].x + dx * (s + step) / length,
             p[i - 1].y + dy * (s + step) / length},
            width);
      }
      s += step;
      left -= step;
      if (left <= 0) {
        k = (k + 1) % dash.size();
        left = dash[k];
      }
    }
  }
}

// A segment of no length is only its round ends, which form a disc of that diameter.
void Canvas::add_disc(Point c, double radius) { add_segment(c, c, 2 * radius); }

// The coverage of a pixel is its overlap in x times its overlap in y. From left = 2.25 to right =
// 4.5 the columns 2, 3 and 4 get 0.75, 1 and 0.5.
void Canvas::add_rect(Rect r) {
  const int x0 = cell(r.left, clip_x0_, clip_x1_);
  const int x1 = cell(std::ceil(r.right), clip_x0_, clip_x1_);
  const int y0 = cell(r.top, clip_y0_, clip_y1_);
  const int y1 = cell(std::ceil(r.bottom), clip_y0_, clip_y1_);
  for (int y = y0; y < y1; ++y) {
    const double cy = std::min(r.bottom, y + 1.0) - std::max(r.top, 1.0 * y);
    for (int x = x0; x < x1; ++x) {
      const double cx = std::min(r.right, x + 1.0) - std::max(r.left, 1.0 * x);
      // Both overlaps are tested, as the product of two negative ones would be positive.
      if (cx > 0 && cy > 0) cover(x, y, static_cast<float>(cx * cy), true);
    }
  }
}

// Blends the gathered shape in one colour and zeroes the mask behind it. Without the zeroing the
// coverage would show up again in the next shape whose dirty box reaches it.
void Canvas::end(Rgb colour) {
  for (int y = dirty_y0_; y < dirty_y1_; ++y) {
    for (int x = dirty_x0_; x < dirty_x1_; ++x) {
      float& m = mask_[static_cast<std::size_t>(y) * width_ + x];
      if (m > 0) blend(x, y, colour, std::min(m, 1.0f));
      m = 0;
    }
  }
  dirty_x0_ = dirty_y0_ = dirty_x1_ = dirty_y1_ = 0;
}

// Font::draw calls this directly, so text is bounded by the raster only, not by the clip of begin.
// Moving 255 towards 0 with alpha 0.25 gives 191.25, stored as 191.
void Canvas::blend(int x, int y, Rgb colour, double alpha) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  std::uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
  const std::uint8_t c[3] = {colour.r, colour.g, colour.b};
  for (int i = 0; i < 3; ++i) {
    p[i] = static_cast<std::uint8_t>(
        std::lround(p[i] + (c[i] - p[i]) * std::clamp(alpha, 0.0, 1.0)));
  }
}

bool Canvas::write_png(const std::string& path, std::string* error) const {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "--plot: cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  png_image image;
  // libpng's simplified interface expects a zeroed structure with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGB;
  // Cleared so that a value found after the call was set during it.
  errno = 0;
  const bool written =
      png_image_write_to_stdio(&image, file, 0, rgb_.data(), 0, nullptr) != 0;
  const int write_errno = errno;  // libpng says only "Write Error"
  // Copied into a string at once, because later calls may change errno and the buffer of strerror.
  const std::string message =
      write_errno != 0 ? std::strerror(write_errno) : image.message;
  png_image_free(&image);
  const int stream_error = std::ferror(file);
  const int saved = errno;
  // Closing flushes what is still buffered, so a full disk may show only here; the file counts as
  // written only if this succeeds too.
  const bool closed = std::fclose(file) == 0;
  if (written && !stream_error && closed) return true;
  std::remove(path.c_str());
  *error = "--plot: cannot write '" + path +
           "': " + (!written ? message : std::strerror(saved ? saved : errno));
  return false;
}

// ---- text ----

namespace {

// The standard places of DejaVu Sans: Debian and Ubuntu (fonts-dejavu-core),
// Fedora, Arch and openSUSE, then a local installation.
const char* const font_paths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

constexpr double dpi = 100;

// UTF-8 as code points (plot.hpp).
std::vector<char32_t> decode(const std::string& s) { return code_points(s); }

// The first n code points of s.
std::string prefix(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) {
    // Steps over a lead byte and then its continuation bytes (top bits 10), so the cut never
    // splits a character.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) >> 6) == 2) ++i;
  }
  return s.substr(0, i);
}

}  // namespace

struct Font::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    // The face goes first, because FT_Done_FreeType also destroys the faces of its library.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

Font::Font(std::unique_ptr<Library> library) : lib_(std::move(library)) {}
// Defined here because the unique_ptr needs the complete Library to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::open(std::string* error) {
  auto lib = std::make_unique<Library>();
  if (FT_Init_FreeType(&lib->library) != 0) {
    *error = "--plot: FreeType cannot be initialised";
    return nullptr;
  }
  for (const char* path : font_paths) {
    if (FT_New_Face(lib->library, path, 0, &lib->face) == 0) {
      return std::unique_ptr<Font>(new Font(std::move(lib)));
    }
    lib->face = nullptr;
  }
  *error = std::string(
               "--plot needs the font DejaVu Sans (Debian's "
               "fonts-dejavu-core), which is not at ") +
           font_paths[0] + " nor at the other usual places";
  return nullptr;
}

// FreeType takes sizes in 64ths of a point, so 10.5 pt is 672, and a width of 0 means the same as
// the height. The size is state of the one shared face, so each measuring method sets it first.
void Font::set_size(double pt) {
  FT_Set_Char_Size(lib_->face, 0, static_cast<FT_F26Dot6>(std::lround(pt * 64)),
                   static_cast<FT_UInt>(dpi), static_cast<FT_UInt>(dpi));
}

double Font::cap_height(double pt) {
  set_size(pt);
  FT_Face face = lib_->face;
  if (FT_Load_Char(face, 'H', FT_LOAD_NO_HINTING) != 0)
    return 0.7 * pt * dpi / 72;
  return static_cast<double>(face->glyph->metrics.horiBearingY) / 64.0;
}

double Font::line_height(double pt) {
  set_size(pt);
  return static_cast<double>(lib_->face->size->metrics.height) / 64.0;
}

double Font::ascent(double pt) {
  set_size(pt);
  return static_cast<double>(lib_->face->size->metrics.ascender) / 64.0;
}

double Font::width(const std::string& text, double pt) {
  set_size(pt);
  FT_Face face = lib_->face;
  FT_Pos pen = 0;  // 26.6
  FT_UInt previous = 0;
  for (const char32_t c : decode(text)) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Index 0 stands for a missing glyph, so neither the first character nor one after a missing
    // glyph is kerned.
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &k);
      pen += k.x;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0) {
      // The unhinted advance, 16.16 to 26.6.
      pen += face->glyph->linearHoriAdvance >> 10;
    }
    previous = index;
  }
  return static_cast<double>(pen) / 64.0;
}

// Walks the text with the same unhinted advances and kerning as width, so that centred and
// right-aligned text ends where it was measured to end.
void Font::draw(Canvas* canvas, const std::string& text, double x, double y,
                double pt, Rgb colour, Align align, bool upwards) {
  const double w = width(text, pt);  // also sets the size
  FT_Face face = lib_->face;
  // Positions along the text run from its start; the baseline sits on a
  // whole pixel row (or column) so that horizontal stems stay sharp.
  const double start = (upwards ? -y : x) - (align == Align::left     ? 0
                                             : align == Align::centre ? w / 2
                                                                      : w);
  const long baseline = std::lround(upwards ? x : y);
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  for (const char32_t c : decode(text)) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &k);
      pen += k.x;
    }
    previous = index;
    // Light hinting moves outlines only vertically, which leaves the fractional placement along
    // the line intact.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) !=
        0) {
      continue;
    }
    FT_GlyphSlot g = face->glyph;
    const FT_Pos advance = g->linearHoriAdvance >> 10;
    // Glyphs are placed at fractions of a pixel: the outline moves by the
    // fraction before it is rendered at the whole pixel.
    const double at = start + static_cast<double>(pen) / 64.0;
    const double whole = std::floor(at);
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Translate(
          &g->outline, static_cast<FT_Pos>(std::lround((at - whole) * 64)), 0);
    }
    if (FT_Render_Glyph(g, FT_RENDER_MODE_LIGHT) == 0) {
      const FT_Bitmap& b = g->bitmap;
      for (unsigned row = 0; row < b.rows; ++row) {
        for (unsigned col = 0; col < b.width; ++col) {
          const int value = b.buffer[row * b.pitch + col];
          if (value == 0) continue;
          const long along = static_cast<long>(whole) + g->bitmap_left + col;
          const long across = baseline - g->bitmap_top + static_cast<long>(row);
          // Turns the glyph a quarter left: the position along the text becomes minus y. Pixel
          // [along, along + 1) mirrors to [-along - 1, -along), so along = -100 is row 99.
          if (upwards) {
            canvas->blend(static_cast<int>(across),
                          static_cast<int>(-along - 1), colour, value / 255.0);
          } else {
            canvas->blend(static_cast<int>(along), static_cast<int>(across),
                          colour, value / 255.0);
          }
        }
      }
    }
    pen += advance;
  }
}

// Shrinks in steps of half a point and then cuts: from 10 with min_pt 8.75 it tries 9.5, 9 and
// 8.75. When no character fits beside the dots, the text becomes the dots alone.
void Font::fit(std::string* text, double* pt, double max_width, double min_pt) {
  while (*pt > min_pt && width(*text, *pt) > max_width) {
    *pt = std::max(min_pt, *pt - 0.5);
  }
  if (width(*text, *pt) <= max_width) return;
  std::size_t n = decode(*text).size();
  while (n > 0 && width(prefix(*text, n) + "...", *pt) > max_width) --n;
  *text = prefix(*text, n) + "...";
}

}  // namespace korvath::cli
