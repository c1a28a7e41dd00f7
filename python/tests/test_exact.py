"""The exact fit: fit_exact and fit(..., exact=True).

The moments of every fitted curve are measured independently, by Simpson's
rule over the normal variate of the curve's defining transformation in
double, and compared with the request.
"""

import doctest
import math
import unittest
import warnings

import korvath
import korvath.exact
from korvath import (ExactFit, Family, InexactFitWarning, KorvathError,
                     SubstituteCurveWarning)

from .support import simpson

SL, SU, SB, NORMAL, TWO_POINT = (Family.SL, Family.SU, Family.SB,
                                 Family.NORMAL, Family.TWO_POINT)


def _lognormal_kurt(skew):
    """The kurtosis of the lognormal line, by bisection on (w-1)(w+2)^2."""
    b1 = skew * skew
    lo, hi = 1.0, 2.0 + b1
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if (mid - 1) * (mid + 2) ** 2 < b1 else (lo, mid)
    w = 0.5 * (lo + hi)
    return w ** 4 + 2 * w ** 3 + 3 * w ** 2 - 3


def _variate(curve):
    """x(z) of a continuous curve, in double from its parameters."""
    g, d, lam, xi = curve.gamma, curve.delta, curve.lambda_, curve.xi
    if curve.family == SU:
        return lambda z: xi + lam * math.sinh((z - g) / d)
    if curve.family == SB:
        return lambda z: xi + lam / (1 + math.exp(min(-(z - g) / d, 700)))
    if curve.family == SL:
        return lambda z: xi + lam * math.exp((lam * z - g) / d)
    raise ValueError(curve.family)


def _integrated_moments(curve):
    """(mean, sd, skewness, kurtosis) by Simpson's rule over z.

    The range reaches 10 beyond the mode 4 / delta of the fourth-moment
    integrand of the heavy SU and SL tails, and 14 for the bounded SB curve,
    which gets its own fine panels within 40 delta of its step at z = gamma
    when delta is small.
    """
    x = _variate(curve)
    reach = 14 if curve.family == SB else 10 + 4 / curve.delta
    edges = [-reach, reach]
    if curve.family == SB:
        g, d = curve.gamma, curve.delta
        edges = sorted({-reach, reach, min(max(g - 40 * d, -reach), reach),
                        min(max(g + 40 * d, -reach), reach)})

    def integral(f):
        total = 0.0
        for a, b in zip(edges, edges[1:]):
            if b > a:
                total += simpson(lambda z: f(x(z)) * math.exp(-0.5 * z * z),
                                 a, b, max(200, int(400 * (b - a))))
        return total / math.sqrt(2 * math.pi)

    mean = integral(lambda v: v)
    mu2, mu3, mu4 = (integral(lambda v, k=k: (v - mean) ** k)
                     for k in (2, 3, 4))
    return mean, math.sqrt(mu2), mu3 / mu2 ** 1.5, mu4 / mu2 ** 2


def _closed_form_moments(curve):
    """The normal and two-point curves, by their definitions."""
    g, d, lam, xi = curve.gamma, curve.delta, curve.lambda_, curve.xi
    if curve.family == NORMAL:
        return -g / d, 1 / d, 0.0, 3.0
    pq = d * (1 - d)
    return ((1 - d) * xi + d * lam, (lam - xi) * math.sqrt(pq),
            (1 - 2 * d) / math.sqrt(pq), (1 - 3 * pq) / pq)


def _moments(curve):
    if curve.family in (NORMAL, TWO_POINT):
        return _closed_form_moments(curve)
    return _integrated_moments(curve)


def _mean_floor(curve, mean, sd):
    """Half a unit in the last place of xi and of mean - xi, relative to sd.

    For an SB curve of negative skewness next to the lognormal line the
    range lambda reaches 10^4 sd, and float xi cannot place the mean closer.
    """
    xi = 0.0 if curve.family == NORMAL else curve.xi
    return 2.0 ** -24 * (abs(xi) + abs(mean - xi)) / sd


class ExactMoments(unittest.TestCase):
    # Grid points with mean 1 and sd 2: skewness, and kurtosis as an offset
    # from the boundary (band) or from the lognormal line (line), or as it
    # stands (kurt). They cover the SB region where jnsn_ fits and where it
    # substitutes (next to the band and to the line), the SL line, the SU
    # region and the fit from three moments.
    SKEWS = (0.0, 0.35, -1.1, 1.9, -2.9)
    POINTS = (("band", 0.02), ("band", 0.05), ("ratio", 0.4), ("line", -0.02),
              ("line", -0.005), ("line", 0.005), ("line", 0.02), ("line", 3.0),
              ("kurt", 30.0), ("kurt", -1.0))
    MEAN, SD = 1.0, 2.0

    def _kurt(self, skew, kind, value):
        b1, line = skew * skew, _lognormal_kurt(skew)
        if kind == "band":
            return b1 + 1 + value
        if kind == "ratio":
            return b1 + 1 + value * (line - b1 - 1)
        if kind == "line":
            return line + value
        return value

    def test_fitted_curves_have_the_requested_moments(self):
        for skew in self.SKEWS:
            line = _lognormal_kurt(skew)
            for kind, value in self.POINTS:
                kurt = self._kurt(skew, kind, value)
                if kind == "kurt" and 0 <= kurt <= line + 0.1:
                    continue
                with self.subTest(skew=skew, kurt=kurt):
                    self._check(skew, kurt, line)

    def _check(self, skew, kurt, line):
        result = korvath.fit_exact(self.MEAN, self.SD, skew, kurt)
        self.assertIsInstance(result, ExactFit)
        self.assertTrue(result.converged)
        self.assertFalse(result.substitute)
        on_line = kurt < 0 or abs(kurt - line) <= 0.01
        free_kurt = not on_line
        expected = SL if on_line else (SU if kurt > line else SB)
        if skew == 0 and on_line:
            expected = NORMAL
        self.assertIs(result.family, expected)
        self.assertIs(result.curve.family, expected)

        mean, sd, got_skew, got_kurt = _moments(result.curve)
        errors = [abs(mean - self.MEAN) / self.SD, abs(sd - self.SD) / self.SD,
                  abs(got_skew - skew)]
        if kurt >= 0:
            errors.append(abs(got_kurt - kurt) / kurt)
        floor = _mean_floor(result.curve, self.MEAN, self.SD)
        self.assertLessEqual(errors[0], 1e-6 + 2 * floor)
        self.assertLessEqual(errors[1], 1e-6)
        self.assertLessEqual(errors[2], 1e-5)
        if free_kurt:
            self.assertLessEqual(errors[3], 1e-5)
        elif expected == SL:
            self.assertLess(abs(got_kurt - line) / line, 1e-5)
        # The status reports the error of the moments it returned.
        self.assertAlmostEqual(result.max_error, max(errors), delta=1e-8)

    def test_fit_with_exact_returns_the_exact_curve_without_warnings(self):
        # A failed SB fit next to the lognormal line and next to the band,
        # where jnsn_ substitutes, and an SU fit.
        for moments in ((0, 1, 0.1, 2.95), (0, 1, 0.5, 1.27), (1, 2, 0.5, 4)):
            with self.subTest(moments=moments):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    curve = korvath.fit(*moments, exact=True)
                self.assertEqual(curve, korvath.fit_exact(*moments).curve)
                self.assertIn(curve.family, (SB, SU))

    def test_the_same_curves_as_the_cpp_layer(self):
        # korvath::fit_exact of korvath_exact.hpp for the same moments.
        cases = [
            ((1, 2, 0.5, 4), SU, (-1.16910541, 2.73918748, 4.65937424,
                                  -1.19081998)),
            ((0, 1, 0.5, 1.27), SB, (0.308958799, 0.0172296464, 2.09086037,
                                     -0.791879416)),
            ((0, 1, -3, 22.38), SB, (-12.8543224, 1.39643776, 9409.82617,
                                     -9408.60449)),
            ((0, 1, 4, 41.015), SU, (-4.67373419, 1.20085192, 0.0288363546,
                                     -0.999063611)),
        ]
        for moments, family, params in cases:
            with self.subTest(moments=moments):
                curve = korvath.fit_exact(*moments).curve
                self.assertIs(curve.family, family)
                got = (curve.gamma, curve.delta, curve.lambda_, curve.xi)
                for value, expected in zip(got, params):
                    self.assertTrue(
                        math.isclose(value, expected, rel_tol=1e-6),
                        f"{got} != {params}")

    def test_module_examples(self):
        result = doctest.testmod(korvath.exact, verbose=False)
        self.assertGreater(result.attempted, 0)
        self.assertEqual(result.failed, 0)


class ExactFaults(unittest.TestCase):
    def test_rejected_moments_raise_as_fit_does(self):
        for moments, code in (((1, -1, 0.5, 4), 1), ((1, 2, 0.5, 1.2), 2)):
            with self.subTest(moments=moments):
                for call in (korvath.fit_exact,
                             lambda *m: korvath.fit(*m, exact=True)):
                    with self.assertRaises(KorvathError) as caught:
                        call(*moments)
                    self.assertEqual(caught.exception.code, code)

    def test_zero_sd_is_exact(self):
        result = korvath.fit_exact(3.5, 0, 0.7, 9)
        self.assertTrue(result.converged)
        self.assertEqual(result.max_error, 0.0)
        self.assertIs(result.family, TWO_POINT)
        self.assertEqual(result.curve.xi, 3.5)

    def test_moments_without_an_exact_curve_warn(self):
        result = korvath.fit_exact(1, 2, math.nan, 4)
        self.assertFalse(result.converged)
        self.assertTrue(math.isnan(result.max_error))
        with self.assertWarns(InexactFitWarning) as caught:
            curve = korvath.fit(1, 2, math.nan, 4, exact=True)
        self.assertEqual(caught.warning.result.curve, curve)

    def test_warning_classes(self):
        self.assertTrue(issubclass(InexactFitWarning, UserWarning))
        self.assertFalse(issubclass(InexactFitWarning, SubstituteCurveWarning))


if __name__ == "__main__":
    unittest.main()
