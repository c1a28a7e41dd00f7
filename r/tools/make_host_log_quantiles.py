# SPDX-License-Identifier: MIT
"""Writes tests/data/host_log_quantiles.csv: log probabilities ln p and the
standard normal quantile z with ln Phi(z) = ln p, solved with mpmath at 50
digits (Phi(z) = erfc(-z / sqrt 2) / 2; above the median through the upper
tail, so no digits are lost in either tail), written to 20 significant
digits.

    /usr/bin/python3 r/tools/make_host_log_quantiles.py > tests/data/host_log_quantiles.csv
"""
import mpmath

mpmath.mp.dps = 50

LOG_P = ["-1e5", "-5000", "-1551.5", "-800", "-745.2", "-740", "-708.5",
         "-100", "-10", "-1", "-0.6931471805599453", "-0.5", "-1e-5",
         "-1e-20", "-1e-300"]


def log_phi(z):
    """ln Phi(z)."""
    return mpmath.log(mpmath.erfc(-z / mpmath.sqrt(2)) / 2)


def quantile(lp):
    """The z with ln Phi(z) = lp: below the median the root of ln Phi(z) =
    lp, above it the root of ln Phi(-z) = ln q for the upper tail q =
    -expm1(lp), which keeps the digits of lp = -1e-300."""
    lp = mpmath.mpf(lp)
    if lp < mpmath.log(mpmath.mpf(1) / 2):
        start = -mpmath.sqrt(-2 * lp) if lp < -1 else mpmath.mpf(-0.5)
        return mpmath.findroot(lambda z: log_phi(z) - lp, start)
    log_q = mpmath.log(-mpmath.expm1(lp))
    start = mpmath.sqrt(-2 * log_q) if log_q < -1 else mpmath.mpf(0.5)
    return -mpmath.findroot(lambda z: log_phi(z) - log_q, -start)


print("# Standard normal quantiles of log probabilities: z with ln Phi(z) = "
      "log_p, solved with mpmath at 50 digits by "
      "r/tools/make_host_log_quantiles.py")
print("log_p,z")
for lp in LOG_P:
    print("%s,%s" % (lp, mpmath.nstr(quantile(lp), 20, min_fixed=-5,
                                     max_fixed=5)))
