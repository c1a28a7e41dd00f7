# SPDX-License-Identifier: MIT
"""log_likelihood against SciPy's logpdf sums of the same curves (to_scipy),
far from 0 too; frequency weights; -inf outside an SB range; values that are
not finite refused."""
import unittest

import numpy as np

import korvath

try:
    import scipy  # noqa: F401
    HAVE_SCIPY = True
except ImportError:
    HAVE_SCIPY = False


class LogLikelihood(unittest.TestCase):
    @unittest.skipUnless(HAVE_SCIPY, "SciPy is not installed")
    def test_agrees_with_scipy(self):
        for moments in ((0.0, 1.0, 0.5, 4.0), (1e9, 1e-3, -0.8, 3.2),
                        (5.0, 2.0, 0.0, 3.0), (2.0, 1.0, 1.0, 4.8293)):
            curve = korvath.fit(*moments)
            x = curve.rvs(2000, random_state=3)
            want = curve.to_scipy().logpdf(x).sum()
            self.assertAlmostEqual(korvath.log_likelihood(curve, x) / want, 1,
                                   places=12, msg=str(moments))

    def test_weights_count_values(self):
        curve = korvath.fit(0.0, 1.0, 0.5, 4.0)
        x = np.array([-1.0, 0.0, 0.5, 3.0])
        w = np.array([2.0, 0.0, 1.0, 3.0])
        self.assertAlmostEqual(
            korvath.log_likelihood(curve, x, weights=w),
            korvath.log_likelihood(curve, np.repeat(x, w.astype(int))),
            places=12)

    def test_outside_the_range_and_not_finite(self):
        sb = korvath.fit(0.0, 1.0, 0.3, 2.0)
        low, _ = sb.support()
        self.assertEqual(korvath.log_likelihood(sb, [0.0, low - 1.0]),
                         -np.inf)
        with self.assertRaisesRegex(korvath.KorvathError, "value 1 is nan"):
            korvath.log_likelihood(sb, [0.0, np.nan])
        self.assertTrue(np.isfinite(
            korvath.log_likelihood(sb, [0.0, np.nan], nan_policy="omit")))


if __name__ == "__main__":
    unittest.main()
