/* SPDX-License-Identifier: MIT */
#include <stdio.h>

#include "korvath.h"

/* Fits a curve to four moments, then carries one normal point over to it. */
int main(void) {
  const float mean = 10.0f, sd = 2.0f, skew = 0.5f, kurt = 3.5f;
  korvath_int32 type, fault;
  float gamma, delta, lambda, xi;
  jnsn_(&mean, &sd, &skew, &kurt, &type, &gamma, &delta, &lambda, &xi, &fault);
  /* Fault 3 passes, as it still comes with a substitute curve. */
  if (fault == 1 || fault == 2) return 1; /* sd < 0, or no distribution */

  const float z = 1.644854f; /* the normal 95 % point */
  float x;
  subajv_(&x, &z, &type, &gamma, &delta, &lambda, &xi, &fault);
  printf("type %d, 95 %% point %g\n", (int)type, (double)x);
  return 0;
}
