"""Finding the shared library: KORVATH_LIBRARY, the package directory, the
loader's search path, and the error that names all three."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import korvath
from korvath import _library

PACKAGE_SOURCE = os.path.dirname(os.path.abspath(korvath.__file__))
PROGRAM = "import korvath; print(korvath.fit(1, 2, 0.5, 4))"


class LibraryLookup(unittest.TestCase):
    def setUp(self):
        # the library these tests load, wherever it was found
        self.built = _library.library()._name
        self.root = tempfile.mkdtemp(prefix="korvath-loading-")
        self.addCleanup(shutil.rmtree, self.root)
        # a copy of the package with nothing next to it
        self.package = os.path.join(self.root, "site", "korvath")
        shutil.copytree(PACKAGE_SOURCE, self.package,
                        ignore=shutil.ignore_patterns("__pycache__", "*.so*",
                                                      "*.dylib", "*.dll"))

    def run_host(self, **extra_env):
        env = {k: v for k, v in os.environ.items()
               if k not in ("KORVATH_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
        env.update(PYTHONPATH=os.path.dirname(self.package),
                   PYTHONDONTWRITEBYTECODE="1", **extra_env)
        return subprocess.run([sys.executable, "-c", PROGRAM], env=env,
                              cwd=self.root, capture_output=True, text=True,
                              timeout=60)

    def assertLoads(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("SU curve: gamma=-1.1914"),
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
        env = {k: v for k, v in os.environ.items() if k != "KORVATH_LIBRARY"}
        env["PYTHONPATH"] = os.path.dirname(self.package)
        result = subprocess.run([sys.executable, "-c", "import korvath"], env=env,
                                cwd=self.root, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_environment_variable(self):
        self.assertLoads(self.run_host(KORVATH_LIBRARY=self.built))

    def test_environment_variable_naming_no_library_is_an_error(self):
        # also when a good copy lies next to the package: the variable wins
        shutil.copy(self.built, os.path.join(self.package, "libkorvath.so"))
        missing = os.path.join(self.root, "no-such-libkorvath.so")
        result = self.run_host(KORVATH_LIBRARY=missing)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(missing, result.stderr)
        self.assertNamesAllThreePlaces(result.stderr)

    def test_next_to_the_package(self):
        shutil.copy(self.built, os.path.join(self.package, "libkorvath.so"))
        self.assertLoads(self.run_host())

    @unittest.skipUnless(sys.platform.startswith("linux"), "LD_LIBRARY_PATH")
    def test_loader_search_path(self):
        lib_dir = os.path.join(self.root, "lib")
        os.mkdir(lib_dir)
        shutil.copy(self.built, os.path.join(lib_dir, "libkorvath.so.1"))
        self.assertLoads(self.run_host(LD_LIBRARY_PATH=lib_dir))

    def test_a_library_without_the_routines_is_refused(self):
        # libm loads, but it is not the Korvath library
        result = self.run_host(KORVATH_LIBRARY="libm.so.6")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("jnsn_", result.stderr)


if __name__ == "__main__":
    unittest.main()
