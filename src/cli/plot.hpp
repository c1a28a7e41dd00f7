// The pictures of a fit: a histogram of the data with the fitted density, and
// a normal probability plot of the normal scores, as one PNG.
#pragma once

#include <string>
#include <vector>

#include "korvath_curves.h"

namespace korvath::cli {

// What the picture shows; every number is computed by the caller through the
// curve layer, the plotting program only draws.
struct PlotData {
  std::string title;
  std::string xlabel;
  std::vector<double> edges, counts;  // histogram: edges.size() = counts + 1
  std::vector<double> grid, density;  // the fitted density on a grid
  std::vector<double> expected, scores;  // normal quantiles, sorted scores
  std::string note;  // under the probability plot, when not empty
};

// Draws with /usr/bin/python3 and matplotlib (another interpreter from the
// environment variable KORVATH_PYTHON), started by posix_spawn with the
// drawing script as its -c argument, the output path as its own argument
// and the numbers as JSON on its standard input: no shell sees either.
// Returns false with the reason in error.
bool draw(const PlotData& data, const std::string& path, std::string* error);

}  // namespace korvath::cli
