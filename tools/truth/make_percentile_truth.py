#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes tests/data/percentile_truth.txt: the quantiles of the
distributions that the percentile-fit tests sample, from SciPy (scipy.stats;
the mixture by brentq on its cdf to 1e-14). Run (OUTFILE is
tests/data/percentile_truth.txt by default):

    /usr/bin/python3 tools/truth/make_percentile_truth.py [OUTFILE]
"""
import math
import os
import sys

import scipy
from scipy import optimize, stats

z = 0.524
probs = [stats.norm.cdf(k * z) for k in (-3, -1, 1, 3)] + [
    0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99]


class Mixture:
    """0.7 N(0, 1) + 0.3 N(3, 0.5^2)."""

    def cdf(self, x):
        return 0.7 * stats.norm.cdf(x) + 0.3 * stats.norm.cdf(x, 3, 0.5)

    def ppf(self, p):
        return optimize.brentq(lambda x: self.cdf(x) - p, -20, 20,
                               xtol=1e-14, rtol=1e-15)


# name, distribution; Johnson curves as (family gamma delta lambda xi).
cases = [
    ("su", stats.johnsonsu(a=-0.5, b=1.25, loc=10, scale=2)),
    ("sb", stats.johnsonsb(a=0.75, b=0.875, loc=-1, scale=6)),
    ("sl", stats.lognorm(s=1 / 1.5, loc=3, scale=math.exp(-0.5 / 1.5))),
    ("normal", stats.norm(loc=5, scale=2)),
    ("gamma2", stats.gamma(2)),
    ("t5", stats.t(5)),
    ("uniform", stats.uniform()),
    ("mixture", Mixture()),
]

here = os.path.dirname(os.path.abspath(__file__))
out = (sys.argv[1] if len(sys.argv) > 1 else
       os.path.join(here, "..", "..", "tests", "data", "percentile_truth.txt"))
with open(out, "w") as f:
    f.write("# Quantiles of the distributions sampled by percentile_fit_test.cpp,\n"
            "# from scipy.stats %s (tools/truth/make_percentile_truth.py). The first four\n"
            "# probabilities are Phi(-3z), Phi(-z), Phi(z), Phi(3z), z = 0.524.\n"
            "# name probability quantile\n" % scipy.__version__)
    for name, d in cases:
        for p in probs:
            f.write("%s %.17g %.17g\n" % (name, p, d.ppf(p)))
