# SPDX-License-Identifier: MIT
"""scipy.stats' conventions on a Curve (stats, moment, entropy, expect,
RandomState), the package's names and version, and the faults a newcomer
meets: huge integers, bad thread counts, weights of another shape, the
corrected estimators' message, plot_fit's figures."""

import gc
import importlib.util
import math
import os
import resource
import unittest
import warnings

import numpy as np

import korvath
from korvath import Curve, Family

from .support import needs_scipy, read_table

TABLE = "host_moments.csv"


def _table_curves():
    rows = read_table(TABLE)
    for r in rows:
        yield (Curve(int(r["family"]), float(r["gamma"]), float(r["delta"]),
                     float(r["lambda"]), float(r["xi"])), int(r["order"]),
               float(r["value"]))


CASES = [  # (family, gamma, delta, lambda, xi), orders
    ((2, 0.5, 0.6, 2.0, 1.0), (2, 3, 4, 5, 6, 8)),     # heavy-tailed SU
    ((2, -1.2, 2.7, 4.7, 7.8), (1, 4, 5, 7)),
    ((1, 0.3, 1.5, 1.0, 2.0), (3, 5, 6, 8)),
    ((1, 0.3, 1.5, -1.0, 2.0), (3, 5, 6, 8)),           # SL bounded above
    ((3, 0.2, 0.3, 3.0, -1.0), (2, 5, 8)),
    ((3, -0.69, 1.0, 10.2, -5.5), (4, 6)),
    ((4, -5.0, 0.5, 0.0, 0.0), (5, 6)),
]


def make_host_moments():
    """The rows of tests/data/host_moments.csv, from mpmath."""
    import mpmath as mp
    mp.mp.dps = 40
    rows = []
    for (family, g, d, lam, xi), orders in CASES:
        g, d, lam, xi = (mp.mpf(v) for v in (g, d, lam, xi))
        e = (lambda j: mp.e ** (-j * g / d + j * j / (2 * d * d)))
        for n in orders:
            if family == 2:
                value = sum(mp.binomial(n, k) * xi ** (n - k) * lam ** k *
                            sum(mp.binomial(k, i) * (-1) ** i * e(k - 2 * i)
                                for i in range(k + 1)) / 2 ** k
                            for k in range(n + 1))
            elif family == 1:
                value = sum(mp.binomial(n, k) * xi ** (n - k) * lam ** k *
                            e(k) for k in range(n + 1))
            elif family == 3:
                x = (lambda z: xi + lam / (1 + mp.e ** (-(z - g) / d)))
                value = mp.quad(lambda z: x(z) ** n * mp.npdf(z),
                                [-mp.inf, -5, 0, 5, mp.inf])
            else:
                value = mp.quad(lambda z: (xi + (z - g) / d) ** n *
                                mp.npdf(z), [-mp.inf, 0, mp.inf])
            rows.append((family, g, d, lam, xi, n, value))
        # the entropy: log(2 pi e) / 2 + E[log dx/dz]
        if family == 2:
            jac = (lambda z: mp.log(lam / d * mp.cosh((z - g) / d)))
        elif family == 1:
            jac = (lambda z: (z - g) / d - mp.log(d))
        elif family == 3:
            def jac(z):  # log(y (1 - y)) without forming 1 - y
                u = abs((z - g) / d)
                return mp.log(lam / d) - u - 2 * mp.log1p(mp.e ** -u)
        else:
            jac = (lambda z: -mp.log(d))
        h = mp.log(2 * mp.pi * mp.e) / 2 + mp.quad(
            lambda z: jac(z) * mp.npdf(z), [-mp.inf, -5, 0, 5, mp.inf])
        rows.append((family, g, d, lam, xi, 0, h))
    return [",".join([str(f), *(mp.nstr(v, 17) for v in (g, d, lam, xi)),
                      str(n), mp.nstr(v, 40)])
            for f, g, d, lam, xi, n, v in rows]


class TruthTable(unittest.TestCase):
    def test_moments_and_entropy_against_mpmath(self):
        rows = list(_table_curves())
        self.assertGreater(len(rows), 20)
        for curve, order, value in rows:
            with self.subTest(curve=curve, order=order):
                got = curve.entropy() if order == 0 else curve.moment(order)
                # orders up to 4 come from the library's moments (1e-13 of
                # the value); above, the quadrature over z
                self.assertLess(abs(got - value), 1e-12 * max(1.0, abs(value)))

    def test_moments_beyond_the_doubles_are_infinities_of_their_sign(self):
        for mean, n, want in ((1e300, 5, math.inf), (-1e300, 5, -math.inf),
                              (-1e300, 6, math.inf), (-1e300, 3, -math.inf)):
            with self.subTest(mean=mean, n=n):
                self.assertEqual(korvath.fit(mean, 1e299, 0.5, 4.0).moment(n),
                                 want)
        # and far from 0 within them, every digit that doubles hold
        self.assertAlmostEqual(korvath.fit(1e100, 1.0, 0.5, 4.0).moment(3) /
                               1e300, 1.0, places=14)


@needs_scipy
class ScipyConventions(unittest.TestCase):
    curves = [korvath.fit(10.0, 2.0, 0.5, 4.0),
              korvath.fit(1.0, 2.0, -0.5, 2.5),
              Curve(Family.SL, 0.3, 1.5, 1.0, 2.0),
              Curve(Family.NORMAL, -5.0, 0.5, 0.0, 0.0),
              Curve(Family.SB, 0.2, 0.3, 3.0, -1.0)]

    def test_stats_in_scipys_order_and_conventions(self):
        for curve in self.curves:
            frozen = curve.to_scipy()
            for moments in ("m", "v", "mv", "mvsk", "ks", "sk"):
                with self.subTest(curve=curve, moments=moments):
                    got = curve.stats(moments=moments)
                    want = frozen.stats(moments=moments)
                    np.testing.assert_allclose(np.array(got, dtype=float),
                                               np.array(want, dtype=float),
                                               rtol=1e-7, atol=1e-9)
        self.assertIsInstance(self.curves[0].stats("m"), float)
        for bad in ("", "x", "mvx", 3):
            with self.assertRaises(ValueError):
                self.curves[0].stats(moments=bad)

    def test_moment_matches_scipy_where_scipy_is_exact(self):
        # norm and lognorm have closed-form moments in scipy; johnsonsb's
        # are integrated to about 1e-8
        # norm's moments are closed forms in scipy; the others it integrates
        # (to about 1e-8 up to order 5, worse above: the mpmath table holds
        # the higher orders)
        for curve, rtol, most in ((self.curves[3], 1e-13, 8),
                                  (self.curves[2], 1e-7, 5),
                                  (self.curves[4], 1e-7, 5),
                                  (self.curves[1], 1e-7, 5)):
            frozen = curve.to_scipy()
            for n in range(0, most + 1):
                with self.subTest(curve=curve, n=n):
                    self.assertLess(abs(curve.moment(n) - frozen.moment(n)),
                                    rtol * abs(frozen.moment(n)))
        with self.assertRaises(ValueError):
            self.curves[0].moment(-1)
        with self.assertRaises(TypeError):
            self.curves[0].moment(2.0)

    def test_entropy_matches_scipy(self):
        for curve in self.curves:
            with self.subTest(curve=curve):
                self.assertAlmostEqual(curve.entropy(),
                                       float(curve.to_scipy().entropy()),
                                       places=9)

    def test_expect_matches_scipy(self):
        for curve in self.curves:
            frozen = curve.to_scipy()
            a, b = curve.ppf(0.1), curve.ppf(0.7)
            for kw in ({}, {"func": lambda x: x ** 2},
                       {"func": np.cos}, {"lb": curve.median()},
                       {"lb": a, "ub": b, "conditional": True},
                       {"func": math.cos, "ub": b}):  # scalars only
                with self.subTest(curve=curve, kw=kw):
                    want = frozen.expect(**kw)
                    self.assertLess(abs(curve.expect(**kw) - want),
                                    1e-8 * max(1.0, abs(want)))

    def test_expect_far_from_zero_and_at_the_ends(self):
        # 1e9 + noise: the mean to the last digits (scipy's quad misses it
        # by 10)
        curve = korvath.fit(1e9, 1.0, 0.5, 4.0)
        self.assertLess(abs(curve.expect() - 1e9), 1e-6)
        # (x rounds to 1.2e-7 there)
        self.assertAlmostEqual(curve.expect(lambda x: (x - 1e9) ** 2), 1.0,
                               places=7)
        sb = self.curves[4]
        lo, hi = sb.support()
        self.assertAlmostEqual(sb.expect(lb=lo - 5, ub=hi + 5), sb.mean(),
                               places=12)
        self.assertEqual(sb.expect(lb=hi + 1), 0.0)
        two = Curve(Family.TWO_POINT, 0.0, 0.3, 5.0, 1.0)
        self.assertAlmostEqual(two.expect(), 0.7 * 1 + 0.3 * 5, places=15)
        self.assertAlmostEqual(two.expect(lb=2.0, conditional=True), 5.0)
        self.assertAlmostEqual(two.moment(3), 0.7 + 0.3 * 125, places=12)
        self.assertAlmostEqual(two.entropy(),
                               -(0.7 * np.log(0.7) + 0.3 * np.log(0.3)))

    def test_random_state_takes_a_randomstate(self):
        curve = self.curves[0]
        a = curve.rvs(5, random_state=np.random.RandomState(3))
        z = np.random.RandomState(3).standard_normal(5)
        np.testing.assert_array_equal(a, curve.from_normal(z))
        self.assertIsInstance(curve.rvs(random_state=np.random.RandomState(3)),
                              float)
        with self.assertRaises(TypeError):
            curve.rvs(3, random_state="seed")


class Names(unittest.TestCase):
    def test_family_prints_its_name(self):
        self.assertEqual(str(korvath.fit(1.0, 2.0, 0.5, 4.0).family), "SU")
        self.assertEqual(f"{Family.TWO_POINT}", "two-point")
        self.assertEqual(repr(Family.SB), "Family.SB")
        self.assertEqual(Family.SB, 3)

    def test_normal_curve_prints_mean_and_sd(self):
        self.assertEqual(str(korvath.fit(10.0, 2.0, 0.0, 3.0)),
                         "normal curve: mean=10, sd=2")
        self.assertEqual(str(Curve(Family.NORMAL, -1e9, 1.0, 0.0, 0.0)),
                         "normal curve: mean=1000000000, sd=1")
        self.assertEqual(str(Curve(Family.NORMAL, 0.0, 1e3, 0.0, 1e9 + 0.5)),
                         "normal curve: mean=1000000000.5, sd=0.001")

    def test_version_is_the_projects(self):
        with open(os.path.join(os.path.dirname(__file__), os.pardir,
                               os.pardir, "CMakeLists.txt")) as f:
            import re
            want = re.search(r"project\(\w+ VERSION ([0-9.]+)",
                             f.read()).group(1)
        self.assertEqual(korvath.__version__, want)


class FitOverArrays(unittest.TestCase):
    def test_broadcast_like_fit_exact(self):
        means = np.array([[0.0], [1e9]])
        kurts = np.array([3.0, 4.0, 9.0])
        fits = korvath.fit(means, 2.0, 0.5, kurts)
        self.assertIsInstance(fits, korvath.ExactFits)
        self.assertEqual(fits.shape, (2, 3))
        curves = fits.curves()
        for index in np.ndindex(2, 3):
            want = korvath.fit(float(means[index[0], 0]), 2.0, 0.5,
                               float(kurts[index[1]]))
            self.assertEqual(curves[index], want)
        # an element without a curve fails alone
        fits = korvath.fit([1.0, 1.0], [1.0, -1.0], 0.0, 3.0)
        self.assertEqual(list(fits.ok), [True, False])
        self.assertIsNone(fits.curves()[1])
        with self.assertRaises(TypeError):
            korvath.fit([1.0, 2.0], 1.0, 0.5)          # no array kurt=None
        with self.assertRaises(TypeError):
            korvath.fit([1.0, 2.0], 1.0, 0.5, 4.0, exact=False)


class Faults(unittest.TestCase):
    def test_threads_are_checked_and_capped(self):
        args = ([0.0, 1.0], 1.0, 0.5, 4.0)
        want = korvath.fit_exact(*args, threads=1)
        for threads in (0, 1, 2, 10_000, np.int64(3)):
            got = korvath.fit_exact(*args, threads=threads)
            np.testing.assert_array_equal(got.gamma, want.gamma)
        for threads in (-1, 2 ** 31, 2 ** 32 + 1, 10 ** 30):
            with self.assertRaisesRegex(ValueError, "threads"):
                korvath.fit_exact(*args, threads=threads)
        for threads in (1.5, True, None, "2"):
            with self.assertRaisesRegex(TypeError, "threads"):
                korvath.fit_exact(*args, threads=threads)
        with self.assertRaisesRegex(ValueError, "threads"):
            korvath.fit(*args, threads=2 ** 31)

    def test_integers_beyond_double_name_the_argument(self):
        calls = {
            "mean": lambda: korvath.fit(10 ** 400, 1.0, 0.5, 4.0),
            "sd": lambda: korvath.fit(1.0, 10 ** 400, 0.5, 4.0),
            "kurt": lambda: korvath.fit_exact([1.0], 1.0, 0.5, [10 ** 400]),
            "gamma": lambda: Curve(2, -10 ** 400, 1.0, 1.0, 0.0),
            "x": lambda: korvath.fit(1.0, 2.0, 0.5, 4.0).cdf(10 ** 400),
        }
        for name, call in calls.items():
            with self.subTest(name=name):
                with self.assertRaises(korvath.KorvathError) as caught:
                    call()
                self.assertIn(name, str(caught.exception))
                self.assertEqual(caught.exception.argument, name)
        with self.assertRaisesRegex(korvath.KorvathError, "^x is"):
            korvath.sample_moments([1, 2, 3, 10 ** 400])

    def test_weights_of_another_shape_are_refused(self):
        x = np.random.default_rng(1).normal(size=(3, 4))
        for w in (np.ones((4, 3)), np.ones(12), np.ones((3, 4, 1))):
            with self.subTest(shape=w.shape):
                with self.assertRaisesRegex(ValueError, "shape"):
                    korvath.sample_moments(x, weights=w)
                with self.assertRaisesRegex(ValueError, "shape"):
                    korvath.fit_data(x, weights=w)
        self.assertEqual(korvath.sample_moments(x, weights=np.ones((3, 4))),
                         korvath.sample_moments(x.ravel(),
                                                weights=np.ones(12)))

    def test_corrected_moments_without_a_curve_say_what_to_do(self):
        # five values whose G2 + 3 is negative, and five whose corrected
        # kurt falls between 0 and skew^2 + 1
        for x in ([1.0, 2.0, 3.0, 10.0, 10.5],
                  np.random.default_rng(11).normal(size=5)):
            with self.subTest(x=x):
                with self.assertRaises(korvath.KorvathError) as caught:
                    korvath.fit_data(x, bias=False)
                text = str(caught.exception)
                self.assertIn("bias=True", text)
                self.assertNotIn("leave kurt out", text)
                self.assertEqual(caught.exception.argument, "kurt")
                korvath.fit_data(x)  # the plain moments have a curve

    def test_masked_values_are_missing_under_either_nan_policy(self):
        x = np.random.default_rng(2).normal(size=200)
        masked = np.ma.masked_invalid(np.append(x, [np.nan, np.inf]))
        for policy in ("raise", "omit"):
            self.assertEqual(korvath.sample_moments(masked, nan_policy=policy),
                             korvath.sample_moments(x))
        # an unmasked NaN is still the policy's
        with_nan = np.ma.array(np.append(x, np.nan))
        with self.assertRaises(korvath.KorvathError):
            korvath.sample_moments(with_nan)
        self.assertEqual(korvath.sample_moments(with_nan, nan_policy="omit"),
                         korvath.sample_moments(x))


class PlotFit(unittest.TestCase):
    def setUp(self):
        if importlib.util.find_spec("matplotlib") is None:
            self.skipTest("matplotlib is not installed")

    def test_an_outlier_and_many_calls_cost_little(self):
        import matplotlib.pyplot as plt
        x = np.append(np.random.default_rng(3).normal(size=1000), 1e9)
        curve = korvath.fit_data(x).curve
        open_before = len(plt.get_fignums())
        fig = korvath.plot_fit(curve, x)
        bins = len(fig.axes[0].patches)
        self.assertLessEqual(bins, 400)
        rss = []
        for i in range(60):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                korvath.plot_fit(curve, x)
            gc.collect()
            rss.append(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
        self.assertEqual(len(plt.get_fignums()), open_before)
        # ru_maxrss in KiB: the last 40 calls grow the peak by under 40 MiB
        self.assertLess(rss[-1] - rss[19], 40 * 1024)


if __name__ == "__main__":
    unittest.main()
