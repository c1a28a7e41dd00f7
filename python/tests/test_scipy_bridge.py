# SPDX-License-Identifier: MIT
"""Curve.to_scipy(): the frozen scipy.stats distribution of the same curve."""

import os
import subprocess
import unittest

import numpy as np

import korvath
from korvath import Family

from .support import PYTHON, curves, needs_scipy, out_of_process_env


@needs_scipy
class Bridge(unittest.TestCase):
    def test_the_documented_mapping(self):
        kinds = {Family.SU: "johnsonsu", Family.SB: "johnsonsb",
                 Family.NORMAL: "norm"}
        for name, c in curves().items():
            s = c.to_scipy()
            with self.subTest(curve=name):
                if c.family in kinds:
                    self.assertEqual(s.dist.name, kinds[c.family])
                if c.family == Family.SL and c.lambda_ > 0:
                    self.assertEqual(s.dist.name, "lognorm")
                    self.assertEqual(s.kwds, {"s": 1 / c.delta, "loc": c.xi,
                                              "scale": np.exp(-c.gamma /
                                                              c.delta)})
                if c.family in (Family.SU, Family.SB):
                    self.assertEqual(s.kwds, {"a": c.gamma, "b": c.delta,
                                              "loc": c.xi, "scale": c.lambda_})

    def test_every_curve_agrees_with_its_scipy_distribution(self):
        # the mirrored SL curve and the two-point curve included
        for name, c in curves().items():
            s = c.to_scipy()
            p = np.array([0.01, 0.2, 0.5, 0.8, 0.99])
            with self.subTest(curve=name):
                np.testing.assert_allclose(s.ppf(p), c.ppf(p), rtol=1e-11)
                x = c.ppf(p)
                np.testing.assert_allclose(s.cdf(x), c.cdf(x), rtol=1e-11)
                np.testing.assert_allclose(s.sf(x), c.sf(x), rtol=1e-11)
                if c.family == Family.TWO_POINT:
                    np.testing.assert_array_equal(s.pmf(x), c.pdf(x))
                else:
                    np.testing.assert_allclose(s.pdf(x), c.pdf(x), rtol=1e-11)
                    np.testing.assert_allclose(s.mean(), c.mean(), rtol=1e-9,
                                               atol=1e-12)

    def test_the_mirrored_lognormal_is_bounded_above(self):
        c = curves()["sl_down"]
        s = c.to_scipy()
        self.assertEqual(s.support(), (-np.inf, c.xi))
        self.assertEqual(s.cdf(c.xi + 1), 1.0)
        np.testing.assert_allclose(s.isf([1e-10, 1e-3]), c.isf([1e-10, 1e-3]),
                                   rtol=1e-12)


class WithoutScipy(unittest.TestCase):
    def test_a_clear_import_error(self):
        program = ("import sys; sys.modules['scipy'] = None\n"
                   "import korvath\n"
                   "c = korvath.Curve(korvath.Family.NORMAL, 0, 1, 0, 0)\n"
                   "print(c.cdf(0.0))\n"
                   "try:\n    c.to_scipy()\n"
                   "except ImportError as e:\n    print(e)\n")
        env = out_of_process_env(
            PYTHONPATH=os.path.dirname(os.path.dirname(korvath.__file__)),
            KORVATH_LIBRARY=korvath._library.library()._name)
        result = subprocess.run([PYTHON, "-c", program], env=env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], "0.5")
        self.assertIn("needs SciPy", result.stdout)


if __name__ == "__main__":
    unittest.main()
