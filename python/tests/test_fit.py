"""The moment fits fit, fit_su, fit_sb and the SB moments moments_sb."""

import doctest
import math
import unittest
import warnings

import korvath
from korvath import Family, KorvathError, SubstituteCurveWarning

from .support import close, simpson

SL, SU, SB, NORMAL, TWO_POINT = (Family.SL, Family.SU, Family.SB,
                                 Family.NORMAL, Family.TWO_POINT)


class KnownFits(unittest.TestCase):
    # (mean, sd, skew, kurt), family, (gamma, delta, lambda, xi), rel. tol.
    CASES = [
        ((1, 2, 0.5, 4), SU, (-1.19140, 2.73906, 4.64287, -1.22738), 2e-5),
        ((1, 2, 0.5, 2.5), SB, (0.6945, 0.9989, 10.226, -2.6793), 1e-4),
        ((1, 2, 0.5, -1), SL, (-15.1200, 6.09553, 1, -11.1091), 2e-5),
        # a negative skewness mirrors the SL curve: bounded above by xi
        ((1, 2, -0.5, -1), SL, (-15.1200, 6.09553, -1, 13.1091), 2e-5),
        ((1, 2, 0.5, 1.255), TWO_POINT, (0, 0.378732, 3.56155, -0.561553), 2e-5),
        ((1, 2, 0.005, 3.005), NORMAL, (-0.5, 0.5, 0, 0), 1e-6),
        ((0, 1, 0, 3.5), SU, (0, 3.07194, 2.91069, 0), 2e-5),
    ]

    def test_known_values(self):
        for moments, family, params, rel in self.CASES:
            with self.subTest(moments=moments):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")  # fault 0: no warning
                    curve = korvath.fit(*moments)
                self.assertIs(curve.family, family)
                got = (curve.gamma, curve.delta, curve.lambda_, curve.xi)
                for name, value, expected in zip(
                        ("gamma", "delta", "lambda", "xi"), got, params):
                    self.assertTrue(close(value, expected, rel),
                                    f"{name} = {value!r}, expected {expected}")

    def test_two_point_curve_keeps_mean_and_sd(self):
        for skew in (0.5, -0.5, 0.0):
            with self.subTest(skew=skew):
                c = korvath.fit(1, 2, skew, skew * skew + 1.005)
                self.assertIs(c.family, TWO_POINT)
                self.assertAlmostEqual((1 - c.delta) * c.xi + c.delta * c.lambda_,
                                       1, places=5)
                self.assertAlmostEqual(
                    abs(c.lambda_ - c.xi) * math.sqrt(c.delta * (1 - c.delta)),
                    2, places=5)

    def test_zero_sd_puts_all_mass_at_the_mean(self):
        c = korvath.fit(3.5, 0, 0.7, 9)
        self.assertEqual((c.family, c.gamma, c.delta, c.lambda_, c.xi),
                         (TWO_POINT, 0, 0, 0, 3.5))


class FitFaults(unittest.TestCase):
    def test_rejected_moments_raise(self):
        cases = [
            ((1, -1, 0.5, 4), 1, "the standard deviation is negative"),
            ((1, 2, 0.5, 1.2), 2, "no distribution has these moments: "
                                  "kurtosis is below skewness squared + 1"),
            ((0, 1, 0.3, 0), 2, "kurtosis is below skewness squared + 1"),
        ]
        for moments, code, text in cases:
            with self.subTest(moments=moments):
                with self.assertRaises(KorvathError) as caught:
                    korvath.fit(*moments)
                self.assertEqual(caught.exception.code, code)
                self.assertEqual(caught.exception.routine, "jnsn_")
                self.assertIn(text, str(caught.exception))
                self.assertIsInstance(caught.exception, ValueError)

    def test_failed_fit_warns_and_returns_the_substitute(self):
        # moments, substitute family, the fit that failed, substitute params
        cases = [
            ((0, 1, 0.1, 2.95), SL, "the SB fit failed",
             (-102.095, 30.0191, 1, -30.0107)),
            ((0, 1, 0.005, 2.9), NORMAL, "the SB fit failed", (0, 1, 0, 0)),
            ((0, 1, 0.5, 1.27), TWO_POINT, "the SB fit failed",
             (0, 0.378732, 1.28078, -0.780776)),
            # the SU fit gives NaN parameters just above the lognormal line
            ((0, 1, 4, 41.015), SL, "the SU fit gave no finite curve", None),
        ]
        for moments, family, failed, params in cases:
            with self.subTest(moments=moments):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    curve = korvath.fit(*moments)
                self.assertEqual(len(caught), 1)
                warning = caught[0]
                self.assertIs(warning.category, SubstituteCurveWarning)
                self.assertEqual(warning.filename, __file__)  # the caller's line
                text = str(warning.message)
                self.assertIn(failed, text)
                self.assertIn(f"a substitute {family.label} curve was fitted", text)
                self.assertIs(warning.message.curve, curve)
                self.assertIs(curve.family, family)
                got = (curve.gamma, curve.delta, curve.lambda_, curve.xi)
                if params is None:
                    self.assertTrue(all(math.isfinite(v) for v in got), got)
                    continue
                for value, expected in zip(got, params):
                    self.assertTrue(close(value, expected, 2e-5), (got, params))


class DirectFits(unittest.TestCase):
    def test_fit_su_and_fit_sb_match_the_selecting_fit(self):
        for fit, moments, family in ((korvath.fit_su, (1, 2, 0.5, 4), SU),
                                     (korvath.fit_su, (0, 1, 0, 3.5), SU),
                                     (korvath.fit_sb, (1, 2, 0.5, 2.5), SB)):
            with self.subTest(fit=fit.__name__, moments=moments):
                direct = fit(*moments)
                self.assertIs(direct.family, family)
                self.assertEqual(direct, korvath.fit(*moments))

    def test_fit_su_without_a_finite_curve_raises(self):
        with self.assertRaises(KorvathError) as caught:
            korvath.fit_su(0, 1, 4, 41.015)
        self.assertIsNone(caught.exception.code)
        self.assertEqual(caught.exception.routine, "sufit_")
        self.assertIn("no SU curve has these moments", str(caught.exception))

    def test_failed_fit_sb_raises(self):
        with self.assertRaises(KorvathError) as caught:
            korvath.fit_sb(0, 1, 0.1, 2.95)
        self.assertEqual((caught.exception.code, caught.exception.routine),
                         (1, "sbfit_"))
        self.assertIn("the SB fit failed", str(caught.exception))


class SBMoments(unittest.TestCase):
    def test_moments_match_numerical_integration(self):
        for gamma, delta in ((0.5, 1.5), (-1.0, 0.7), (2.0, 3.0)):
            with self.subTest(gamma=gamma, delta=delta):
                moments = korvath.moments_sb(gamma, delta)
                self.assertEqual(len(moments), 6)
                # the library works with the single-precision parameters
                shape = korvath.Curve(SB, gamma, delta, 1, 0)
                g, d = shape.gamma, shape.delta

                def y(z):
                    return 1.0 / (1.0 + math.exp(-(z - g) / d))

                for i, m in enumerate(moments, start=1):
                    truth = simpson(lambda z: math.exp(-0.5 * z * z) * y(z) ** i,
                                    -12, 12) / math.sqrt(2 * math.pi)
                    self.assertTrue(close(m, truth, 2e-5, 0), (i, m, truth))

    def test_failures_raise_with_the_reason(self):
        cases = [((80.1, 1), "gamma / delta exceeds 80"),
                 ((0, -1), "delta is negative"),
                 ((25, 1), "the moment series gave no finite, nonzero moments")]
        for args, reason in cases:
            with self.subTest(args=args):
                with self.assertRaises(KorvathError) as caught:
                    korvath.moments_sb(*args)
                self.assertEqual((caught.exception.code, caught.exception.routine),
                                 (1, "mom_"))
                self.assertIn("the SB moments could not be computed: " + reason,
                              str(caught.exception))


class Docs(unittest.TestCase):
    def test_module_example(self):
        result = doctest.testmod(korvath)
        self.assertGreater(result.attempted, 0)
        self.assertEqual(result.failed, 0)


if __name__ == "__main__":
    unittest.main()
