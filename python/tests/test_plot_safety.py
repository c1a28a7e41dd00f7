# SPDX-License-Identifier: MIT
"""plot_fit writes what was asked and nothing else, as the korvath command
does: a picture format from the name's extension, never through a symbolic
link or onto a directory or device, a new file renamed onto the target once
complete; data that are not finite are refused under nan_policy="raise"; the
histogram of data near the largest doubles keeps its bars."""
import os
import tempfile
import unittest

import numpy as np

import korvath

try:
    import matplotlib  # noqa: F401
    HAVE_MATPLOTLIB = True
except ImportError:
    HAVE_MATPLOTLIB = False


@unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not installed")
class PlotTargets(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.x = np.random.default_rng(3).normal(10.0, 2.0, 300)
        self.curve = korvath.fit_data(self.x).curve

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_formats_from_the_extension(self):
        for ext, magic in ((".png", b"\x89PNG"), (".SVG", b"<?xml"),
                           (".pdf", b"%PDF")):
            out = self.path("fit" + ext)
            korvath.plot_fit(self.curve, self.x, out)
            with open(out, "rb") as f:
                self.assertTrue(f.read(8).startswith(magic), ext)
        for name in ("other.jpg", "other", "other.png.txt"):
            with self.assertRaisesRegex(ValueError, r"\.png, \.svg or \.pdf"):
                korvath.plot_fit(self.curve, self.x, self.path(name))
            self.assertFalse(os.path.exists(self.path(name)))
            self.assertFalse(os.path.exists(self.path("other.png")))

    def test_links_directories_and_devices_are_refused(self):
        target = self.path("target.txt")
        with open(target, "w") as f:
            f.write("keep me")
        link = self.path("link.png")
        os.symlink(target, link)
        directory = self.path("dir.png")
        os.mkdir(directory)
        for out in (link, directory):
            with self.assertRaisesRegex(ValueError, "regular file"):
                korvath.plot_fit(self.curve, self.x, out)
        with open(target) as f:
            self.assertEqual(f.read(), "keep me")
        self.assertTrue(os.path.isdir(directory))

    def test_the_target_is_replaced_whole_and_no_temporary_is_left(self):
        out = self.path("picture.png")
        with open(out, "w") as f:
            f.write("old")
        os.chmod(out, 0o640)
        korvath.plot_fit(self.curve, self.x, out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(4), b"\x89PNG")
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["picture.png"])

    def test_values_that_are_not_finite_are_refused(self):
        for bad in (np.nan, np.inf):
            with self.assertRaisesRegex(korvath.KorvathError, "value 300 is"):
                korvath.plot_fit(self.curve, np.r_[self.x, bad])
        korvath.plot_fit(self.curve, np.r_[self.x, np.nan], nan_policy="omit")

    def test_bars_near_the_largest_doubles(self):
        x = 3e306 * np.random.default_rng(4).normal(size=200)
        curve = korvath.fit_data(x).curve
        fig = korvath.plot_fit(curve, x)
        heights = [p.get_height() for p in fig.axes[0].patches]
        self.assertGreater(max(heights), 0)
        self.assertTrue(np.all(np.isfinite(heights)))


class Warnings(unittest.TestCase):
    def test_a_bound_inside_the_data_reaches_the_user(self):
        x = np.loadtxt(os.path.join(os.path.dirname(__file__), os.pardir,
                                    os.pardir, "data", "rivers.csv"),
                       skiprows=1)
        with self.assertWarns(korvath.BoundInsideDataWarning) as w:
            fit = korvath.fit_data(x, method="percentiles")
        self.assertEqual(w.warning.below, fit.below)
        self.assertGreater(fit.below, 0)
        self.assertIn("lower bound", str(w.warning))


class Arguments(unittest.TestCase):
    def test_zero_dimensional_arrays_are_numbers(self):
        self.assertEqual(korvath.fit(np.array(0.0), 1.0, 0.5, 4.0),
                         korvath.fit(0.0, 1.0, 0.5, 4.0))

    def test_threads_are_checked_for_one_fit_too(self):
        for f in (korvath.fit, korvath.fit_exact):
            with self.assertRaisesRegex(ValueError, "threads = -1"):
                f(0.0, 1.0, 0.5, 4.0, threads=-1)

    def test_a_huge_moment_order_is_a_value_error(self):
        curve = korvath.fit(0.0, 1.0, 0.5, 4.0)
        with self.assertRaisesRegex(ValueError, "order = 100000000000000000000"):
            curve.moment(10 ** 20)


if __name__ == "__main__":
    unittest.main()
