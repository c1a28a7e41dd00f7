# SPDX-License-Identifier: MIT
"""Finding the curve library: KORVATH_LIBRARY (even when empty, the only
place tried), the package directory, the loader's search path, and the error
that names all three."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import korvath
from korvath import _library

from .support import PYTHON, out_of_process_env

PACKAGE_SOURCE = os.path.dirname(os.path.abspath(korvath.__file__))
PROGRAM = ("import korvath, numpy; print(korvath.fit(1, 2, 0.5, 4)); "
           "print(korvath.fit(1, 2, 0.5, 4).cdf(numpy.zeros(2)))")


def core_beside(curves_library):
    """The core library that the curve library was built with: the file
    libkorvath.so.1 beside it (the build tree and an install put it there)."""
    folder = os.path.dirname(os.path.realpath(curves_library))
    return os.path.realpath(os.path.join(folder, "libkorvath.so.1"))


class LibraryLookup(unittest.TestCase):
    def setUp(self):
        self.built = os.path.realpath(_library.library()._name)
        self.core = core_beside(self.built)
        self.root = tempfile.mkdtemp(prefix="korvath-loading-")
        self.addCleanup(shutil.rmtree, self.root)
        # a copy of the package with nothing next to it
        self.package = os.path.join(self.root, "site", "korvath")
        shutil.copytree(PACKAGE_SOURCE, self.package,
                        ignore=shutil.ignore_patterns("__pycache__", "*.so*",
                                                      "*.dylib", "*.dll"))

    def copy_pair(self, folder, curves_name="libkorvath_curves.so"):
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.built, os.path.join(folder, curves_name))
        shutil.copy(self.core, os.path.join(folder, "libkorvath.so.1"))
        return os.path.join(folder, curves_name)

    def run_host(self, **extra_env):
        env = out_of_process_env(PYTHONPATH=os.path.dirname(self.package),
                                 **extra_env)
        return subprocess.run([PYTHON, "-c", PROGRAM], env=env, cwd=self.root,
                              capture_output=True, text=True, timeout=60)

    def assertLoads(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("SU curve: gamma=-1.16911"),
                        result.stdout)

    def assertNamesAllThreePlaces(self, message):
        self.assertIn("KORVATH_LIBRARY", message)
        self.assertIn(f"next to the package, in {self.package}", message)
        self.assertIn("the loader's search path", message)

    def test_not_found_anywhere(self):
        result = self.run_host()
        if result.returncode == 0:
            self.skipTest("a Korvath library is installed on the loader's path")
        self.assertIn("LibraryNotFoundError", result.stderr)
        self.assertIn("KORVATH_LIBRARY: not set", result.stderr)
        self.assertNamesAllThreePlaces(result.stderr)

    def test_import_alone_needs_no_library(self):
        env = out_of_process_env(PYTHONPATH=os.path.dirname(self.package))
        result = subprocess.run([PYTHON, "-c", "import korvath"], env=env,
                                cwd=self.root, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_environment_variable(self):
        self.assertLoads(self.run_host(KORVATH_LIBRARY=self.built))

    def test_the_variable_wins_even_when_wrong_or_empty(self):
        # a good copy lies next to the package, and is not used
        self.copy_pair(self.package)
        missing = os.path.join(self.root, "no-such-libkorvath_curves.so")
        for value, words in ((missing, missing),
                             ("", "set to an empty string")):
            with self.subTest(KORVATH_LIBRARY=value):
                result = self.run_host(KORVATH_LIBRARY=value)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(words, result.stderr)
                self.assertNamesAllThreePlaces(result.stderr)

    def test_next_to_the_package(self):
        self.copy_pair(self.package)
        self.assertLoads(self.run_host())

    @unittest.skipUnless(sys.platform.startswith("linux"), "LD_LIBRARY_PATH")
    def test_loader_search_path(self):
        lib_dir = os.path.join(self.root, "lib")
        self.copy_pair(lib_dir, "libkorvath_curves.so.1")
        self.assertLoads(self.run_host(LD_LIBRARY_PATH=lib_dir))

    def test_a_library_without_the_functions_is_refused(self):
        # libm loads, but it is not the Korvath curve library
        result = self.run_host(KORVATH_LIBRARY="libm.so.6")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not the Korvath curve library", result.stderr)
        self.assertIn("korvath_", result.stderr)


if __name__ == "__main__":
    unittest.main()
