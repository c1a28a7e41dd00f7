/* SPDX-License-Identifier: MIT */
/* A C99 host: includes the public header and calls the transformations. */
#include <math.h>
#include <stdio.h>

#include "korvath.h"

/* Takes one SB point to z with subsnv_ and back with subajv_, then expects a fault for
   KORVATH_TWO_POINT; the first failed check returns 1. */
int main(void) {
  const korvath_int32 type = KORVATH_SB;
  const float gamma = 0.5f, delta = 1.5f, lambda = 2.0f, xi = 0.0f;
  const float x = 1.0f;
  /* No check accepts -1, so an output left unwritten fails. */
  float z = -1.0f, back = -1.0f;
  korvath_int32 fault = -1;

  /* x is midway between xi and xi + lambda, so the log term vanishes and z = gamma = 0.5. */
  subsnv_(&z, &x, &type, &gamma, &delta, &lambda, &xi, &fault);
  if (fault != 0 || fabsf(z - 0.5f) > 1e-6f) {
    printf("subsnv_: fault %d, z %g\n", (int)fault, (double)z);
    return 1;
  }
  subajv_(&back, &z, &type, &gamma, &delta, &lambda, &xi, &fault);
  if (fault != 0 || fabsf(back - x) > 1e-6f) {
    printf("subajv_: fault %d, x %g\n", (int)fault, (double)back);
    return 1;
  }
  {
    const korvath_int32 two_point = KORVATH_TWO_POINT;
    subsnv_(&z, &x, &two_point, &gamma, &delta, &lambda, &xi, &fault);
    /* z still held about 0.5, so zero must come from this call. */
    if (fault != 1 || z != 0.0f) {
      printf("two-point set accepted: fault %d\n", (int)fault);
      return 1;
    }
  }
  return 0;
}
