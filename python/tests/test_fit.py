# SPDX-License-Identifier: MIT
"""The fits fit, fit_su and fit_sb, their faults and warnings, the moments of
a curve, printing, the SB moments of the core and the package's examples."""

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


def _core_fit(*moments):
    """The core's fit, fit(..., exact=False)."""
    return korvath.fit(*moments, exact=False)


class KnownFits(unittest.TestCase):
    # (mean, sd, skew, kurt), family, (gamma, delta, lambda, xi): jnsn_'s
    # published behaviour (fit(..., exact=False)), to the 6 digits of its
    # single precision
    CASES = [
        ((1, 2, 0.5, 4), SU, (-1.19140, 2.73906, 4.64287, -1.22738)),
        ((1, 2, 0.5, 2.5), SB, (0.6945, 0.9989, 10.226, -2.6793)),
        ((1, 2, 0.5, None), SL, (-15.1200, 6.09553, 1, -11.1091)),
        # a negative skewness mirrors the SL curve: bounded above by xi
        ((1, 2, -0.5, None), SL, (-15.1200, 6.09553, -1, 13.1091)),
        ((1, 2, 0.5, 1.255), TWO_POINT, (0, 0.378732, 3.56155, -0.561553)),
        # the normal curve placed at its origin: gamma 0, delta 1 / sd,
        # xi the mean
        ((1, 2, 0.005, 3.005), NORMAL, (0, 0.5, 0, 1)),
        ((0, 1, 0, 3.5), SU, (0, 3.07194, 2.91069, 0)),
        # all mass at the mean (both values are the mean)
        ((3.5, 0, 0.7, 9), TWO_POINT, (0, 0, 3.5, 3.5)),
    ]

    def test_known_values(self):
        for moments, family, expected in self.CASES:
            with self.subTest(moments=moments):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")  # a plain fit: no warning
                    curve = korvath.fit(*moments, exact=False)
                self.assertIs(curve.family, family)
                np.testing.assert_allclose(params(curve), expected, rtol=1e-4,
                                           atol=1e-6)

    def test_by_default_the_fit_is_the_exact_fit(self):
        for moments, _, _ in self.CASES:
            if moments[3] is None:
                continue
            with self.subTest(moments=moments):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    curve = korvath.fit(*moments)
                self.assertEqual(curve, korvath.fit_exact(*moments).curve)
                self.assertEqual(curve, korvath.fit(*moments, exact=True))
                self.assertEqual(korvath.fit(*moments, exact=np.True_), curve)
        # the core's fit misses the requested kurtosis by design here (a
        # two-point substitute of kurtosis 10); the exact fit meets it
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            core = korvath.fit(0, 1, 3, 10.3, exact=False)
        self.assertAlmostEqual(core.kurtosis(), 10, delta=1e-6)
        self.assertLess(abs(korvath.fit(0, 1, 3, 10.3).kurtosis() - 10.3),
                        1e-9)

    def test_the_one_family_fits_agree_with_the_selecting_fit(self):
        for fit, moments in ((korvath.fit_su, (1, 2, 0.5, 4)),
                             (korvath.fit_sb, (1, 2, 0.5, 2.5))):
            with self.subTest(fit=fit.__name__):
                self.assertEqual(fit(*moments),
                                 korvath.fit(*moments, exact=False))

    def test_a_fitted_curve_is_immutable_and_hashable(self):
        c = korvath.fit(1, 2, 0.5, 4)
        with self.assertRaises(AttributeError):
            c.gamma = 1.0
        self.assertEqual({c: 1}[korvath.fit(1.0, 2.0, 0.5, 4.0)], 1)
        self.assertEqual(eval(repr(c), {"Curve": korvath.Curve,
                                        "Family": Family}), c)
        self.assertEqual(str(korvath.fit(1, 2, 0.5, 4, exact=False)),
                         "SU curve: gamma=-1.1914, delta=2.73906, "
                         "lambda=4.64287, xi=-1.22738")

    def test_a_curve_holds_its_doubles_exactly(self):
        # no parameter passes through a float: 0.1, 1 + 2^-40 and 1e39 are
        # kept as given, and pickling and repr give them back
        import pickle
        c = korvath.Curve(SU, 0.1, 1 + 2.0 ** -40, 1e39, -1e300)
        self.assertEqual(params(c), (0.1, 1 + 2.0 ** -40, 1e39, -1e300))
        self.assertEqual(pickle.loads(pickle.dumps(c)), c)
        self.assertEqual(eval(repr(c), {"Curve": korvath.Curve,
                                        "Family": Family}), c)


class Printing(unittest.TestCase):
    """str() shows six significant digits, and the parameters in the units of
    x to six digits of the curve's sd; repr() every digit."""

    def test_str_shows_a_location_far_from_0_to_six_digits_of_the_sd(self):
        cases = [
            # the normal curve of 1e9 + N(0, 1): xi is the mean
            (korvath.Curve(NORMAL, 0.0, 1.0, 0.0, 1e9 + 0.25),
             "normal curve: mean=1000000000.25, sd=1"),
            (korvath.Curve(NORMAL, 0.0, 1e3, 0.0, 123456789.0123456),
             "normal curve: mean=123456789.0123456, sd=0.001"),
            # SU: lambda a scale like the sd, xi a location
            (korvath.Curve(SU, -1.1691053699254028, 2.739187456465699,
                           2.3296870038881, 999999998.9045901),
             "SU curve: gamma=-1.16911, delta=2.73919, lambda=2.32969, "
             "xi=999999998.90459"),
            # a location of the size of the sd: six digits
            (korvath.Curve(SB, 0.5, 1.5, 2.0, -0.123456789),
             "SB curve: gamma=0.5, delta=1.5, lambda=2, xi=-0.123457"),
            # tiny spreads in the same way
            (korvath.Curve(NORMAL, 0.0, 1e200, 0.0, 5.000000000000001),
             "normal curve: mean=5.000000000000001, sd=1e-200"),
            # all mass at one value: every digit of the value
            (korvath.Curve(TWO_POINT, 0.0, 0.0, 1e9 + 0.5, 1e9 + 0.5),
             "two-point curve: gamma=0, delta=0, lambda=1000000000.5, "
             "xi=1000000000.5"),
        ]
        for curve, text in cases:
            with self.subTest(text=text):
                self.assertEqual(str(curve), text)
                self.assertNotIn("e+09", str(curve))

    def test_repr_gives_every_digit_back(self):
        curves = [korvath.fit(1e9, 1.0, 0.5, 4.0),
                  korvath.fit(5.0, 1e-200, -0.8, 3.2),
                  korvath.fit(-1e12, 1e200, 2.0, 20.0),
                  korvath.fit(1e9, 1e-3, 0.0, 3.0)]
        for c in curves:
            with self.subTest(curve=str(c)):
                self.assertEqual(eval(repr(c), {"Curve": korvath.Curve,
                                                "Family": Family}), c)
                result = korvath.fit_exact(*c.moments())
                for value in params(result.curve):
                    self.assertIn(repr(value), repr(result))

    def test_str_of_a_curve_without_finite_moments(self):
        # the sd of this SU curve overflows; str() still works (it is part
        # of every fault's message) and shows every digit
        c = korvath.Curve(SU, 0.0, 0.01, 1.0, 123456.789)
        self.assertTrue(math.isinf(c.std()))
        self.assertEqual(str(c), "SU curve: gamma=0, delta=0.01, lambda=1, "
                                 "xi=123456.789")


class Faults(unittest.TestCase):
    # moments, status, argument, words the message must have
    CASES = [
        ((1, -1, 0.5, 4), KorvathError.NEGATIVE_SD, "sd", ["sd = -1"]),
        ((math.nan, 2, 0.5, 4), KorvathError.NOT_FINITE, "mean", ["mean"]),
        ((1, math.inf, 0.5, 4), KorvathError.NOT_FINITE, "sd", ["sd"]),
        ((1, 1e-310, 0.5, 4), KorvathError.RANGE, "sd",
         ["sd = 1e-310", "least normal double"]),
        ((1, 2, -math.inf, 4), KorvathError.NOT_FINITE, "skew", ["skew"]),
        ((1, 2, 0.5, math.nan), KorvathError.NOT_FINITE, "kurt", ["kurt"]),
        ((1, 2, 1e39, 4), KorvathError.RANGE, "skew", ["skew", "single"]),
        ((1, 2, 0.5, 1e39), KorvathError.RANGE, "kurt", ["kurt", "single"]),
        ((1, 2, 0.5, -1), KorvathError.NEGATIVE_KURT, "kurt",
         ["beta2", "3 for the normal", "not the excess kurtosis",
          "kurt=None"]),
        ((1, 2, 0.5, -math.inf), KorvathError.NOT_FINITE, "kurt", ["kurt"]),
    ]

    def test_bad_moments_raise_naming_the_argument(self):
        for moments, code, argument, words in self.CASES:
            for fit in (korvath.fit, _core_fit, korvath.fit_su,
                        korvath.fit_sb, korvath.fit_exact):
                with self.subTest(fit=fit.__name__, moments=moments):
                    with self.assertRaises(KorvathError) as caught:
                        fit(*moments)
                    e = caught.exception
                    self.assertIsInstance(e, ValueError)
                    self.assertEqual((e.code, e.argument), (code, argument),
                                     str(e))
                    for word in words:
                        if word == "kurt=None" and \
                                fit not in (korvath.fit, _core_fit):
                            word = "korvath.fit(mean, sd, skew, kurt=None)"
                        self.assertIn(word, str(e))

    def test_moments_that_no_distribution_has(self):
        for fit in (korvath.fit, _core_fit, korvath.fit_exact):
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
        # whatever exact says: there is no exact fit of three moments
        self.assertEqual(korvath.fit(1, 2, 0.5, exact=True), c)
        self.assertEqual(korvath.fit(1, 2, 0.5, exact=False), c)

    def test_failed_fit_warns_and_returns_the_substitute(self):
        cases = [((0, 1, 0.1, 2.95), SL), ((0, 1, 0.005, 2.9), NORMAL),
                 ((0, 1, 0.5, 1.27), TWO_POINT), ((0, 1, 4, 41.015), SL)]
        for moments, family in cases:
            with self.subTest(moments=moments):
                # the exact fit has a curve for each, without a warning
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    exact = korvath.fit(*moments)
                self.assertIsNot(exact.family, family)
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    curve = korvath.fit(*moments, exact=False)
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
                 (SB, 0, 1, math.inf, 0), (TWO_POINT, 0, -0.1, 1, 0),
                 (0, 0, 1, 1, 0), (6, 0, 1, 1, 0)]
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
    def test_module_examples(self):
        # the Examples sections of the modules, the functions and the Curve
        # methods, with korvath and numpy (as np) at hand
        from korvath import _curve, _curves, _fit
        for module in (korvath, _curve, _curves, _fit, korvath.data):
            with self.subTest(module=module.__name__):
                result = doctest.testmod(
                    module, extraglobs={"korvath": korvath, "np": np},
                    optionflags=doctest.NORMALIZE_WHITESPACE)
                self.assertGreater(result.attempted, 0)
                self.assertEqual(result.failed, 0)


if __name__ == "__main__":
    unittest.main()
