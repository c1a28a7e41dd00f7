# SPDX-License-Identifier: MIT
"""Installs the package with pip, as a newcomer would, into a fresh virtual
environment without the network: a clean copy of the source tree (its files
under version control, and new ones not ignored), `python3 -m venv
--system-site-packages`, `pip install --no-build-isolation --no-index .`;
then imports it from another directory and checks that the libraries come
from the installed package. Exits 77 (skipped) without venv, pip, wheel or
git.

usage: check_pip_install.py SOURCE_DIR WORK_DIR
"""

import os
import shutil
import subprocess
import sys

source, work = (os.path.abspath(a) for a in sys.argv[1:3])
python = "/usr/bin/python3"
for module in ("venv", "pip", "wheel", "setuptools"):
    if subprocess.run([python, "-c", f"import {module}"],
                      capture_output=True).returncode:
        print(f"skipped: {python} has no {module} (Debian: python3-{module})")
        sys.exit(77)
if shutil.which("git") is None:
    print("skipped: git is needed for the clean copy of the tree")
    sys.exit(77)

shutil.rmtree(work, ignore_errors=True)
tree = os.path.join(work, "tree")
os.makedirs(tree)
listed = subprocess.run(
    ["git", "-C", source, "ls-files", "-z", "--cached", "--others",
     "--exclude-standard"], check=True, capture_output=True).stdout
for name in filter(None, listed.decode().split("\0")):
    path = os.path.join(source, name)
    if name.startswith("build/") or not os.path.isfile(path):
        continue  # a build area, or a file removed in the work tree
    os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
    shutil.copy2(path, os.path.join(tree, name))

venv = os.path.join(work, "venv")
subprocess.run([python, "-m", "venv", "--system-site-packages", venv],
               check=True)
interpreter = os.path.join(venv, "bin", "python")
env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work,
       "PIP_NO_INPUT": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
subprocess.run([interpreter, "-m", "pip", "install", "--no-build-isolation",
                "--no-index", "."], cwd=tree, env=env, check=True)

# the build leaves nothing beside the sources that version control would see
built = [name for name in os.listdir(os.path.join(tree, "python"))
         if name.endswith(".egg-info")]
if built:
    sys.exit(f"pip left {built} in python/ of the tree")

program = """
import os, korvath
from korvath import _library
print(korvath.__version__)
print(korvath.fit(1.0, 2.0, 0.5, 4.0))
print(os.path.dirname(os.path.realpath(korvath.__file__)))
print(_library.library()._name)
"""
outside = os.path.join(work, "elsewhere")
os.makedirs(outside)
result = subprocess.run([interpreter, "-c", program], cwd=outside,
                        env={"PATH": "/usr/bin:/bin"}, capture_output=True,
                        text=True)
print(result.stdout, result.stderr, sep="")
if result.returncode:
    sys.exit("the pip-installed package does not import")
version, curve, package, loaded = result.stdout.strip().splitlines()[-4:]
if not package.startswith(os.path.realpath(venv)):
    sys.exit(f"korvath was imported from {package}, not from the venv")
if os.path.dirname(os.path.realpath(loaded)) != package:
    sys.exit(f"the library came from {loaded}, not from {package}")
expected = os.environ.get("KORVATH_PROJECT_VERSION")
if expected and version != expected:
    sys.exit(f"korvath.__version__ is {version}, the project's {expected}")
print("pip installs the package into a fresh virtual environment")
