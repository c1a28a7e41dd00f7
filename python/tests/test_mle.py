# SPDX-License-Identifier: MIT
"""fit_data by maximum likelihood (method="mle") and by the choice of family
(method="auto"): the structures against the C compiler's layout, the fits
against SciPy's norm.fit and lognorm.fit(floc=...) and the closed forms of
their standard errors, ln L against SciPy's logpdf sums of the returned
curves, delta-method intervals against the normal's closed form and by
simulation, the warnings, and the inputs of every kind."""

import ctypes
import os
import shutil
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import korvath
from korvath import _library

from .support import DATA, INCLUDE, needs_scipy, stats

Family = korvath.Family
RNG = np.random.default_rng(20261225)


def scipy_curve(c):
    """The scipy.stats distribution of a curve, built here from the
    documented mapping (SL with lambda -1 is handled by the callers)."""
    if c.family == Family.SU:
        return stats.johnsonsu(a=c.gamma, b=c.delta, loc=c.xi, scale=c.lambda_)
    if c.family == Family.SB:
        return stats.johnsonsb(a=c.gamma, b=c.delta, loc=c.xi, scale=c.lambda_)
    if c.family == Family.NORMAL:
        return stats.norm(loc=c.xi - c.gamma / c.delta, scale=1 / c.delta)
    assert c.lambda_ == 1.0
    return stats.lognorm(s=1 / c.delta, loc=c.xi,
                         scale=np.exp(-c.gamma / c.delta))


def quiet_fit(x, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", korvath.FitWarning)
        return korvath.fit_data(x, **kwargs)


class TheStructures(unittest.TestCase):
    """Every field of the ctypes mirrors of korvath_data.h at the offset,
    and every mirror of the size, that the C compiler gives it."""

    MIRRORS = {"korvath_sample": _library.SampleStruct,
               "korvath_data_fit": _library.DataFitStruct,
               "korvath_gof": _library.GofStruct,
               "korvath_likelihood_fit": _library.LikelihoodFitStruct,
               "korvath_candidate": _library.CandidateStruct,
               "korvath_choice": _library.ChoiceStruct,
               "korvath_method": _library.MethodStruct,
               "korvath_bootstrap": _library.BootstrapStruct}
    C_NAMES = {"_family": "family", "lambda_": "lambda"}

    def test_offsets_and_sizes_match_the_compiler(self):
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None:
            self.skipTest("no C compiler")
        lines, expected = [], []
        for struct, mirror in self.MIRRORS.items():
            lines.append(f'printf("%zu\\n", sizeof({struct}));')
            expected.append((struct, ctypes.sizeof(mirror)))
            for field, _ in mirror._fields_:
                c_field = self.C_NAMES.get(field, field)
                lines.append(
                    f'printf("%zu\\n", offsetof({struct}, {c_field}));')
                expected.append((f"{struct}.{c_field}",
                                 getattr(mirror, field).offset))
        source = ("#include <stddef.h>\n#include <stdio.h>\n"
                  '#include "korvath_data.h"\nint main(void) {\n' +
                  "\n".join(lines) + "\nreturn 0;\n}\n")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "layout.c")
            with open(path, "w") as f:
                f.write(source)
            program = os.path.join(d, "layout")
            subprocess.run([compiler, "-I", INCLUDE, path, "-o", program],
                           check=True)
            output = subprocess.run([program], check=True, capture_output=True,
                                    text=True).stdout.split()
        self.assertEqual(len(output), len(expected))
        for (name, got), value in zip(expected, output):
            with self.subTest(name=name):
                self.assertEqual(got, int(value))
        self.assertEqual(len(_library.ChoiceStruct().table),
                         _library.CHOICE_ROWS)


@needs_scipy
class KnownRange(unittest.TestCase):
    """The closed-form fits: the normal (and SL or SB with a known range)
    against SciPy's fits, and their standard errors against the closed
    forms of the information at the maximum: for the normal se(xi) =
    sd / sqrt(n), se(delta) = delta / sqrt(2n); for gamma and delta of the
    normal variate h, var gamma = (1 + gamma^2 / 2) / n, var delta = delta^2
    / (2n), cov = gamma delta / (2n)."""

    def check_gamma_delta(self, fit, n):
        g, d = fit.curve.gamma, fit.curve.delta
        self.assertEqual(fit.estimated, ("gamma", "delta"))
        self.assertAlmostEqual(fit.se["gamma"] / np.sqrt((1 + g * g / 2) / n),
                               1, delta=1e-6)
        self.assertAlmostEqual(fit.se["delta"] / (d / np.sqrt(2 * n)), 1,
                               delta=1e-6)
        self.assertAlmostEqual(fit.cov[0, 1] / (g * d / (2 * n)), 1,
                               delta=1e-6)
        self.assertEqual(fit.se["lambda"], 0)
        self.assertEqual(fit.se["xi"], 0)

    def test_normal_against_norm_fit(self):
        x = RNG.normal(3.0, 2.0, 400)
        fit = korvath.fit_data(x, method="mle", family="normal")
        mean, sd = stats.norm.fit(x)
        c = fit.curve
        self.assertIs(c.family, Family.NORMAL)
        self.assertAlmostEqual(c.xi - c.gamma / c.delta, mean, delta=1e-12)
        self.assertAlmostEqual(1 / c.delta / sd, 1, delta=1e-12)
        n = x.size
        self.assertEqual((fit.nobs, fit.k), (n, 2))
        self.assertEqual(fit.estimator, "maximum likelihood")
        self.assertEqual(fit.method, "mle")
        lnl = stats.norm(mean, sd).logpdf(x).sum()
        self.assertAlmostEqual(fit.log_likelihood / lnl, 1, delta=1e-13)
        self.assertAlmostEqual(fit.aic, 4 - 2 * lnl, delta=1e-9)
        self.assertAlmostEqual(fit.bic, 2 * np.log(n) - 2 * lnl, delta=1e-9)
        self.assertEqual(fit.estimated, ("delta", "xi"))
        self.assertAlmostEqual(fit.se["xi"] / (sd / np.sqrt(n)), 1, delta=1e-6)
        self.assertAlmostEqual(fit.se["delta"] / (c.delta / np.sqrt(2 * n)),
                               1, delta=1e-6)
        self.assertEqual(fit.cov.shape, (4, 4))
        np.testing.assert_allclose(np.diag(fit.cov),
                                   [fit.se[k] ** 2 for k in
                                    ("gamma", "delta", "lambda", "xi")],
                                   rtol=1e-12)
        np.testing.assert_array_equal(fit.cov, fit.cov.T)
        self.assertAlmostEqual(fit.cov[1, 3], 0, delta=1e-9 * fit.se["xi"])
        with self.assertRaises(ValueError):
            fit.cov[0, 0] = 1.0  # read-only

    def test_sl_threshold_against_lognorm_fit(self):
        for threshold in (0.0, -5.0, 1e9):
            with self.subTest(threshold=threshold):
                x = threshold + RNG.lognormal(0.7, 0.6, 500)
                fit = korvath.fit_data(x, method="mle", family="SL",
                                       threshold=threshold)
                s, _, scale = stats.lognorm.fit(x, floc=threshold)
                c = fit.curve
                self.assertEqual((c.lambda_, c.xi, fit.k), (1.0, threshold, 2))
                self.assertAlmostEqual(c.delta * s, 1, delta=1e-9)
                self.assertAlmostEqual(c.gamma, -np.log(scale) / s,
                                       delta=1e-8)
                self.check_gamma_delta(fit, x.size)
                want = stats.lognorm(s, threshold, scale).logpdf(x).sum()
                self.assertAlmostEqual(fit.log_likelihood / want, 1,
                                       delta=1e-9)

    def test_sl_upper_threshold_and_sb_bounds(self):
        x = 10.0 - RNG.lognormal(0.0, 0.5, 300)
        fit = korvath.fit_data(x, method="mle", family="SL",
                               bounds=(-np.inf, 10.0))
        h = np.log(10.0 - x)
        self.assertEqual(fit.curve.lambda_, -1.0)
        # z = gamma + delta ln((10 - x)): the mirror of the lower case
        self.assertAlmostEqual(fit.curve.delta * np.std(h), 1, delta=1e-12)
        self.assertAlmostEqual(fit.curve.gamma,
                               -np.mean(h) / np.std(h), delta=1e-10)
        self.check_gamma_delta(fit, x.size)
        # threshold= above every value is that upper threshold, as the
        # command and the R package read it
        above = korvath.fit_data(x, method="mle", family="SL", threshold=10.0)
        self.assertEqual((above.curve.lambda_, above.curve.xi), (-1.0, 10.0))
        self.assertEqual(above.curve, fit.curve)
        y = RNG.beta(2.0, 3.0, 600)
        fit = korvath.fit_data(y, method="mle", family="SB", bounds=(0, 1))
        h = np.log(y / (1 - y))
        c = fit.curve
        self.assertEqual((c.xi, c.lambda_), (0.0, 1.0))
        self.assertAlmostEqual(c.delta * np.std(h), 1, delta=1e-12)
        self.assertAlmostEqual(c.gamma, -np.mean(h) / np.std(h), delta=1e-10)
        self.check_gamma_delta(fit, y.size)
        self.assertAlmostEqual(
            fit.log_likelihood / scipy_curve(c).logpdf(y).sum(), 1,
            delta=1e-12)

    def test_a_known_range_names_its_family(self):
        y = RNG.beta(2.0, 3.0, 200)
        self.assertEqual(korvath.fit_data(y, method="mle", bounds=(0, 1)),
                         korvath.fit_data(y, method="mle", family="SB",
                                          bounds=(0, 1)))
        x = RNG.lognormal(0.0, 0.5, 200)
        by_threshold = korvath.fit_data(x, method="mle", threshold=0.0)
        self.assertEqual(by_threshold.curve.family, korvath.Family.SL)
        self.assertEqual(by_threshold.curve.xi, 0.0)
        upper = korvath.fit_data(-x, method="mle", bounds=(-np.inf, 0.0))
        self.assertEqual(upper.curve.family, korvath.Family.SL)
        self.assertEqual(upper.curve.lambda_, -1.0)

    def test_a_value_beyond_a_known_bound_is_an_error(self):
        y = RNG.beta(2.0, 3.0, 50)
        with self.assertRaisesRegex(korvath.KorvathError, "value 3") as e:
            korvath.fit_data(np.insert(y, 3, 1.5), method="mle", family="SB",
                             bounds=(0, 1))
        self.assertEqual(e.exception.code, korvath.KorvathError.ARGUMENT)


@needs_scipy
class FreeRange(unittest.TestCase):
    """SL, SU and SB with the range estimated: ln L is SciPy's logpdf sum
    of the returned curve, no nearby curve does better (a maximum), and a
    fitted bound lies outside the data."""

    SAMPLES = {
        Family.SL: lambda: 2.0 + RNG.lognormal(0.0, 0.5, 800),
        Family.SU: lambda: RNG.standard_t(6, 800),
        Family.SB: lambda: RNG.beta(2.0, 4.0, 800),
    }

    def test_a_maximum_of_scipys_likelihood(self):
        for family, draw in self.SAMPLES.items():
            x = draw()
            with self.subTest(family=family):
                fit = korvath.fit_data(x, method="mle", family=family)
                c = fit.curve
                self.assertIs(c.family, family)
                self.assertEqual(fit.estimator, "maximum likelihood")
                self.assertEqual(fit.k, 3 if family == Family.SL else 4)
                lnl = scipy_curve(c).logpdf(x).sum()
                self.assertAlmostEqual(fit.log_likelihood / lnl, 1,
                                       delta=1e-12)
                lo, hi = c.support()
                self.assertTrue(lo < x.min() and x.max() < hi)
                self.assertEqual((fit.below, fit.above), (0, 0))
                for name in fit.estimated:
                    step = 0.2 * fit.se[name]
                    self.assertGreater(step, 0)
                    for sign in (-1, 1):
                        p = {"gamma": c.gamma, "delta": c.delta,
                             "lambda_": c.lambda_, "xi": c.xi}
                        p["lambda_" if name == "lambda" else name] += \
                            sign * step
                        near = korvath.Curve(family, **p)
                        self.assertLess(scipy_curve(near).logpdf(x).sum(), lnl)
                self.assertAlmostEqual(fit.aic, 2 * fit.k - 2 * lnl,
                                       delta=1e-9 * abs(lnl))
                self.assertAlmostEqual(
                    fit.bic, fit.k * np.log(x.size) - 2 * lnl,
                    delta=1e-9 * abs(lnl))

    def test_the_estimates_come_near_the_truth(self):
        # 20000 values of a known SU curve: each parameter within 4 of its
        # standard errors
        truth = korvath.Curve(Family.SU, -1.0, 2.0, 3.0, 10.0)
        x = truth.rvs(20000, random_state=7)
        fit = korvath.fit_data(x, method="mle", family="SU")
        for name, value in zip(("gamma", "delta", "lambda", "xi"),
                               (-1.0, 2.0, 3.0, 10.0)):
            got = getattr(fit.curve, "lambda_" if name == "lambda" else name)
            self.assertLess(abs(got - value), 4 * fit.se[name], name)


def read_mle_truth():
    """tests/data/mle_truth.txt: {sample: values}, and the fit rows as
    dicts (interior rows with lnL, the parameters, their standard errors
    and three percentage points with theirs; the others with the largest
    lnL the brute force met)."""
    samples, rows = {}, []
    with open(os.path.join(DATA, "mle_truth.txt")) as f:
        lines = [line.split() for line in f if not line.startswith("#")]
    i = 0
    while i < len(lines):
        t = lines[i]
        if t and t[0] == "sample":
            samples[t[1]] = np.array(lines[i + 1], dtype=float)
            assert samples[t[1]].size == int(t[2])
            i += 2
            continue
        if t and t[0] == "fit":
            row = dict(sample=t[1], family=t[2], side=int(t[3]), where=t[4])
            if row["where"] == "interior":
                v = [float(u) for u in t[5:]]
                row.update(lnl=v[0], param=v[1:5], se=v[5:9],
                           q=v[9::2], q_se=v[10::2], best=v[0])
            else:
                row["best"] = float(t[5])
            rows.append(row)
        i += 1
    return samples, rows


@needs_scipy
class TheSharedTruthTable(unittest.TestCase):
    """The brute-force maxima of tests/data/mle_truth.txt (40 digits)
    through fit_data: ln L, the parameters, the standard errors by name and
    the delta-method intervals of the 0.135, 50 and 99.865 % points; where
    the table has no interior maximum, a fit by another estimator, with a
    LikelihoodFallbackWarning and no standard errors."""

    def expected(self, rows, sample, family):
        found = [r for r in rows if r["sample"] == sample and
                 r["family"] == family]
        # SL: the side whose path reaches the larger likelihood
        return max(found, key=lambda r: r["best"])

    def test_every_sample_and_family(self):
        samples, rows = read_mle_truth()
        self.assertGreater(len(samples), 10)
        z = stats.norm.ppf(0.975)
        names = ("gamma", "delta", "lambda", "xi")
        for sample, x in samples.items():
            for family in ("normal", "SL", "SU", "SB"):
                row = self.expected(rows, sample, family)
                with self.subTest(sample=sample, family=family,
                                  where=row["where"]):
                    with warnings.catch_warnings(record=True) as caught:
                        warnings.simplefilter("always")
                        fit = korvath.fit_data(x, method="mle", family=family)
                    fallbacks = [w for w in caught if w.category is
                                 korvath.LikelihoodFallbackWarning]
                    if row["where"] != "interior":
                        self.assertNotEqual(fit.estimator,
                                            "maximum likelihood")
                        self.assertEqual(len(fallbacks), 1)
                        # no standard errors (0 for a fixed parameter)
                        self.assertTrue(all(
                            np.isnan(v) if name in fit.estimated else v == 0
                            for name, v in fit.se.items()))
                        with self.assertRaises(ValueError):
                            fit.interval()
                        continue
                    self.assertEqual(fit.estimator, "maximum likelihood",
                                     fit.message)
                    self.assertEqual(fallbacks, [])
                    c = fit.curve
                    if family == "SL":
                        self.assertEqual(c.lambda_, row["side"])
                    self.assertAlmostEqual(fit.log_likelihood / row["lnl"], 1,
                                           delta=1e-7)
                    got = (c.gamma, c.delta, c.lambda_, c.xi)
                    for name, g, want, se in zip(names, got, row["param"],
                                                 row["se"]):
                        self.assertAlmostEqual(
                            g, want, delta=1e-4 * max(abs(want), se),
                            msg=name)
                        if se == 0:
                            self.assertNotIn(name, fit.estimated)
                            self.assertEqual(fit.se[name], 0)
                        else:
                            self.assertIn(name, fit.estimated)
                            self.assertAlmostEqual(fit.se[name] / se, 1,
                                                   delta=0.02, msg=name)
                    got = fit.interval()
                    lo_end, hi_end = c.support()
                    for i, (q, q_se) in enumerate(zip(row["q"],
                                                      row["q_se"])):
                        self.assertAlmostEqual(got.estimate[i], q,
                                               delta=1e-4 * q_se + 1e-12)
                        hw = z * q_se
                        if q + hw >= hi_end:
                            self.assertEqual(got.upper[i], hi_end)
                        else:
                            self.assertAlmostEqual(
                                (got.upper[i] - got.estimate[i]) / hw, 1,
                                delta=0.02)
                        if q - hw <= lo_end:
                            self.assertEqual(got.lower[i], lo_end)
                        else:
                            self.assertAlmostEqual(
                                (got.estimate[i] - got.lower[i]) / hw, 1,
                                delta=0.02)


class DeltaIntervals(unittest.TestCase):
    def test_normal_closed_form(self):
        # x_p = mu + sigma z_p, var x_p = sigma^2 (1 + z_p^2 / 2) / n
        x = RNG.normal(10.0, 3.0, 250)
        fit = korvath.fit_data(x, method="mle", family="normal")
        mu, sigma, n = x.mean(), x.std(), x.size
        standard = korvath.Curve(Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
        for level in (0.95, 0.5):
            got = fit.interval(level=level)
            self.assertEqual((got.level, got.method), (level, "delta"))
            np.testing.assert_array_equal(got.p, [0.00135, 0.5, 0.99865])
            zp = standard.ppf(got.p)
            se = sigma * np.sqrt((1 + zp ** 2 / 2) / n)
            z = standard.ppf((1 + level) / 2)
            np.testing.assert_allclose(got.estimate, mu + sigma * zp,
                                       rtol=1e-12)
            np.testing.assert_allclose(got.lower, mu + sigma * zp - z * se,
                                       rtol=1e-6)
            np.testing.assert_allclose(got.upper, mu + sigma * zp + z * se,
                                       rtol=1e-6)
        one = fit.interval(0.25)
        self.assertIsInstance(one.lower, float)
        grid = fit.interval([[0.1, 0.2], [0.3, 0.4]])
        self.assertEqual(grid.lower.shape, (2, 2))
        self.assertIn("delta", str(grid))

    def test_coverage_by_simulation(self):
        # 500 samples of 200 values of an SL curve with a known threshold:
        # the 95 % intervals of its 10 % point and median cover the truth in
        # about 95 % of samples (binomial sd 1 %; the delta method's own
        # shortfall at this size is below 1 %)
        truth = korvath.Curve(Family.SL, 0.5, 1.5, 1.0, 0.0)
        points = truth.ppf([0.1, 0.5])
        covered = np.zeros(2)
        trials = 500
        for seed in range(trials):
            x = truth.rvs(200, random_state=seed)
            fit = korvath.fit_data(x, method="mle", family="SL", threshold=0)
            got = fit.interval([0.1, 0.5])
            covered += (got.lower <= points) & (points <= got.upper)
        for rate in covered / trials:
            self.assertLess(abs(rate - 0.95), 0.035)

    def test_refusals(self):
        fit = korvath.fit_data(RNG.normal(size=50), method="mle",
                               family="normal")
        for p in (-0.1, 1.5, np.nan, [0.5, 2.0]):
            with self.subTest(p=p):
                with self.assertRaisesRegex(ValueError, "probability"):
                    fit.interval(p)
        for level in (0, 1, 1.5, np.nan):
            with self.subTest(level=level):
                with self.assertRaisesRegex(ValueError, "level"):
                    fit.interval(level=level)
        with self.assertRaisesRegex(ValueError, "method"):
            fit.interval(method="profile")
        with self.assertRaisesRegex(TypeError, "p must be"):
            fit.interval("0.5")
        moments = korvath.fit_data(RNG.normal(size=50))
        with self.assertRaisesRegex(ValueError, "likelihood fit"):
            moments.interval()


class Fallbacks(unittest.TestCase):
    """A likelihood fit without a maximum warns (LikelihoodFallbackWarning,
    an error under -W error), says its estimator, and has no standard
    errors or delta intervals."""

    def test_spacings_and_limits(self):
        cases = []
        # U-shaped samples of 30: the SB likelihood often has no maximum
        # with the bounds outside the data
        for seed in range(12):
            x = np.random.default_rng(seed).beta(0.5, 0.5, 30)
            cases.append((x, "SB"))
        # gamma data: the SU likelihood rises toward its SL limit
        cases.append((np.random.default_rng(1).gamma(2.0, size=500), "SU"))
        seen = set()
        for x, family in cases:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                fit = korvath.fit_data(x, method="mle", family=family)
            if fit.estimator == "maximum likelihood":
                self.assertEqual(caught, [])
                continue
            seen.add(fit.estimator)
            with self.subTest(family=family, estimator=fit.estimator):
                self.assertEqual(len(caught), 1)
                w = caught[0]
                self.assertIs(w.category, korvath.LikelihoodFallbackWarning)
                self.assertTrue(issubclass(w.category, korvath.FitWarning))
                self.assertTrue(issubclass(w.category, UserWarning))
                self.assertEqual(w.filename, __file__)  # the caller's line
                self.assertEqual(w.message.estimator, fit.estimator)
                self.assertEqual(w.message.curve, fit.curve)
                if fit.estimator == "limit of the likelihood":
                    self.assertIn("SL", str(w.message))
                self.assertTrue(all(
                    np.isnan(v) if name in fit.estimated else v == 0
                    for name, v in fit.se.items()))
                with self.assertRaisesRegex(ValueError, "no standard errors"):
                    fit.interval()
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    with self.assertRaises(
                            korvath.LikelihoodFallbackWarning):
                        korvath.fit_data(x, method="mle", family=family)
        self.assertEqual(seen, {"maximum product of spacings",
                                "limit of the likelihood"})


@needs_scipy
class Choice(unittest.TestCase):
    def test_the_table_and_the_choice(self):
        x = RNG.gamma(2.0, size=600)
        for criterion in ("aic", "bic"):
            with self.subTest(criterion=criterion):
                fit = quiet_fit(x, method="auto", criterion=criterion)
                table = fit.table
                self.assertEqual(fit.method, "auto")
                self.assertEqual(len(table), 7)
                self.assertEqual([r.method for r in table],
                                 ["likelihood"] * 4 +
                                 ["moments (core)", "moments (exact)",
                                  "percentiles"])
                self.assertEqual([r.family for r in table[:4]],
                                 [Family.NORMAL, Family.SL, Family.SU,
                                  Family.SB])
                for row in table:
                    if row.curve is None:
                        continue
                    # every row's score against SciPy's density of its curve
                    lnl = scipy_curve(row.curve).logpdf(x).sum() \
                        if row.curve.lambda_ != -1 or \
                        row.curve.family != Family.SL else row.log_likelihood
                    self.assertAlmostEqual(row.log_likelihood / lnl, 1,
                                           delta=1e-10)
                    self.assertAlmostEqual(
                        row.aic, 2 * row.k - 2 * row.log_likelihood,
                        delta=1e-9 * abs(lnl))
                    d = stats.kstest(x, row.curve.cdf).statistic
                    self.assertAlmostEqual(row.ks, d, delta=1e-12)
                score = [getattr(r, criterion) for r in table[:4]]
                self.assertEqual(table.chosen, int(np.nanargmin(score)))
                chosen = table[table.chosen]
                self.assertEqual(fit.curve, chosen.curve)
                self.assertEqual(fit.log_likelihood, chosen.log_likelihood)
                self.assertEqual((fit.ks, fit.ad), (chosen.ks, chosen.ad))
                self.assertEqual(fit.k, chosen.k)
                self.assertEqual(table.criterion, criterion)
                text = str(table)
                self.assertEqual(len(text.splitlines()), 9)
                self.assertIn(criterion.upper(), text)
                self.assertTrue(text.splitlines()[1 + table.chosen]
                                .startswith("*"))
                self.assertIn(text, str(fit))
                self.assertEqual(fit.interval().method, "delta")

    def test_normal_data_choose_the_normal_by_bic(self):
        x = RNG.normal(5.0, 1.0, 2000)
        fit = quiet_fit(x, method="auto", criterion="bic")
        self.assertIs(fit.curve.family, Family.NORMAL)


class Arguments(unittest.TestCase):
    X = RNG.normal(size=100)

    def test_family_names(self):
        want = korvath.fit_data(self.X, method="mle", family=Family.SB).curve
        for family in ("SB", "sb", Family.SB, 3, np.int32(3)):
            with self.subTest(family=family):
                self.assertEqual(quiet_fit(self.X, method="mle",
                                           family=family).curve, want)
        for family in ("two-point", Family.TWO_POINT, "SX", 9):
            with self.subTest(family=family):
                with self.assertRaisesRegex(ValueError, "family"):
                    korvath.fit_data(self.X, method="mle", family=family)
        for family in (1.0, True, ["SB"]):
            with self.subTest(family=family):
                with self.assertRaisesRegex(TypeError, "family"):
                    korvath.fit_data(self.X, method="mle", family=family)

    def test_refusals(self):
        x = self.X
        cases = [
            (dict(method="mle"), ValueError, "needs a family"),
            (dict(method="mle", family="normal", bounds=(0, 1)), ValueError,
             "no bounds"),
            (dict(method="mle", family="SU", threshold=0), ValueError,
             "no bounds"),
            (dict(method="mle", family="SB", threshold=0), ValueError,
             "threshold applies"),
            (dict(method="mle", family="SL", threshold=0, bounds=(0, 1)),
             ValueError, "not both"),
            (dict(method="mle", family="SB", bounds=3), TypeError, "pair"),
            (dict(method="mle", family="normal", weights=np.ones(100)),
             ValueError, "weights"),
            (dict(method="auto", weights=np.ones(100)), ValueError,
             "weights"),
            (dict(method="moments", family="SU"), ValueError, "family"),
            (dict(method="auto", threshold=0), ValueError, "threshold"),
            (dict(method="auto", criterion="hqc"), ValueError, "criterion"),
            (dict(method="likelihood"), ValueError, "method"),
        ]
        for kwargs, error, text in cases:
            with self.subTest(**{k: v for k, v in kwargs.items()
                                 if k != "weights"}):
                with self.assertRaisesRegex(error, text):
                    korvath.fit_data(x, **kwargs)

    def test_too_few_values(self):
        for family in ("SL", "SU", "SB"):
            with self.subTest(family=family):
                with self.assertRaisesRegex(korvath.KorvathError, "4"):
                    korvath.fit_data([1.0, 2.0, 4.0, 8.0], method="mle",
                                     family=family)
        with self.assertRaises(korvath.KorvathError):
            korvath.fit_data([1.0, 2.0, 4.0, 8.0], method="auto")
        with self.assertRaises(korvath.KorvathError):
            korvath.fit_data([1.0], method="mle", family="normal")


@needs_scipy
class Inputs(unittest.TestCase):
    """Lists, ints, big-endian and strided arrays give the fit of the same
    float64 values; NaN values are refused or left out; far from 0 and at
    10^6 values the normal fit is still SciPy's."""

    def test_every_kind_of_array_gives_the_same_fit(self):
        ints = RNG.integers(0, 50, 300)
        base = ints.astype(np.float64)
        wide = np.zeros(600)
        wide[::2] = base
        kinds = {"list": base.tolist(), "ints": ints,
                 "int list": ints.tolist(),
                 "big-endian": base.astype(">f8"),
                 "float32": base.astype(np.float32), "strided": wide[::2],
                 "2-D Fortran": np.asfortranarray(base.reshape(20, 15)),
                 "masked": np.ma.array(np.append(base, -1e300),
                                       mask=[False] * 300 + [True])}
        for method, family in (("mle", "normal"), ("mle", "SU"),
                               ("auto", None)):
            want = quiet_fit(base, method=method, family=family)
            for name, x in kinds.items():
                with self.subTest(method=method, family=family, kind=name):
                    got = quiet_fit(x, method=method, family=family)
                    self.assertEqual(got, want)
                    self.assertEqual(got.log_likelihood, want.log_likelihood)

    def test_nan_policy(self):
        x = RNG.normal(size=200)
        y = np.insert(x, 17, np.nan)
        for method, family in (("mle", "normal"), ("mle", "SL"),
                               ("auto", None)):
            with self.subTest(method=method, family=family):
                with self.assertRaisesRegex(korvath.KorvathError,
                                            "value 17") as e:
                    korvath.fit_data(y, method=method, family=family)
                self.assertEqual(e.exception.code,
                                 korvath.KorvathError.NOT_FINITE)
                self.assertEqual(
                    quiet_fit(y, method=method, family=family,
                              nan_policy="omit"),
                    quiet_fit(x, method=method, family=family))
        with self.assertRaises(korvath.KorvathError):
            korvath.fit_data(np.append(x, np.inf), method="mle",
                             family="normal", nan_policy="omit")

    def test_far_from_0(self):
        noise = RNG.normal(size=2000)
        x = 1e9 + noise
        fit = korvath.fit_data(x, method="mle", family="normal")
        mean, sd = stats.norm.fit(x)
        c = fit.curve
        self.assertAlmostEqual(c.xi - c.gamma / c.delta, mean, delta=1e-6)
        self.assertAlmostEqual(c.delta * sd, 1, delta=1e-9)
        self.assertAlmostEqual(
            fit.log_likelihood / stats.norm(mean, sd).logpdf(x).sum(), 1,
            delta=1e-9)
        # the SU fit of the shifted data is the fit of the noise, shifted
        a = korvath.fit_data(noise, method="mle", family="SU")
        b = korvath.fit_data(x, method="mle", family="SU")
        self.assertAlmostEqual(b.log_likelihood, a.log_likelihood,
                               delta=1e-4)
        self.assertAlmostEqual(b.curve.median() - 1e9, a.curve.median(),
                               delta=1e-5)

    def test_five_values(self):
        x = [0.3, 1.2, 2.0, 2.1, 5.0]
        fit = korvath.fit_data(x, method="mle", family="normal")
        mean, sd = stats.norm.fit(x)
        self.assertAlmostEqual(fit.curve.mean(), mean, delta=1e-14)
        self.assertAlmostEqual(fit.curve.std(), sd, delta=1e-14)
        auto = quiet_fit(x, method="auto")
        self.assertEqual(len(auto.table), 7)
        self.assertEqual(auto.nobs, 5)

    def test_a_million_values(self):
        x = 3.0 + RNG.lognormal(0.0, 0.5, 10 ** 6)
        fit = korvath.fit_data(x, method="mle", family="normal")
        mean, sd = stats.norm.fit(x)
        self.assertAlmostEqual(fit.curve.mean() / mean, 1, delta=1e-13)
        self.assertAlmostEqual(fit.curve.std() / sd, 1, delta=1e-12)
        sl = korvath.fit_data(x, method="mle", family="SL")
        self.assertEqual(sl.nobs, 10 ** 6)
        # the true threshold 3, within 4 standard errors
        self.assertLess(abs(sl.curve.xi - 3.0), 4 * sl.se["xi"])
        self.assertAlmostEqual(
            sl.log_likelihood / scipy_curve(sl.curve).logpdf(x).sum(), 1,
            delta=1e-12)


if __name__ == "__main__":
    unittest.main()
