# SPDX-License-Identifier: MIT
"""Fits from data at extreme scales and on tied data.

The likelihood fits are location-scale equivariant, so scaling the data by a
power of two (exact in binary) must scale every percentage point and its
delta-method interval by the same factor, and leave the capability indices,
which have no units, unchanged. Tied data that the percentile fit refuses
must say why, not report a bad pointer."""

import math
import unittest
import warnings

import numpy as np

import korvath


def sample():
    return np.random.default_rng(2).gamma(3.0, 1.0, 500)


class IntervalsAtExtremeScales(unittest.TestCase):
    def test_intervals_scale_with_the_data(self):
        x = sample()
        p = (0.00135, 0.5, 0.99865)
        base = korvath.fit_data(x, method="mle", family="SB").interval(p=p)
        for e in (-1000, -700, -500, 500, 700, 1000):
            with self.subTest(scale=f"2**{e}"):
                s = math.ldexp(1.0, e)
                fit = korvath.fit_data(x * s, method="mle", family="SB")
                got = fit.interval(p=p)
                for name in ("estimate", "lower", "upper"):
                    want = np.asarray(getattr(base, name)) * s
                    have = np.asarray(getattr(got, name))
                    self.assertTrue(np.all(np.isfinite(have)), (name, have))
                    np.testing.assert_allclose(have, want, rtol=1e-6)
                # an interval of positive width around the estimate
                self.assertTrue(np.all(np.asarray(got.lower) <
                                       np.asarray(got.estimate)))
                self.assertTrue(np.all(np.asarray(got.upper) >
                                       np.asarray(got.estimate)))

    def test_capability_index_intervals_have_no_units(self):
        x = sample()
        base = korvath.capability(x, lsl=0.1, usl=10.0, curve="auto")
        for e in (-700, 700):
            with self.subTest(scale=f"2**{e}"):
                s = math.ldexp(1.0, e)
                r = korvath.capability(x * s, lsl=0.1 * s, usl=10.0 * s,
                                       curve="auto")
                self.assertTrue(r.index_intervals, "no index intervals")
                names = sorted(base.index_intervals)
                a = np.array([base.index_intervals[k] for k in names], float)
                b = np.array([r.index_intervals.get(k, (np.nan, np.nan))
                              for k in names], float)
                self.assertTrue(np.all(np.isfinite(b)), b)
                np.testing.assert_allclose(b, a, rtol=1e-6)


class TiedData(unittest.TestCase):
    # A fit the data refuse says why in the table (its own message), not
    # only its status.
    def test_refused_percentile_fit_says_why_in_the_table(self):
        x = np.r_[np.zeros(30), np.ones(20)]
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", korvath.FitWarning)
            table = str(korvath.fit_data(x, method="auto").table)
        self.assertNotIn("null pointer", table)
        self.assertIn("ties", table)


if __name__ == "__main__":
    unittest.main()
