"""Helpers shared by the test modules."""

import math

EPS32 = 2.0 ** -24  # half an ulp of 1 in single precision


def simpson(f, a, b, intervals=2000):
    """Composite Simpson rule for f over [a, b] (intervals is made even)."""
    intervals += intervals % 2
    h = (b - a) / intervals
    total = f(a) + f(b)
    for i in range(1, intervals):
        total += (4 if i % 2 else 2) * f(a + i * h)
    return total * h / 3.0


def close(actual, expected, rel, abs_tol=1e-6):
    return math.isclose(actual, expected, rel_tol=rel, abs_tol=abs_tol)
