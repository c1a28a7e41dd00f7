# SPDX-License-Identifier: MIT
"""Writes tests/data/host_log_quantiles.csv: log probabilities ln p and the
standard normal quantile z with ln Phi(z) = ln p, solved with mpmath at 50
digits by bisection (Phi(z) = erfc(-z / sqrt 2) / 2; above the median through
the upper tail, so no digits are lost in either tail), written to 20 significant
digits. The C tests (tests/curves/quantile_log_test.cpp) and the R package's
read it.

    /usr/bin/python3 tools/truth/make_host_log_quantiles.py > tests/data/host_log_quantiles.csv

(from the top of the tree).
"""
import mpmath

mpmath.mp.dps = 50

LOG_P = ["-1e300", "-1e100", "-1e20", "-1e10", "-1e5", "-5000", "-1551.5",
         "-800", "-745.2", "-740", "-708.5", "-700", "-690.5", "-690", "-100",
         "-10", "-1", "-0.7", "-0.6931471805599453", "-0.5", "-0.1", "-1e-5",
         "-1e-20", "-1e-300"]


def log_phi(z):
    """ln Phi(z)."""
    return mpmath.log(mpmath.erfc(-z / mpmath.sqrt(2)) / 2)


def quantile(lp):
    """The z with ln Phi(z) = lp, by bisection of a bracket: below the
    median on ln Phi(z), above it on the upper tail ln Phi(-z) = ln q with
    q = -expm1(lp), which keeps the digits of lp = -1e-300."""
    lp = mpmath.mpf(lp)
    upper = lp >= mpmath.log(mpmath.mpf(1) / 2)
    target = mpmath.log(-mpmath.expm1(lp)) if upper else lp
    lo, hi = mpmath.mpf(-1), mpmath.mpf(1)
    while log_phi(lo) > target:
        lo *= 2
    while log_phi(hi) < target:
        hi *= 2
    for _ in range(400):
        mid = (lo + hi) / 2
        if log_phi(mid) < target:
            lo = mid
        else:
            hi = mid
    z = (lo + hi) / 2
    return -z if upper else z


print("# Standard normal quantiles of log probabilities: z with ln Phi(z) = "
      "log_p, solved with mpmath at 50 digits by "
      "tools/truth/make_host_log_quantiles.py")
print("log_p,z")
for lp in LOG_P:
    print("%s,%s" % (lp, mpmath.nstr(quantile(lp), 20, min_fixed=-5,
                                     max_fixed=5)))
