# SPDX-License-Identifier: MIT
"""The distribution functions of a Curve: the truth table (mpmath at 50
digits), scipy.stats where SciPy is accurate, round trips deep in the tails,
monotonicity, and the two-point curve."""

import math
import unittest
from collections import defaultdict

import numpy as np

import korvath
from korvath import Family, KorvathError

from .support import (SCALE_TIER, SCIPY_REL, continuous, curves, needs_scipy,
                      read_table, relative_error, scaled_error, scipy_of,
                      worst)

FUNCTIONS = ("cdf", "sf", "logcdf", "logsf", "pdf", "logpdf", "ppf", "isf",
             "normal_score", "from_normal")


class TruthTable(unittest.TestCase):
    """Every row of curve_truth.csv, one array call per curve and function."""

    @classmethod
    def setUpClass(cls):
        cls.rows = defaultdict(list)
        for r in read_table("curve_truth.csv"):
            cls.rows[r["function"], r["curve"]].append(
                (float(r["argument"]), float(r["value"]), float(r["scale"])))

    def test_every_function_within_the_tier(self):
        for function in FUNCTIONS:
            with self.subTest(function=function):
                errors, labels = [], []
                for name, curve in curves().items():
                    rows = self.rows.get((function, name))
                    if not rows:
                        continue
                    arg, value, scale = (np.array(v) for v in zip(*rows))
                    got = getattr(curve, function)(arg)
                    errors.extend(scaled_error(got, value, scale))
                    labels.extend(f"{name} {function}({a!r}) = {g!r}, "
                                  f"truth {v!r}"
                                  for a, g, v in zip(arg, got, value))
                self.assertTrue(errors, f"no rows for {function}")
                e, where = worst(errors, labels)
                self.assertLessEqual(e, SCALE_TIER,
                                     f"worst {e:.3g} units: {where}")


def _mirror_x(c, x):
    """A value of the SL curve bounded above as one of the curve bounded
    below that scipy.stats has: X = xi - Y, Y - 0 lognormal."""
    return 2 * c.xi - x


@needs_scipy
class ScipyAgreement(unittest.TestCase):
    """Relative agreement with scipy.stats, same parameters, at values of
    each curve from p = 1e-3 to 1 - 1e-3 (the body) and from p = 1e-300 up
    (the lower tail, where SciPy's cdf of a normal score is accurate; its
    upper tails are 1 - cdf except for the normal and lognormal sf)."""

    BODY = np.concatenate([[1e-3, 0.01], np.linspace(0.05, 0.95, 19),
                           [0.99, 0.999]])
    LOWER_TAIL = np.logspace(-300, -4, 38)

    def pairs(self):
        for name, c in continuous().items():
            mirrored = c.family == Family.SL and c.lambda_ < 0
            below = korvath.Curve(Family.SL, c.gamma, c.delta, 1.0, c.xi) \
                if mirrored else c
            yield name, c, below, mirrored, scipy_of(below)

    def scipy_accurate(self, c, x):
        # SciPy forms asinh(u) as log(u + sqrt(u^2 + 1)), which loses about
        # 2 u^2 ulps for a negative u: SU values below u = -4 are left to the
        # truth table.
        if c.family != Family.SU:
            return np.ones(np.shape(x), bool)
        return (x - c.xi) / c.lambda_ >= -4

    def check(self, name, got, want, rel=SCIPY_REL, what=""):
        e = relative_error(got, want)
        if e.size == 0:
            return
        k = int(np.argmax(e))
        self.assertLessEqual(e[k], rel, f"{name} {what}: worst at {k}: got "
                             f"{got[k]!r}, scipy {want[k]!r}")

    def test_body(self):
        for name, c, below, mirrored, s in self.pairs():
            with self.subTest(curve=name):
                p = self.BODY
                x = s.ppf(p)
                keep = self.scipy_accurate(below, x)
                x, p = x[keep], p[keep]
                mine = _mirror_x(c, x) if mirrored else x
                cdf, sf = (c.sf, c.cdf) if mirrored else (c.cdf, c.sf)
                self.check(name, cdf(mine), s.cdf(x), what="cdf")
                self.check(name, sf(mine), s.sf(x), what="sf")
                self.check(name, c.pdf(mine), s.pdf(x), what="pdf")
                # logpdf near 0 is compared as a difference of logarithms
                self.check(name, c.logpdf(mine) + 1e3, s.logpdf(x) + 1e3,
                           what="logpdf")
                quantile = c.isf if mirrored else c.ppf
                got = quantile(p)
                self.check(name, _mirror_x(c, got) if mirrored else got,
                           s.ppf(p), what="ppf")

    def test_lower_tail(self):
        compared = 0
        for name, c, below, mirrored, s in self.pairs():
            with self.subTest(curve=name):
                p = self.LOWER_TAIL
                x = s.ppf(p)
                keep = self.scipy_accurate(below, x) & np.isfinite(x) & \
                    (s.cdf(x) > 0)
                if below.family in (Family.SL, Family.SB):
                    keep &= x > below.xi  # p rounded onto the bound
                x, p = x[keep], p[keep]
                compared += len(x)
                mine = _mirror_x(c, x) if mirrored else x
                cdf, logcdf = (c.sf, c.logsf) if mirrored else (c.cdf, c.logcdf)
                self.check(name, cdf(mine), s.cdf(x), 1e-11, "tail cdf")
                self.check(name, logcdf(mine), s.logcdf(x), 1e-12,
                           "tail logcdf")
                self.check(name, c.pdf(mine), s.pdf(x), 1e-11, "tail pdf")
        self.assertGreater(compared, 200)

    def test_upper_tail_of_the_normal_and_lognormal(self):
        for name, c, below, mirrored, s in self.pairs():
            if below.family not in (Family.NORMAL, Family.SL):
                continue
            with self.subTest(curve=name):
                x = s.isf(self.LOWER_TAIL)
                x = x[np.isfinite(x) & (s.sf(x) > 0)]
                mine = _mirror_x(c, x) if mirrored else x
                sf, logsf = (c.cdf, c.logcdf) if mirrored else (c.sf, c.logsf)
                self.check(name, sf(mine), s.sf(x), 1e-11, "tail sf")
                self.check(name, logsf(mine), s.logsf(x), 1e-12, "tail logsf")


class RoundTrips(unittest.TestCase):
    """ppf(cdf(x)) = x in the lower tail and the body, isf(sf(x)) = x in the
    body and the upper tail, at x = from_normal(z) for |z| up to 37 (p down
    to 1e-300), measured as the normal score of the trip's end."""

    Z = np.concatenate([-np.geomspace(37, 0.01, 40), [0.0],
                        np.geomspace(0.01, 37, 40)])

    def trip(self, c, x, there, back, sign):
        z_start = c.normal_score(x)
        z_end = c.normal_score(back(there(x)))
        # z carries the rounding of x, and the probability its own rounding,
        # which moves z by eps * P / phi(z) (large where P is close to 1)
        ulp_z = np.abs(c.normal_score(np.nextafter(x, np.inf)) - z_start)
        t = sign * z_start
        p_over_phi = np.array([0.5 * math.erfc(-v / math.sqrt(2)) /
                               math.exp(-v * v / 2) * math.sqrt(2 * math.pi)
                               for v in t])
        tolerance = 1e-13 * np.maximum(1, np.abs(z_start)) + 4 * ulp_z + \
            4 * np.finfo(float).eps * p_over_phi
        return np.abs(z_end - z_start), tolerance

    def test_both_tails(self):
        for name, c in continuous().items():
            x = c.from_normal(self.Z)
            inside = np.isfinite(x) & (np.abs(c.normal_score(x)) < 37.5)
            for label, there, back, sign in (
                    ("ppf(cdf(x))", c.cdf, c.ppf, 1),
                    ("isf(sf(x))", c.sf, c.isf, -1)):
                with self.subTest(curve=name, trip=label):
                    keep = inside & (sign * self.Z <= 5)
                    error, tolerance = self.trip(c, x[keep], there, back, sign)
                    k = int(np.argmax(error / tolerance))
                    self.assertLessEqual(
                        error[k], tolerance[k],
                        f"z = {self.Z[keep][k]:.4g}: x = {x[keep][k]!r}")


class Monotonicity(unittest.TestCase):
    def test_cdf_sf_ppf_and_scores_are_monotone(self):
        p = np.unique(np.concatenate([np.geomspace(1e-300, 0.5, 2000),
                                      1 - np.geomspace(1e-17, 0.5, 2000)]))
        for name, c in continuous().items():
            with self.subTest(curve=name):
                x = np.unique(np.concatenate(
                    [c.ppf(p), c.isf(p), c.from_normal(np.linspace(-38, 38, 4001))]))
                x = x[np.isfinite(x)]
                for function, sign in (("cdf", 1), ("sf", -1), ("logcdf", 1),
                                       ("logsf", -1), ("normal_score", 1)):
                    values = getattr(c, function)(x)
                    self.assertTrue(np.all(sign * np.diff(values) >= 0),
                                    f"{function} not monotone")
                self.assertTrue(np.all(np.diff(c.ppf(p)) >= 0), "ppf")
                self.assertTrue(np.all(np.diff(c.isf(p)) <= 0), "isf")


class Ends(unittest.TestCase):
    def test_bounded_curves_ends_and_outside_values(self):
        for name, c in continuous().items():
            lower, upper = c.support()
            with self.subTest(curve=name):
                self.assertEqual((c.ppf(0.0), c.ppf(1.0)), (lower, upper))
                if math.isfinite(lower):
                    self.assertEqual(c.cdf(lower - 1), 0.0)
                    self.assertEqual(c.pdf(lower - 1), 0.0)
                    self.assertEqual(c.normal_score(lower - 1), -math.inf)
                if math.isfinite(upper):
                    self.assertEqual(c.sf(upper + 1), 0.0)
                    self.assertEqual(c.normal_score(upper + 1), math.inf)
                # finite z stays strictly inside the range
                x = c.from_normal(np.array([-38.0, 38.0]))
                self.assertTrue(lower < x[0] <= x[1] < upper or
                                not math.isfinite(lower + upper))

    def test_nan_and_probabilities_outside_0_1_give_nan(self):
        for name, c in curves().items():
            with self.subTest(curve=name):
                for function in ("cdf", "sf", "pdf", "logpdf", "logcdf",
                                 "logsf"):
                    self.assertTrue(math.isnan(getattr(c, function)(math.nan)))
                for function in ("ppf", "isf"):
                    got = getattr(c, function)([math.nan, -0.5, 1.5])
                    self.assertTrue(np.isnan(got).all(), f"{function}: {got}")


class TwoPoint(unittest.TestCase):
    def test_against_scipy_rv_discrete_by_hand(self):
        # xi with probability 1 - delta, lambda with probability delta
        c = curves()["two_point"]  # xi -1, lambda 3, delta 0.25
        x = np.array([-2.0, -1.0, 0.0, 3.0, 4.0])
        np.testing.assert_array_equal(c.cdf(x), [0, 0.75, 0.75, 1, 1])
        np.testing.assert_array_equal(c.sf(x), [1, 0.25, 0.25, 0, 0])
        np.testing.assert_array_equal(c.pdf(x), [0, 0.75, 0, 0.25, 0])
        np.testing.assert_array_equal(c.ppf([0, 0.5, 0.75, 0.76, 1]),
                                      [-1, -1, -1, 3, 3])
        self.assertEqual(c.support(), (-1.0, 3.0))
        self.assertEqual(curves()["two_point_reversed"].support(), (-1.0, 2.0))

    def test_no_normal_score(self):
        c = curves()["two_point"]
        for function in ("normal_score", "from_normal"):
            with self.subTest(function=function):
                with self.assertRaises(KorvathError) as caught:
                    getattr(c, function)([0.0, 1.0])
                self.assertEqual(caught.exception.code,
                                 KorvathError.NO_TRANSFORM)
                self.assertIn("two-point curve", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
