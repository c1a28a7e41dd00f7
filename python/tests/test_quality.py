# SPDX-License-Identifier: MIT
"""The normality test, the transformation to normality and capability: the
structures against the C compiler's layout, the test against R's
nortest::ad.test (tests/data/normality_truth.txt, and R itself where it is
installed), the transformation on samples whose answer is known, the
indices against the textbook normal formulas and the closed-form
percentage points of SL and SB curves, the choice of curve, inputs of every
kind, and the picture."""

import doctest
import importlib.util
import math
import os
import shutil
import subprocess
import tempfile
import unittest
import warnings
from fractions import Fraction

import numpy as np

import korvath
from korvath import Family, KorvathError, _library

from . import test_mle
from .support import DATA, needs_scipy, stats

RNG = np.random.default_rng(20261226)
PHI_3 = 0.5 * math.erfc(3 / math.sqrt(2))  # Phi(-3)


def normal_tail(z):
    """P(Z > z) of the standard normal, from math.erfc."""
    return 0.5 * math.erfc(z / math.sqrt(2))


def read_normality_truth():
    """(name, A^2, p, x) of each sample of normality_truth.txt."""
    rows = []
    with open(os.path.join(DATA, "normality_truth.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            words = line.split()
            n = int(words[1])
            x = np.array([float(v) for v in words[4:]])
            assert x.size == n, words[0]
            rows.append((words[0], float(words[2]), float(words[3]), x))
    return rows


class TheQualityStructures(test_mle.TheStructures):
    """The mirrors of korvath_normality, korvath_transform_row,
    korvath_transformation and korvath_capability, at the compiler's
    offsets and sizes."""

    MIRRORS = {"korvath_normality": _library.NormalityStruct,
               "korvath_transform_row": _library.TransformRowStruct,
               "korvath_transformation": _library.TransformationStruct,
               "korvath_capability": _library.CapabilityStruct}


class NormalityTest(unittest.TestCase):

    def test_agrees_with_nortest(self):
        rows = read_normality_truth()
        self.assertGreaterEqual(len(rows), 10)
        for name, a2, p, x in rows:
            with self.subTest(sample=name):
                t = korvath.normality_test(x)
                self.assertEqual(t.n, x.size)
                self.assertAlmostEqual(t.statistic, a2, delta=1e-8 * a2)
                n = x.size
                self.assertAlmostEqual(t.modified_statistic,
                                       a2 * (1 + 0.75 / n + 2.25 / n ** 2),
                                       delta=1e-8 * a2)
                # nortest stops its formula at A* = 10 and reports 3.7e-24
                if t.modified_statistic < 10:
                    self.assertAlmostEqual(t.pvalue, p, delta=1e-8 * p)
                else:
                    self.assertLessEqual(t.pvalue, 3.7e-24)
                # in exact rational arithmetic (at 1e9 + noise a rounded
                # mean would move the sd by 1e-9 of itself)
                exact = [Fraction(v) for v in x]
                centre = sum(exact) / n
                mean = float(centre)
                sd = math.sqrt(float(sum((v - centre) ** 2 for v in exact)
                                     / (n - 1)))
                self.assertAlmostEqual(t.mean, mean,
                                       delta=1e-15 * abs(mean) + 1e-15)
                self.assertAlmostEqual(t.sd / sd, 1, delta=1e-12)

    def test_agrees_with_r_on_samples_made_here(self):
        rscript = shutil.which("Rscript")
        if rscript is None:
            self.skipTest("R is not installed")
        check = subprocess.run([rscript, "-e", "library(nortest)"],
                               capture_output=True)
        if check.returncode != 0:
            self.skipTest("R's nortest is not installed (r-cran-nortest)")
        # (name, offset, values): R is given the values, the library the
        # values plus the offset (an exact shift: R's plain mean of 1e9 +
        # noise would round by 1e-4 of the noise's sd)
        samples = (("gamma", 0.0, RNG.gamma(3.0, size=40)),
                   ("t4", 0.0, RNG.standard_t(4, size=120)),
                   ("uniform", 0.0, RNG.uniform(size=9)),
                   ("normal far from 0", 1e9, RNG.normal(size=60) * 1e-3))
        with tempfile.TemporaryDirectory() as d:
            for name, offset, values in samples:
                x = offset + values
                path = os.path.join(d, "x.txt")
                np.savetxt(path, x - offset, fmt="%.17g")
                out = subprocess.run(
                    [rscript, "-e", "library(nortest); t <- ad.test(scan("
                     f"'{path}', quiet = TRUE)); cat(sprintf('%.17g %.17g',"
                     " t$statistic, t$p.value))"],
                    capture_output=True, text=True, check=True).stdout
                a2, p = (float(v) for v in out.split())
                with self.subTest(sample=name):
                    t = korvath.normality_test(list(x))
                    self.assertAlmostEqual(t.statistic, a2, delta=1e-8 * a2)
                    self.assertAlmostEqual(t.pvalue, p, delta=1e-8 * p)

    def test_faults(self):
        with self.assertRaisesRegex(KorvathError, "at least 8"):
            korvath.normality_test([1, 2, 3, 4, 5, 6, 7])
        with self.assertRaises(KorvathError) as caught:
            korvath.normality_test([1.0] * 10)
        self.assertEqual(caught.exception.code, KorvathError.ARGUMENT)
        x = [1.0, 2.0, float("nan"), 4, 5, 6, 7, 8, 9]
        with self.assertRaises(KorvathError) as caught:
            korvath.normality_test(x)
        self.assertEqual(caught.exception.code, KorvathError.NOT_FINITE)
        with self.assertRaisesRegex(KorvathError, "at least 8"):
            korvath.normality_test(x[:8], nan_policy="omit")
        self.assertEqual(korvath.normality_test(x, nan_policy="omit"),
                         korvath.normality_test([1, 2, 4, 5, 6, 7, 8, 9]))
        with self.assertRaises(TypeError):
            korvath.normality_test("12345678")


def lognormal_sample(n, seed):
    return np.random.default_rng(seed).lognormal(0.0, 0.5, size=n)


class Transformation(unittest.TestCase):

    def test_skewed_data_get_an_adequate_transformation(self):
        for name, x, families in (
                ("lognormal", 10 + lognormal_sample(500, 1),
                 (Family.SL, Family.SU, Family.SB)),
                ("beta(2, 5)", RNG.beta(2.0, 5.0, size=1000), (Family.SB,))):
            with self.subTest(sample=name):
                t = korvath.johnson_transform(x)
                self.assertTrue(t.needed)
                self.assertTrue(t.adequate)
                self.assertIn(t.family, families)
                self.assertIs(t.family, t.curve.family)
                self.assertLess(t.p_before, 0.01)
                self.assertGreaterEqual(t.p_after, 0.10)
                self.assertEqual(t.candidates, 101)
                self.assertIsNone(t.table)
                self.assertEqual(t.message, "")
                # the transformed data are the curve's normal scores, and
                # pass the test with the p-value reported
                z = t.transform(x)
                np.testing.assert_array_equal(z, t.curve.normal_score(x))
                self.assertAlmostEqual(korvath.normality_test(z).pvalue,
                                       t.p_after, delta=1e-9)
                np.testing.assert_allclose(t.inverse(z), x, rtol=1e-12)

    def test_normal_data_need_none(self):
        x = RNG.normal(3.0, 2.0, size=300)
        t = korvath.johnson_transform(x)
        before = korvath.normality_test(x)
        self.assertFalse(t.needed)
        self.assertEqual((t.ad_before, t.p_before),
                         (before.statistic, before.pvalue))
        self.assertIn("no transformation is needed", t.message)

    def test_the_table_holds_every_candidate_and_marks_the_kept_one(self):
        x = np.concatenate([RNG.normal(size=400),
                            6 + 0.3 * RNG.normal(size=400)])
        t = korvath.johnson_transform(x, criterion=0.5, z=(0.3, 1.2, 0.05),
                                      table=True)
        self.assertEqual(len(t.table), 19)
        self.assertEqual(t.candidates, 19)
        np.testing.assert_allclose([r.z for r in t.table],
                                   0.3 + 0.05 * np.arange(19), atol=1e-12)
        valid = [r for r in t.table if r.valid]
        self.assertEqual(len(valid), t.valid)
        kept = t.table[t.table.chosen]
        self.assertEqual(kept.pvalue, max(r.pvalue for r in valid))
        self.assertEqual((kept.z, kept.curve, kept.pvalue),
                         (t.z, t.curve, t.p_after))
        for r in t.table:
            if not r.valid:
                self.assertTrue(math.isnan(r.pvalue) and math.isnan(r.ad))
        # bimodal data: no adequate transformation is an answer
        self.assertFalse(t.adequate)
        self.assertIn("no adequate transformation", t.message)
        text = str(t)
        self.assertIn("not adequate at the criterion 0.5", text)
        self.assertEqual(sum(line.startswith("* ") and "kept" not in line
                             for line in text.splitlines()), 1)

    def test_no_valid_candidate_gives_no_curve(self):
        # nine tenths of the values tied: every candidate's quantiles tie
        x = np.array([0.0] * 90 + list(range(1, 11)), dtype=float)
        t = korvath.johnson_transform(x, table=True)
        self.assertIsNone(t.curve)
        self.assertIsNone(t.family)
        self.assertEqual(t.valid, 0)
        self.assertFalse(t.adequate)
        self.assertIsNone(t.table.chosen)
        self.assertTrue(all(not r.valid for r in t.table))
        with self.assertRaisesRegex(ValueError, "no transformation"):
            t.transform(x)
        self.assertIn("none of 101 candidates", str(t))

    def test_arguments(self):
        x = lognormal_sample(100, 2)
        for kwargs in ({"criterion": 0}, {"criterion": 1.0},
                       {"criterion": float("nan")}, {"z": (0, 1, 0.01)},
                       {"z": (0.5, 0.4, 0.01)}, {"z": (0.25, 1.7, 0.01)},
                       {"z": (0.25, 1.25, 0)}, {"z": (0.1, 1.6, 1e-6)}):
            with self.subTest(**kwargs):
                with self.assertRaises(ValueError):
                    korvath.johnson_transform(x, **kwargs)
        for kwargs in ({"z": 0.5}, {"z": (0.5, 1.0)}, {"table": 1},
                       {"criterion": "0.1"}):
            with self.subTest(**kwargs):
                with self.assertRaises(TypeError):
                    korvath.johnson_transform(x, **kwargs)
        # one point, z_from == z_to
        t = korvath.johnson_transform(x, z=(0.5, 0.5, 0.1), table=True)
        self.assertEqual((t.candidates, len(t.table), t.z), (1, 1, 0.5))


class TextbookNormal(unittest.TestCase):
    """A normal curve N(mu, sigma) given: the percentile method is the
    textbook Pp = (usl - lsl) / 6 sigma, Ppk = min(usl - mu, mu - lsl) / 3
    sigma, Ppm = (usl - lsl) / 6 sqrt(sigma^2 + (mu - T)^2), and the
    expected ppm are the normal tails."""

    MU, SIGMA = 10.0, 0.5

    def setUp(self):
        self.curve = korvath.Curve(Family.NORMAL, 0.0, 1 / self.SIGMA, 0.0,
                                   self.MU)
        self.x = self.curve.rvs(2000, random_state=5)

    def test_two_sided_with_target(self):
        mu, sigma = self.MU, self.SIGMA
        for lsl, usl, target in ((8.2, 11.9, 10.5), (9.0, 10.4, 9.1),
                                 (-100.0, 10.0, 10.0)):
            with self.subTest(lsl=lsl, usl=usl):
                k = korvath.capability(self.x, lsl, usl, target,
                                       curve=self.curve)
                self.assertEqual(k.source, "curve")
                self.assertAlmostEqual(k.pp, (usl - lsl) / (6 * sigma),
                                       delta=1e-12 * k.pp)
                self.assertAlmostEqual(k.ppu, (usl - mu) / (3 * sigma),
                                       delta=1e-12)
                self.assertAlmostEqual(k.ppl, (mu - lsl) / (3 * sigma),
                                       delta=1e-12 * k.ppl)
                self.assertEqual(k.ppk, min(k.ppl, k.ppu))
                self.assertAlmostEqual(
                    k.ppm, (usl - lsl) / (6 * math.hypot(sigma, mu - target)),
                    delta=1e-12 * k.ppm)
                np.testing.assert_allclose(
                    k.points, (mu - 3 * sigma, mu, mu + 3 * sigma),
                    rtol=1e-14)
                below = 1e6 * normal_tail((mu - lsl) / sigma)
                above = 1e6 * normal_tail((usl - mu) / sigma)
                self.assertAlmostEqual(k.ppm_below, below,
                                       delta=1e-9 * below + 1e-300)
                self.assertAlmostEqual(k.ppm_above, above,
                                       delta=1e-9 * above)
                self.assertAlmostEqual(k.ppm_outside, below + above,
                                       delta=1e-9 * (below + above))
                # observed: the data's own counts
                self.assertEqual(k.observed_below,
                                 1e6 * np.count_nonzero(self.x < lsl) / 2000)
                self.assertEqual(k.observed_above,
                                 1e6 * np.count_nonzero(self.x > usl) / 2000)
                # the transformed scale: the normal formulas with the
                # scores' own mean and sd
                z = (self.x - mu) / sigma
                m, s = z.mean(), z.std(ddof=1)
                zl, zu = (lsl - mu) / sigma, (usl - mu) / sigma
                self.assertAlmostEqual(k.t_pp, (zu - zl) / (6 * s),
                                       delta=1e-9 * k.t_pp)
                self.assertAlmostEqual(k.t_ppl, (m - zl) / (3 * s),
                                       delta=1e-9 * k.t_ppl)
                self.assertAlmostEqual(k.t_ppu, (zu - m) / (3 * s),
                                       delta=1e-9 * abs(k.t_ppu) + 1e-12)

    def test_one_sided(self):
        k = korvath.capability(self.x, usl=11.0, curve=self.curve)
        self.assertAlmostEqual(k.ppu, 1.0 / 1.5, delta=1e-12)
        self.assertEqual(k.ppk, k.ppu)
        for name in ("pp", "ppl", "ppm", "t_pp", "t_ppl", "z_lsl"):
            self.assertTrue(math.isnan(getattr(k, name)), name)
        self.assertEqual(k.ppm_below, 0.0)
        self.assertIsNone(k.lsl)
        text = str(k)
        self.assertIn("one-sided", text)
        self.assertNotIn("below lsl", text)


class SkewedCurves(unittest.TestCase):
    """SL and SB curves given: the indices rest on the curves' own
    percentage points, here from their closed-form quantile functions
    (SL: xi + exp((z - gamma) / delta); SB: xi + lambda / (1 + exp(-(z -
    gamma) / delta))), and the expected ppm on their tails."""

    CASES = (
        ("SL", korvath.Curve(Family.SL, 0.0, 1.5, 1.0, 0.0),
         lambda z: math.exp(z / 1.5), 0.2, 60.0),
        ("SL shifted", korvath.Curve(Family.SL, -1.0, 2.0, 1.0, 100.0),
         lambda z: 100 + math.exp((z + 1) / 2), 100.5, 108.0),
        ("SB", korvath.Curve(Family.SB, 0.8, 1.2, 4.0, 1.0),
         lambda z: 1 + 4 / (1 + math.exp(-(z - 0.8) / 1.2)), 1.05, 3.6),
    )

    def test_percentile_method_on_closed_form_points(self):
        for name, curve, quantile, lsl, usl in self.CASES:
            with self.subTest(curve=name):
                x = curve.rvs(500, random_state=6)
                k = korvath.capability(x, lsl, usl, curve=curve)
                xl, xm, xu = quantile(-3.0), quantile(0.0), quantile(3.0)
                np.testing.assert_allclose(k.points, (xl, xm, xu),
                                           rtol=1e-12)
                self.assertAlmostEqual(k.pp, (usl - lsl) / (xu - xl),
                                       delta=1e-10 * k.pp)
                self.assertAlmostEqual(k.ppl, (xm - lsl) / (xm - xl),
                                       delta=1e-10 * k.ppl)
                self.assertAlmostEqual(k.ppu, (usl - xm) / (xu - xm),
                                       delta=1e-10 * k.ppu)

    @needs_scipy
    def test_expected_ppm_from_the_tails(self):
        # P(X > 60) of the SL curve is about 1e-9: parts per million 1e-3
        # keep their digits
        dists = {"SL": stats.lognorm(s=1 / 1.5),
                 "SL shifted": stats.lognorm(s=0.5, loc=100.0,
                                             scale=math.exp(0.5)),
                 "SB": stats.johnsonsb(0.8, 1.2, loc=1.0, scale=4.0)}
        for name, curve, _, lsl, usl in self.CASES:
            with self.subTest(curve=name):
                x = curve.rvs(200, random_state=7)
                k = korvath.capability(x, lsl, usl, curve=curve)
                d = dists[name]
                self.assertAlmostEqual(k.ppm_below, 1e6 * d.cdf(lsl),
                                       delta=1e-8 * k.ppm_below)
                self.assertAlmostEqual(k.ppm_above, 1e6 * d.sf(usl),
                                       delta=1e-8 * k.ppm_above)
        k = korvath.capability(x, usl=60.0, curve=self.CASES[0][1])
        self.assertAlmostEqual(k.ppm_above, 1e6 * normal_tail(1.5 * math.log(
            60.0)), delta=1e-9 * k.ppm_above)
        self.assertLess(k.ppm_above, 2e-3)

    def test_a_transformation_of_skewed_data_comes_near_the_truth(self):
        # the transformation's curve of 5000 SL values: its Ppk within a
        # few percent of the true curve's
        truth = self.CASES[1][1]
        x = truth.rvs(5000, random_state=8)
        k = korvath.capability(x, lsl=100.5, usl=108.0)
        self.assertEqual(k.source, "transform")
        true = korvath.capability(x, lsl=100.5, usl=108.0, curve=truth)
        self.assertAlmostEqual(k.ppk / true.ppk, 1, delta=0.05)
        self.assertAlmostEqual(k.pp / true.pp, 1, delta=0.05)


class TheChoiceOfCurve(unittest.TestCase):

    def test_default_normal_transformation_or_likelihood(self):
        normal = RNG.normal(10.0, 0.5, size=400)
        k = korvath.capability(normal, 8.5, 11.5)
        test = korvath.normality_test(normal)
        self.assertEqual(k.source, "normal")
        self.assertIn("pass the normality test", k.reason)
        self.assertAlmostEqual(k.pp, 3.0 / (6 * test.sd), delta=1e-10)
        self.assertEqual(k.normality, test)
        skewed = 10 + lognormal_sample(500, 3)
        k = korvath.capability(skewed, usl=20.0)
        self.assertEqual(k.source, "transform")
        self.assertEqual(k.curve, k.transformation.curve)
        self.assertAlmostEqual(k.after.pvalue, k.transformation.p_after,
                               delta=1e-9)
        self.assertIsNone(k.point_intervals)
        self.assertIn("no confidence intervals", k.intervals_note)
        bimodal = np.concatenate([RNG.normal(size=300),
                                  5 + RNG.normal(size=300)])
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", korvath.FitWarning)
            k = korvath.capability(bimodal, -4.0, 9.0)
            auto = korvath.fit_data(bimodal, method="auto")
        self.assertEqual(k.source, "auto")
        self.assertIn("no transformation is adequate", k.reason)
        self.assertEqual(k.curve, auto.curve)

    def test_likelihood_fits_give_intervals_for_the_points(self):
        x = 10 + lognormal_sample(400, 4)
        fitted = korvath.fit_data(x, method="mle", family="SL")
        for curve, family in (("auto", None), ("mle", "SL"), (fitted, None)):
            with self.subTest(curve=curve if isinstance(curve, str)
                              else "DataFit"):
                k = korvath.capability(x, 10.2, 14.0, curve=curve,
                                       level=0.9, family=family)
                if curve == "mle":
                    self.assertEqual(k.curve, fitted.curve)
                    self.assertIn("of the SL family", k.reason)
                q = k.point_intervals
                self.assertEqual(q.level, 0.9)
                np.testing.assert_allclose(q.p, (PHI_3, 0.5, 1 - PHI_3),
                                           rtol=1e-14)
                np.testing.assert_allclose(q.estimate, k.points, rtol=1e-9)
                self.assertTrue(np.all(q.lower < q.estimate))
                self.assertTrue(np.all(q.estimate < q.upper))
                self.assertIn("percentage points that the indices rest on",
                              k.intervals_note)
                self.assertIn("0.9 intervals", str(k))
        self.assertEqual(k.source, "fit")
        self.assertIs(k.fit, fitted)
        # a fit without standard errors: no intervals, and why
        k = korvath.capability(x, 10.2, 14.0, curve=korvath.fit_data(
            x, method="percentiles"))
        self.assertIsNone(k.point_intervals)

    def test_a_normal_fit_gives_bissells_index_intervals(self):
        # Bissell (Applied Statistics 39, 1990), with n for n - 1 as the
        # likelihood's variance has: se(Pp) = Pp / sqrt(2n), se(Ppu) =
        # sqrt(1 / 9n + Ppu^2 / 2n).
        n = 300
        x = 1e6 + 0.5 * RNG.normal(size=n)
        fitted = korvath.fit_data(x, method="mle", family="normal")
        k = korvath.capability(x, 1e6 - 1.4, 1e6 + 1.6, curve=fitted)
        z = 1.959963984540054
        low, high = k.index_intervals["Pp"]
        self.assertAlmostEqual((high - low) / (2 * z) / (k.pp / (2 * n) ** 0.5),
                               1, delta=1e-6)
        low, high = k.index_intervals["Ppu"]
        se = (1 / (9 * n) + k.ppu ** 2 / (2 * n)) ** 0.5
        self.assertAlmostEqual((high - low) / (2 * z) / se, 1, delta=1e-6)
        self.assertNotIn("Ppm", k.index_intervals)  # no target
        self.assertIn("indices by the delta method", str(k))
        self.assertIsNone(korvath.capability(
            x, 1e6 - 1.4, 1e6 + 1.6,
            curve=korvath.fit_data(x, method="percentiles")).index_intervals)

    def test_the_bootstrap_gives_index_intervals_for_the_transformation(self):
        x = 10 + lognormal_sample(300, 12)
        k = korvath.capability(x, 10.2, 14.0, target=11.0, bootstrap=99,
                               seed=4)
        self.assertEqual(k.source, "transform")
        self.assertEqual(set(k.index_intervals),
                         {"Pp", "Ppk", "Ppl", "Ppu", "Ppm"})
        for name, value in (("Pp", k.pp), ("Ppk", k.ppk), ("Ppm", k.ppm)):
            low, high = k.index_intervals[name]
            self.assertLess(low, value, name)
            self.assertGreater(high, value, name)
        again = korvath.capability(x, 10.2, 14.0, target=11.0, bootstrap=99,
                                   seed=4)
        self.assertEqual(again.index_intervals, k.index_intervals)
        with self.assertRaisesRegex(ValueError, "refits the curve as it was"):
            korvath.capability(x, 10.2, 14.0, bootstrap=99,
                               curve=korvath.fit_data(x))
        with self.assertRaisesRegex(ValueError, "at least 19"):
            korvath.capability(x, 10.2, 14.0, bootstrap=5)

    def test_transform_when_not_adequate_warns_and_bad_choices(self):
        bimodal = np.concatenate([RNG.normal(size=300),
                                  5 + RNG.normal(size=300)])
        with self.assertWarnsRegex(korvath.FitWarning, "not adequate"):
            k = korvath.capability(bimodal, -4.0, 9.0, curve="transform")
        self.assertEqual(k.source, "transform")
        tied = np.array([0.0] * 90 + list(range(1, 11)), dtype=float)
        with self.assertRaises(KorvathError):
            korvath.capability(tied, -1.0, 11.0, curve="transform")
        for bad in ("moments", "AUTO", 3, korvath.Family.SL):
            with self.subTest(curve=bad):
                with self.assertRaises(ValueError):
                    korvath.capability(bimodal, -4.0, 9.0, curve=bad)
        with self.assertRaisesRegex(ValueError, "needs family"):
            korvath.capability(bimodal, -4.0, 9.0, curve="mle")
        with self.assertRaisesRegex(ValueError, "family applies"):
            korvath.capability(bimodal, -4.0, 9.0, family="SL")
        two_point = korvath.fit(0.0, 1.0, 0.0, 1.0)
        self.assertIs(two_point.family, Family.TWO_POINT)
        with self.assertRaises(KorvathError) as caught:
            korvath.capability(bimodal, -4.0, 9.0, curve=two_point)
        self.assertEqual(caught.exception.code, KorvathError.NO_TRANSFORM)


class HostileInputs(unittest.TestCase):

    def test_lists_nan_and_masks(self):
        x = list(RNG.normal(5.0, 1.0, size=50))
        base = korvath.capability(np.array(x), 1.0, 9.0)
        self.assertEqual(korvath.capability(x, 1, 9).pp, base.pp)
        with_nan = x + [float("nan")]
        with self.assertRaises(KorvathError) as caught:
            korvath.capability(with_nan, 1.0, 9.0)
        self.assertEqual(caught.exception.code, KorvathError.NOT_FINITE)
        self.assertEqual(korvath.capability(with_nan, 1.0, 9.0,
                                            nan_policy="omit").pp, base.pp)
        masked = np.ma.masked_invalid(with_nan)
        self.assertEqual(korvath.capability(masked, 1.0, 9.0).n, 50)
        with self.assertRaises(KorvathError):
            korvath.capability(x + [float("inf")], 1.0, 9.0)

    def test_far_from_zero(self):
        # 1e9 + noise and the noise itself, with the limits shifted: the
        # same indices (the data at 1e9 are rounded to 1.2e-7)
        noise = lognormal_sample(600, 5)
        offset = 1e9
        a = korvath.capability(noise, 0.2, 4.0, 1.0)
        b = korvath.capability(offset + noise, offset + 0.2, offset + 4.0,
                               offset + 1.0)
        self.assertEqual((a.source, a.curve.family),
                         (b.source, b.curve.family))
        for name in ("pp", "ppk", "ppl", "ppu", "ppm", "t_pp", "t_ppk"):
            self.assertAlmostEqual(getattr(b, name) / getattr(a, name), 1,
                                   delta=1e-5, msg=name)
        self.assertAlmostEqual(b.ppm_outside / a.ppm_outside, 1, delta=1e-4)
        self.assertIn("lsl 1000000000.2", str(b))

    def test_limits_outside_the_data(self):
        x = RNG.normal(size=500)
        k = korvath.capability(x, -20.0, 30.0)
        self.assertEqual((k.observed_below, k.observed_above), (0.0, 0.0))
        self.assertGreater(k.ppk, 6)
        test = korvath.normality_test(x)
        above = 1e6 * normal_tail((30.0 - test.mean) / test.sd)
        self.assertAlmostEqual(k.ppm_above, above, delta=1e-10 * above)
        # both limits on one side of the data: a negative index, and most of
        # the process outside
        k = korvath.capability(x, 10.0, 20.0)
        self.assertLess(k.ppl, 0)
        self.assertEqual(k.observed_below, 1e6)
        self.assertGreater(k.ppm_below, 0.999999e6)

    def test_bad_limits(self):
        x = RNG.normal(size=50)
        for kwargs, words in (({}, "needs a limit"),
                              ({"lsl": 1.0, "usl": 1.0}, "not below"),
                              ({"lsl": 2.0, "usl": 1.0}, "not below"),
                              ({"lsl": float("nan"), "usl": 1.0}, "None"),
                              ({"usl": float("inf")}, "finite"),
                              ({"usl": 1.0, "target": float("inf")},
                               "finite"),
                              ({"usl": 1.0, "level": 1.0}, "level"),
                              ({"usl": 1.0, "criterion": 0.0},
                               "criterion")):
            with self.subTest(**kwargs):
                with self.assertRaisesRegex(ValueError, words):
                    korvath.capability(x, **kwargs)
        with self.assertRaises(TypeError):
            korvath.capability(x, usl="1.0")

    def test_seven_values(self):
        x = [9.8, 10.1, 10.0, 9.9, 10.3, 10.2, 9.7]
        with self.assertRaisesRegex(KorvathError, "at least 8"):
            korvath.capability(x, 9.0, 11.0)
        with self.assertRaisesRegex(KorvathError, "at least 8"):
            korvath.johnson_transform(x)
        # a curve given needs only two values; the data are then too few
        # for the normality test, and the result says nothing of it
        curve = korvath.Curve(Family.NORMAL, 0.0, 5.0, 0.0, 10.0)
        k = korvath.capability(x, 9.0, 11.0, curve=curve)
        self.assertIsNone(k.normality)
        self.assertIsNone(k.after)
        self.assertAlmostEqual(k.pp, 2.0 / 1.2, delta=1e-12)
        self.assertIn("Pp", str(k))
        with self.assertRaises(KorvathError):
            korvath.capability(x[:1], 9.0, 11.0, curve=curve)

    def test_values_beyond_the_curves_range(self):
        # an SL curve with its threshold inside the data: the percentile
        # indices stand, the transformed scale is undefined and says so
        curve = korvath.Curve(Family.SL, 0.0, 1.0, 1.0, 1.0)
        x = np.linspace(0.5, 5.0, 30)
        k = korvath.capability(x, 1.5, 4.0, curve=curve)
        self.assertTrue(math.isfinite(k.pp))
        self.assertTrue(math.isnan(k.t_pp))
        self.assertIn("beyond the curve's range", k.message)
        self.assertIsNone(k.after)
        self.assertIn(k.message, str(k))


class ThePicture(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if importlib.util.find_spec("matplotlib") is None:
            raise unittest.SkipTest("matplotlib is not installed")

    def test_panels_limits_and_p_values(self):
        x = 10 + lognormal_sample(500, 6)
        k = korvath.capability(x, 10.3, 13.5, target=11.0)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "capability.png")
            fig = korvath.plot_capability(k, x, path)
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        hist, before, after = fig.axes
        lines = {line.get_label(): line for line in hist.get_lines()}
        self.assertEqual(lines["LSL 10.3"].get_xdata()[0], 10.3)
        self.assertEqual(lines["USL 13.5"].get_xdata()[0], 13.5)
        self.assertEqual(lines["target 11"].get_xdata()[0], 11.0)
        self.assertIn(f"{k.normality.pvalue:.3g}", before.get_title())
        self.assertIn(f"{k.after.pvalue:.3g}", after.get_title())
        self.assertIn("transformation", fig._suptitle.get_text())

    def test_far_limits_data_far_from_zero_and_mismatched_data(self):
        x = 1e9 + RNG.normal(0.0, 1e-3, size=300)
        k = korvath.capability(x, 1e9 - 0.005, 1e9 + 100.0)
        fig = korvath.plot_capability(k, x)
        title = fig.axes[0].get_title()
        self.assertIn("USL 1000000100 beyond the right edge", title)
        labels = [line.get_label() for line in fig.axes[0].get_lines()]
        self.assertIn("LSL 999999999.995", labels)
        with self.assertRaisesRegex(ValueError, "300"):
            korvath.plot_capability(k, x[:-1])
        with self.assertRaises(TypeError):
            korvath.plot_capability(k.transformation, x)
        with self.assertRaisesRegex(ValueError, "picture format"):
            korvath.plot_capability(k, x, "capability.txt")


class Docs(unittest.TestCase):
    def test_module_examples(self):
        result = doctest.testmod(
            korvath.quality, extraglobs={"korvath": korvath, "np": np},
            optionflags=doctest.NORMALIZE_WHITESPACE)
        self.assertGreater(result.attempted, 10)
        self.assertEqual(result.failed, 0)


if __name__ == "__main__":
    unittest.main()
