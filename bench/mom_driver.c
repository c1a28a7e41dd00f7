/* Calls mom_ a given number of times, as a host does, for count_ops.py:
 *   mom_driver GAMMA DELTA CALLS
 * and prints the fault and the moments of the last call. */
#include <stdio.h>
#include <stdlib.h>

#include "korvath.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s GAMMA DELTA CALLS\n", argv[0]);
    return 2;
  }
  const float gamma = strtof(argv[1], NULL);
  const float delta = strtof(argv[2], NULL);
  const long calls = strtol(argv[3], NULL, 10);
  float moments[6] = {0};
  korvath_flag fault = 0;
  for (long i = 0; i < calls; ++i) {
    mom_(&gamma, &delta, moments, &fault);
  }
  printf("fault %d moments %.7g %.7g %.7g %.7g %.7g %.7g\n", (int)fault,
         moments[0], moments[1], moments[2], moments[3], moments[4], moments[5]);
  return 0;
}
