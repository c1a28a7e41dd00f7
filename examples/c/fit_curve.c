/* SPDX-License-Identifier: MIT */
/* Fit a Johnson curve to four moments, check the fault, and turn normal
 * percentage points into percentage points of the fitted curve. */
#include <stdio.h>

#include "korvath.h"

static const char *family(korvath_int32 type) {
  switch (type) {
    case KORVATH_SL:
      return "SL (lognormal)";
    case KORVATH_SU:
      return "SU (unbounded)";
    case KORVATH_SB:
      return "SB (bounded)";
    case KORVATH_NORMAL:
      return "normal";
    case KORVATH_TWO_POINT:
      return "two-point";
    default:
      return "unknown";
  }
}

int main(void) {
  const float mean = 10.0f, sd = 2.0f, skew = 0.5f, kurt = 3.5f;
  korvath_int32 type = 0, fault = 0;
  float gamma = 0.0f, delta = 0.0f, lambda = 0.0f, xi = 0.0f;

  jnsn_(&mean, &sd, &skew, &kurt, &type, &gamma, &delta, &lambda, &xi, &fault);
  if (fault == 1 || fault == 2) {
    printf("no curve: fault %d\n", (int)fault);
    return 1;
  }
  printf("mean %g, sd %g, skewness %g, kurtosis %g\n", (double)mean, (double)sd,
         (double)skew, (double)kurt);
  printf("%s curve: gamma %g, delta %g, lambda %g, xi %g%s\n", family(type),
         (double)gamma, (double)delta, (double)lambda, (double)xi,
         fault == 3 ? " (a substitute curve)" : "");
  if (type == KORVATH_TWO_POINT) {
    return 0; /* the transformations serve the continuous families only */
  }

  {
    /* Normal percentage points for 1, 5, 50, 95 and 99 %. */
    const float percent[] = {1.0f, 5.0f, 50.0f, 95.0f, 99.0f};
    const float z[] = {-2.326348f, -1.644854f, 0.0f, 1.644854f, 2.326348f};
    unsigned i;
    printf("%8s %12s\n", "percent", "x");
    for (i = 0; i < sizeof z / sizeof z[0]; ++i) {
      float x = 0.0f;
      korvath_int32 f = 0;
      subajv_(&x, &z[i], &type, &gamma, &delta, &lambda, &xi, &f);
      printf("%8.1f %12.5f\n", (double)percent[i], (double)x);
    }
  }
  return 0;
}
