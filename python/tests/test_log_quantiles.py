# SPDX-License-Identifier: MIT
"""The quantiles of log probabilities, ppf_log and isf_log, against the table
of 50-digit roots that the C and R tests read too
(tests/data/host_log_quantiles.csv): for the standard normal curve they are z
and -z themselves, and logcdf undoes them."""
import math
import unittest

import numpy as np

import korvath
from .support import read_table


class LogQuantiles(unittest.TestCase):
    def test_the_standard_normal_curve_gives_the_table(self):
        rows = read_table("host_log_quantiles.csv")
        log_p = np.array([float(r["log_p"]) for r in rows])
        z = np.array([float(r["z"]) for r in rows])
        normal = korvath.Curve(korvath.Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
        near = np.abs(normal.ppf_log(log_p) - z) <= 4e-15 * np.maximum(
            1.0, np.abs(z))
        self.assertTrue(near.all(), log_p[~near])
        near = np.abs(normal.isf_log(log_p) + z) <= 4e-15 * np.maximum(
            1.0, np.abs(z))
        self.assertTrue(near.all(), log_p[~near])
        # where exp(log_p) is 0, ppf would give -inf
        self.assertEqual(normal.ppf(math.exp(-800.0)), -math.inf)
        self.assertAlmostEqual(normal.ppf_log(-800.0), -39.884694838256678,
                               places=12)

    def test_a_curve_far_from_zero_keeps_its_tail(self):
        curve = korvath.fit(1e9, 1e-3, 0.0, 3.0)
        x = curve.ppf_log(-800.0)
        self.assertAlmostEqual((x - 1e9) / 1e-3, -39.884694838256678, places=3)
        self.assertTrue(math.isnan(curve.ppf_log(0.5)))


if __name__ == "__main__":
    unittest.main()
