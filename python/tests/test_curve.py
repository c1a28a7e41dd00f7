"""Curve objects: transformations, cdf, ppf, pdf and random samples."""

import dataclasses
import functools
import math
import statistics
import unittest

import korvath
from korvath import Curve, Family, KorvathError

from .support import EPS32, simpson

STANDARD_NORMAL = statistics.NormalDist()

# Curves of each continuous family, all with mean 1 and sd 2.
FITTED = {
    "SL bounded below": (1, 2, 0.5, -1),
    "SL bounded above": (1, 2, -0.5, -1),
    "SU": (1, 2, 0.5, 4),
    "SB": (1, 2, 0.5, 2.5),
    "SB skewed left": (1, 2, -0.5, 2.5),
    "normal": (1, 2, 0.005, 3.005),
}
TWO_POINT_MOMENTS = (1, 2, 0.5, 1.255)


@functools.cache
def fitted(name):
    return korvath.fit(*FITTED[name])


def z_of(c, x):
    """z from x by the defining formula of the family, in double precision."""
    g, d, lam, xi = c.gamma, c.delta, c.lambda_, c.xi
    if c.family == Family.SL:
        return lam * (g + d * math.log(lam * (x - xi)))
    if c.family == Family.SU:
        return g + d * math.asinh((x - xi) / lam)
    if c.family == Family.SB:
        return g + d * math.log((x - xi) / (xi + lam - x))
    return g + d * x


def x_of(c, z):
    """x from z by the defining formula of the family, in double precision."""
    g, d, lam, xi = c.gamma, c.delta, c.lambda_, c.xi
    if c.family == Family.SL:
        return xi + lam * math.exp((lam * z - g) / d)
    if c.family == Family.SU:
        return xi + lam * math.sinh((z - g) / d)
    if c.family == Family.SB:
        return xi + lam / (1 + math.exp(-(z - g) / d))
    return (z - g) / d


def scale(c, x):
    """The size of the numbers that the library combines to reach x."""
    ends = (c.xi, c.xi + c.lambda_) if c.family == Family.SB else (c.xi,)
    return max(1.0, abs(x), *(abs(e) for e in ends))


class Transformations(unittest.TestCase):
    def test_defining_formulas(self):
        for name in FITTED:
            c = fitted(name)
            for z in (-2.5, -1.0, 0.0, 0.7, 2.5):
                with self.subTest(curve=name, z=z):
                    x = c.from_normal(z)
                    self.assertAlmostEqual(x, x_of(c, z),
                                           delta=8 * EPS32 * scale(c, x))
                    # z is a sum of terms that may be much larger than z
                    terms = abs(c.gamma) + abs(z - c.gamma) + 1
                    self.assertAlmostEqual(c.normal_score(x), z_of(c, x),
                                           delta=16 * EPS32 * terms)

    def test_no_transformation_for_two_point_or_unknown_types(self):
        two_point = korvath.fit(*TWO_POINT_MOMENTS)
        for curve in (two_point, Curve(0, 0, 1, 1, 0), Curve(6, 0, 1, 1, 0),
                      Curve(-1, 0, 1, 1, 0)):
            for method in ("normal_score", "from_normal"):
                with self.subTest(curve=str(curve), method=method):
                    with self.assertRaises(KorvathError) as caught:
                        getattr(curve, method)(0.5)
                    self.assertEqual(caught.exception.code, 1)
                    self.assertIn("this curve type has no transformation "
                                  "(two-point or unknown)", str(caught.exception))
        for method in ("cdf", "pdf", "ppf"):
            with self.subTest(method=method), self.assertRaises(KorvathError):
                getattr(Curve(6, 0, 1, 1, 0), method)(0.5)

    def test_values_outside_the_range(self):
        sl_up, sl_down = fitted("SL bounded below"), fitted("SL bounded above")
        sb = fitted("SB")
        top = sb.xi + sb.lambda_
        # curve, x, the cdf there (0 below the range, 1 above it)
        cases = [(sl_up, sl_up.xi, 0.0), (sl_up, sl_up.xi - 3, 0.0),
                 (sl_down, sl_down.xi, 1.0), (sl_down, sl_down.xi + 3, 1.0),
                 (sb, sb.xi, 0.0), (sb, sb.xi - 1, 0.0),
                 (sb, top, 1.0), (sb, top + 1, 1.0)]
        for curve, x, below_or_above in cases:
            with self.subTest(curve=str(curve), x=x):
                with self.assertRaises(KorvathError) as caught:
                    curve.normal_score(x)
                self.assertEqual(caught.exception.code, 2)
                self.assertIn("the value lies outside the range of the curve",
                              str(caught.exception))
                self.assertEqual(curve.cdf(x), below_or_above)
                self.assertEqual(curve.pdf(x), 0.0)

    def test_parameters_with_no_range_raise(self):
        for curve in (Curve(Family.SB, 0, 1, -1, 0), Curve(Family.SL, 0, 1, 0, 0)):
            for method in ("cdf", "pdf"):
                with self.subTest(curve=str(curve), method=method):
                    with self.assertRaises(KorvathError) as caught:
                        getattr(curve, method)(0.5)
                    self.assertEqual(caught.exception.code, 2)


class Distribution(unittest.TestCase):
    PROBABILITIES = (1e-12, 1e-6, 1e-3, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999,
                     1 - 1e-6)

    def test_cdf_inverts_ppf_to_float_precision(self):
        for name in FITTED:
            c = fitted(name)
            for p in self.PROBABILITIES:
                with self.subTest(curve=name, p=p):
                    x = c.ppf(p)
                    z = STANDARD_NORMAL.inv_cdf(p)
                    # one rounding of x and one of z, each worth its slope
                    tolerance = 4 * EPS32 * (c.pdf(x) * scale(c, x)
                                             + STANDARD_NORMAL.pdf(z) * (1 + abs(z)))
                    self.assertAlmostEqual(c.cdf(x), p, delta=tolerance)

    def test_ppf_ends_are_the_ends_of_the_range(self):
        sb = fitted("SB")
        cases = [("SL bounded below", fitted("SL bounded below").xi, math.inf),
                 ("SL bounded above", -math.inf, fitted("SL bounded above").xi),
                 ("SU", -math.inf, math.inf), ("normal", -math.inf, math.inf),
                 ("SB", sb.xi, sb.xi + sb.lambda_)]
        for name, low, high in cases:
            with self.subTest(curve=name):
                c = fitted(name)
                self.assertEqual(c.ppf(0), low)
                self.assertAlmostEqual(c.ppf(1), high, delta=4 * EPS32 * scale(c, high)
                                       if math.isfinite(high) else 0)

    def test_ppf_rejects_probabilities_outside_0_1(self):
        for curve in (fitted("SU"), korvath.fit(*TWO_POINT_MOMENTS)):
            for p in (-0.1, 1.5, math.nan):
                with self.subTest(curve=str(curve), p=p):
                    with self.assertRaises(ValueError):
                        curve.ppf(p)

    def test_pdf_integrates_to_the_probabilities(self):
        edges = (1e-9, 0.1, 0.5, 0.9, 1 - 1e-9)
        for name in FITTED:
            c = fitted(name)
            xs = [c.ppf(p) for p in edges]
            with self.subTest(curve=name):
                total = 0.0
                for (p0, p1), (x0, x1) in zip(zip(edges, edges[1:]),
                                              zip(xs, xs[1:])):
                    mass = simpson(c.pdf, x0, x1)
                    self.assertAlmostEqual(mass, p1 - p0, delta=2e-6)
                    total += mass
                self.assertAlmostEqual(total, 1.0, delta=5e-6)

    def test_two_point_curve(self):
        c = korvath.fit(*TWO_POINT_MOMENTS)
        lower, upper, weight = c.xi, c.lambda_, c.delta  # weight of the upper value
        middle = 0.5 * (lower + upper)
        self.assertEqual([c.cdf(x) for x in (lower - 1, lower, middle, upper, upper + 5)],
                         [0.0, 1 - weight, 1 - weight, 1.0, 1.0])
        self.assertEqual([c.pdf(x) for x in (lower, middle, upper)],
                         [1 - weight, 0.0, weight])
        just_above = math.nextafter(1 - weight, 1)
        self.assertEqual([c.ppf(p) for p in (0, 0.3, 1 - weight, just_above, 1)],
                         [lower, lower, lower, upper, upper])
        for p in Distribution.PROBABILITIES:
            self.assertGreaterEqual(c.cdf(c.ppf(p)), p)
        self.assertTrue(math.isnan(c.cdf(math.nan)))

    def test_two_point_curve_with_all_mass_at_the_mean(self):
        c = korvath.fit(3.5, 0, 0, 3)
        self.assertEqual([c.cdf(x) for x in (-1.0, 0.0, 3.4, 3.5, 9.0)],
                         [0.0, 0.0, 0.0, 1.0, 1.0])
        self.assertEqual(c.pdf(3.5), 1.0)
        self.assertEqual({c.ppf(p) for p in (0, 0.5, 1)}, {3.5})


class Sampling(unittest.TestCase):
    def test_same_seed_same_sample(self):
        c = fitted("SU")
        self.assertEqual(c.rvs(50, seed=7), c.rvs(50, seed=7))
        self.assertNotEqual(c.rvs(50, seed=7), c.rvs(50, seed=8))
        self.assertEqual(c.rvs(0, seed=7), [])
        for n in (-1, 2.5, True):
            with self.subTest(n=n), self.assertRaises(ValueError):
                c.rvs(n, seed=1)

    def test_sample_mean_and_sd(self):
        n = 20000
        # four standard errors; the sd's error allows a kurtosis up to 5
        mean_tolerance = 4 * 2 / math.sqrt(n)
        sd_tolerance = 4 * 2 * math.sqrt((5 - 1) / (4 * n))
        curves = {name: fitted(name) for name in FITTED}
        curves["two-point"] = korvath.fit(*TWO_POINT_MOMENTS)
        for seed, (name, c) in enumerate(curves.items()):
            with self.subTest(curve=name):
                sample = c.rvs(n, seed=seed)
                self.assertEqual(len(sample), n)
                self.assertAlmostEqual(statistics.fmean(sample), 1, delta=mean_tolerance)
                self.assertAlmostEqual(statistics.stdev(sample), 2, delta=sd_tolerance)


class CurveObject(unittest.TestCase):
    def test_immutable_and_readable(self):
        c = fitted("SU")
        with self.assertRaises(dataclasses.FrozenInstanceError):
            c.gamma = 0.0
        self.assertEqual(str(c), "SU curve: gamma=-1.1914, delta=2.73906, "
                                 "lambda=4.64287, xi=-1.22738")
        self.assertEqual(eval(repr(c), vars(korvath)), c)
        self.assertEqual(str(Curve(7, 0, 1, 1, 0)),
                         "type 7 curve: gamma=0, delta=1, lambda=1, xi=0")

    def test_parameters_are_held_in_single_precision(self):
        c = Curve(2, 0.1, 1, 1, 0)
        self.assertIs(c.family, Family.SU)
        self.assertEqual(c.gamma, 0.10000000149011612)
        self.assertEqual(c, Curve(Family.SU, c.gamma, 1, 1, 0))
        with self.assertRaises(ValueError):
            Curve(2**32 + 2, 0, 1, 1, 0)  # would wrap around to SU
        with self.assertRaises(TypeError):
            Curve("SU", 0, 1, 1, 0)


if __name__ == "__main__":
    unittest.main()
