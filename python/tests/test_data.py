# SPDX-License-Identifier: MIT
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

    def test_masked_values_are_left_out(self):
        x = np.ma.array(np.append(GAMMA, [-999.0, 1e9]),
                        mask=[False] * GAMMA.size + [True, True])
        self.assertEqual(data.sample_moments(x), data.sample_moments(GAMMA))
        w = np.ma.array(np.ones(GAMMA.size + 2),
                        mask=[False] * GAMMA.size + [True, True])
        self.assertEqual(data.sample_moments(x.data, weights=w),
                         data.sample_moments(GAMMA, weights=w.compressed()))
        self.assertEqual(data.fit_data(x), data.fit_data(GAMMA))
        self.assertEqual(data.fit_data(x, method="percentiles"),
                         data.fit_data(GAMMA, method="percentiles"))
        curve = data.fit_data(GAMMA).curve
        self.assertEqual(data.goodness_of_fit(curve, x, fitted=False),
                         data.goodness_of_fit(curve, GAMMA, fitted=False))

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
        # by default the exact fit: the curve has the sample's moments
        exact = data.fit_data(GAMMA, exact=True)
        self.assertEqual(exact, by_moments)
        self.assertAlmostEqual(exact.curve.moments().skew,
                               by_moments.moments.skew, places=9)
        self.assertAlmostEqual(exact.curve.moments().kurt,
                               by_moments.moments.kurt, delta=1e-9 * 6.3)
        core = data.fit_data(GAMMA, exact=False)
        self.assertEqual(core.curve,
                         korvath.fit(*by_moments.moments, exact=False))
        self.assertEqual(core.moments, by_moments.moments)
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
            data.fit_data(GAMMA, method="percentiles", weights=GAMMA)
        for exact in ("no", 0, None):
            with self.assertRaisesRegex(TypeError, "exact must be"):
                data.fit_data(GAMMA, exact=exact)
        # exact does not apply to the percentile fit, which passes through
        # its four points
        self.assertEqual(data.fit_data(GAMMA, method="percentiles",
                                       exact=False),
                         data.fit_data(GAMMA, method="percentiles"))
        with self.assertRaises(korvath.KorvathError) as caught:
            data.fit_data([1, 1, 1, 1, 1, 2, 2, 2, 2, 2], method="percentiles")
        self.assertIn("ties", str(caught.exception))


class GoodnessOfFit(unittest.TestCase):
    def test_fitted_or_fixed_curve(self):
        curve = data.fit_data(GAMMA, exact=True).curve
        fitted = data.goodness_of_fit(curve, GAMMA, fitted=True)
        self.assertEqual(fitted.n, GAMMA.size)
        self.assertTrue(np.isnan(fitted.ks_pvalue))
        fixed = data.goodness_of_fit(curve, GAMMA, fitted=False)
        self.assertEqual(fixed.ks, fitted.ks)
        self.assertTrue(0 <= fixed.ks_pvalue <= 1)
        if stats is not None:
            d = stats.kstest(GAMMA, curve.cdf).statistic
            self.assertAlmostEqual(fixed.ks, d, places=12)
        with self.assertRaises(TypeError):
            data.goodness_of_fit("SU", GAMMA, fitted=False)


@unittest.skipIf(matplotlib is None, "matplotlib is not installed")
class PlotFit(unittest.TestCase):
    def histogram_axis(self, curve, x):
        figure = data.plot_fit(curve, x)
        self.addCleanup(__import__("matplotlib.pyplot").pyplot.close, figure)
        figure.canvas.draw()
        axis = figure.axes[0]
        ticks = [t.get_text() for t in axis.get_xticklabels()]
        return figure, ticks, axis.xaxis.get_offset_text().get_text(), \
            axis.get_xlabel()

    def test_data_far_from_0_keep_readable_ticks(self):
        rng = np.random.default_rng(9)
        noise = rng.standard_normal(3000)
        for offset, sd, text in ((1e9, 1.0, "+1000000000"),
                                 (-1e9, 1e-3, "\N{MINUS SIGN}1000000000"),
                                 (123456789.125, 1e-3, "+123456789.1")):
            x = offset + sd * noise
            with self.subTest(offset=offset, sd=sd):
                curve = data.fit_data(x).curve
                _, ticks, shown, _ = self.histogram_axis(curve, x)
                self.assertEqual(len(set(ticks)), len(ticks), ticks)
                self.assertGreaterEqual(len(ticks), 4)
                self.assertTrue(shown.startswith(text), shown)
                self.assertNotIn("e", shown)  # not 1.234567891e8
        # a spread below what matplotlib resolves at 1e9: x minus a round
        # origin, named in the label
        for offset, text in ((1e9, "x \N{MINUS SIGN} 1000000000"),
                             (-1e9, "x + 1000000000")):
            x = offset + 1e-7 * noise
            curve = data.fit_data(x).curve
            with self.subTest(offset=offset, sd=1e-7):
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    figure, ticks, shown, label = self.histogram_axis(curve,
                                                                      x)
                self.assertEqual(label, text)
                self.assertEqual(len(set(ticks)), len(ticks), ticks)
                self.assertGreaterEqual(len(ticks), 4)
                lo, hi = figure.axes[0].get_xlim()
                self.assertLess(hi - lo, 1e-5)  # the data's range, not 0.1 %

    def test_a_two_point_fit_and_a_far_outlier(self):
        x = np.array([0.0, 0, 1, 1, 1] * 20)
        curve = data.fit_data(x).curve
        self.assertIs(curve.family, korvath.Family.TWO_POINT)
        figure, _, _, _ = self.histogram_axis(curve, x)
        self.assertIn("distribution functions", figure.axes[1].get_title())
        # one value a billion sd out: a bounded number of bins
        x = np.append(GAMMA, 1e9)
        curve = data.fit_data(GAMMA).curve
        figure, _, _, _ = self.histogram_axis(curve, x)
        self.assertLessEqual(len(figure.axes[0].patches), 400)
        with self.assertRaises(TypeError):
            data.plot_fit("SU", x)

    def test_the_numbers_are_the_pictures_of_every_host(self):
        # many values: the probability plot shows the command's 2000 order
        # statistics, the smallest and largest among them, and the bars hold
        # what numpy.histogram counts between their edges
        curve = data.fit_data(GAMMA).curve
        x = curve.rvs(30000, random_state=4)
        figure = data.plot_fit(curve, x)
        self.addCleanup(__import__("matplotlib.pyplot").pyplot.close, figure)
        bars, line = figure.axes[0].patches, figure.axes[1].get_lines()[0]
        self.assertEqual(len(line.get_xdata()), 2000)
        scores = np.sort(curve.normal_score(x))
        self.assertEqual(line.get_ydata()[0], scores[0])
        self.assertEqual(line.get_ydata()[-1], scores[-1])
        edges = np.array([b.get_x() for b in bars] +
                         [bars[-1].get_x() + bars[-1].get_width()])
        counts = np.array([b.get_height() * b.get_width() for b in bars]) * \
            x.size
        np.testing.assert_allclose(counts, np.histogram(x, edges)[0],
                                   rtol=1e-9)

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
