# SPDX-License-Identifier: MIT
"""The build step of ``pip install .``: the two libraries and the compiled
helper are built by CMake, from the top of this source tree, and installed
into the package as ``cmake --install <build> --component python`` installs
them; setuptools then packs the package with them.

pyproject.toml (at the top of the tree) names these commands; the version is
the one of CMake's project(), read from CMakeLists.txt, so that the project
has one.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools.command.build_py import build_py
from setuptools.command.egg_info import egg_info

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def _project_version():
    with open(os.path.join(TOP, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9][0-9.]*)",
                          f.read())
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(... VERSION ...)")
    return found.group(1)


VERSION = _project_version()


class BuildWithCMake(build_py):
    """build_py, and then the CMake build of the libraries, installed into
    the built package (component python)."""

    def run(self):
        super().run()
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("building korvath needs CMake (Debian: cmake)")
        package = os.path.join(os.path.abspath(self.build_lib), "korvath")
        work = os.path.abspath(os.path.join(self.build_lib, os.pardir,
                                            "korvath-cmake"))
        os.makedirs(work, exist_ok=True)
        build = os.path.join(work, "build")
        # A fresh staging directory inside the build area: the install
        # writes nowhere else, whatever the cache held.
        stage = tempfile.mkdtemp(prefix="stage-", dir=work)
        try:
            jobs = str(os.cpu_count() or 2)
            self._run([cmake, "-S", TOP, "-B", build,
                       "-DCMAKE_BUILD_TYPE=Release",
                       "-DKORVATH_BUILD_TESTS=OFF",
                       "-DKORVATH_BUILD_EXAMPLES=OFF",
                       "-DKORVATH_BUILD_BENCH=OFF",
                       f"-DKORVATH_PYTHON_DIR={stage}",
                       f"-DPython3_EXECUTABLE={sys.executable}"])
            self._run([cmake, "--build", build, "-j", jobs])
            self._run([cmake, "--install", build, "--component", "python"])
            staged = os.path.join(stage, "korvath")
            # a wheel holds no symbolic links: each library once, under the
            # name the loader asks for (libkorvath.so.1, the SONAME that
            # the curve library's $ORIGIN path finds)
            targets = {os.readlink(os.path.join(staged, name))
                       for name in os.listdir(staged)
                       if os.path.islink(os.path.join(staged, name))}
            for name in os.listdir(staged):
                if name in targets or (name.endswith(".py") and
                                       name != "_version.py"):
                    continue  # build_py copied the sources
                shutil.copyfile(os.path.join(staged, name),
                                os.path.join(package, name))
        finally:
            shutil.rmtree(stage, ignore_errors=True)

    def _run(self, command):
        self.announce(" ".join(command), level=2)
        subprocess.run(command, check=True)


class EggInfoInBuild(egg_info):
    """egg_info, whose metadata directory goes under build/ (ignored by
    version control) rather than beside the package sources."""

    def finalize_options(self):
        if self.egg_base is None:
            self.egg_base = os.path.join("build", "python-egg-info")
            os.makedirs(self.egg_base, exist_ok=True)
        super().finalize_options()


try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:  # without wheel there is no wheel to build: say so
    raise SystemExit(
        "korvath: building the package needs the wheel package (Debian's "
        "python3-wheel; use /usr/bin/python3, or install setuptools and wheel "
        "into this Python)") from None
else:
    class PlatformWheel(bdist_wheel):
        """A wheel of this platform and interpreter: the package carries
        compiled libraries."""

        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False
