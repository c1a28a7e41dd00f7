/* SPDX-License-Identifier: MIT */
/* The C cost of one fit, for bench/python_bench.py: korvath_fit and
 * korvath_fit_exact called in a loop on the moments given on the command
 * line, the best of five runs, in nanoseconds per call.
 *
 * usage: python_fit_timing MEAN SD SKEW KURT CALLS */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "korvath_curves.h"

static double seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s MEAN SD SKEW KURT CALLS\n", argv[0]);
    return 2;
  }
  /* volatile: every call is made, none is hoisted out of the loop */
  volatile double mean = atof(argv[1]);
  const double sd = atof(argv[2]), skew = atof(argv[3]), kurt = atof(argv[4]);
  const long calls = atol(argv[5]);
  korvath_fitted fitted;
  korvath_exact exact;
  double best_fit = 1e300, best_exact = 1e300;
  for (int run = 0; run < 5; ++run) {
    double t0 = seconds();
    for (long i = 0; i < calls; ++i) korvath_fit(mean, sd, skew, kurt, &fitted);
    double t1 = seconds();
    for (long i = 0; i < calls / 10; ++i)
      korvath_fit_exact(mean, sd, skew, kurt, &exact);
    double t2 = seconds();
    if (t1 - t0 < best_fit) best_fit = t1 - t0;
    if (t2 - t1 < best_exact) best_exact = t2 - t1;
  }
  printf("%.1f %.1f\n", 1e9 * best_fit / (double)calls,
         1e9 * best_exact / (double)(calls / 10));
  return 0;
}
