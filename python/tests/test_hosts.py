"""The Python layer gives the curves that the R package and the C library
give for the same moments: the table tests/data/host_fits.csv, which the R
tests read too, written by r/tools/host_fits.c from the C library."""

import unittest
import warnings

import numpy as np

import korvath

from .support import read_table


def _f32(text):
    return float(np.float32(float(text)))


class SameCurvesAsTheOtherHosts(unittest.TestCase):

    def test_every_row_bit_for_bit(self):
        rows = read_table("host_fits.csv")
        self.assertGreater(len(rows), 5)
        for row in rows:
            mean, sd, skew = (float(row[k]) for k in ("mean", "sd", "skew"))
            kurt = float(row["kurt"]) if row["kurt"] else None
            with self.subTest(row=row), warnings.catch_warnings():
                warnings.simplefilter("ignore")
                if row["fit"] == "exact":
                    curve = korvath.fit_exact(mean, sd, skew, kurt).curve
                elif row["fit"] == "three":
                    curve = korvath.fit(mean, sd, skew)
                else:
                    curve = korvath.fit(mean, sd, skew, kurt)
                self.assertEqual(curve.family.label, row["family"])
                for name, attr in (("gamma", "gamma"), ("delta", "delta"),
                                   ("lambda", "lambda_"), ("xi", "xi")):
                    self.assertEqual(getattr(curve, attr), _f32(row[name]),
                                     name)


if __name__ == "__main__":
    unittest.main()


class SameCurvesWithAndWithoutTheCompiledHelper(unittest.TestCase):
    """The compiled fit helper, where it is built, and the ctypes path give
    the same curves, statuses and messages."""

    def test_both_paths_agree(self):
        from korvath import _fit
        if _fit._fast is None:
            self.skipTest("the compiled fit helper is not built")
        cases = [(1.0, 2.0, 0.5, 4.0), (1.0, 2.0, 0.5, 2.5),
                 (0.0, 1.0, 0.1, 2.95), (2.0, 1.0, 1.0, None),
                 (0.0, -1.0, 0.5, 4.0), (0.0, 1.0, 0.5, -1.2),
                 (0.0, 1.0, 0.5, 1.2), (float("nan"), 1.0, 0.5, 4.0)]

        def outcomes():
            got = []
            for mean, sd, skew, kurt in cases:
                for fit in (korvath.fit, korvath.fit_exact):
                    if fit is korvath.fit_exact and kurt is None:
                        continue
                    with warnings.catch_warnings(record=True) as caught:
                        warnings.simplefilter("always")
                        try:
                            result = fit(mean, sd, skew, kurt)
                        except korvath.KorvathError as error:
                            result = (error.code, str(error))
                    got.append((result, [str(w.message) for w in caught]))
            return got

        fast = outcomes()
        saved = _fit._fast
        try:
            _fit._fast = None
            slow = outcomes()
        finally:
            _fit._fast = saved
        self.assertEqual(fast, slow)
