// SPDX-License-Identifier: MIT
// The numbers of the command's pictures, from one call into the curve layer
// (korvath_picture_numbers): the histogram, the density and the normal
// probability plot, as every host draws them.
#include <memory>

#include "korvath_data.h"
#include "plot.hpp"

namespace korvath::cli {

bool picture_numbers(const korvath_curve& c, const std::vector<double>& x,
                     PlotData* d, std::size_t* below, std::size_t* above,
                     std::string* error) {
  const auto p = std::make_unique<korvath_picture>();
  if (korvath_picture_numbers(&c, x.data(), x.size(), nullptr, p.get()) !=
      KORVATH_OK) {
    *error = std::string("--plot: ") + p->message;
    return false;
  }
  d->edges.assign(p->edges, p->edges + p->bins + 1);
  d->counts.assign(p->counts, p->counts + p->bins);
  d->grid.assign(p->grid, p->grid + KORVATH_PICTURE_GRID);
  d->density.assign(p->density, p->density + KORVATH_PICTURE_GRID);
  d->expected.assign(p->expected, p->expected + p->points);
  d->scores.assign(p->scores, p->scores + p->points);
  d->lower = p->lower;
  d->upper = p->upper;
  if (below != nullptr) *below = p->below;
  if (above != nullptr) *above = p->above;
  return true;
}

}  // namespace korvath::cli
