# SPDX-License-Identifier: MIT
"""Fits far from 0 and of tiny and huge spread: the curves are placed at the
mean and sd in double, so that a mean of 1e12 sd or an sd of 1e-200 or 1e200
costs no digits beyond the rounding of the location itself.

The moment sets and samples are a grid of shapes (SU, SB, next to the
lognormal line, the normal point, the two-point boundary) times mean / sd
ratios from 1 to 1e12 times sds from 1e-200 to 1e200, both signs of the
mean; each is fitted by fit (the exact fit), fit(..., exact=False) (the
core's), fit_exact and fit_data (by moments, both ways, and by
percentiles)."""

import itertools
import math
import unittest
import warnings

import numpy as np

import korvath
from korvath import Family, InexactFitWarning

from .support import EXACT_TOLERANCE, mpmath, quadrature_errors, stats

# (skew, kurt) of each shape.
SHAPES = {
    "SU": (0.5, 4.0),
    "SU, negative skew": (-1.2, 7.5),
    "SB": (-0.8, 3.2),
    "next to the lognormal line": (1.0, 4.8293),
    "normal": (0.0, 3.0),
    "two-point boundary": (0.5, 1.25),
}
RATIOS = (1.0, 1e3, 1e6, 1e9, 1e12)  # |mean| / sd
SDS = (1e-200, 1e-30, 1.0, 1e30, 1e200)
# The moments of a curve must be within this many sd of the request ...
WITHIN = 1e-9
# ... and the mean in addition within the rounding of a double at its
# magnitude (|mean| 2^-52, a little more for the evaluation of the mean):
# this many |mean| / sd.
LOCATION = 2.3e-16


def grid():
    """(shape name, mean, sd, skew, kurt) of the grid."""
    for (name, (skew, kurt)), ratio, sd, sign in itertools.product(
            SHAPES.items(), RATIOS, SDS, (1.0, -1.0)):
        yield name, sign * ratio * sd, sd, skew, kurt


def moment_fits():
    """(label, fit) of the three moment fits of the grid."""
    return (("fit", korvath.fit),
            ("fit(exact=False)",
             lambda *m: korvath.fit(*m, exact=False)),
            ("fit_exact", lambda *m: korvath.fit_exact(*m).curve))


def rounding_bound(mean, sd, two_point):
    """The allowed |mean error| / sd and |sd error| / sd of a curve fitted
    at mean and sd. The two values of a two-point curve are both locations,
    so that its sd, their difference, carries their rounding too."""
    location = LOCATION * abs(mean) / sd
    return WITHIN + location, WITHIN + (location if two_point else 0.0)


class MomentFits(unittest.TestCase):

    def test_mean_and_sd_within_1e_9_sd_over_the_grid(self):
        for (name, mean, sd, skew, kurt), (label, fit) in itertools.product(
                grid(), moment_fits()):
            with self.subTest(shape=name, mean=mean, sd=sd, fit=label):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    curve = fit(mean, sd, skew, kurt)
                m = curve.moments()
                mean_bound, sd_bound = rounding_bound(
                    mean, sd, curve.family == Family.TWO_POINT)
                self.assertLessEqual(abs(m.mean - mean) / sd, mean_bound)
                self.assertLessEqual(abs(m.sd - sd) / sd, sd_bound)

    def test_the_shape_does_not_depend_on_the_location_and_scale(self):
        # every fit solves the standardised problem and places the shape:
        # the family and the shape parameters are those of the fit at mean
        # 0 and sd 1, bit for bit, and lambda / sd and (xi - mean) / sd
        # theirs to the rounding of the placement
        for (name, mean, sd, skew, kurt), (label, fit) in itertools.product(
                grid(), moment_fits()):
            with self.subTest(shape=name, mean=mean, sd=sd, fit=label):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    curve = fit(mean, sd, skew, kurt)
                    unit = fit(0.0, 1.0, skew, kurt)
                self.assertIs(curve.family, unit.family)
                location = LOCATION * abs(mean) / sd
                if curve.family in (Family.SU, Family.SB):
                    self.assertEqual((curve.gamma, curve.delta),
                                     (unit.gamma, unit.delta))
                    self.assertAlmostEqual(curve.lambda_ / sd / unit.lambda_,
                                           1, delta=4e-16)
                elif curve.family == Family.SL:
                    # gamma holds the scale exp(-gamma / delta): gamma /
                    # delta + ln sd is the unit curve's gamma / delta
                    self.assertEqual(curve.delta, unit.delta)
                    self.assertEqual(curve.lambda_, unit.lambda_)
                    self.assertAlmostEqual(
                        curve.gamma / curve.delta + math.log(sd),
                        unit.gamma / unit.delta,
                        delta=1e-15 * (1 + abs(math.log(sd))))
                elif curve.family == Family.TWO_POINT:
                    self.assertEqual(curve.delta, unit.delta)
                    self.assertAlmostEqual((curve.lambda_ - mean) / sd,
                                           unit.lambda_,
                                           delta=location + 1e-15)
                if curve.family != Family.NORMAL:
                    # (the SL curve's scale exp(-gamma / delta) carries the
                    # rounding of gamma / delta, ln sd away from the unit
                    # curve's)
                    scale = 1 + abs(curve.gamma / curve.delta) \
                        if curve.family == Family.SL else 1
                    self.assertAlmostEqual(
                        (curve.xi - mean) / sd, unit.xi,
                        delta=location + 1e-15 * scale * (1 + abs(unit.xi)))
                else:
                    self.assertEqual((curve.gamma, curve.xi), (0.0, mean))
                    self.assertEqual(curve.delta, 1 / sd)

    def test_exact_fits_meet_skew_and_kurt_and_warn_only_when_inexact(self):
        for name, mean, sd, skew, kurt in grid():
            with self.subTest(shape=name, mean=mean, sd=sd):
                result = korvath.fit_exact(mean, sd, skew, kurt)
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    curve = korvath.fit(mean, sd, skew, kurt)
                self.assertEqual(curve, result.curve)
                inexact = [w for w in caught
                           if w.category is InexactFitWarning]
                self.assertEqual(len(inexact), 0 if result.converged else 1)
                self.assertEqual(len(caught), len(inexact))
                m = curve.moments()
                if curve.family == Family.TWO_POINT and not result.converged:
                    # the sd of a two-point curve far from 0 carries the
                    # rounding of its two values, which can exceed the
                    # tolerance: the fit says so, and that is all it misses
                    self.assertGreater(abs(mean) / sd, 1e8)
                    self.assertGreater(result.max_error, EXACT_TOLERANCE)
                    self.assertLessEqual(result.max_error,
                                         WITHIN + LOCATION * abs(mean) / sd)
                    continue
                self.assertTrue(result.converged, result)
                self.assertLessEqual(abs(m.skew - skew), WITHIN)
                self.assertLessEqual(abs(m.kurt - kurt), WITHIN * kurt)

    @unittest.skipIf(mpmath is None, "mpmath is not installed")
    def test_mean_and_sd_by_quadrature_of_the_returned_parameters(self):
        # independent of the library's moments: 20-digit quadrature of the
        # curve's own parameters, along the diagonal of the grid
        checked = 0
        for (name, (skew, kurt)), (ratio, sd) in itertools.product(
                SHAPES.items(), zip(RATIOS, SDS)):
            for label, fit in moment_fits()[:2]:
                mean = -ratio * sd
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    curve = fit(mean, sd, skew, kurt)
                if curve.family in (Family.NORMAL, Family.TWO_POINT):
                    continue
                with self.subTest(shape=name, ratio=ratio, sd=sd, fit=label):
                    mean_error, sd_error, _, _ = quadrature_errors(
                        curve, mean, sd, skew, kurt)
                    mean_bound, sd_bound = rounding_bound(mean, sd, False)
                    self.assertLessEqual(mean_error, mean_bound)
                    self.assertLessEqual(sd_error, sd_bound)
                    checked += 1
        self.assertGreater(checked, 30)


Z = 0.524  # the normal point of the percentile fit


class DataFits(unittest.TestCase):
    """offset + sd * u for a sample u of each continuous shape, over the
    grid of offsets and spreads."""

    @classmethod
    def setUpClass(cls):
        cls.samples = {}
        for name, (skew, kurt) in SHAPES.items():
            if name != "two-point boundary":
                cls.samples[name] = korvath.fit(0.0, 1.0, skew, kurt).rvs(
                    1000, random_state=11)
        standard = korvath.Curve(Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
        cls.points = standard.cdf(np.array([-3 * Z, -Z, Z, 3 * Z]))

    def data(self):
        for (name, u), ratio, sd, sign in itertools.product(
                self.samples.items(), RATIOS, SDS, (1.0, -1.0)):
            yield name, sign * ratio * sd, sd, sign * ratio * sd + sd * u

    def test_by_moments_the_curve_has_the_sample_moments(self):
        for name, offset, sd, x in self.data():
            m = korvath.sample_moments(x)
            for exact in (True, False):
                with self.subTest(shape=name, offset=offset, sd=sd,
                                  exact=exact):
                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore")  # core substitutes
                        fitted = korvath.fit_data(x, exact=exact)
                    self.assertEqual(fitted.moments, m)
                    got = fitted.curve.moments()
                    mean_bound, sd_bound = rounding_bound(m.mean, m.sd, False)
                    self.assertLessEqual(abs(got.mean - m.mean) / m.sd,
                                         mean_bound)
                    self.assertLessEqual(abs(got.sd - m.sd) / m.sd, sd_bound)

    def test_by_percentiles_the_curve_passes_through_the_four_points(self):
        for name, offset, sd, x in self.data():
            with self.subTest(shape=name, offset=offset, sd=sd):
                fitted = korvath.fit_data(x, method="percentiles")
                spread = korvath.sample_moments(x)
                bound = WITHIN + LOCATION * abs(offset) / spread.sd
                error = np.abs(fitted.curve.ppf(self.points) -
                               np.array(fitted.quantiles)) / spread.sd
                self.assertLessEqual(float(error.max()), bound)

    def test_spreads_1e_200_to_1e200_give_the_same_standardised_curves(self):
        # without an offset, sd * u is u to a rounding: every parameter
        # follows the scale
        for (name, u), sd in itertools.product(self.samples.items(), SDS):
            for method in ("moments", "percentiles"):
                with self.subTest(shape=name, sd=sd, method=method):
                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore")
                        unit = korvath.fit_data(u, method=method).curve
                        curve = korvath.fit_data(sd * u, method=method).curve
                    self.assertIs(curve.family, unit.family)
                    self.assertAlmostEqual(curve.gamma, unit.gamma,
                                           delta=1e-12 * (1 + abs(unit.gamma)))
                    if curve.family == Family.NORMAL:
                        self.assertAlmostEqual(curve.delta * sd, unit.delta,
                                               delta=1e-12 * unit.delta)
                    else:
                        self.assertAlmostEqual(curve.delta, unit.delta,
                                               delta=1e-12 * unit.delta)
                        if curve.family != Family.SL:
                            self.assertAlmostEqual(
                                curve.lambda_ / sd, unit.lambda_,
                                delta=1e-12 * unit.lambda_)
                    self.assertAlmostEqual(
                        curve.xi / sd, unit.xi,
                        delta=1e-12 * (1 + abs(unit.xi)))

    def test_an_offset_of_5e7_changes_neither_the_curve_nor_its_fit(self):
        # the same noise with and without the offset: the same standardised
        # curve and the same Kolmogorov-Smirnov D (the data themselves are
        # rounded to 7e-9 at 5e7)
        rng = np.random.default_rng(20261225)
        offset = 5e7
        for noise_name, noise in (("gamma", rng.gamma(2.0, size=5000)),
                                  ("t5", rng.standard_t(5, size=5000))):
            sd = korvath.sample_moments(noise).sd
            for method, exact in (("moments", True), ("moments", False),
                                  ("percentiles", True)):
                with self.subTest(noise=noise_name, method=method,
                                  exact=exact):
                    a = korvath.fit_data(noise, method=method,
                                         exact=exact).curve
                    b = korvath.fit_data(offset + noise, method=method,
                                         exact=exact).curve
                    self.assertIs(a.family, b.family)
                    self.assertIn(a.family, (Family.SU, Family.SB))
                    self.assertAlmostEqual(b.gamma, a.gamma, delta=1e-7)
                    self.assertAlmostEqual(b.delta / a.delta, 1, delta=1e-7)
                    self.assertAlmostEqual(b.lambda_ / sd, a.lambda_ / sd,
                                           delta=1e-7 * a.lambda_ / sd)
                    self.assertAlmostEqual((b.xi - offset) / sd, a.xi / sd,
                                           delta=1e-7)
                    d_a = korvath.goodness_of_fit(a, noise, fitted=True).ks
                    d_b = korvath.goodness_of_fit(b, offset + noise,
                                                  fitted=True).ks
                    self.assertAlmostEqual(d_a, d_b, delta=1e-7)


class TwoValuedSamples(unittest.TestCase):
    """A sample of two values lies on the boundary kurt = skew^2 + 1; its
    moment fit always gives a curve with its mean and sd, whatever the
    values' size and distance."""

    def check(self, x):
        m = korvath.sample_moments(x)
        lo, hi = float(np.min(x)), float(np.max(x))
        for exact in (True, False):
            with warnings.catch_warnings():
                warnings.simplefilter("error")  # no substitute, no warning
                fitted = korvath.fit_data(x, exact=exact)
            curve = fitted.curve
            got = curve.moments()
            bound = WITHIN + LOCATION * abs(m.mean) / m.sd
            self.assertLessEqual(abs(got.mean - m.mean) / m.sd, bound)
            self.assertLessEqual(abs(got.sd - m.sd) / m.sd, bound)
            # the two values (an SB curve where the sample moments round to
            # just above the boundary, its mass at the two ends)
            self.assertIn(curve.family, (Family.TWO_POINT, Family.SB))
            low, high = curve.support()
            self.assertLessEqual(abs(low - lo) / m.sd, bound)
            self.assertLessEqual(abs(high - hi) / m.sd, bound)
            if curve.family == Family.TWO_POINT:
                share = np.mean(np.asarray(x) == hi)
                self.assertAlmostEqual(curve.sf(0.5 * lo + 0.5 * hi), share,
                                       delta=1e-12)

    def test_0_0_1_1_1(self):
        for scale, offset in ((1.0, 0.0), (1e-200, 0.0), (1e200, 0.0),
                              (1.0, 1e9), (1e-3, -1e9)):
            with self.subTest(scale=scale, offset=offset):
                self.check(offset + scale * np.array([0.0, 0, 1, 1, 1]))

    def test_random_two_valued_samples(self):
        rng = np.random.default_rng(20261226)
        for _ in range(300):
            a = rng.normal() * 10.0 ** int(rng.integers(-200, 200))
            b = a + abs(rng.normal()) * abs(a) * 10.0 ** int(
                rng.integers(-12, 3))
            counts = rng.integers(1, 60, size=2)
            if a == b or counts.sum() < 4:
                continue
            x = np.repeat([a, b], counts)
            rng.shuffle(x)
            with self.subTest(a=a, b=b, counts=tuple(counts)):
                self.check(x)


class SampleMomentsOfTinySpreads(unittest.TestCase):
    """The sample moments are held in units of the spread: a spread of
    1e-100 or 1e-200 gives the moments of the unscaled data times the scale
    (the closed forms here), skewness and kurtosis unchanged."""

    CASES = [
        # values, scale, (mean, sd, skew, kurt) of the unscaled values
        ([0.0, 1, 2, 3], 1e-100, (1.5, math.sqrt(5) / 2, 0.0, 1.64)),
        ([0.0, 0, 0, 1], 1e-200, (0.25, math.sqrt(3) / 4, 2 / math.sqrt(3),
                                  7 / 3)),
        ([0.0, 1, 2, 3], 1e100, (1.5, math.sqrt(5) / 2, 0.0, 1.64)),
    ]

    def test_closed_forms(self):
        eps = np.finfo(float).eps
        for values, scale, (mean, sd, skew, kurt) in self.CASES:
            x = np.array(values) * scale
            with self.subTest(values=values, scale=scale):
                m = korvath.sample_moments(x)
                self.assertTrue(all(math.isfinite(v) for v in m))
                self.assertAlmostEqual(m.mean / scale, mean, delta=4 * eps)
                self.assertAlmostEqual(m.sd / scale, sd, delta=4 * eps)
                self.assertAlmostEqual(m.skew, skew, delta=8 * eps)
                self.assertAlmostEqual(m.kurt, kurt, delta=8 * eps * kurt)
                unscaled = korvath.sample_moments(values)
                self.assertAlmostEqual(m.skew, unscaled.skew, delta=8 * eps)
                self.assertAlmostEqual(m.kurt, unscaled.kurt,
                                       delta=8 * eps * kurt)


@unittest.skipIf(stats is None, "scipy is not installed")
class ScipyFarFromZero(unittest.TestCase):
    """to_scipy() of curves at 1e9 with sd 1e-3: scipy.stats works from
    (x - loc) / scale, exact there, so that it is accurate to rounding."""

    P = np.array([1e-6, 0.01, 0.2, 0.5, 0.8, 0.99])

    def compare(self, curve):
        s = curve.to_scipy()
        x = curve.ppf(self.P)
        for function in ("cdf", "pdf"):
            got, want = getattr(curve, function)(x), getattr(s, function)(x)
            np.testing.assert_allclose(got, want, rtol=1e-12,
                                       err_msg=function)
        np.testing.assert_allclose(s.ppf(self.P), x, rtol=0,
                                   atol=1e-12 * curve.std() +
                                   LOCATION * 1e9)

    def test_every_family(self):
        # (the SB curves need the distance to the upper end xi + lambda
        # formed without the rounding of that sum at 1e9)
        for skew, kurt in ((0.0, 3.0), (0.5, 4.0), (-1.2, 7.5), (0.5, None),
                           (-0.5, None), (-0.8, 3.2), (1.0, 4.8293)):
            curve = korvath.fit(1e9, 1e-3, skew, kurt)
            with self.subTest(family=curve.family, skew=skew, kurt=kurt):
                self.compare(curve)


if __name__ == "__main__":
    unittest.main()
