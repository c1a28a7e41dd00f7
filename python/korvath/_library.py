"""Finding and loading the Korvath shared library, and its routine signatures.

The library is looked for in three places, in this order:

1. the file named by the environment variable ``KORVATH_LIBRARY``; when the
   variable is set, no other place is tried, so a wrong path is reported
   rather than silently replaced by another copy of the library;
2. the package directory itself (a copy of the library next to
   ``__init__.py``);
3. the dynamic loader's own search path (``LD_LIBRARY_PATH``, the loader
   cache and the system directories, or their equivalents).
"""

import ctypes
import os
import sys
import threading

ENV_VAR = "KORVATH_LIBRARY"
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

if sys.platform.startswith("win"):
    _FILE_NAMES = ("korvath.dll", "libkorvath.dll")
elif sys.platform == "darwin":
    _FILE_NAMES = ("libkorvath.dylib", "libkorvath.1.dylib")
else:
    _FILE_NAMES = ("libkorvath.so", "libkorvath.so.1")
# The loader is asked for the versioned name first: that is the name an
# installed runtime package provides.
_LOADER_NAMES = tuple(reversed(_FILE_NAMES))


class LibraryNotFoundError(OSError):
    """The Korvath shared library could not be found or loaded."""


_F = ctypes.POINTER(ctypes.c_float)
_I = ctypes.POINTER(ctypes.c_int32)

_SIGNATURES = {
    # mean, sd, skew, kurt, curve_type, gamma, delta, lambda, xi, fault
    "jnsn_": [_F, _F, _F, _F, _I, _F, _F, _F, _F, _I],
    # gamma, delta, moments[6], fault
    "mom_": [_F, _F, _F, _I],
    # mean, sd, skew, kurt, gamma, delta, lambda, xi, fault
    "sbfit_": [_F, _F, _F, _F, _F, _F, _F, _F, _I],
    # x out, z, curve_type, gamma, delta, lambda, xi, fault
    "subajv_": [_F, _F, _I, _F, _F, _F, _F, _I],
    # z out, x, curve_type, gamma, delta, lambda, xi, fault
    "subsnv_": [_F, _F, _I, _F, _F, _F, _F, _I],
    # mean, sd, skew, kurt, gamma, delta, lambda, xi
    "sufit_": [_F, _F, _F, _F, _F, _F, _F, _F],
}


def _bind(handle):
    for name, argtypes in _SIGNATURES.items():
        routine = getattr(handle, name)  # AttributeError: not this library
        routine.argtypes = argtypes
        routine.restype = None
    return handle


def _try(name_or_path):
    """Loads and binds one candidate; returns (handle, None) or (None, why)."""
    try:
        return _bind(ctypes.CDLL(name_or_path)), None
    except (OSError, AttributeError) as exc:
        return None, str(exc) or type(exc).__name__


def _places_text(env_note, package_note, loader_note):
    return (
        "cannot load the Korvath shared library. It is looked for in three "
        "places:\n"
        f"  1. the environment variable {ENV_VAR}: {env_note}\n"
        f"  2. next to the package, in {PACKAGE_DIR}: {package_note}\n"
        f"  3. the loader's search path (LD_LIBRARY_PATH and the system "
        f"library directories) under the names {', '.join(_LOADER_NAMES)}: "
        f"{loader_note}\n"
        f"Build the library (cmake --build) and set {ENV_VAR} to the path of "
        f"{_FILE_NAMES[0]}, or copy it into the package directory."
    )


def load(environ=None):
    """Finds, loads and binds the library; raises LibraryNotFoundError."""
    environ = os.environ if environ is None else environ
    skipped = "not tried"

    path = environ.get(ENV_VAR)
    if path:
        handle, why = _try(path)
        if handle is not None:
            return handle
        raise LibraryNotFoundError(
            _places_text(f"set to {path!r}, which could not be loaded ({why})",
                         skipped + f" because {ENV_VAR} is set", skipped))
    env_note = "not set"

    package_notes = []
    for name in _FILE_NAMES:
        candidate = os.path.join(PACKAGE_DIR, name)
        if not os.path.exists(candidate):
            continue
        handle, why = _try(candidate)
        if handle is not None:
            return handle
        package_notes.append(f"{name} could not be loaded ({why})")
    package_note = "; ".join(package_notes) or \
        f"no {' or '.join(_FILE_NAMES)} there"

    loader_notes = []
    for name in _LOADER_NAMES:
        handle, why = _try(name)
        if handle is not None:
            return handle
        loader_notes.append(why)
    loader_note = "not found (" + "; ".join(loader_notes) + ")"

    raise LibraryNotFoundError(_places_text(env_note, package_note, loader_note))


_lock = threading.Lock()
_handle = None


def library():
    """The loaded library, loaded on first use and kept for the process."""
    global _handle
    if _handle is None:
        with _lock:
            if _handle is None:
                _handle = load()
    return _handle
