# SPDX-License-Identifier: MIT
"""What the test modules share: the tables of tests/data (the same tables the
C++ and R tests read), the curves built from them, and the error measure of
the truth tables."""

import csv
import functools
import os
import re
import sys

import numpy as np

import korvath

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                    os.pardir, "tests", "data")
EPS = np.finfo(float).eps
INCLUDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                       os.pardir, "include")


def _header_constant(name):
    with open(os.path.join(INCLUDE, "korvath_curves.h")) as f:
        return float(re.search(rf"#define {name} (\S+)", f.read()).group(1))


# The tolerance of an exact fit's converged, as the header defines it.
EXACT_TOLERANCE = _header_constant("KORVATH_EXACT_TOLERANCE")

# Rows of curve_truth.csv: an error of at most this many units of the row's
# scale (the error of one rounding of each intermediate of the defining
# formula), the tier the C++ tests use.
SCALE_TIER = 8
# Agreement with scipy.stats where SciPy itself is accurate.
SCIPY_REL = 1e-12

try:
    from scipy import stats
except ImportError:  # the bridge and the SciPy comparisons are skipped
    stats = None
needs_scipy = (lambda cls: cls) if stats is not None else \
    __import__("unittest").skip("scipy is not installed")


def read_table(name):
    """The rows of a CSV table of tests/data as dicts (comment lines out)."""
    with open(os.path.join(DATA, name), newline="") as f:
        return list(csv.DictReader(line for line in f
                                   if not line.startswith("#")))


@functools.cache
def curves():
    """{name: Curve} of curves.csv, in table order."""
    return {r["name"]: korvath.Curve(int(r["family"]), float(r["gamma"]),
                                     float(r["delta"]), float(r["lambda"]),
                                     float(r["xi"]))
            for r in read_table("curves.csv")}


def continuous():
    return {n: c for n, c in curves().items()
            if c.family != korvath.Family.TWO_POINT}


def scipy_of(c):
    """The scipy.stats distribution of a continuous curve by the documented
    mapping, built here independently of Curve.to_scipy()."""
    F = korvath.Family
    if c.family == F.SU:
        return stats.johnsonsu(a=c.gamma, b=c.delta, loc=c.xi, scale=c.lambda_)
    if c.family == F.SB:
        return stats.johnsonsb(a=c.gamma, b=c.delta, loc=c.xi, scale=c.lambda_)
    if c.family == F.NORMAL:
        return stats.norm(loc=c.xi - c.gamma / c.delta, scale=1 / c.delta)
    # SL bounded below; one bounded above is handled by the caller's mirror
    return stats.lognorm(s=1 / c.delta, loc=c.xi,
                         scale=np.exp(-c.gamma / c.delta))


try:
    import mpmath
except ImportError:  # the quadrature checks are skipped
    mpmath = None


def quadrature_errors(c, mean, sd, skew, kurt):
    """The moment errors of an SU, SB or SL curve against a request, by
    quadrature over the normal z at 20 digits of u(z) = (x(z) - mean) / sd,
    with xi - mean formed exactly, so that neither the location nor the
    size of sd costs digits: |mean error| / sd, |sd error| / sd,
    |skew error|, |kurt error| / kurt. (SciPy's SB moments are numerical and
    not accurate enough, its SU closed forms lose digits near the lognormal
    line.)"""
    mpmath.mp.dps = 20
    F = korvath.Family
    g, d = mpmath.mpf(c.gamma), mpmath.mpf(c.delta)
    shift = mpmath.fsub(c.xi, mean, exact=True) / sd
    scale = mpmath.mpf(c.lambda_) / sd
    if c.family == F.SB:
        def u(z):
            return shift + scale / (1 + mpmath.exp(-(z - g) / d))
    elif c.family == F.SU:
        def u(z):
            return shift + scale * mpmath.sinh((z - g) / d)
    else:
        lam = mpmath.mpf(c.lambda_)

        def u(z):
            return shift + scale * mpmath.exp((lam * z - g) / d)
    # the steep part of x(z) lies within a few delta of z = gamma
    cuts = sorted({-40, -10, -3, 0, 3, 10, 40} |
                  {float(g + k * d) for k in (-20, -5, -1, 0, 1, 5, 20)
                   if abs(g + k * d) < 40})
    m1 = mpmath.quad(lambda z: mpmath.npdf(z) * u(z), cuts)
    var, mu3, mu4 = (mpmath.quad(lambda z: mpmath.npdf(z) * (u(z) - m1) ** k,
                                 cuts) for k in (2, 3, 4))
    return (float(abs(m1)), float(abs(mpmath.sqrt(var) - 1)),
            float(abs(mu3 / var ** 1.5 - skew)),
            float(abs(mu4 / var ** 2 - kurt) / kurt))


def scaled_error(got, want, scale):
    """|got - want| in units of EPS * scale (0 for equal values, inf for a
    NaN on one side only), as the C++ harness measures it."""
    got, want, scale = (np.asarray(v, dtype=float) for v in (got, want, scale))
    with np.errstate(invalid="ignore", divide="ignore"):
        d = np.abs(got - want)
        slack = 2 * np.nextafter(0, 1)
        e = np.where(d <= slack, 0.0, (d - slack) / (EPS * scale))
    e = np.where(got == want, 0.0, e)
    e = np.where(np.isnan(got) & np.isnan(want), 0.0, e)
    e = np.where(np.isnan(got) ^ np.isnan(want), np.inf, e)
    return np.where(np.isnan(e), np.inf, e)


def relative_error(got, want):
    got, want = np.asarray(got, float), np.asarray(want, float)
    with np.errstate(invalid="ignore", divide="ignore"):
        e = np.abs(got - want) / np.abs(want)
    return np.where(got == want, 0.0, e)


def worst(errors, labels):
    """(largest error, its label) for a message naming the worst row."""
    errors = np.asarray(errors)
    k = int(np.argmax(errors))
    return float(errors.flat[k]), labels[k]


def out_of_process_env(**extra):
    """The environment for a child interpreter: this one's without the
    library settings, plus extra."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("KORVATH_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    env.update(extra)
    return env


PYTHON = sys.executable
