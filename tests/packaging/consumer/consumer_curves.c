/* SPDX-License-Identifier: MIT */
/* A host program built against an installed curve layer. */
#include <math.h>
#include <stdio.h>

#include "korvath_curves.h"

int main(void) {
  korvath_fitted fit;
  if (korvath_fit(1.0, 2.0, 0.5, 4.0, &fit) != KORVATH_OK) {
    printf("unexpected fault: %s\n", fit.message);
    return 1;
  }
  const double p[2] = {0.05, 0.95};
  double x[2];
  if (korvath_ppf(&fit.curve, p, x, 2) != KORVATH_OK || !(x[0] < x[1])) {
    printf("unexpected quantiles\n");
    return 1;
  }
  printf("SU curve: 5 %% point %g, 95 %% point %g\n", x[0], x[1]);
  return 0;
}
