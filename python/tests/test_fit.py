"""The fits fit, fit_su and fit_sb, their faults and warnings, the moments of
a curve, the SB moments of the core and the package's example."""

import doctest
import math
import unittest
import warnings

import numpy as np

import korvath
from korvath import Family, KorvathError, SubstituteCurveWarning

from .support import curves, read_table

SL, SU, SB, NORMAL, TWO_POINT = (Family.SL, Family.SU, Family.SB,
                                 Family.NORMAL, Family.TWO_POINT)


def params(c):
    return (c.gamma, c.delta, c.lambda_, c.xi)


class KnownFits(unittest.TestCase):
    # (mean, sd, skew, kurt), family, (gamma, delta, lambda, xi): jnsn_'s
    # published behaviour, to the 6 digits of its single precision
    CASES = [
        ((1, 2, 0.5, 4), SU, (-1.19140, 2.73906, 4.64287, -1.22738)),
        ((1, 2, 0.5, 2.5), SB, (0.6945, 0.9989, 10.226, -2.6793)),
        ((1, 2, 0.5, None), SL, (-15.1200, 6.09553, 1, -11.1091)),
        # a negative skewness mirrors the SL curve: bounded above by xi
        ((1, 2, -0.5, None), SL, (-15.1200, 6.09553, -1, 13.1091)),
        ((1, 2, 0.5, 1.255), TWO_POINT, (0, 0.378732, 3.56155, -0.561553)),
        ((1, 2, 0.005, 3.005), NORMAL, (-0.5, 0.5, 0, 0)),
        ((0, 1, 0, 3.5), SU, (0, 3.07194, 2.91069, 0)),
        ((3.5, 0, 0.7, 9), TWO_POINT, (0, 0, 0, 3.5)),  # all mass at the mean
    ]

    def test_known_values(self):
        for moments, family, expected in self.CASES:
            with self.subTest(moments=moments):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")  # a plain fit: no warning
                    curve = korvath.fit(*moments)
                self.assertIs(curve.family, family)
                np.testing.assert_allclose(params(curve), expected, rtol=1e-4,
                                           atol=1e-6)

    def test_the_one_family_fits_agree_with_the_selecting_fit(self):
        for fit, moments in ((korvath.fit_su, (1, 2, 0.5, 4)),
                             (korvath.fit_sb, (1, 2, 0.5, 2.5))):
            with self.subTest(fit=fit.__name__):
                self.assertEqual(fit(*moments), korvath.fit(*moments))

    def test_a_fitted_curve_is_immutable_and_hashable(self):
        c = korvath.fit(1, 2, 0.5, 4)
        with self.assertRaises(AttributeError):
            c.gamma = 1.0
        self.assertEqual({c: 1}[korvath.fit(1.0, 2.0, 0.5, 4.0)], 1)
        self.assertEqual(eval(repr(c), {"Curve": korvath.Curve,
                                        "Family": Family}), c)
        self.assertEqual(str(c), "SU curve: gamma=-1.1914, delta=2.73906, "
                                 "lambda=4.64287, xi=-1.22738")


class Faults(unittest.TestCase):
    # moments, status, argument, words the message must have
    CASES = [
        ((1, -1, 0.5, 4), KorvathError.NEGATIVE_SD, "sd", ["sd = -1"]),
        ((math.nan, 2, 0.5, 4), KorvathError.NOT_FINITE, "mean", ["mean"]),
        ((1, math.inf, 0.5, 4), KorvathError.NOT_FINITE, "sd", ["sd"]),
        ((1, 2, -math.inf, 4), KorvathError.NOT_FINITE, "skew", ["skew"]),
        ((1, 2, 0.5, math.nan), KorvathError.NOT_FINITE, "kurt", ["kurt"]),
        ((1, 1e39, 0.5, 4), KorvathError.RANGE, "sd", ["sd", "single"]),
        ((1, 2, 0.5, -1), KorvathError.NEGATIVE_KURT, "kurt",
         ["beta2", "3 for the normal", "not the excess kurtosis",
          "kurt=None"]),
        ((1, 2, 0.5, -math.inf), KorvathError.NOT_FINITE, "kurt", ["kurt"]),
    ]

    def test_bad_moments_raise_naming_the_argument(self):
        for moments, code, argument, words in self.CASES:
            for fit in (korvath.fit, korvath.fit_su, korvath.fit_sb,
                        korvath.fit_exact):
                with self.subTest(fit=fit.__name__, moments=moments):
                    with self.assertRaises(KorvathError) as caught:
                        fit(*moments)
                    e = caught.exception
                    self.assertIsInstance(e, ValueError)
                    self.assertEqual((e.code, e.argument), (code, argument),
                                     str(e))
                    for word in words:
                        if word == "kurt=None" and fit is not korvath.fit:
                            word = "korvath.fit(mean, sd, skew, kurt=None)"
                        self.assertIn(word, str(e))

    def test_moments_that_no_distribution_has(self):
        for fit in (korvath.fit, korvath.fit_exact):
            with self.subTest(fit=fit.__name__):
                with self.assertRaises(KorvathError) as caught:
                    fit(1, 2, 0.5, 1.2)
                self.assertEqual((caught.exception.code,
                                  caught.exception.argument),
                                 (KorvathError.IMPOSSIBLE, "kurt"))
                self.assertIn("no distribution", str(caught.exception))

    def test_three_moments_fit_without_kurt(self):
        # kurt=None is the three-moment path: the SL curve of mean, sd, skew
        c = korvath.fit(1, 2, 0.5)
        self.assertIs(c.family, SL)
        m = c.moments()
        self.assertAlmostEqual(m.skew, 0.5, delta=2e-6)
        self.assertAlmostEqual(m.kurt, korvath.fit(1, 2, 0.5, None).moments().kurt)
        self.assertIs(korvath.fit(1, 2, 0.0001).family, NORMAL)

    def test_failed_fit_warns_and_returns_the_substitute(self):
        cases = [((0, 1, 0.1, 2.95), SL), ((0, 1, 0.005, 2.9), NORMAL),
                 ((0, 1, 0.5, 1.27), TWO_POINT), ((0, 1, 4, 41.015), SL)]
        for moments, family in cases:
            with self.subTest(moments=moments):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    curve = korvath.fit(*moments)
                self.assertEqual(len(caught), 1)
                warning = caught[0]
                self.assertIs(warning.category, SubstituteCurveWarning)
                self.assertEqual(warning.filename, __file__)  # the caller's
                self.assertIn(f"substitute {family.label} curve",
                              str(warning.message))
                self.assertEqual(warning.message.curve, curve)
                self.assertIs(curve.family, family)

    def test_one_family_fits_that_give_no_curve_raise(self):
        for fit, moments in ((korvath.fit_su, (0, 1, 4, 41.015)),
                             (korvath.fit_sb, (0, 1, 0.1, 2.95))):
            with self.subTest(fit=fit.__name__):
                with self.assertRaises(KorvathError) as caught:
                    fit(*moments)
                self.assertEqual(caught.exception.code, KorvathError.NO_CURVE)

    def test_invalid_curves_are_refused_where_they_are_made(self):
        cases = [(SB, 0, 1, -1, 0), (SU, 0, 1, 0, 0), (SL, 0, 1, 0, 0),
                 (NORMAL, 0, -1, 0, 0), (TWO_POINT, 0, 1.5, 1, 0),
                 (SU, math.nan, 1, 1, 0), (SU, 0, 1, 1, math.inf),
                 (SU, 0, 1, 1e39, 0), (0, 0, 1, 1, 0), (6, 0, 1, 1, 0)]
        for args in cases:
            with self.subTest(args=args):
                with self.assertRaises(KorvathError) as caught:
                    korvath.Curve(*args)
                self.assertEqual(caught.exception.code, KorvathError.CURVE)
                self.assertTrue(str(caught.exception))
        with self.assertRaises(TypeError):
            korvath.Curve(True, 0, 1, 1, 0)


class CurveMoments(unittest.TestCase):
    """Curve.moments() against curve_moments.csv: closed forms, and
    quadrature at 50 digits for SB."""

    def test_against_the_table(self):
        for row in read_table("curve_moments.csv"):
            c = curves()[row["curve"]]
            m = c.moments()
            with self.subTest(curve=row["curve"]):
                want = [float(row[k]) for k in ("mean", "sd", "skew", "kurt")]
                got = list(m)
                np.testing.assert_allclose(got, want, rtol=1e-12,
                                           atol=1e-12 * (abs(want[0]) +
                                                         want[1]))
                self.assertEqual((c.mean(), c.std(), c.skewness(),
                                  c.kurtosis()), tuple(got))
                self.assertEqual(c.var(), got[1] ** 2)
                if math.isfinite(got[3]):
                    self.assertEqual(c.kurtosis(excess=True), got[3] - 3)
                    self.assertEqual(c.kurtosis_excess(), got[3] - 3)
        self.assertEqual(curves()["normal_standard"].kurtosis(), 3.0)
        self.assertEqual(curves()["normal_standard"].median(), 0.0)


class SBMoments(unittest.TestCase):
    def test_moments_match_quadrature(self):
        for gamma, delta in ((0.5, 1.5), (-1.0, 0.7), (2.0, 3.0)):
            with self.subTest(gamma=gamma, delta=delta):
                moments = korvath.moments_sb(gamma, delta)
                self.assertEqual(len(moments), 6)
                g, d = np.float32(gamma), np.float32(delta)
                z = np.linspace(-12, 12, 24001)
                weight = np.exp(-0.5 * z * z) / math.sqrt(2 * math.pi)
                y = 1 / (1 + np.exp(-(z - g) / d))
                for i, m in enumerate(moments, start=1):
                    truth = np.trapz(weight * y ** i, z)
                    self.assertAlmostEqual(m / truth, 1, delta=2e-5)

    def test_failure_raises(self):
        for args in ((80.1, 1), (0, -1), (25, 1)):
            with self.subTest(args=args):
                with self.assertRaises(KorvathError) as caught:
                    korvath.moments_sb(*args)
                self.assertEqual(caught.exception.routine, "mom_")
                self.assertIn("the SB moments could not be computed",
                              str(caught.exception))


class Docs(unittest.TestCase):
    def test_module_example(self):
        result = doctest.testmod(korvath)
        self.assertGreater(result.attempted, 0)
        self.assertEqual(result.failed, 0)


if __name__ == "__main__":
    unittest.main()
