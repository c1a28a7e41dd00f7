# SPDX-License-Identifier: MIT
"""Installs the Python component of a build into a fresh prefix and imports
the package from a clean environment, as a user without the source tree
would: prints where the library was loaded from and fails unless it is the
copy inside the installed package.

usage: check_install.py CMAKE BUILD_DIR PYTHON_DIR WORK_DIR
"""

import os
import shutil
import subprocess
import sys

cmake, build, python_dir, work = sys.argv[1:5]
shutil.rmtree(work, ignore_errors=True)
prefix = os.path.join(work, "prefix")
subprocess.run([cmake, "--install", build, "--component", "python",
                "--prefix", prefix], check=True)
site = python_dir if os.path.isabs(python_dir) else \
    os.path.join(prefix, python_dir)
package = os.path.join(site, "korvath")
print("installed:", sorted(os.listdir(package)))

program = """
import korvath, numpy
from korvath import _library
curve = korvath.fit(1.0, 2.0, 0.5, 4.0)
print(curve)
print(curve.cdf(numpy.array([0.0, 1.0])))
print(_library.library()._name)
"""
# Only what a shell needs; PYTHONPATH names the site directory because a
# temporary prefix is not on sys.path by default.
env = {"PATH": "/usr/bin:/bin", "PYTHONPATH": site,
       "PYTHONDONTWRITEBYTECODE": "1"}
outside = os.path.join(work, "elsewhere")
os.makedirs(outside)
result = subprocess.run(["/usr/bin/python3", "-c", program], env=env,
                        cwd=outside, capture_output=True, text=True)
print(result.stdout, result.stderr, sep="")
if result.returncode != 0:
    sys.exit("the installed package does not import")
loaded = result.stdout.strip().splitlines()[-1]
if os.path.dirname(os.path.realpath(loaded)) != os.path.realpath(package):
    sys.exit(f"the library came from {loaded}, not from {package}")
# the core must come from the package too (the curve library's $ORIGIN)
maps = subprocess.run(
    ["/usr/bin/python3", "-c", program.replace(
        "print(_library.library()._name)",
        "print(open('/proc/self/maps').read())")],
    env=env, cwd=outside, capture_output=True, text=True).stdout
cores = {line.split()[-1] for line in maps.splitlines()
         if "libkorvath.so" in line}
if not cores or any(os.path.dirname(os.path.realpath(c)) !=
                    os.path.realpath(package) for c in cores):
    sys.exit(f"the core library came from {cores}, not from {package}")
print("the installed package works from a clean environment")
