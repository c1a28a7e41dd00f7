# SPDX-License-Identifier: MIT
"""Shapes, argument types and Dask arrays: every function takes the same
things (one argument check) and gives a float for a scalar, an ndarray of
the argument's shape for an array."""

import fractions
import math
import os
import unittest

import numpy as np

import korvath
from korvath import Family

from .support import curves

try:
    import dask.array as da
except ImportError:
    da = None

SU = curves()["su_skewed"]
METHODS = ("cdf", "sf", "logcdf", "logsf", "pdf", "logpdf", "ppf", "isf",
           "normal_score", "from_normal")
# (name, call with one argument) for every public entry that takes numbers
ENTRIES = [(m, getattr(SU, m)) for m in METHODS] + [
    ("interval", SU.interval),
    ("fit mean", lambda v: korvath.fit(v, 2.0, 0.5, 4.0)),
    ("fit kurt", lambda v: korvath.fit(1.0, 2.0, 0.5, v)),
    ("fit_su sd", lambda v: korvath.fit_su(1.0, v, 0.5, 4.0)),
    ("fit_sb mean", lambda v: korvath.fit_sb(v, 2.0, 0.5, 2.5)),
    ("fit_exact mean", lambda v: korvath.fit_exact(v, 2.0, 0.5, 4.0)),
    ("fit exact=True", lambda v: korvath.fit(v, 2.0, 0.5, 4.0, exact=True)),
    ("moments_sb", lambda v: korvath.moments_sb(v, 1.0)),
    ("Curve gamma", lambda v: korvath.Curve(Family.SU, v, 2.0, 1.0, 0.0)),
]
REFUSED = [
    ("a string", "1"), ("bytes", b"1"), ("True", True), ("numpy bool",
                                                         np.bool_(False)),
    ("None", None), ("complex", 1 + 0j), ("numpy complex", np.complex128(1)),
    ("a list with a string", [1.0, "2"]), ("an object array",
                                           np.array([1.0, None])),
    ("a bool array", np.array([True, False])),
    ("a complex array", np.array([1 + 1j])), ("a dict", {"x": 1}),
]


class ArgumentTypes(unittest.TestCase):
    def test_every_entry_refuses_what_is_not_a_real_number(self):
        for entry, call in ENTRIES:
            for what, value in REFUSED:
                if entry == "fit kurt" and value is None:
                    continue  # kurt=None asks for the three-moment fit
                with self.subTest(entry=entry, value=what):
                    with self.assertRaisesRegex(TypeError, "must be a real"):
                        call(value)

    def test_every_entry_accepts_ints_floats_and_numpy_numbers(self):
        for entry, call in ENTRIES:
            results = []
            for value in (5, 5.0, np.float32(5), np.int64(5), np.float64(5),
                          fractions.Fraction(5)):
                with self.subTest(entry=entry, value=type(value).__name__):
                    results.append(call(value))
            self.assertTrue(all(repr(r) == repr(results[1]) for r in results),
                            f"{entry}: {results}")

    def test_exact_must_be_a_bool(self):
        for value in ("no", 0, 1, None):
            with self.subTest(exact=value):
                with self.assertRaisesRegex(TypeError, "exact must be"):
                    korvath.fit(1.0, 2.0, 0.5, 4.0, exact=value)
                with self.assertRaisesRegex(TypeError, "exact must be"):
                    korvath.fit(1.0, 2.0, 0.5, exact=value)

    def test_masked_arrays_keep_their_mask_or_are_refused(self):
        x = np.ma.array([0.5, 1.0, -999.0, 2.0], mask=[0, 0, 1, 0])
        for m in METHODS:
            f = getattr(SU, m)
            arg = x / 4 if m in ("ppf", "isf") else x
            with self.subTest(method=m):
                got = f(arg)
                self.assertIsInstance(got, np.ma.MaskedArray)
                np.testing.assert_array_equal(np.ma.getmaskarray(got),
                                              [False, False, True, False])
                np.testing.assert_array_equal(got.compressed(),
                                              f(arg.compressed()))
        # where masked values would be read as numbers, they are refused
        for call in (lambda: korvath.fit_exact(x, 2.0, 0.5, 4.0),
                     lambda: korvath.fit(np.ma.masked, 2.0, 0.5, 4.0),
                     lambda: SU.interval(np.ma.array([0.5], mask=[1]))):
            with self.assertRaisesRegex(TypeError, "masked"):
                call()

    def test_one_family_fits_take_no_arrays(self):
        # fit() over arrays is fit_exact's array form (test_conventions)
        with self.assertRaisesRegex(TypeError, "mean must be a real number"):
            korvath.fit_su([1.0, 2.0], 2.0, 0.5, 4.0)


class Shapes(unittest.TestCase):
    def test_scalar_in_float_out_array_in_same_shape_out(self):
        values = np.linspace(-2, 3, 12)
        probabilities = np.linspace(0.01, 0.99, 12)
        for m in METHODS:
            f = getattr(SU, m)
            arg = probabilities if m in ("ppf", "isf") else values
            flat = f(arg)
            with self.subTest(method=m):
                self.assertIs(type(f(float(arg[3]))), float)
                self.assertIs(type(f(np.float32(arg[3]))), float)
                zero_d = f(np.array(arg[3]))
                self.assertIsInstance(zero_d, np.ndarray)
                self.assertEqual(zero_d.shape, ())
                for shape in ((12,), (3, 4), (2, 3, 2)):
                    got = f(arg.reshape(shape))
                    self.assertEqual(got.shape, shape)
                    self.assertEqual(got.dtype, np.float64)
                    np.testing.assert_array_equal(got.ravel(), flat)
                # element by element the same as the scalar calls
                self.assertEqual(list(flat), [f(float(v)) for v in arg])
                # a list, a transposed (non-contiguous) view, float32 and
                # int inputs
                np.testing.assert_array_equal(f(list(arg)), flat)
                grid = arg.reshape(3, 4)
                np.testing.assert_array_equal(f(grid.T), flat.reshape(3, 4).T)
                np.testing.assert_array_equal(f(grid[:, ::2]),
                                              flat.reshape(3, 4)[:, ::2])
                self.assertEqual(f(np.array([], dtype=np.float32)).shape, (0,))
                np.testing.assert_array_equal(f(np.arange(3)),
                                              f(np.arange(3.0)))

    def test_arrays_of_python_numbers_beyond_numpy_integers(self):
        # ints beyond 64 bits and Fractions make an object array: read as
        # the numbers they are, as a scalar of them is
        for m in METHODS:
            f = getattr(SU, m)
            with self.subTest(method=m):
                np.testing.assert_array_equal(
                    f([10 ** 20, fractions.Fraction(1, 4)]), f([1e20, 0.25]))
        m = korvath.sample_moments([10 ** 20, 2 * 10 ** 20, 3 * 10 ** 20,
                                    5 * 10 ** 20])
        self.assertEqual(m, korvath.sample_moments([1e20, 2e20, 3e20, 5e20]))

    def test_the_argument_is_not_changed(self):
        x = np.linspace(-1, 1, 5)
        kept = x.copy()
        SU.cdf(x)
        np.testing.assert_array_equal(x, kept)

    def test_interval_and_support(self):
        lower, upper = SU.interval(0.9)
        self.assertEqual((lower, upper), (SU.ppf(0.05), SU.isf(0.05)))
        lows, highs = SU.interval([0.5, 0.9, 0.99])
        self.assertEqual(lows.shape, (3,))
        self.assertTrue(np.all(np.diff(lows) < 0) and np.all(np.diff(highs) > 0))
        self.assertTrue(all(math.isnan(v) for v in SU.interval(1.5)))
        sb = curves()["sb_ordinary"]
        self.assertEqual(sb.support(), (sb.xi, sb.xi + sb.lambda_))
        self.assertEqual(SU.support(), (-math.inf, math.inf))


class RandomVariates(unittest.TestCase):
    def test_draws_are_the_curve_of_the_generators_normals(self):
        got = SU.rvs(size=(3, 5), random_state=7)
        self.assertEqual(got.shape, (3, 5))
        z = np.random.default_rng(7).standard_normal((3, 5))
        np.testing.assert_array_equal(got, SU.from_normal(z))
        np.testing.assert_array_equal(
            SU.rvs(4, random_state=np.random.default_rng(7)), got.ravel()[:4])
        self.assertIs(type(SU.rvs(random_state=1)), float)
        self.assertEqual(SU.rvs(0).shape, (0,))

    def test_concentrated_sb_variates_stay_inside_the_range(self):
        # 4.6 % of this curve's mass lies within one float step of its upper
        # bound; every variate must still have a finite normal score
        sb = curves()["sb_concentrated"]
        x = sb.rvs(20000, random_state=3)
        self.assertTrue(np.all((x > sb.xi) & (x < sb.xi + sb.lambda_)))
        self.assertTrue(np.all(np.isfinite(sb.normal_score(x))))

    def test_two_point_variates(self):
        c = curves()["two_point"]
        x = c.rvs(40000, random_state=5)
        self.assertEqual(set(np.unique(x)), {c.xi, c.lambda_})
        share = np.mean(x == c.lambda_)
        self.assertLess(abs(share - c.delta), 5 * math.sqrt(c.delta *
                                                           (1 - c.delta) / 4e4))

    def test_bad_size_and_random_state(self):
        for size in (True, 2.5, "3", (2, 1.5)):
            with self.subTest(size=size):
                with self.assertRaises(TypeError):
                    SU.rvs(size)
        for state in ("seed", 1.5, True, np.random.MT19937):
            with self.subTest(random_state=state):
                with self.assertRaises(TypeError):
                    SU.rvs(3, random_state=state)


class OutAndThreads(unittest.TestCase):
    """out= receives the result without a new array; threads= sets the
    library's threads of one call, whose result does not depend on it."""

    X = np.linspace(-30, 40, 100003)  # beyond one block of the pool

    def test_the_process_setting(self):
        before = korvath.threads()
        try:
            korvath.set_threads(3)
            self.assertEqual(korvath.threads(), min(3, os.cpu_count()))
            three = SU.cdf(self.X)
            korvath.set_threads(1)
            self.assertEqual(korvath.threads(), 1)
            np.testing.assert_array_equal(SU.cdf(self.X), three)
            with self.assertRaisesRegex(ValueError, "threads = -1"):
                korvath.set_threads(-1)
            with self.assertRaisesRegex(TypeError, "threads must be an int"):
                korvath.set_threads(2.0)
        finally:
            korvath.set_threads(0)
        self.assertIn(korvath.simd(), ("avx512f", "avx2", "sse2", "scalar"))
        self.assertGreaterEqual(before, 1)

    def test_out_receives_the_result_and_is_returned(self):
        for m in ("cdf", "sf", "pdf", "logpdf", "ppf", "isf"):
            arg = self.X if m not in ("ppf", "isf") else \
                np.linspace(0, 1, self.X.size)
            with self.subTest(method=m):
                want = getattr(SU, m)(arg)
                out = np.full(arg.shape, np.nan)
                self.assertIs(getattr(SU, m)(arg, out=out), out)
                np.testing.assert_array_equal(out, want)
                same = arg.copy()  # in place
                self.assertIs(getattr(SU, m)(same, out=same), same)
                np.testing.assert_array_equal(same, want)

    def test_overlapping_out_reads_the_argument_before_writing(self):
        buffer = np.linspace(-3, 3, 1001)
        want = SU.cdf(buffer[:-1])
        got = SU.cdf(buffer[:-1], out=buffer[1:])
        np.testing.assert_array_equal(got, want)

    def test_out_for_a_scalar_and_a_list(self):
        out = np.empty(())
        self.assertIs(SU.cdf(0.5, out=out), out)
        self.assertEqual(float(out), SU.cdf(0.5))
        out = np.empty(3)
        SU.pdf([0.0, 1, 2], out=out)
        np.testing.assert_array_equal(out, SU.pdf(np.array([0.0, 1, 2])))

    def test_unfit_out_is_refused(self):
        x = np.linspace(0, 1, 6)
        cases = [("a list", [0.0] * 6, TypeError),
                 ("float32", np.empty(6, np.float32), TypeError),
                 ("another shape", np.empty((2, 3)), ValueError),
                 ("not contiguous", np.empty(12)[::2], ValueError),
                 ("read-only", np.empty(6), ValueError),
                 ("masked", np.ma.zeros(6), TypeError)]
        cases[4][1].flags.writeable = False
        for what, out, error in cases:
            with self.subTest(out=what):
                with self.assertRaises(error):
                    SU.cdf(x, out=out)
        with self.assertRaises(TypeError):
            SU.cdf(np.ma.masked_array(x), out=np.empty(6))

    def test_every_thread_count_gives_the_same_bits(self):
        want = SU.cdf(self.X, threads=1)
        for threads in (2, 7, 0):
            with self.subTest(threads=threads):
                got = SU.cdf(self.X, threads=threads)
                self.assertEqual(got.tobytes(), want.tobytes())
        for bad, error in ((-1, ValueError), (1.5, TypeError),
                           (True, TypeError)):
            with self.subTest(threads=bad):
                with self.assertRaises(error):
                    SU.cdf(self.X, threads=bad)

    def test_the_count_reaches_the_library_and_0_is_every_core(self):
        import os
        import korvath._curve as curve_module
        seen = []
        real_call = curve_module._korvath_array_call

        def recording():
            call = real_call()
            return lambda *args: (seen.append(args[-1]), call(*args))[1]
        curve_module._korvath_array_call = recording
        try:
            for threads in (1, 3, 0):
                SU.cdf(self.X[:10], threads=threads)
        finally:
            curve_module._korvath_array_call = real_call
        self.assertEqual(seen, [1, 3, len(os.sched_getaffinity(0))])

    def test_numpy_float64_scalars_take_the_float_path(self):
        v = np.float64(0.75)
        got = SU.ppf(v)
        self.assertIs(type(got), float)
        self.assertEqual(got, SU.ppf(0.75))
        fitted = korvath.fit(np.float64(1.0), np.float64(2.0),
                             np.float64(0.5), np.float64(4.0))
        self.assertEqual(fitted, korvath.fit(1.0, 2.0, 0.5, 4.0))
        exact = korvath.fit_exact(*map(np.float64, (1.0, 2.0, 0.5, 4.0)))
        self.assertEqual(exact.curve, korvath.fit_exact(1.0, 2.0, 0.5,
                                                        4.0).curve)
        with self.assertRaises(korvath.KorvathError):
            korvath.fit(np.float64("nan"), 1.0, 0.0, 3.0)


@unittest.skipIf(da is None, "dask is not installed (Debian: python3-dask)")
class Dask(unittest.TestCase):
    def test_chunk_by_chunk_gives_the_array_results(self):
        x = np.linspace(-3, 5, 1000).reshape(40, 25)
        lazy = da.from_array(x, chunks=(7, 10))
        for m in ("cdf", "sf", "pdf", "normal_score"):
            with self.subTest(method=m):
                got = getattr(SU, m)(lazy)
                self.assertIsInstance(got, da.Array)
                self.assertEqual(got.chunks, lazy.chunks)
                np.testing.assert_array_equal(got.compute(),
                                              getattr(SU, m)(x))
        p = da.from_array(np.linspace(0, 1, 101), chunks=25)
        np.testing.assert_array_equal(SU.ppf(p).compute(),
                                      SU.ppf(np.linspace(0, 1, 101)))

    def test_with_processes_the_curve_travels_by_pickle(self):
        x = da.from_array(np.linspace(-1, 1, 64), chunks=16)
        got = SU.cdf(x).compute(scheduler="synchronous")
        np.testing.assert_array_equal(got, SU.cdf(np.linspace(-1, 1, 64)))
        import pickle
        self.assertEqual(pickle.loads(pickle.dumps(SU)), SU)

    def test_each_block_runs_on_one_library_thread_unless_asked(self):
        import korvath._curve as curve_module
        seen = []
        real_apply = curve_module._korvath_array_call

        def recording():
            apply = real_apply()

            def call(*args):
                seen.append(args[-1])
                return apply(*args)
            return call
        x = da.from_array(np.linspace(-1, 1, 4000), chunks=1000)
        curve_module._korvath_array_call = recording
        try:
            SU.cdf(x).compute(scheduler="threads")
            # (Dask also calls once on an empty block for the result type)
            self.assertGreaterEqual(len(seen), 4)
            self.assertEqual(set(seen), {1})
            seen.clear()
            SU.cdf(x, threads=3).compute(scheduler="threads")
            self.assertEqual(set(seen), {3})
        finally:
            curve_module._korvath_array_call = real_apply

    def test_a_dask_array_of_strings_is_refused(self):
        with self.assertRaises(TypeError):
            SU.cdf(da.from_array(np.array(["1", "2"]), chunks=1))


if __name__ == "__main__":
    unittest.main()
