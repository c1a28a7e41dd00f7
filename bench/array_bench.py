#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The array functions at the machine's limit, side by side in one run:
korvath against scipy.stats and the hand-written NumPy expression on one
core, against a memory copy on every core, the exact fit over many moment
sets on 1 ... N threads, the moment fit from data against the sample
moments, and a scalar fit with Python and NumPy floats. Prints markdown
tables.

usage: /usr/bin/python3 bench/array_bench.py BUILD_DIR [REPEATS]

BUILD_DIR holds libkorvath_curves.so (a Release build). KORVATH_BENCH_CORE
(default 1) is the processor of the one-core part. Every case is timed
REPEATS times (default 7), the competitors of a case one after the other
within each repetition, so that they see the same state of the machine; a
ratio is the median of the repetitions' ratios, a time the best.
"""

import ctypes
import os
import statistics
import sys
import time

import numpy as np
from scipy import special, stats

HERE = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.join(HERE, os.pardir, "build", "bench")
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 7
os.environ["KORVATH_LIBRARY"] = os.path.join(build, "libkorvath_curves.so")
sys.path.insert(0, os.path.join(HERE, os.pardir, "python"))
sys.path.insert(1, os.path.join(build, "python", "fast"))

import korvath  # noqa: E402
from korvath import Curve, Family  # noqa: E402
from korvath._library import library  # noqa: E402

library().korvath_simd.restype = ctypes.c_char_p
LN_SQRT_2PI = 0.5 * np.log(2 * np.pi)
FUNCTIONS = ("cdf", "sf", "ppf", "isf", "pdf", "logpdf")


class Elapsed(float):
    """A call's own measure of its time (forked work, without the forks)."""


def clock(call):
    start = time.perf_counter()
    result = call()
    elapsed = time.perf_counter() - start
    return result if isinstance(result, Elapsed) else elapsed


def side_by_side(calls):
    """calls: {name: callable}; every repetition times each once, in turn.
    The best time of each, and the median over the repetitions of each
    one's time over the first's."""
    times = {name: [] for name in calls}
    for _ in range(repeats):
        for name, call in calls.items():
            times[name].append(clock(call))
    first = next(iter(calls))
    best = {name: min(t) for name, t in times.items()}
    ratio = {name: statistics.median(a / b for a, b in
                                     zip(t, times[first]))
             for name, t in times.items()}
    return best, ratio


# The curves of the comparison (the parameters of BENCHMARKS.md's earlier
# rows), each with scipy.stats' frozen distribution and the NumPy
# expressions of its functions.
def su_case():
    g, d, lam, xi = -0.5, 1.3, 1.2, 0.1
    z = lambda x: g + d * np.arcsinh((x - xi) / lam)  # noqa: E731
    u = lambda x: (x - xi) / lam  # noqa: E731
    numpy = {
        "cdf": lambda x: special.ndtr(z(x)),
        "sf": lambda x: special.ndtr(-z(x)),
        "ppf": lambda p: xi + lam * np.sinh((special.ndtri(p) - g) / d),
        "isf": lambda q: xi + lam * np.sinh((-special.ndtri(q) - g) / d),
        "pdf": lambda x: d / (lam * np.sqrt(1 + u(x) ** 2)) *
        np.exp(-0.5 * z(x) ** 2 - LN_SQRT_2PI),
        "logpdf": lambda x: np.log(d / lam) - 0.5 * np.log1p(u(x) ** 2) -
        0.5 * z(x) ** 2 - LN_SQRT_2PI,
    }
    return ("SU", Curve(Family.SU, g, d, lam, xi),
            stats.johnsonsu(g, d, loc=xi, scale=lam), numpy)


def sb_case():
    g, d, lam, xi = 0.3, 1.1, 7.0, -3.5
    u = lambda x: (x - xi) / lam  # noqa: E731
    z = lambda x: g + d * np.log(u(x) / (1 - u(x)))  # noqa: E731
    numpy = {
        "cdf": lambda x: special.ndtr(z(x)),
        "sf": lambda x: special.ndtr(-z(x)),
        "ppf": lambda p: xi + lam * special.expit((special.ndtri(p) - g) / d),
        "isf": lambda q: xi + lam * special.expit((-special.ndtri(q) - g) /
                                                  d),
        "pdf": lambda x: d / (lam * u(x) * (1 - u(x))) *
        np.exp(-0.5 * z(x) ** 2 - LN_SQRT_2PI),
        "logpdf": lambda x: np.log(d / lam) - np.log(u(x) * (1 - u(x))) -
        0.5 * z(x) ** 2 - LN_SQRT_2PI,
    }
    return ("SB", Curve(Family.SB, g, d, lam, xi),
            stats.johnsonsb(g, d, loc=xi, scale=lam), numpy)


def sl_case():
    g, d, xi = -0.4, 1.6, 2.0
    z = lambda x: g + d * np.log(x - xi)  # noqa: E731
    numpy = {
        "cdf": lambda x: special.ndtr(z(x)),
        "sf": lambda x: special.ndtr(-z(x)),
        "ppf": lambda p: xi + np.exp((special.ndtri(p) - g) / d),
        "isf": lambda q: xi + np.exp((-special.ndtri(q) - g) / d),
        "pdf": lambda x: d / (x - xi) * np.exp(-0.5 * z(x) ** 2 -
                                               LN_SQRT_2PI),
        "logpdf": lambda x: np.log(d) - np.log(x - xi) - 0.5 * z(x) ** 2 -
        LN_SQRT_2PI,
    }
    return ("SL", Curve(Family.SL, g, d, 1.0, xi),
            stats.lognorm(1 / d, loc=xi, scale=np.exp(-g / d)), numpy)


def normal_case():
    g, d, xi = 0.0, 0.5, 10.0
    z = lambda x: g + d * (x - xi)  # noqa: E731
    numpy = {
        "cdf": lambda x: special.ndtr(z(x)),
        "sf": lambda x: special.ndtr(-z(x)),
        "ppf": lambda p: xi + (special.ndtri(p) - g) / d,
        "isf": lambda q: xi + (-special.ndtri(q) - g) / d,
        "pdf": lambda x: d * np.exp(-0.5 * z(x) ** 2 - LN_SQRT_2PI),
        "logpdf": lambda x: np.log(d) - 0.5 * z(x) ** 2 - LN_SQRT_2PI,
    }
    return ("normal", Curve(Family.NORMAL, g, d, 0.0, xi),
            stats.norm(loc=xi - g / d, scale=1 / d), numpy)


CASES = [su_case(), sb_case(), sl_case(), normal_case()]


def arguments(curve, n, seed=1):
    """Probabilities uniform on (0, 1) and values of the curve drawn by
    them."""
    p = np.random.default_rng(seed).random(n)
    return p, curve.ppf(p)


def ms(seconds):
    return f"{seconds * 1e3:.2f}"


def one_core(n=10 ** 6):
    core = int(os.environ.get("KORVATH_BENCH_CORE", "1"))
    os.sched_setaffinity(0, {core})
    print(f"### One core (processor {core}), {n:.0e} values, "
          f"vector kernels: {library().korvath_simd().decode()}\n")
    print("| curve | function | korvath ms | scipy.stats ms | NumPy "
          "expression ms | korvath faster than SciPy | than NumPy |")
    print("|---|---|---|---|---|---|---|")
    for name, curve, frozen, numpy in CASES:
        p, x = arguments(curve, n)
        for f in FUNCTIONS:
            arg = p if f in ("ppf", "isf") else x
            best, ratio = side_by_side({
                "korvath": lambda: getattr(curve, f)(arg, threads=1),
                "scipy": lambda: getattr(frozen, f)(arg),
                "numpy": lambda: numpy[f](arg),
            })
            print(f"| {name} | {f} | {ms(best['korvath'])} | "
                  f"{ms(best['scipy'])} | {ms(best['numpy'])} | "
                  f"{ratio['scipy']:.2f} | {ratio['numpy']:.2f} |")
    x = arguments(CASES[0][1], n)[1]
    out = np.empty_like(x)
    best, _ = side_by_side({"arcsinh": lambda: np.arcsinh(x),
                            "copyto": lambda: np.copyto(out, x)})
    print(f"\nReferences on the same core: `np.arcsinh` {ms(best['arcsinh'])}"
          f" ms, `np.copyto` into an existing array {ms(best['copyto'])} ms."
          "\n")
    os.sched_setaffinity(0, range(os.cpu_count()))


def all_cores(n=10 ** 7):
    threads = library().korvath_threads()
    print(f"### Every core ({threads} threads), {n:.0e} values, into an "
          "existing array (`out=`)\n")
    print("| curve | function | korvath ms | `np.copyto` ms | korvath / copy "
          "| korvath without `out=` ms | korvath on 1 thread ms |")
    print("|---|---|---|---|---|---|---|")
    for name, curve, _, _ in CASES[:2]:
        p, x = arguments(curve, n)
        out = np.empty_like(x)
        for f in FUNCTIONS:
            arg = p if f in ("ppf", "isf") else x
            method = getattr(curve, f)
            best, ratio = side_by_side({
                "copy": lambda: np.copyto(out, arg),
                "korvath": lambda: method(arg, out=out),
                "fresh": lambda: method(arg),
                "one": lambda: method(arg, out=out, threads=1),
            })
            print(f"| {name} | {f} | {ms(best['korvath'])} | "
                  f"{ms(best['copy'])} | {ratio['korvath']:.2f} | "
                  f"{ms(best['fresh'])} | {ms(best['one'])} |")
    print()


def exact_many():
    # The grid of BENCHMARKS.md's exact fit (skew 0 ... 3 by kurt on or
    # above the boundary up to 30), repeated to 16,384 sets.
    sets = [(s, k) for s in np.arange(0, 3.01, 0.25)
            for k in np.arange(1, 30.01, 0.25) if k >= s * s + 1 + 1e-9]
    reps = -(-16384 // len(sets))
    skew = np.array([s for s, _ in sets] * reps)[:16384]
    kurt = np.array([k for _, k in sets] * reps)[:16384]
    mean, sd = np.zeros(skew.size), np.ones(skew.size)
    cores = len(os.sched_getaffinity(0))
    counts = sorted({1, 2, 4, 8, cores} & set(range(1, cores + 1)))
    # The library's call alone, into records made once: the package's
    # wrapping of 16,384 results is not what scales.
    from korvath._library import _exact_dtype
    records = np.zeros(skew.size, dtype=_exact_dtype())
    many = library().korvath_fit_exact_many
    at = [v.ctypes.data for v in (mean, sd, skew, kurt)]
    calls = {t: (lambda t=t: many(*at, records.ctypes.data, skew.size, t))
             for t in counts}
    # What the machine itself gives N copies of the same work: N processes,
    # each fitting every set on one thread at once (no pool, nothing
    # shared). Its scaling is the ceiling of any threading of the fits.
    processes = {t: (lambda t=t: in_processes(
        t, lambda: records.fill(0),
        lambda: many(*at, records.ctypes.data, skew.size, 1)))
        for t in counts}
    calls.update({("processes", t): call for t, call in processes.items()})
    best, _ = side_by_side(calls)
    print(f"### `korvath_fit_exact_many`, {skew.size} moment sets\n")
    print("N processes each fit all the sets on one thread at the same time: "
          "their scaling is what this machine gives N copies of the work.\n")
    print("| threads | fits per second | scaling vs 1 thread | scaling / N | "
          "N processes' scaling / N | threads against processes |")
    print("|---|---|---|---|---|---|")
    for t in counts:
        rate = skew.size / best[t]
        scale = best[1] / best[t]
        ceiling = t * best[("processes", 1)] / best[("processes", t)]
        print(f"| {t} | {rate:.3e} | {scale:.2f} | {scale / t:.2f} | "
              f"{ceiling / t:.2f} | {scale / ceiling:.2f} |")
    print()


def in_processes(count, prepare, work):
    """Runs work() in count forked processes released together, each after
    its prepare() (which writes the pages it will write, so that copying
    them is not timed); the time from their release until the last one
    ends."""
    ready_r, ready_w = os.pipe()
    go_r, go_w = os.pipe()
    children = []
    for _ in range(count):
        pid = os.fork()
        if pid == 0:
            prepare()
            os.write(ready_w, b"r")
            os.read(go_r, 1)
            work()
            os._exit(0)
        children.append(pid)
    for _ in range(count):
        os.read(ready_r, 1)
    start = time.perf_counter()
    os.write(go_w, b"g" * count)
    for pid in children:
        os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    for fd in (ready_r, ready_w, go_r, go_w):
        os.close(fd)
    return Elapsed(elapsed)


def moment_fits(n=10 ** 7):
    """The library's calls themselves (the package's fit_data adds the
    goodness of fit, which sorts)."""
    from korvath._library import DataFitStruct, SampleStruct
    lib = library()
    sample, fit = SampleStruct(), DataFitStruct()
    print(f"### The moment fit from data against the sample moments, {n:.0e} "
          "values\n")
    print("| family of the data | `korvath_sample_moments` ms | "
          "`korvath_fit_data_moments` (exact) ms | ratio |")
    print("|---|---|---|---|")
    for name, curve, _, _ in CASES:
        x = arguments(curve, n, seed=2)[1]
        at = ctypes.c_void_p(x.ctypes.data)
        best, ratio = side_by_side({
            "moments": lambda: lib.korvath_sample_moments(
                at, None, ctypes.c_size_t(n), 0, ctypes.byref(sample)),
            "fit": lambda: lib.korvath_fit_data_moments(
                at, None, ctypes.c_size_t(n), 0, 1, ctypes.byref(fit)),
        })
        family = Family(fit.curve._family).label
        print(f"| {name} (fitted {family}) | {ms(best['moments'])} | "
              f"{ms(best['fit'])} | {ratio['fit']:.2f} |")
    print()


def scalar_fits(number=20000):
    print("### One scalar fit (`fit(..., exact=False)`, SU moments), per "
          "call\n")
    print("| arguments | µs |")
    print("|---|---|")
    args = {"Python floats": (0.0, 1.0, 0.5, 4.0),
            "NumPy float64": tuple(np.float64(v) for v in (0.0, 1.0, 0.5,
                                                           4.0))}
    calls = {k: (lambda a=a: [korvath.fit(*a, exact=False)
                              for _ in range(number)])
             for k, a in args.items()}
    best, _ = side_by_side(calls)
    for k in args:
        print(f"| {k} | {best[k] / number * 1e6:.2f} |")
    print()


if __name__ == "__main__":
    import korvath.data  # noqa: F401
    print(f"{os.cpu_count()} processors; {repeats} repetitions per case\n")
    one_core()
    all_cores()
    exact_many()
    moment_fits()
    scalar_fits()
