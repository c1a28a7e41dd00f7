# SPDX-License-Identifier: MIT
"""Goodness of fit that says what it assumed: goodness_of_fit needs to be
told whether the curve was fitted to the data; a fit from data carries the
KS and AD statistics of its own fit and p-values only from a parametric
bootstrap, seeded and the same on any number of threads, whose p-values
are uniform under the null (by simulation) where the tabulated ones are
not; the bootstrap's intervals for percentage points; the warnings of a
percentile fit to a small sample."""

import pickle
import unittest
import warnings

import numpy as np

import korvath

from .support import needs_scipy, stats

Family = korvath.Family
RNG = np.random.default_rng(20261226)


def quiet_fit(x, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", korvath.FitWarning)
        return korvath.fit_data(x, **kwargs)


class TheCaseMustBeNamed(unittest.TestCase):
    CURVE = korvath.Curve(Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
    X = RNG.standard_normal(300)

    def test_fitted_is_required_and_a_bool(self):
        with self.assertRaisesRegex(TypeError, "fitted=True or fitted=False"):
            korvath.goodness_of_fit(self.CURVE, self.X)
        for value in (1, "yes", None):
            with self.subTest(fitted=value):
                with self.assertRaisesRegex(TypeError, "fitted must be"):
                    korvath.goodness_of_fit(self.CURVE, self.X, fitted=value)
        with self.assertRaises(TypeError):  # keyword only
            korvath.goodness_of_fit(self.CURVE, self.X, False)

    @needs_scipy
    def test_each_case_says_what_it_assumed(self):
        fixed = korvath.goodness_of_fit(self.CURVE, self.X, fitted=False)
        fitted = korvath.goodness_of_fit(self.CURVE, self.X, fitted=True)
        self.assertIs(fixed.fitted, False)
        self.assertIs(fitted.fitted, True)
        self.assertIn("fixed in advance", fixed.assumption)
        self.assertIn("fitted to these data", fitted.assumption)
        self.assertIn(fitted.assumption, str(fitted))
        # the same statistics either way: SciPy's KS D
        test = stats.kstest(self.X, "norm")
        self.assertAlmostEqual(fixed.ks, test.statistic, delta=1e-14)
        self.assertEqual((fitted.ks, fitted.ad), (fixed.ks, fixed.ad))
        # a p-value only for the fixed curve (Stephens' approximation is
        # within 0.025 of the exact one)
        self.assertAlmostEqual(fixed.ks_pvalue, test.pvalue, delta=0.025)
        self.assertTrue(np.isnan(fitted.ks_pvalue))
        self.assertTrue(np.isnan(fitted.ad_pvalue))
        self.assertEqual(tuple(fixed)[:5],
                         (fixed.ks, fixed.ks_pvalue, fixed.ad,
                          fixed.ad_pvalue, 300))
        self.assertEqual(pickle.loads(pickle.dumps(fixed)).fitted, False)
        with self.assertRaises(AttributeError):
            fixed.fitted = True


@needs_scipy
class AFitCarriesItsOwnStatistics(unittest.TestCase):
    def test_every_method(self):
        x = RNG.gamma(3.0, size=400)
        for kwargs in (dict(), dict(exact=False), dict(method="percentiles"),
                       dict(method="mle", family="SB"),
                       dict(method="mle", family="SL", threshold=0.0),
                       dict(method="auto")):
            with self.subTest(**kwargs):
                fit = quiet_fit(x, **kwargs)
                d = stats.kstest(x, fit.curve.cdf).statistic
                self.assertAlmostEqual(fit.ks, d, delta=1e-12)
                gof = korvath.goodness_of_fit(fit.curve, x, fitted=True)
                self.assertEqual((fit.ks, fit.ad), (gof.ks, gof.ad))
                self.assertTrue(np.isnan(fit.ks_pvalue))
                self.assertTrue(np.isnan(fit.ad_pvalue))
                self.assertEqual(fit.replicates, 0)
                # ln L of every method, SciPy's logpdf sum of its curve
                want = fit.curve.to_scipy().logpdf(x).sum()
                self.assertAlmostEqual(fit.log_likelihood / want, 1,
                                       delta=1e-10)

    def test_a_two_point_fit_has_no_statistics(self):
        fit = korvath.fit_data([0.0, 0, 1, 1, 1] * 20)
        self.assertIs(fit.curve.family, Family.TWO_POINT)
        self.assertTrue(np.isnan(fit.ks) and np.isnan(fit.ad))


class Bootstrap(unittest.TestCase):
    X = RNG.normal(5.0, 2.0, 120)

    def test_seeded_and_the_same_on_any_threads(self):
        runs = [korvath.fit_data(self.X, method="mle", family="normal",
                                 bootstrap=99, seed=42, threads=t)
                for t in (1, 3, 0)]
        first = runs[0]
        def same(a, b):
            for u, v in zip(a.interval([0.1, 0.5], method="bootstrap"),
                            b.interval([0.1, 0.5], method="bootstrap")):
                np.testing.assert_array_equal(u, v)

        for other in runs[1:]:
            self.assertEqual(other.ks_pvalue, first.ks_pvalue)
            self.assertEqual(other.ad_pvalue, first.ad_pvalue)
            same(other, first)
        # p = (1 + count) / (1 + replicates)
        for p in (first.ks_pvalue, first.ad_pvalue):
            self.assertTrue(0 < p <= 1)
            self.assertAlmostEqual(p * 100, round(p * 100), delta=1e-9)
        self.assertEqual((first.replicates, first.seed, first.failed),
                         (99, 42, 0))
        other_seed = korvath.fit_data(self.X, method="mle", family="normal",
                                      bootstrap=99, seed=43)
        self.assertNotEqual(other_seed.interval(method="bootstrap").lower[1],
                            first.interval(method="bootstrap").lower[1])
        # no seed: one is drawn, and kept, so that the run can be repeated
        drawn = korvath.fit_data(self.X, method="mle", family="normal",
                                 bootstrap=99)
        again = korvath.fit_data(self.X, method="mle", family="normal",
                                 bootstrap=99, seed=drawn.seed)
        self.assertEqual(again.ks_pvalue, drawn.ks_pvalue)
        same(again, drawn)
        self.assertIn("bootstrap p-values", str(first))

    def test_the_statistics_are_those_of_the_fit(self):
        for kwargs in (dict(), dict(method="percentiles"),
                       dict(method="mle", family="SU"),
                       dict(method="mle", family="SL", threshold=-10.0),
                       dict(method="auto")):
            with self.subTest(**kwargs):
                plain = quiet_fit(self.X, **kwargs)
                boot = quiet_fit(self.X, bootstrap=19, seed=1, **kwargs)
                self.assertEqual(boot, plain)
                self.assertEqual((boot.ks, boot.ad), (plain.ks, plain.ad))
                self.assertTrue(0 < boot.ks_pvalue <= 1)

    def test_other_points_run_the_same_replicates_again(self):
        fit = korvath.fit_data(self.X, method="mle", family="normal",
                               bootstrap=199, seed=7)
        default = fit.interval(method="bootstrap")
        other = fit.interval([0.25, 0.5], method="bootstrap")
        self.assertEqual(other.lower[1], default.lower[1])
        self.assertEqual(other.upper[1], default.upper[1])
        np.testing.assert_array_equal(other.estimate,
                                      fit.curve.ppf([0.25, 0.5]))
        self.assertTrue(np.all(other.lower < other.estimate))
        self.assertTrue(np.all(other.estimate < other.upper))
        wide = fit.interval(0.5, level=0.99, method="bootstrap")
        self.assertLess(wide.lower, default.lower[1])
        self.assertGreater(wide.upper, default.upper[1])

    def test_bootstrap_and_delta_agree_for_a_large_normal_sample(self):
        x = RNG.normal(0.0, 1.0, 3000)
        fit = korvath.fit_data(x, method="mle", family="normal",
                               bootstrap=999, seed=3)
        p = [0.02, 0.5, 0.98]
        delta = fit.interval(p)
        boot = fit.interval(p, method="bootstrap")
        np.testing.assert_allclose(boot.upper - boot.lower,
                                   delta.upper - delta.lower, rtol=0.12)
        np.testing.assert_allclose(boot.lower, delta.lower, atol=0.02)

    def test_refusals(self):
        x = self.X
        cases = [
            (dict(bootstrap=10), ValueError, "at least 19"),
            (dict(bootstrap=-1), ValueError, "at least 19"),
            (dict(bootstrap=99.0), TypeError, "bootstrap must be"),
            (dict(bootstrap=True), TypeError, "bootstrap must be"),
            (dict(bootstrap=99, weights=np.ones(120)), ValueError,
             "weights"),
            (dict(bootstrap=99, bias=False), ValueError, "bias"),
            (dict(bootstrap=99, method="auto", criterion="bic"), ValueError,
             "criterion"),
            (dict(bootstrap=99, seed=-1), ValueError, "seed"),
            (dict(bootstrap=99, seed=2 ** 64), ValueError, "seed"),
            (dict(bootstrap=99, seed=1.5), TypeError, "seed"),
            (dict(seed="a"), TypeError, "seed"),
            (dict(bootstrap=99, threads=-1), ValueError, "threads"),
        ]
        for kwargs, error, text in cases:
            with self.subTest(**{k: v for k, v in kwargs.items()
                                 if k != "weights"}):
                with self.assertRaisesRegex(error, text):
                    korvath.fit_data(x, **kwargs)
        plain = korvath.fit_data(x, method="mle", family="normal")
        with self.assertRaisesRegex(ValueError, "bootstrap="):
            plain.interval(method="bootstrap")
        boot = korvath.fit_data(x, bootstrap=19, seed=0)
        with self.assertRaisesRegex(ValueError, "strictly between"):
            boot.interval([0.0, 0.5], method="bootstrap")
        with self.assertRaises(korvath.KorvathError):
            korvath.fit_data([0.0, 0, 1, 1, 1] * 20, bootstrap=19, seed=0)


class Calibration(unittest.TestCase):
    """Under the null (samples of the fitted family), the bootstrap's
    p-values of a fit to its own data are uniform; the tabulated p-values of
    the same statistics, taken as if the curve were fixed, are far too large
    (the fit has come close to its sample)."""

    def test_p_values_by_simulation(self):
        trials, n = 1000, 40
        boot_ks, boot_ad, naive_ks = [], [], []
        for seed in range(trials):
            x = np.random.default_rng(seed).normal(3.0, 2.0, n)
            fit = korvath.fit_data(x, method="mle", family="normal",
                                   bootstrap=99, seed=seed, threads=1)
            boot_ks.append(fit.ks_pvalue)
            boot_ad.append(fit.ad_pvalue)
            naive_ks.append(korvath.goodness_of_fit(fit.curve, x,
                                                    fitted=False).ks_pvalue)
        # binomial(1000, 0.1 or 0.5): sd 0.95 % and 1.6 %
        for p in (boot_ks, boot_ad):
            p = np.array(p)
            self.assertLess(abs(np.mean(p <= 0.1) - 0.1), 0.035)
            self.assertLess(abs(np.mean(p <= 0.5) - 0.5), 0.06)
        # the tabulated p-value of a fitted normal curve is rarely below 0.1
        # (Lilliefors: a true 10 % test rejects at about D > 0.127 for
        # n = 40, where the fixed-curve p-value is still about 0.5)
        self.assertLess(np.mean(np.array(naive_ks) <= 0.1), 0.02)

    def test_power_against_a_wrong_family(self):
        x = np.random.default_rng(5).exponential(size=200)
        fit = korvath.fit_data(x, method="mle", family="normal",
                               bootstrap=199, seed=5)
        self.assertLessEqual(fit.ks_pvalue, 0.01)
        self.assertLessEqual(fit.ad_pvalue, 0.01)
        # and a sample of an SL curve, fitted by its family, is not rejected
        y = korvath.Curve(Family.SL, 1.0, 2.0, 1.0, 4.0).rvs(200,
                                                              random_state=5)
        good = korvath.fit_data(y, method="mle", family="SL",
                                bootstrap=199, seed=5)
        self.assertGreater(good.ks_pvalue, 0.01)
        self.assertGreater(good.ad_pvalue, 0.01)


class SmallSamples(unittest.TestCase):
    def test_a_percentile_fit_below_100_values_warns(self):
        x = RNG.gamma(4.0, size=60)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            fit = korvath.fit_data(x, method="percentiles")
        small = [w for w in caught
                 if w.category is korvath.SmallSampleWarning]
        self.assertEqual(len(small), 1)
        w = small[0]
        self.assertTrue(issubclass(w.category, korvath.FitWarning))
        self.assertEqual(w.filename, __file__)
        self.assertIn("60 values", str(w.message))
        self.assertEqual((w.message.n, w.message.minimum), (60, 100))
        self.assertEqual(w.message.curve, fit.curve)
        with warnings.catch_warnings():
            warnings.simplefilter("error", korvath.SmallSampleWarning)
            with self.assertRaises(korvath.SmallSampleWarning):
                korvath.fit_data(x, method="percentiles")
            # 100 values, and the other methods: no such warning
            warnings.simplefilter("ignore", korvath.BoundInsideDataWarning)
            korvath.fit_data(RNG.gamma(4.0, size=100), method="percentiles")
            korvath.fit_data(x)
            korvath.fit_data(x, method="auto")

    def test_the_fit_warnings_share_a_base(self):
        for cls in (korvath.SmallSampleWarning,
                    korvath.LikelihoodFallbackWarning,
                    korvath.BoundInsideDataWarning,
                    korvath.InexactFitWarning,
                    korvath.SubstituteCurveWarning):
            self.assertTrue(issubclass(cls, korvath.FitWarning))
            self.assertTrue(issubclass(cls, UserWarning))


if __name__ == "__main__":
    unittest.main()
