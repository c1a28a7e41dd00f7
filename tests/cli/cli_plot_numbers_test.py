#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The numbers of the pictures (korvath_picture_numbers, the call behind
korvath data --plot and korvath capability --plot) against NumPy and SciPy:
the counts are numpy.histogram's on the same edges, the bin count follows
the Freedman-Diaconis width within its limits, the probability plot's
quantiles are scipy.stats.norm.ppf at (i + 1/2) / n of the ranks shown, and
its scores are the closed-form normal scores of those order statistics.

usage: cli_plot_numbers_test.py LIBKORVATH_CURVES

Exits 77 (skipped) without NumPy or SciPy.
"""
import ctypes
import math
import sys

try:
    import numpy as np
    from scipy import stats
except ImportError:
    print("NumPy or SciPy missing: skipped")
    sys.exit(77)

BINS, GRID, POINTS = 400, 400, 2000
NORMAL, SU, SB = 4, 2, 3  # korvath_curves.h's families used here


class Curve(ctypes.Structure):
    _fields_ = [("family", ctypes.c_int32), ("gamma", ctypes.c_double),
                ("delta", ctypes.c_double), ("lambda_", ctypes.c_double),
                ("xi", ctypes.c_double)]


class Picture(ctypes.Structure):
    _fields_ = [("bins", ctypes.c_size_t),
                ("edges", ctypes.c_double * (BINS + 1)),
                ("counts", ctypes.c_double * BINS),
                ("grid", ctypes.c_double * GRID),
                ("density", ctypes.c_double * GRID),
                ("points", ctypes.c_size_t),
                ("expected", ctypes.c_double * POINTS),
                ("scores", ctypes.c_double * POINTS),
                ("below", ctypes.c_size_t), ("above", ctypes.c_size_t),
                ("lower", ctypes.c_double), ("upper", ctypes.c_double),
                ("message", ctypes.c_char * 200)]


failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def numbers(lib, curve, x):
    x = np.ascontiguousarray(x, dtype=float)
    out = Picture()
    status = lib.korvath_picture_numbers(
        ctypes.byref(curve), x.ctypes.data_as(ctypes.POINTER(ctypes.c_double)),
        x.size, None, ctypes.byref(out))
    if status != 0:
        raise RuntimeError(out.message.decode())
    return out


def su_score(c, x):
    return c.gamma + c.delta * np.arcsinh((x - c.xi) / c.lambda_)


def sb_score(c, x):
    u = (x - c.xi) / c.lambda_
    with np.errstate(divide="ignore", invalid="ignore"):
        return c.gamma + c.delta * np.log(u / (1 - u))


def main():
    lib = ctypes.CDLL(sys.argv[1])
    lib.korvath_picture_numbers.restype = ctypes.c_int
    rng = np.random.default_rng(20261225)
    su = Curve(SU, -1.9, 0.92, 54.0, 213.0)
    sb = Curve(SB, 0.5, 1.1, 10.0, 0.0)
    identity = Curve(NORMAL, 0.0, 1.0, 0.0, 0.0)
    cases = [
        ("normal sample, n = 500", identity, rng.normal(5, 2, 500), None),
        ("SU sample, n = 50000", su,
         su.xi + su.lambda_ * np.sinh((rng.normal(size=50000) - su.gamma)
                                      / su.delta), su_score),
        ("SB with values beyond both ends", sb,
         np.concatenate([[-1.0, 0.0, 10.0, 12.0],
                         10 / (1 + np.exp(-(rng.normal(size=300) - 0.5)
                                          / 1.1))]), sb_score),
        ("1e9 + noise of 1e-7", identity,
         1e9 + 1e-7 * rng.integers(0, 40, 3000), None),
        ("a far outlier", identity,
         np.concatenate([rng.normal(size=999), [1e6]]), None),
    ]
    for name, curve, x, score in cases:
        p = numbers(lib, curve, x)
        edges = np.array(p.edges[:p.bins + 1])
        counts = np.array(p.counts[:p.bins])
        ref, _ = np.histogram(x, bins=edges)
        check(np.array_equal(counts, ref), f"{name}: counts are "
              f"numpy.histogram's on the {p.bins} edges")
        check(np.all(np.diff(edges) > 0) and edges[0] == x.min()
              and edges[-1] == x.max(), f"{name}: edges rise from min to max")
        # Freedman-Diaconis (IQR by the midpoint rule, as the library's
        # sample quantiles), within 1 .. 400 and two doubles' steps a bin.
        q1, q3 = np.percentile(x, [25, 75], method="hazen")
        span = x.max() - x.min()
        step = np.spacing(max(abs(x.min()), abs(x.max())))
        most = min(BINS, max(1, math.floor(span / 2 / step)))
        fd = math.ceil(span / (2 * (q3 - q1) / np.cbrt(x.size))) \
            if q3 > q1 else 10
        check(p.bins == max(1, min(fd, most)),
              f"{name}: {p.bins} bins, the Freedman-Diaconis rule gives "
              f"{max(1, min(fd, most))}")
        # The probability plot: the ranks shown, their quantiles and scores.
        y = np.sort(x)
        shown = x.size - p.below - p.above
        m = min(shown, POINTS)
        check(p.points == m, f"{name}: {p.points} points of {shown} shown")
        k = np.arange(m)
        ranks = p.below + (k * (shown - 1) // max(m - 1, 1))
        # The upper half from its own tail, where the probability is exact
        # (ppf of a rounded p near 1 is off by up to 1e-12 at n = 50,000).
        upper = 2 * (ranks + 0.5) > x.size
        expected = np.where(upper,
                            stats.norm.isf((x.size - ranks - 0.5) / x.size),
                            stats.norm.ppf((ranks + 0.5) / x.size))
        got = np.array(p.expected[:p.points])
        check(np.allclose(got, expected, rtol=1e-13, atol=1e-13),
              f"{name}: the quantiles are scipy.stats.norm.ppf's, largest "
              f"error {np.max(np.abs(got - expected)):.2g}")
        truth = y[ranks] if score is None else score(curve, y[ranks])
        scores = np.array(p.scores[:p.points])
        check(np.allclose(scores, truth, rtol=1e-12, atol=1e-12),
              f"{name}: the scores are the closed form's, largest error "
              f"{np.max(np.abs(scores - truth)):.2g}")
        if curve.family == SB:
            lo, hi = curve.xi, curve.xi + curve.lambda_
            check(p.below == np.sum(x <= lo) and p.above == np.sum(x >= hi)
                  and p.lower == lo and p.upper == hi,
                  f"{name}: {p.below} at or below {lo}, {p.above} at or "
                  f"above {hi}")
    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
