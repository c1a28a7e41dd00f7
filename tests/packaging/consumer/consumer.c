/* SPDX-License-Identifier: MIT */
/* A host program built against an installed Korvath. */
#include <math.h>
#include <stdio.h>

#include "korvath.h"

int main(void) {
  const float mean = 1.0f, sd = 2.0f, skew = 0.5f, kurt = 4.0f;
  /* fault starts at -1, so a call that never writes it fails the check below. */
  korvath_int32 type = 0, fault = -1;
  float gamma = 0, delta = 0, lambda = 0, xi = 0;
  jnsn_(&mean, &sd, &skew, &kurt, &type, &gamma, &delta, &lambda, &xi, &fault);
  /* Of the four curve parameters only delta is compared, to within 1e-4: 2.7390 passes, 2.7392
     does not. */
  if (fault != 0 || type != KORVATH_SU || fabsf(delta - 2.73906f) > 1e-4f) {
    printf("unexpected fit: type %d fault %d delta %g\n", (int)type, (int)fault,
           (double)delta);
    return 1;
  }
  printf("SU curve: gamma %g, delta %g, lambda %g, xi %g\n", (double)gamma,
         (double)delta, (double)lambda, (double)xi);
  return 0;
}
