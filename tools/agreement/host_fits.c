/*
 * SPDX-License-Identifier: MIT
 * host_fits.c - writes tests/data/agreement/host_fits.csv: a table of
 * moment sets across the Johnson families with the curve that the curve
 * layer fits to each, for the host tests (R, Python) to compare their own
 * results against. It is the library's own output, not independent truth:
 * it shows that every host gives what the C library gives, and is written
 * again (and the change reviewed) whenever a fit's result changes on purpose.
 * The build makes it as tools/host_fits; from the top of the tree:
 *
 *   cmake --build build/default --target host_fits
 *   build/default/tools/host_fits >tests/data/agreement/host_fits.csv
 *
 * Columns: the moments (kurt empty for the three-moment fit), the family, the
 * four double parameters written with 17 significant digits (so that a
 * double read from the file is the parameter exactly), the fit (moments: korvath_fit,
 * three: korvath_fit3, exact: korvath_fit_exact) and its status.
 */
#include <stdio.h>

#include "korvath_curves.h"

struct fit_case {
  const char *fit;
  double mean, sd, skew, kurt;
};

static const struct fit_case cases[] = {
    /* SU: above the lognormal line */
    {"moments", 10.0, 2.0, 0.5, 4.0},
    {"moments", 0.0, 1.0, 0.0, 5.0},
    {"moments", -3.0, 0.5, -1.2, 7.5},
    {"moments", 100.0, 15.0, 2.0, 20.0},
    /* SB: between the boundary and the lognormal line */
    {"moments", 0.0, 1.0, 0.5, 2.6},
    {"moments", 5.0, 2.0, 0.0, 2.5},
    {"moments", 1.0, 0.1, -0.8, 3.2},
    /* SL: on the lognormal line (within 0.01 of it) */
    {"moments", 2.0, 1.0, 1.0, 4.8293},
    {"moments", 0.0, 3.0, -0.5, 3.4478},
    /* normal */
    {"moments", 5.0, 2.0, 0.0, 3.0},
    /* two-point: on the boundary, sd = 0, and a substitute after a failed SB
     * fit near the boundary */
    {"moments", 0.0, 1.0, 0.0, 1.0},
    {"moments", 4.0, 0.0, 0.0, 3.0},
    {"moments", 0.0, 1.0, 0.0, 1.0106},
    /* three moments: SL on the lognormal line, normal for |skew| <= 0.01 */
    {"three", 2.0, 1.0, 1.0, 0.0},
    {"three", 0.0, 3.0, -0.5, 0.0},
    {"three", 1.0, 1.0, 0.005, 0.0},
    /* the exact fit */
    {"exact", 10.0, 2.0, 0.5, 4.0},
    {"exact", 0.0, 1.0, 0.5, 2.6},
    {"exact", 2.0, 1.0, 1.0, 4.8293},
    {"exact", 5.0, 2.0, 0.0, 3.0},
    /* far from 0, and tiny and huge spreads: the location and scale are
     * placed in double */
    {"moments", 1e8, 1.0, 0.5, 3.5},
    {"exact", 1e8, 1.0, 0.5, 3.5},
    {"exact", 1e9, 1e-3, 0.0, 3.0},
    {"exact", 5.0, 1e-200, -0.8, 3.2},
    {"exact", -1e12, 1e200, 2.0, 20.0},
};

static const char *family_names[] = {"",   "SL",     "SU",
                                     "SB", "normal", "two-point"};

int main(void) {
  size_t i;
  printf(
      "# Moment sets and the curves fitted to them by libkorvath_curves "
      "(korvath_fit, korvath_fit3, korvath_fit_exact), written by "
      "tools/agreement/host_fits.c; parameters are doubles in 17 digits\n");
  printf(
      "# An agreement table between hosts: the results of the library "
      "itself, which every host must reproduce, not independent truth "
      "(tests/data/README.md)\n");
  printf("mean,sd,skew,kurt,family,gamma,delta,lambda,xi,fit,status\n");
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const struct fit_case *c = &cases[i];
    korvath_exact exact;
    korvath_fitted *f = &exact.fit;
    int status;
    if (c->fit[0] == 'e')
      status = korvath_fit_exact(c->mean, c->sd, c->skew, c->kurt, &exact);
    else if (c->fit[0] == 't')
      status = korvath_fit3(c->mean, c->sd, c->skew, f);
    else
      status = korvath_fit(c->mean, c->sd, c->skew, c->kurt, f);
    if (status != KORVATH_OK && status != KORVATH_W_SUBSTITUTE) {
      fprintf(stderr, "case %zu: %s\n", i, f->message);
      return 1;
    }
    printf("%.15g,%.15g,%.15g,", c->mean, c->sd, c->skew);
    if (c->fit[0] != 't') printf("%.15g", c->kurt);
    printf(",%s,%.17g,%.17g,%.17g,%.17g,%s,%d\n", family_names[f->curve.family],
           (double)f->curve.gamma, (double)f->curve.delta,
           (double)f->curve.lambda, (double)f->curve.xi, c->fit, status);
  }
  return 0;
}
