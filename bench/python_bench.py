#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The Python package against scipy.stats and against the C calls, in one
run; prints a markdown table.

usage: /usr/bin/python3 bench/python_bench.py BUILD_DIR [N]

BUILD_DIR holds libkorvath_curves.so (and libkorvath.so.1); N is the array
length (10^6). The array rows time the same array with korvath and with
scipy.stats (ratio > 1: korvath is faster); normal_score and from_normal,
which SciPy has no name for, are timed against its composition
norm.ppf(dist.cdf(x)) and dist.ppf(norm.cdf(z)). The fit rows compare one
Python call with one C call (a small C program in bench/ timed in a loop):
fit(..., exact=False) with korvath_fit, fit_exact and fit (the exact fit by
default) with korvath_fit_exact. Each figure is the best of several runs.
"""

import ctypes
import os
import subprocess
import sys
import tempfile
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.join(HERE, os.pardir, "build", "default")
n = int(float(sys.argv[2])) if len(sys.argv) > 2 else 10 ** 6
os.environ["KORVATH_LIBRARY"] = os.path.join(build, "libkorvath_curves.so")
sys.path.insert(0, os.path.join(HERE, os.pardir, "python"))
# The compiled fit helper of the build, where it was built.
sys.path.insert(1, os.path.join(build, "python", "fast"))

import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

import korvath  # noqa: E402
from korvath._library import FittedStruct, library  # noqa: E402


def best(call, repeat=7, number=1):
    return min(timeit.repeat(call, number=number, repeat=repeat)) / number


rows = []
rng = np.random.default_rng(20240)
u = rng.uniform(size=n)
z = rng.standard_normal(n)
norm = stats.norm()
curves = {"SU": korvath.fit(1.0, 2.0, 0.5, 4.0),
          "SB": korvath.fit(1.0, 2.0, 0.5, 2.5)}
for label, curve in curves.items():
    dist = curve.to_scipy()
    x = dist.ppf(u)
    cases = [
        ("ppf", lambda: curve.ppf(u), lambda: dist.ppf(u)),
        ("cdf", lambda: curve.cdf(x), lambda: dist.cdf(x)),
        ("normal_score", lambda: curve.normal_score(x),
         lambda: norm.ppf(dist.cdf(x))),
        ("from_normal", lambda: curve.from_normal(z),
         lambda: dist.ppf(norm.cdf(z))),
    ]
    for name, mine, theirs in cases:
        t_mine, t_theirs = best(mine), best(theirs, repeat=3)
        rows.append((f"{label} `{name}` on {n:.0e} values",
                     f"{t_mine * 1e3:.1f} ms", f"{t_theirs * 1e3:.1f} ms (scipy)",
                     f"{t_theirs / t_mine:.2f} (scipy time / korvath time)"))

# One fit: Python against C.
with tempfile.TemporaryDirectory() as tmp:
    program = os.path.join(tmp, "python_fit_timing")
    subprocess.run(["cc", "-O2", "-I", os.path.join(HERE, os.pardir, "include"),
                    os.path.join(HERE, "python_fit_timing.c"), "-o", program,
                    "-L", build, "-lkorvath_curves", "-lkorvath",
                    f"-Wl,-rpath,{build}"], check=True)
    for label, moments in (("SU", (1.0, 2.0, 0.5, 4.0)),
                           ("SB", (1.0, 2.0, 0.5, 2.5))):
        out = subprocess.run([program, *map(repr, moments), "200000"],
                             check=True, capture_output=True, text=True)
        c_fit, c_exact = (float(v) for v in out.stdout.split())
        calls = 200000
        py_fit = best(lambda: korvath.fit(*moments, exact=False), repeat=5,
                      number=calls) * 1e9
        py_exact = best(lambda: korvath.fit_exact(*moments), repeat=5,
                        number=calls // 10) * 1e9
        py_default = best(lambda: korvath.fit(*moments), repeat=5,
                          number=calls // 10) * 1e9
        rows.append((f"`fit(..., exact=False)` {label} {moments}, one call",
                     f"{py_fit:.0f} ns", f"{c_fit:.0f} ns (C)",
                     f"{py_fit / c_fit:.2f}x the C call"))
        # the floor of any ctypes binding: the bare foreign call, into a
        # preallocated result, with nothing made of it
        fitted = FittedStruct()
        address = ctypes.addressof(fitted)
        bare = library().korvath_fit
        floor = best(lambda: bare(*moments, address), repeat=5,
                     number=calls) * 1e9
        rows.append((f"bare ctypes call of `korvath_fit` {label}",
                     f"{floor:.0f} ns", f"{c_fit:.0f} ns (C)",
                     f"{floor / c_fit:.2f}x the C call"))
        rows.append((f"`fit_exact` {label} {moments}, one call",
                     f"{py_exact:.0f} ns", f"{c_exact:.0f} ns (C)",
                     f"{py_exact / c_exact:.2f}x the C call"))
        rows.append((f"`fit` {label} {moments} (the exact fit), one call",
                     f"{py_default:.0f} ns", f"{c_exact:.0f} ns (C exact)",
                     f"{py_default / c_exact:.2f}x the C call"))

print("| case | Python | reference | ratio |")
print("|---|---|---|---|")
for row in rows:
    print("| " + " | ".join(row) + " |")
