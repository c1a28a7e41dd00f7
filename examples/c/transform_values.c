/* SPDX-License-Identifier: MIT */
/* Normal scores of a few values of an SB curve, and the values back. */
#include <stdio.h>

#include "korvath.h"

int main(void) {
  const korvath_int32 type = KORVATH_SB;
  const float gamma = 0.5f, delta = 1.5f, lambda = 2.0f, xi = 0.0f;
  /* An SB curve lies between xi and xi + lambda, here 0 and 2, so 2.5 takes the fault branch. At
     the midpoint 1.0 the log term vanishes and z is gamma, 0.5. */
  const float values[] = {0.1f, 0.5f, 1.0f, 1.5f, 1.9f, 2.5f};
  printf("SB curve: gamma %g, delta %g, lambda %g, xi %g\n", (double)gamma,
         (double)delta, (double)lambda, (double)xi);
  printf("%8s %12s %12s %6s\n", "x", "z", "x from z", "fault");
  for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i) {
    float z = 0.0f, back = 0.0f;
    korvath_int32 fault = 0, fault_back = 0;
    subsnv_(&z, &values[i], &type, &gamma, &delta, &lambda, &xi, &fault);
    /* With a fault z holds no score to turn back, so dashes fill both columns and the loop goes
       on. */
    if (fault != 0) {
      printf("%8.3f %12s %12s %6d  (outside the range of the curve)\n",
             (double)values[i], "-", "-", (int)fault);
      continue;
    }
    subajv_(&back, &z, &type, &gamma, &delta, &lambda, &xi, &fault_back);
    printf("%8.3f %12.6f %12.6f %6d\n", (double)values[i], (double)z,
           (double)back, (int)fault);
  }
  return 0;
}
