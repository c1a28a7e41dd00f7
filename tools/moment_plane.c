/* SPDX-License-Identifier: MIT */
/* moment_plane: sweep the (b1, kurt) plane, b1 = skew^2, on a regular grid and
 * record which curve jnsn_ fits at each point.
 *
 *   moment_plane [FILE]
 *
 * Writes CSV to FILE, or to standard output when no FILE is named:
 *
 *   b1,kurt,curve_type,fault
 *
 * one row per grid point, b1 varying fastest. b1 runs from 0 to 9 in steps of
 * 0.025 (361 values) and kurt from 1 to 30 in steps of 0.1 (291 values). Every
 * point is fitted with mean 0, sd 1 and skew = +sqrt(b1). curve_type is 0 on
 * the rows where jnsn_ wrote none (fault 2: no distribution has these moments);
 * fault 3 marks the points where the SB fit failed and a substitute curve was
 * fitted in its place.
 */
#include <math.h>
#include <stdio.h>

#include "korvath.h"

enum { B1_STEPS = 360, KURT_STEPS = 290 };

int main(int argc, char **argv) {
  FILE *out = stdout;
  int i, j;

  if (argc > 2) {
    fprintf(stderr, "usage: %s [FILE]\n", argv[0]);
    return 2;
  }
  if (argc == 2) {
    out = fopen(argv[1], "w");
    if (out == NULL) {
      perror(argv[1]);
      return 1;
    }
  }

  fprintf(out, "b1,kurt,curve_type,fault\n");
  for (j = 0; j <= KURT_STEPS; ++j) {
    /* 1 + j / 10, formed so that the grid values are the decimal ones. */
    const double kurt_value = (10.0 + j) / 10.0;
    for (i = 0; i <= B1_STEPS; ++i) {
      const double b1_value = i / 40.0;
      const float mean = 0.0f, sd = 1.0f;
      const float skew = (float)sqrt(b1_value);
      const float kurt = (float)kurt_value;
      korvath_int32 type = 0, fault = 0;
      float gamma = 0.0f, delta = 0.0f, lambda = 0.0f, xi = 0.0f;

      jnsn_(&mean, &sd, &skew, &kurt, &type, &gamma, &delta, &lambda, &xi,
            &fault);
      fprintf(out, "%.6g,%.6g,%d,%d\n", b1_value, kurt_value, (int)type,
              (int)fault);
    }
  }

  if (fflush(out) != 0 || ferror(out) || (out != stdout && fclose(out) != 0)) {
    fprintf(stderr, "%s: write error\n", argc == 2 ? argv[1] : "stdout");
    return 1;
  }
  return 0;
}
