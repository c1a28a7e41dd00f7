#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes tests/data/likelihood_truth.txt: small samples with fixed seeds
from Johnson curves of every continuous family, with the sum of ln f(x_i)
from SciPy's logpdf (johnsonsu, johnsonsb, lognorm, norm) and from the
density's closed form evaluated with mpmath at 40 digits. Run (OUTFILE is
tests/data/likelihood_truth.txt by default):

    /usr/bin/python3 tools/truth/make_likelihood_truth.py [OUTFILE]
"""
import os
import sys

import mpmath as mp
import numpy as np
import scipy
from scipy import stats

mp.mp.dps = 40
LN_SQRT_2PI = mp.log(2 * mp.pi) / 2


def ln_phi(z):
    return -z * z / 2 - LN_SQRT_2PI


def ln_density(family, g, d, lam, xi, x):
    """ln phi(z(x)) + ln dz/dx in 40 digits (x a double, taken exactly)."""
    g, d, lam, xi, x = (mp.mpf(v) for v in (g, d, lam, xi, x))
    if family == "SU":
        u = (x - xi) / lam
        return ln_phi(g + d * mp.asinh(u)) + mp.log(d) - mp.log(lam) - mp.log(mp.sqrt(1 + u * u))
    if family == "SB":
        a, b = x - xi, xi + lam - x
        return ln_phi(g + d * mp.log(a / b)) + mp.log(d) + mp.log(lam) - mp.log(a) - mp.log(b)
    if family == "SL":
        u = lam * (x - xi)
        return ln_phi(lam * (g + d * mp.log(u))) + mp.log(d) - mp.log(u)
    return ln_phi(g + d * (x - xi)) + mp.log(d)  # normal


def scipy_logpdf(family, g, d, lam, xi, x):
    if family == "SU":
        return stats.johnsonsu(a=g, b=d, loc=xi, scale=lam).logpdf(x)
    if family == "SB":
        return stats.johnsonsb(a=g, b=d, loc=xi, scale=lam).logpdf(x)
    if family == "SL":
        dist = stats.lognorm(s=1 / d, scale=np.exp(-g / d))
        return dist.logpdf(x - xi) if lam > 0 else dist.logpdf(xi - x)
    return stats.norm(loc=xi - g / d, scale=1 / d).logpdf(x)


def draw(family, g, d, lam, xi, z):
    """x(z) for standard normal z."""
    t = (z - g) / d
    if family == "SU":
        return xi + lam * np.sinh(t)
    if family == "SB":
        return xi + lam / (1 + np.exp(-t))
    if family == "SL":
        return xi + lam * np.exp((lam * z - g) / d)
    return xi + t


# name, family, gamma, delta, lambda, xi (all exact in binary), n
CASES = [
    ("normal_far", "normal", 0.5, 0.001953125, 0.0, 1e9, 15),
    ("sl_lower", "SL", -0.75, 1.5, 1.0, 2.0, 15),
    ("sl_upper", "SL", 0.25, 0.75, -1.0, 100.0, 15),
    ("su", "SU", 0.5, 1.25, 2.0, 10.0, 15),
    ("sb", "SB", -0.5, 0.625, 4.0, -1.0, 15),
    ("sb_narrow", "SB", 1.0, 2.0, 0.0078125, 1000.0, 15),
]

here = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261225)
out = (sys.argv[1] if len(sys.argv) > 1 else
       os.path.join(here, "..", "..", "tests", "data", "likelihood_truth.txt"))
with open(out, "w") as f:
    f.write("# Sums of ln f(x) of samples under Johnson curves: SciPy %s logpdf "
            "and the closed form\n# in 40 digits (mpmath %s); "
            "tools/truth/make_likelihood_truth.py.\n# Per case: 'case NAME FAMILY gamma "
            "delta lambda xi n scipy_sum mpmath_sum', then the n values.\n"
            % (scipy.__version__, mp.__version__))
    for name, family, g, d, lam, xi, n in CASES:
        x = draw(family, g, d, lam, xi, rng.standard_normal(n))
        if name == "su":
            x[0] = -1e4  # far in the tail
        s_scipy = float(np.sum(scipy_logpdf(family, g, d, lam, xi, x)))
        s_mp = mp.fsum(ln_density(family, g, d, lam, xi, v) for v in x)
        f.write("case %s %s %.17g %.17g %.17g %.17g %d %.17g %s\n"
                % (name, family, g, d, lam, xi, n, s_scipy, mp.nstr(s_mp, 25)))
        f.write(" ".join("%.17g" % v for v in x) + "\n")
