# SPDX-License-Identifier: MIT
"""Curves, an array of curves: its distribution functions against the
50-digit truth of every curve at once, NumPy's broadcasting, out=, and the
index of a bad curve in its faults."""

import unittest

import numpy as np

import korvath
from korvath import Family, KorvathError

from .support import SCALE_TIER, curves, read_table, scaled_error


def _has_batches():
    from korvath._library import library
    return getattr(library(), "korvath_array_call_curves", None) is not None


needs_batches = unittest.skipUnless(
    _has_batches(), "the curve library has no korvath_array_call_curves")


@needs_batches
class Truth(unittest.TestCase):
    def test_every_row_of_the_truth_table_in_one_call_a_function(self):
        # the rows of all curves in one array, each value with its own curve
        # (runs of one curve and changes of curve in every place)
        by_function = {}
        for r in read_table("curve_truth.csv"):
            by_function.setdefault(r["function"], []).append(r)
        table = curves()
        for name, rows in by_function.items():
            with self.subTest(function=name):
                batch = korvath.Curves.of([table[r["curve"]] for r in rows])
                got = getattr(batch, name)(
                    np.array([float(r["argument"]) for r in rows]))
                errors = scaled_error(
                    got, [float(r["value"]) for r in rows],
                    [float(r["scale"]) for r in rows])
                worst = int(np.argmax(errors))
                self.assertLessEqual(
                    errors[worst], SCALE_TIER,
                    f"{rows[worst]['curve']} {name}({rows[worst]['argument']})"
                    f" = {got[worst]!r}")


@needs_batches
class Broadcasting(unittest.TestCase):
    # three normal curves of sd 1, 2, 4 (delta = 1 / sd) in a column
    SDS = np.array([1.0, 2.0, 4.0])

    def column(self):
        return korvath.Curves(Family.NORMAL, 0.0, 1.0 / self.SDS[:, None],
                              0.0, 0.0)

    def test_shapes_broadcast_as_numpy_broadcasts(self):
        from scipy import stats
        x = np.array([-1.0, 0.5, 3.0, 8.0])
        for values, shape in ((x, (3, 4)), (x[:, None, None], (4, 3, 1)),
                              (2.0, (3, 1)), (np.zeros((2, 1, 5)), (2, 3, 5))):
            with self.subTest(shape=shape):
                got = self.column().cdf(values)
                self.assertEqual(got.shape, shape)
                want = stats.norm.cdf(values, scale=self.SDS[:, None])
                np.testing.assert_allclose(got, want, rtol=1e-14, atol=0)

    def test_shapes_that_do_not_broadcast_are_refused(self):
        row = korvath.Curves(Family.NORMAL, 0.0, 1.0 / self.SDS, 0.0, 0.0)
        for batch, values in ((row, np.zeros(2)),
                              (self.column(), np.zeros((2, 1)))):
            with self.subTest(curves=batch.shape, values=values.shape):
                with self.assertRaises(ValueError):
                    batch.cdf(values)

    def test_out_receives_the_result_and_must_have_the_broadcast_shape(self):
        out = np.full((3, 2), np.nan)
        result = self.column().sf(np.array([0.0, 1.0]), out=out)
        self.assertIs(result, out)
        np.testing.assert_array_equal(out[:, 0], 0.5)
        with self.assertRaises(ValueError):
            self.column().sf(np.array([0.0, 1.0]), out=np.empty(2))
        with self.assertRaises(TypeError):
            self.column().sf(0.0, out=np.empty((3, 1), dtype=np.float32))

    def test_one_curve_and_one_value_give_a_float(self):
        one = korvath.Curves.of(korvath.fit(0.0, 1.0, 0.5, 4.0))
        self.assertEqual(one.shape, ())
        self.assertIsInstance(one.ppf(0.25), float)
        self.assertEqual(one.ppf(0.25), korvath.fit(0.0, 1.0, 0.5, 4.0).ppf(
            0.25))

    def test_exact_fits_become_curves(self):
        skew = np.array([[0.0, 0.5], [1.0, -0.3]])
        kurt = np.array([[3.0, 4.0], [4.5, 2.5]])
        fits = korvath.fit_exact(1.0, 2.0, skew, kurt)
        batch = fits.to_curves()
        self.assertEqual(batch.shape, (2, 2))
        p = np.array([0.01, 0.5, 0.99])[:, None, None]
        # each curve's quantiles are where its cdf returns p
        np.testing.assert_allclose(batch.cdf(batch.ppf(p)),
                                   np.broadcast_to(p, (3, 2, 2)), rtol=1e-12)
        self.assertEqual(batch[1, 0], fits.curve((1, 0)))


@needs_batches
class Faults(unittest.TestCase):
    def test_a_bad_curve_is_named_by_its_index_and_nothing_is_written(self):
        delta = np.array([[1.0, 2.0], [3.0, -1.0]])  # (1, 1) is no curve
        batch = korvath.Curves(Family.SB, 0.0, delta, 1.0, 0.0)
        for values in (0.5, np.full((4, 2, 2), 0.5)):
            with self.subTest(values=np.shape(values)):
                out = np.full(np.broadcast_shapes((2, 2), np.shape(values)),
                              7.0)
                with self.assertRaises(KorvathError) as caught:
                    batch.pdf(values, out=out)
                self.assertEqual(caught.exception.code, KorvathError.CURVE)
                self.assertIn("index (1, 1)", str(caught.exception))
                self.assertIn("delta", str(caught.exception))
                self.assertTrue((out == 7.0).all())

    def test_a_failed_fit_is_a_bad_curve_and_a_two_point_curve_has_no_score(
            self):
        fits = korvath.fit_exact(0.0, 1.0, [0.5, 3.0], [4.0, 1.0])
        self.assertFalse(fits.ok[1])  # kurt below skew^2 + 1
        with self.assertRaisesRegex(KorvathError, "index 1"):
            fits.to_curves().cdf(0.0)
        two_point = korvath.Curve(Family.TWO_POINT, 0.0, 0.5, 1.0, 0.0)
        batch = korvath.Curves.of([korvath.fit(0.0, 1.0, 0.0, 3.0),
                                   two_point])
        with self.assertRaises(KorvathError) as caught:
            batch.normal_score([0.0, 0.0])
        self.assertEqual(caught.exception.code, KorvathError.NO_TRANSFORM)
        self.assertIn("index 1", str(caught.exception))
        np.testing.assert_array_equal(batch.cdf([0.0, 0.5]), [0.5, 0.5])

    def test_arguments_are_checked_as_everywhere(self):
        batch = korvath.Curves.of([korvath.fit(0.0, 1.0, 0.0, 3.0)])
        for bad in ("1", None, np.array([True])):
            with self.subTest(value=bad):
                with self.assertRaisesRegex(TypeError, "must be a real"):
                    batch.cdf(bad)
        with self.assertRaises(TypeError):
            korvath.Curves.of([1.0])
        with self.assertRaises(TypeError):
            korvath.Curves(np.array([1.5]), 0.0, 1.0, 1.0, 0.0)


if __name__ == "__main__":
    unittest.main()
