// The pictures of a fit: a histogram of the data with the fitted density, and
// a normal probability plot of the normal scores, as one PNG.
#pragma once

#include <string>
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
};

// Draws the two panels into the PNG file path: natively (png_plot.cpp, with
// libpng, FreeType and the font DejaVu Sans), or in a build without libpng or
// FreeType by /usr/bin/python3 and matplotlib (plot_matplotlib.cpp). Returns
// false with the reason in error.
bool draw(const PlotData& data, const std::string& path, std::string* error);

}  // namespace korvath::cli
