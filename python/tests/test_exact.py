# SPDX-License-Identifier: MIT
"""The exact fit over the cases of fit_cases.csv (the tolerance bands about
the lognormal line, the normal point and the boundary; adversarial
requests), its honesty against SciPy's moments, and its array form."""

import math
import unittest
import warnings

import numpy as np

import korvath
from korvath import Family, InexactFitWarning, KorvathError

from .support import EXACT_TOLERANCE, mpmath, quadrature_errors, read_table

FAMILIES = {"su": Family.SU, "sb": Family.SB, "sl": Family.SL,
            "normal": Family.NORMAL, "two_point": Family.TWO_POINT}


def tolerance(curve, mean, sd):
    """The largest max_error of a converged fit: KORVATH_EXACT_TOLERANCE
    beyond the double rounding of the mean as xi + (mean - xi), in units of
    sd."""
    return EXACT_TOLERANCE + 2.0 ** -52 * (abs(curve.xi) +
                                           abs(mean - curve.xi)) / sd


def cases():
    for r in read_table("fit_cases.csv"):
        yield (r["name"], tuple(float(r[k]) for k in
                                ("mean", "sd", "skew", "kurt")), r["expect"])


def finite_curve(c):
    return all(math.isfinite(v) for v in (c.gamma, c.delta, c.lambda_, c.xi))


class Cases(unittest.TestCase):
    def test_every_case_meets_its_expectation(self):
        for name, moments, expect in cases():
            with self.subTest(case=name, moments=moments):
                if expect.startswith("E_"):
                    with self.assertRaises(KorvathError) as caught:
                        korvath.fit_exact(*moments)
                    self.assertEqual(caught.exception.code,
                                     getattr(KorvathError, expect[2:]))
                    self.assertIn(caught.exception.argument,
                                  ("mean", "sd", "skew", "kurt"))
                    continue
                try:
                    result = korvath.fit_exact(*moments)
                except KorvathError as e:
                    self.assertEqual(expect, "bounded", str(e))
                    self.assertTrue(str(e))
                    continue
                if result.converged:
                    self.assertTrue(finite_curve(result.curve))
                    self.assertLessEqual(result.max_error,
                                         tolerance(result.curve, *moments[:2]))
                if expect == "bounded":
                    continue
                self.assertTrue(result.converged, result)
                if expect != "any":
                    self.assertIs(result.family, FAMILIES[expect])

    def test_the_issue_example_in_the_band_above_the_lognormal_line(self):
        # skew 1, kurt 4.838826 has an exact SU curve
        result = korvath.fit_exact(1, 2, 1, 4.838826)
        self.assertTrue(result.converged)
        self.assertGreater(result.iterations, 0)
        np.testing.assert_allclose(
            (result.curve.gamma, result.curve.delta, result.curve.lambda_,
             result.curve.xi), (-8.31862, 3.15535, 0.834329, -5.09308),
            rtol=2e-5)

    def test_fit_exact_true_returns_the_exact_curve(self):
        for name, moments, expect in cases():
            if expect.startswith("E_") or expect == "bounded":
                continue
            with self.subTest(case=name):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    curve = korvath.fit(*moments, exact=True)
                self.assertEqual(curve, korvath.fit_exact(*moments).curve)
                self.assertEqual(curve, korvath.fit(*moments))

    def test_the_tolerance_is_the_headers(self):
        from korvath import _fit
        self.assertEqual(_fit.EXACT_TOLERANCE, EXACT_TOLERANCE)

    def test_an_inexact_result_warns(self):
        inexact = [m for _, m, e in cases() if e == "bounded"
                   and self._fits_unconverged(m)]
        if not inexact:
            self.skipTest("no case of fit_cases.csv ends unconverged")
        for exact in ({}, {"exact": True}):
            with self.assertWarns(InexactFitWarning) as caught:
                curve = korvath.fit(*inexact[0], **exact)
            self.assertEqual(caught.warning.result.curve, curve)
            self.assertEqual(caught.filename, __file__)  # the caller's line
            self.assertIn("did not meet its tolerance",
                          str(caught.warning))

    @staticmethod
    def _fits_unconverged(moments):
        try:
            return not korvath.fit_exact(*moments).converged
        except KorvathError:
            return False


@unittest.skipIf(mpmath is None, "mpmath is not installed")
class HonestError(unittest.TestCase):
    """max_error recomputed from moments of the returned curve by
    quadrature."""

    def test_reported_error_is_the_error_of_the_curve(self):
        checked = 0
        for name, (mean, sd, skew, kurt), expect in cases():
            if expect not in ("su", "sb", "sl", "any"):
                continue
            result = korvath.fit_exact(mean, sd, skew, kurt)
            c = result.curve
            with self.subTest(case=name, family=c.family):
                error = max(quadrature_errors(c, mean, sd, skew, kurt))
                # the library's own mean carries the rounding of xi + (mean
                # - xi), as its convergence test allows
                rounding = 2.0 ** -52 * (abs(c.xi) + abs(mean - c.xi)) / sd
                self.assertAlmostEqual(result.max_error, error,
                                       delta=1e-12 + 1e-6 * error + rounding)
                checked += 1
        self.assertGreater(checked, 10)


class ArrayForm(unittest.TestCase):
    def setUp(self):
        rows = [m for _, m, _ in cases()]
        self.moments = [np.array(v) for v in zip(*rows)]

    def test_elements_equal_the_scalar_fits(self):
        many = korvath.fit_exact(*self.moments)
        self.assertEqual(many.shape, (len(self.moments[0]),))
        for k, moments in enumerate(zip(*self.moments)):
            with self.subTest(moments=moments):
                try:
                    one = korvath.fit_exact(*(float(v) for v in moments))
                except KorvathError as e:
                    self.assertFalse(many.ok[k])
                    self.assertEqual(many.status[k], e.code)
                    self.assertEqual(many.message(k), str(e))
                    self.assertTrue(math.isnan(many.gamma[k]))
                    with self.assertRaises(KorvathError):
                        many.curve(k)
                    continue
                self.assertTrue(many.ok[k])
                self.assertEqual(many.curve(k), one.curve)
                self.assertEqual((bool(many.converged[k]),
                                  int(many.iterations[k]),
                                  float(many.max_error[k])),
                                 (one.converged, one.iterations, one.max_error))
                self.assertEqual(many.family[k], one.family)
                self.assertEqual(many.gamma[k], one.curve.gamma)

    def test_threads_do_not_change_results_and_arguments_broadcast(self):
        one = korvath.fit_exact(*self.moments, threads=1)
        all_cores = korvath.fit_exact(*self.moments, threads=0)
        for field in ("family", "gamma", "delta", "lambda_", "xi", "status",
                      "converged", "iterations", "max_error"):
            np.testing.assert_array_equal(getattr(one, field),
                                          getattr(all_cores, field))
        grid = korvath.fit_exact(0.0, [[1.0], [2.0]], [0.0, 0.5, 1.0], 5.0)
        self.assertEqual(grid.shape, (2, 3))
        self.assertEqual(grid.curve((1, 2)), korvath.fit_exact(0, 2, 1, 5).curve)
        with self.assertRaisesRegex(ValueError, "threads"):
            korvath.fit_exact(self.moments[0], 1, 0, 3, threads=-1)


if __name__ == "__main__":
    unittest.main()
