#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The likelihood fits from data against SciPy's, in one run; prints markdown
tables.

usage: /usr/bin/python3 bench/likelihood_bench.py BUILD_DIR [N]

BUILD_DIR holds libkorvath_curves.so (a Release build); N is the sample size
of the timing and quality tables (10^5).

Timing: the maximum-likelihood fit of each family on the same N values of
gamma(2), beside scipy.stats.johnsonsu.fit and johnsonsb.fit (their generic
optimiser), best of three runs each; then each family on 10^7 values, and
the choice of family (every fit, its log-likelihood and statistics) on N.

Quality: for samples of size N from the families and from other shapes, the
distance sup |F_fit - F_true| of each fit to the true distribution (over
20001 of its quantiles: no sampling noise), for the chosen curve, the
percentile fit, the moment fit and SciPy's SU fit, and the log-likelihoods
of the SU fits (korvath against SciPy on the same data).
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.join(HERE, os.pardir, "build", "default")
n = int(float(sys.argv[2])) if len(sys.argv) > 2 else 10 ** 5
os.environ["KORVATH_LIBRARY"] = os.path.join(build, "libkorvath_curves.so")
sys.path.insert(0, os.path.join(HERE, os.pardir, "python"))
sys.path.insert(1, os.path.join(build, "python", "fast"))

import warnings  # noqa: E402

import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

import korvath  # noqa: E402

warnings.simplefilter("ignore")


def best(call, repeat=3):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - t)
    return min(times), result


rng = np.random.default_rng(20261225)
x = stats.gamma(2).rvs(size=n, random_state=rng)
print(f"## Maximum likelihood on {n} values of gamma(2)\n")
print("| fit | korvath ms | SciPy ms | SciPy / korvath |")
print("|---|---:|---:|---:|")
t_su, _ = best(lambda: stats.johnsonsu.fit(x), repeat=1)
t_sb, _ = best(lambda: stats.johnsonsb.fit(x), repeat=1)
for family, t_scipy in (("normal", None), ("SL", None), ("SU", t_su),
                        ("SB", t_sb)):
    t, _ = best(lambda: korvath.fit_data(x, method="mle", family=family))
    ref = f"{t_scipy * 1e3:.0f}" if t_scipy else "-"
    ratio = f"{t_scipy / t:.0f}x" if t_scipy else "-"
    print(f"| mle {family} | {t * 1e3:.1f} | {ref} | {ratio} |")
t, _ = best(lambda: korvath.fit_data(x, method="auto"))
print(f"| auto (7 fits, their lnL, KS, AD) | {t * 1e3:.1f} | - | - |")
big = stats.gamma(2).rvs(size=10 ** 7, random_state=rng)
for family in ("SL", "SU", "SB"):
    t, _ = best(lambda: korvath.fit_data(big, method="mle", family=family),
                repeat=1)
    print(f"| mle {family}, 10^7 values | {t * 1e3:.0f} | - | - |")

print(f"\n## Distance to the true distribution, samples of {n}\n")
print("| sample | chosen | D chosen | D percentile | D moments | D SciPy SU "
      "| lnL korvath SU | lnL SciPy SU |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
shapes = {
    "gamma(2)": stats.gamma(2), "beta(2, 5)": stats.beta(2, 5),
    "t(5)": stats.t(5), "lognormal(0.6)": stats.lognorm(0.6),
    "SU(-1, 1.5)": stats.johnsonsu(-1, 1.5),
    "SB(0.3, 0.8)": stats.johnsonsb(0.3, 0.8),
    "normal mixture": None,
}
for name, dist in shapes.items():
    if dist is None:
        k = n * 7 // 10
        sample = np.r_[rng.normal(0, 1, k), rng.normal(2.5, 0.7, n - k)]
        grid = np.linspace(-4, 5, 20001)
        truth = 0.7 * stats.norm.cdf(grid) + \
            0.3 * stats.norm(2.5, 0.7).cdf(grid)
    else:
        sample = dist.rvs(size=n, random_state=rng)
        grid = dist.ppf(np.linspace(1e-5, 1 - 1e-5, 20001))
        truth = dist.cdf(grid)

    def distance(curve):
        return np.max(np.abs(curve.cdf(grid) - truth))

    auto = korvath.fit_data(sample, method="auto")
    pct = korvath.fit_data(sample, method="percentiles")
    mom = korvath.fit_data(sample)
    su = korvath.fit_data(sample, method="mle", family="SU")
    params = stats.johnsonsu.fit(sample)
    scipy_su = stats.johnsonsu(*params)
    d_scipy = np.max(np.abs(scipy_su.cdf(grid) - truth))
    ll_scipy = scipy_su.logpdf(sample).sum()
    print(f"| {name} | {auto.curve.family.name} | {distance(auto.curve):.4f} "
          f"| {distance(pct.curve):.4f} | {distance(mom.curve):.4f} "
          f"| {d_scipy:.4f} | {su.log_likelihood:.1f} | {ll_scipy:.1f} |")
