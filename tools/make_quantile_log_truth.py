#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes tests/data/quantile_log_truth.csv: the standard normal quantile of
log probabilities, z with ln Phi(z) = log_p, from mpmath at 50 digits (a
root of ln Phi(z) - log_p, by bisection), rounded to double. Run with
Debian's /usr/bin/python3:  python3 tools/make_quantile_log_truth.py"""
import os

import mpmath as mp

mp.mp.dps = 50
LOG_P = [-1e-300, -1e-20, -1e-5, -0.1, -0.5, -0.6931471805599453, -0.7,
         -1.0, -10.0, -100.0, -690.0, -690.5, -700.0, -745.0, -800.0,
         -1e4, -1e5, -1e10, -1e20, -1e100, -1e300]


def log_ncdf(z):
    """ln Phi(z), from the upper tail above 0 so that ln(1 - tiny) keeps its
    digits."""
    return mp.log1p(-mp.ncdf(-z)) if z > 0 else mp.log(mp.ncdf(z))


def quantile_log(log_p):
    """The root of ln Phi(z) - log_p by bisection of a bracket."""
    lp = mp.mpf(log_p)
    lo, hi = mp.mpf(-1), mp.mpf(1)
    while log_ncdf(lo) > lp:
        lo *= 2
    while log_ncdf(hi) < lp:
        hi *= 2
    for _ in range(400):
        mid = (lo + hi) / 2
        if log_ncdf(mid) < lp:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "tests", "data", "quantile_log_truth.csv")
    with open(path, "w") as out:
        out.write("# z with ln Phi(z) = log_p, mpmath %s at 50 digits; written by "
                  "tools/make_quantile_log_truth.py\n" % mp.__version__)
        out.write("log_p,z\n")
        for lp in LOG_P:
            out.write("%r,%r\n" % (lp, float(quantile_log(lp))))


if __name__ == "__main__":
    main()
