# SPDX-License-Identifier: MIT
"""The Python layer gives the curves that the R package and the C library
give for the same moments: the agreement table
tests/data/agreement/host_fits.csv, which the R tests read too, written by
tools/agreement/host_fits.c from the C library."""

import ctypes
import os
import unittest
import warnings

import numpy as np

import korvath
from korvath import SubstituteCurveWarning

from .support import read_table


class SameCurvesAsTheOtherHosts(unittest.TestCase):

    def test_every_row_bit_for_bit(self):
        # fit "moments" is the core's fit (exact=False), "three" the
        # three-moment fit, "exact" the exact fit, which fit() gives by
        # default; the parameters are the C library's doubles, in 17 digits
        rows = read_table(os.path.join("agreement", "host_fits.csv"))
        self.assertGreater(len(rows), 5)
        for row in rows:
            mean, sd, skew = (float(row[k]) for k in ("mean", "sd", "skew"))
            kurt = float(row["kurt"]) if row["kurt"] else None
            with self.subTest(row=row), warnings.catch_warnings(record=True) \
                    as caught:
                warnings.simplefilter("always")
                if row["fit"] == "exact":
                    result = korvath.fit_exact(mean, sd, skew, kurt)
                    self.assertEqual(korvath.fit(mean, sd, skew, kurt),
                                     result.curve)
                    curve = result.curve
                elif row["fit"] == "three":
                    curve = korvath.fit(mean, sd, skew)
                else:
                    curve = korvath.fit(mean, sd, skew, kurt, exact=False)
                substitutes = [w for w in caught
                               if w.category is SubstituteCurveWarning]
                self.assertEqual(len(substitutes), int(row["status"]))
                self.assertEqual(curve.family.label, row["family"])
                for name, attr in (("gamma", "gamma"), ("delta", "delta"),
                                   ("lambda", "lambda_"), ("xi", "xi")):
                    self.assertEqual(getattr(curve, attr), float(row[name]),
                                     name)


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
                 (0.0, 1.0, 0.5, 1.2), (float("nan"), 1.0, 0.5, 4.0),
                 (1e9, 1e-3, 0.5, 4.0), (-1e12, 1e200, 2.0, 20.0),
                 (5.0, 1e-200, -0.8, 3.2)]
        fits = (korvath.fit, korvath.fit_exact,
                lambda *m: korvath.fit(*m, exact=False))

        def outcomes():
            got = []
            for mean, sd, skew, kurt in cases:
                for fit in fits:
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


class TheMirrorsOfTheStructures(unittest.TestCase):
    """The ctypes structures of the package have the sizes and offsets that
    the C compiler gives the library's structures (the compiled helper
    reports them)."""

    def test_sizes_and_offsets(self):
        from korvath import _fit, _library, data
        if _fit._fast is None:
            self.skipTest("the compiled fit helper is not built")
        layout = _fit._fast.layout()
        mirrors = {"korvath_curve": _library.CurveStruct,
                   "korvath_moments": _library.MomentsStruct,
                   "korvath_fitted": _library.FittedStruct,
                   "korvath_exact": _library.ExactStruct,
                   "korvath_sample": data._Sample,
                   "korvath_data_fit": data._DataFit,
                   "korvath_gof": data._Gof}
        renamed = {"family": "_family", "lambda": "lambda_"}
        checked = 0
        for name, value in layout.items():
            struct, _, field = name.partition(".")
            mirror = mirrors[struct]
            with self.subTest(name=name):
                if field:
                    got = getattr(mirror, renamed.get(field, field)).offset
                else:
                    got = ctypes.sizeof(mirror)
                self.assertEqual(got, value)
                checked += 1
        self.assertGreater(checked, 50)
        # every field of every mirror is in the table
        for struct, mirror in mirrors.items():
            for field, _ in mirror._fields_:
                c_name = {v: k for k, v in renamed.items()}.get(field, field)
                self.assertIn(f"{struct}.{c_name}", layout)
        # the record type of the batch exact fit reads the same places
        dtype = _library._exact_dtype()
        base = layout["korvath_exact.fit"] + layout["korvath_fitted.curve"]
        self.assertEqual(dtype.itemsize, layout["korvath_exact"])
        for field in ("gamma", "delta", "lambda", "xi"):
            self.assertEqual(dtype.fields[renamed.get(field, field)][1],
                             base + layout[f"korvath_curve.{field}"])
            self.assertEqual(dtype.fields[renamed.get(field, field)][0],
                             np.dtype(np.float64))


if __name__ == "__main__":
    unittest.main()
