# SPDX-License-Identifier: MIT
"""What the package reads from the library and how a status becomes an
exception or a warning: the status table against the library's statuses,
report(), the families and the array functions by the library's names."""

import unittest
import warnings

import korvath
from korvath import Family, KorvathError, SubstituteCurveWarning, _errors
from korvath._library import library


class StatusTable(unittest.TestCase):
    def test_every_status_of_the_library_has_one_row(self):
        lib = library()
        unknown = lib.korvath_status_text(-1)
        worded = {code for code in range(256)
                  if lib.korvath_status_text(code) != unknown}
        rows = [code for code, _, _ in _errors.STATUSES]
        self.assertEqual(len(rows), len(set(rows)))
        self.assertEqual(set(rows), worded)
        self.assertEqual(lib.status_texts[_errors.E_RANGE],
                         lib.korvath_status_text(_errors.E_RANGE).decode())

    def test_a_result_a_warning_and_a_fault(self):
        self.assertIsNone(_errors.report(_errors.OK, "", "f"))
        curve = korvath.fit(0.0, 1.0, 0.0, 3.0)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            warning = _errors.report(_errors.W_SUBSTITUTE, "", "f",
                                     curve=curve)
        self.assertEqual([w.message for w in caught], [warning])
        self.assertIsInstance(warning, SubstituteCurveWarning)
        self.assertIs(warning.curve, curve)
        self.assertIn("substitute", str(warning))  # the library's words
        for code, argument, name in ((KorvathError.RANGE, 3, "kurt"),
                                     (KorvathError.CURVE, "lambda_",
                                      "lambda_"),
                                     (99, None, None)):  # a status unknown
            with self.subTest(code=code):
                with self.assertRaises(KorvathError) as fault:
                    _errors.report(code, "", "korvath_f", argument=argument)
                e = fault.exception
                self.assertEqual((e.code, e.routine, e.argument),
                                 (code, "korvath_f", name))
                self.assertEqual(str(e), library().korvath_status_text(
                    code).decode())

    def test_the_sb_moments_fail_with_an_error_code(self):
        # not the code of a substitute, which is a result with a warning
        for args, code in (((0, -1), KorvathError.CURVE),
                           ((80.1, 1), KorvathError.RANGE)):
            with self.subTest(args=args):
                with self.assertRaises(KorvathError) as caught:
                    korvath.moments_sb(*args)
                self.assertEqual(caught.exception.code, code)
                self.assertNotIn("mom_", str(caught.exception))


class LibraryNames(unittest.TestCase):
    def test_the_families_are_the_librarys(self):
        names = library().family_names
        self.assertEqual(sorted(names), sorted(int(f) for f in Family))
        for family in Family:
            with self.subTest(family=family.name):
                self.assertEqual(str(family), names[int(family)])
                self.assertEqual(family.name,
                                 names[int(family)].upper().replace("-", "_"))

    def test_every_array_function_has_its_methods(self):
        listed = library().array_functions
        self.assertIn("cdf", listed)
        for name in listed:
            if name.startswith("sample_"):
                continue  # rvs draws through them
            with self.subTest(name=name):
                self.assertTrue(callable(getattr(korvath.Curve, name)))
                self.assertTrue(callable(getattr(korvath.Curves, name)))


if __name__ == "__main__":
    unittest.main()
