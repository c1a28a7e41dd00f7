#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes tests/data/gof_truth.txt: samples with fixed seeds, the
Kolmogorov-Smirnov D and its p-value from scipy.stats.kstest (exact
distribution) and the Anderson-Darling A^2 of the sample under a Johnson SU
curve, from scipy.stats.johnsonsu (log cdf and log sf for the tails). Run
(OUTFILE is tests/data/gof_truth.txt by default):

    /usr/bin/python3 tools/truth/make_gof_truth.py [OUTFILE]
"""
import os
import sys

import numpy as np
import scipy
from scipy import stats

# The curve: SU, gamma 0.5, delta 1.25, lambda 2, xi 10 (exact in float).
curve = stats.johnsonsu(a=0.5, b=1.25, loc=10, scale=2)
here = os.path.dirname(os.path.abspath(__file__))
out = (sys.argv[1] if len(sys.argv) > 1 else
       os.path.join(here, "..", "..", "tests", "data", "gof_truth.txt"))
with open(out, "w") as f:
    f.write("# Goodness of fit under SU(gamma 0.5, delta 1.25, lambda 2, xi 10), "
            "scipy %s\n# (tools/truth/make_gof_truth.py).\n# Per case: 'case NAME n D "
            "p_exact A2', then the n values.\n" % scipy.__version__)
    rng = np.random.default_rng(20261222)
    for name, n, make in [
        ("from_curve_20", 20, lambda n: curve.rvs(size=n, random_state=rng)),
        ("from_curve_200", 200, lambda n: curve.rvs(size=n, random_state=rng)),
        ("shifted_100", 100, lambda n: curve.rvs(size=n, random_state=rng) + 0.8),
        ("far_tail_50", 50, lambda n: np.append(
            curve.rvs(size=n - 1, random_state=rng), -1e4)),
    ]:
        x = make(n)
        r = stats.kstest(x, curve.cdf, method="exact")
        u = np.sort(x)
        i = np.arange(1, n + 1)
        a2 = -n - np.sum((2 * i - 1) * (curve.logcdf(u) + curve.logsf(u[::-1]))) / n
        f.write("case %s %d %.17g %.17g %.17g\n" % (name, n, r.statistic, r.pvalue, a2))
        f.write(" ".join("%.17g" % v for v in x) + "\n")
