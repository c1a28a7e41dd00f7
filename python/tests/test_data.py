"""korvath.data: the host layer over korvath_data.h. The numbers themselves
are tested in the C++ suites (tests/curves/data); here the arguments, the
NaN policy, the results' shape and the errors in Python's idiom."""

import os
import tempfile
import unittest
import warnings

import numpy as np

import korvath
from korvath import data

try:
    from scipy import stats
except ImportError:
    stats = None
try:
    import matplotlib
    matplotlib.use("Agg")
except ImportError:
    matplotlib = None

RNG = np.random.default_rng(20261222)
GAMMA = RNG.gamma(2.0, size=5000)


class SampleMoments(unittest.TestCase):
    @unittest.skipIf(stats is None, "scipy is not installed")
    def test_plain_and_corrected_agree_with_scipy(self):
        for bias in (True, False):
            m = data.sample_moments(GAMMA.tolist(), bias=bias)
            self.assertAlmostEqual(m.mean, float(np.mean(GAMMA)), places=12)
            self.assertAlmostEqual(m.sd, float(np.std(GAMMA, ddof=0 if bias else 1)),
                                   places=12)
            self.assertAlmostEqual(m.skew, float(stats.skew(GAMMA, bias=bias)),
                                   places=11)
            self.assertAlmostEqual(
                m.kurt, float(stats.kurtosis(GAMMA, fisher=False, bias=bias)),
                places=10)

    def test_nan_is_an_error_unless_omitted(self):
        x = np.append(GAMMA, np.nan)
        with self.assertRaises(korvath.KorvathError) as caught:
            data.sample_moments(x)
        self.assertEqual(caught.exception.code, korvath.KorvathError.NOT_FINITE)
        self.assertIn("value 5000 is nan", str(caught.exception))
        self.assertEqual(data.sample_moments(x, nan_policy="omit"),
                         data.sample_moments(GAMMA))

    def test_weights_repeat_values(self):
        x = np.array([1.0, 2.0, 4.0, 8.0, 16.0])
        w = np.array([1, 0, 2, 1, 3])
        m = data.sample_moments(x, weights=w)
        r = data.sample_moments(np.repeat(x, w))
        for a, b in zip(m, r):
            self.assertAlmostEqual(a, b, places=12)

    def test_bad_arguments(self):
        with self.assertRaises(korvath.KorvathError):
            data.sample_moments([1, 2, 3])
        with self.assertRaises(korvath.KorvathError):
            data.sample_moments([5, 5, 5, 5])
        with self.assertRaises(TypeError):
            data.sample_moments("1 2 3 4")
        with self.assertRaises(ValueError):
            data.sample_moments(GAMMA, nan_policy="propagate")
        with self.assertRaises(ValueError):
            data.sample_moments(GAMMA, weights=[1, 2])


class FitData(unittest.TestCase):
    def test_moments_and_percentiles(self):
        by_moments = data.fit_data(GAMMA)
        self.assertIsInstance(by_moments.curve, korvath.Curve)
        self.assertEqual(by_moments.method, "moments")
        self.assertEqual(by_moments.moments, data.sample_moments(GAMMA))
        self.assertIsNone(by_moments.quantiles)
        exact = data.fit_data(GAMMA, exact=True)
        self.assertAlmostEqual(exact.curve.moments().skew,
                               by_moments.moments.skew, places=4)
        by_points = data.fit_data(GAMMA, method="percentiles")
        self.assertEqual(by_points.curve.family, korvath.Family.SB)
        self.assertLess(by_points.ratio, 1)
        points = by_points.curve.ppf(
            [stats.norm.cdf(k * 0.524) for k in (-3, -1, 1, 3)]) \
            if stats is not None else None
        if points is not None:
            np.testing.assert_allclose(points, by_points.quantiles, rtol=1e-5)

    def test_bad_arguments(self):
        with self.assertRaises(ValueError):
            data.fit_data(GAMMA, method="likelihood")
        with self.assertRaises(ValueError):
            data.fit_data(GAMMA, method="percentiles", exact=True)
        with self.assertRaises(korvath.KorvathError) as caught:
            data.fit_data([1, 1, 1, 1, 1, 2, 2, 2, 2, 2], method="percentiles")
        self.assertIn("ties", str(caught.exception))


class GoodnessOfFit(unittest.TestCase):
    def test_fitted_or_fixed_curve(self):
        curve = data.fit_data(GAMMA, exact=True).curve
        fitted = data.goodness_of_fit(curve, GAMMA, fitted=True)
        self.assertEqual(fitted.n, GAMMA.size)
        self.assertTrue(np.isnan(fitted.ks_pvalue))
        fixed = data.goodness_of_fit(curve, GAMMA)
        self.assertEqual(fixed.ks, fitted.ks)
        self.assertTrue(0 <= fixed.ks_pvalue <= 1)
        if stats is not None:
            d = stats.kstest(GAMMA, curve.cdf).statistic
            self.assertAlmostEqual(fixed.ks, d, places=12)
        with self.assertRaises(TypeError):
            data.goodness_of_fit("SU", GAMMA)


@unittest.skipIf(matplotlib is None, "matplotlib is not installed")
class PlotFit(unittest.TestCase):
    def test_writes_a_png(self):
        curve = data.fit_data(GAMMA, method="percentiles").curve
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "fit.png")
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                figure = data.plot_fit(curve, GAMMA, path=path)
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            self.assertGreater(os.path.getsize(path), 10000)
            self.assertEqual(len(figure.axes), 2)


if __name__ == "__main__":
    unittest.main()
