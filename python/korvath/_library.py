# SPDX-License-Identifier: MIT
"""Finding and loading the curve library, and the signatures of its functions.

The package calls libkorvath_curves, which is built on libkorvath (the six
single-precision routines) and needs it at run time. The curve library is
looked for in three places, in this order:

1. the file named by the environment variable ``KORVATH_LIBRARY``; when the
   variable is set, even to an empty string, no other place is tried, so a
   wrong path is reported rather than silently replaced by another copy;
2. the package directory itself (a copy next to ``__init__.py``, as the
   CMake install rule of the package puts it there);
3. the dynamic loader's own search path (``LD_LIBRARY_PATH``, the loader
   cache and the system directories, or their equivalents).

Before a curve library is loaded from a file, a core library lying in the
same directory is loaded first, so that the pair found together is the pair
used; otherwise the curve library's own run-time path finds the core.
"""

import ctypes
import os
import sys
import threading

import numpy

ENV_VAR = "KORVATH_LIBRARY"
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

if sys.platform.startswith("win"):
    _FILE_NAMES = ("korvath_curves.dll", "libkorvath_curves.dll")
    _CORE_NAMES = ("korvath.dll", "libkorvath.dll")
elif sys.platform == "darwin":
    _FILE_NAMES = ("libkorvath_curves.dylib", "libkorvath_curves.1.dylib")
    _CORE_NAMES = ("libkorvath.1.dylib", "libkorvath.dylib")
else:
    _FILE_NAMES = ("libkorvath_curves.so", "libkorvath_curves.so.1")
    _CORE_NAMES = ("libkorvath.so.1", "libkorvath.so")
# The loader is asked for the versioned name first: that is the name an
# installed runtime package provides.
_LOADER_NAMES = tuple(reversed(_FILE_NAMES))


class LibraryNotFoundError(OSError):
    """The Korvath curve library could not be found or loaded."""


# ---- the structures of korvath_curves.h ------------------------------------

class CurveStruct(ctypes.Structure):
    """korvath_curve: the family code and the four double parameters (the
    base of korvath.Curve, which adds the family as a Family)."""

    _fields_ = [("_family", ctypes.c_int32), ("gamma", ctypes.c_double),
                ("delta", ctypes.c_double), ("lambda_", ctypes.c_double),
                ("xi", ctypes.c_double)]


class MomentsStruct(ctypes.Structure):
    """korvath_moments: mean, sd, skew (signed sqrt of beta1), kurt (beta2)."""

    _fields_ = [("mean", ctypes.c_double), ("sd", ctypes.c_double),
                ("skew", ctypes.c_double), ("kurt", ctypes.c_double)]


# KORVATH_MESSAGE_SIZE: the size of the message of every result structure.
MESSAGE_SIZE = 200


class FittedStruct(ctypes.Structure):
    """korvath_fitted: a fit's curve, status, core fault, argument, message."""

    _fields_ = [("curve", CurveStruct), ("status", ctypes.c_int32),
                ("core_fault", ctypes.c_int32), ("argument", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class ExactStruct(ctypes.Structure):
    """korvath_exact: the fitted curve and how the exact fit ended."""

    _fields_ = [("fit", FittedStruct), ("converged", ctypes.c_int32),
                ("iterations", ctypes.c_int32), ("max_error", ctypes.c_double)]


# ---- the structures of korvath_data.h ---------------------------------------

class SampleStruct(ctypes.Structure):
    """korvath_sample: the sample moments, count, range and status."""

    _fields_ = [("moments", MomentsStruct), ("count", ctypes.c_double),
                ("min", ctypes.c_double), ("max", ctypes.c_double),
                ("estimator", ctypes.c_int32), ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class DataFitStruct(ctypes.Structure):
    """korvath_data_fit: a fit from data and what it used."""

    _fields_ = [("curve", CurveStruct), ("status", ctypes.c_int32),
                ("method", ctypes.c_int32), ("core_fault", ctypes.c_int32),
                ("converged", ctypes.c_int32), ("iterations", ctypes.c_int32),
                ("max_error", ctypes.c_double), ("sample", SampleStruct),
                ("z", ctypes.c_double), ("quantiles", ctypes.c_double * 4),
                ("ratio", ctypes.c_double), ("below", ctypes.c_size_t),
                ("above", ctypes.c_size_t),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class GofStruct(ctypes.Structure):
    """korvath_gof: the KS and Anderson-Darling statistics of a sample."""

    _fields_ = [("count", ctypes.c_double), ("ks", ctypes.c_double),
                ("ks_pvalue", ctypes.c_double), ("ad", ctypes.c_double),
                ("ad_pvalue", ctypes.c_double), ("below", ctypes.c_size_t),
                ("above", ctypes.c_size_t), ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class LikelihoodFitStruct(ctypes.Structure):
    """korvath_likelihood_fit: a maximum-likelihood fit, its criteria, the
    estimator and the covariance of (gamma, delta, lambda, xi)."""

    _fields_ = [("fit", DataFitStruct), ("log_likelihood", ctypes.c_double),
                ("aic", ctypes.c_double), ("bic", ctypes.c_double),
                ("parameters", ctypes.c_int32), ("estimator", ctypes.c_int32),
                ("iterations", ctypes.c_int32),
                ("estimated", ctypes.c_int32 * 4),
                ("standard_error", ctypes.c_double * 4),
                ("covariance", ctypes.c_double * 16),
                ("correlation", ctypes.c_double * 16)]


CHOICE_ROWS = 7  # KORVATH_CHOICE_ROWS


class CandidateStruct(ctypes.Structure):
    """korvath_candidate: one row of the choice of family."""

    _fields_ = [("curve", CurveStruct), ("method", ctypes.c_int32),
                ("exact", ctypes.c_int32), ("estimator", ctypes.c_int32),
                ("status", ctypes.c_int32), ("parameters", ctypes.c_int32),
                ("log_likelihood", ctypes.c_double), ("aic", ctypes.c_double),
                ("bic", ctypes.c_double), ("ks", ctypes.c_double),
                ("ad", ctypes.c_double), ("below", ctypes.c_size_t),
                ("above", ctypes.c_size_t),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class ChoiceStruct(ctypes.Structure):
    """korvath_choice: the table of fits and the chosen likelihood fit."""

    _fields_ = [("criterion", ctypes.c_int32), ("chosen", ctypes.c_int32),
                ("rows", ctypes.c_int32),
                ("table", CandidateStruct * CHOICE_ROWS),
                ("best", LikelihoodFitStruct), ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class MethodStruct(ctypes.Structure):
    """korvath_method: how the bootstrap refits each resample."""

    _fields_ = [("method", ctypes.c_int32), ("exact", ctypes.c_int32),
                ("family", ctypes.c_int32), ("z", ctypes.c_double),
                ("lower", ctypes.c_double), ("upper", ctypes.c_double)]


class BootstrapStruct(ctypes.Structure):
    """korvath_bootstrap: the fit, its statistics and their p-values."""

    _fields_ = [("curve", CurveStruct), ("ks", ctypes.c_double),
                ("ad", ctypes.c_double), ("ks_pvalue", ctypes.c_double),
                ("ad_pvalue", ctypes.c_double),
                ("replicates", ctypes.c_size_t), ("failed", ctypes.c_size_t),
                ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


# ---- the structures of korvath_data.h: normality, the transformation to
# normality, capability ------------------------------------------------------

class NormalityStruct(ctypes.Structure):
    """korvath_normality: the Anderson-Darling test of normality with the
    mean and sd estimated (A^2, A* and the p-value)."""

    _fields_ = [("count", ctypes.c_double), ("mean", ctypes.c_double),
                ("sd", ctypes.c_double), ("ad", ctypes.c_double),
                ("ad_modified", ctypes.c_double), ("pvalue", ctypes.c_double),
                ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class TransformRowStruct(ctypes.Structure):
    """korvath_transform_row: one candidate of the transformation's search."""

    _fields_ = [("z", ctypes.c_double), ("curve", CurveStruct),
                ("valid", ctypes.c_int32), ("status", ctypes.c_int32),
                ("ad", ctypes.c_double), ("pvalue", ctypes.c_double)]


class TransformationStruct(ctypes.Structure):
    """korvath_transformation: the transformation to normality kept by the
    search, the tests before and after it, and what the search found."""

    _fields_ = [("curve", CurveStruct), ("z", ctypes.c_double),
                ("criterion", ctypes.c_double),
                ("ad_before", ctypes.c_double), ("p_before", ctypes.c_double),
                ("ad_after", ctypes.c_double), ("p_after", ctypes.c_double),
                ("adequate", ctypes.c_int32), ("needed", ctypes.c_int32),
                ("candidates", ctypes.c_size_t), ("valid", ctypes.c_size_t),
                ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class CapabilityStruct(ctypes.Structure):
    """korvath_capability: the capability indices by the percentile method
    and on the transformed scale, and the expected and observed parts per
    million beyond the limits."""

    _fields_ = [(name, ctypes.c_double) for name in (
        "lsl", "usl", "target", "x_lower", "x_median", "x_upper", "pp",
        "ppk", "ppl", "ppu", "ppm", "z_lsl", "z_usl", "score_mean",
        "score_sd", "t_pp", "t_ppk", "t_ppl", "t_ppu", "ppm_below",
        "ppm_above", "ppm_outside", "observed_below", "observed_above",
        "observed_outside", "count")] + [
        ("status", ctypes.c_int32),
        ("message", ctypes.c_char * MESSAGE_SIZE)]


# KORVATH_PICTURE_BINS, KORVATH_PICTURE_GRID, KORVATH_PICTURE_POINTS: the
# most histogram bins, the density points and the most probability-plot
# points of a fit's picture.
PICTURE_BINS, PICTURE_GRID, PICTURE_POINTS = 400, 400, 2000


class PictureStruct(ctypes.Structure):
    """korvath_picture: the numbers of a fit's picture (the histogram, the
    density over the data's range, the normal probability plot)."""

    _fields_ = [("bins", ctypes.c_size_t),
                ("edges", ctypes.c_double * (PICTURE_BINS + 1)),
                ("counts", ctypes.c_double * PICTURE_BINS),
                ("grid", ctypes.c_double * PICTURE_GRID),
                ("density", ctypes.c_double * PICTURE_GRID),
                ("points", ctypes.c_size_t),
                ("expected", ctypes.c_double * PICTURE_POINTS),
                ("scores", ctypes.c_double * PICTURE_POINTS),
                ("below", ctypes.c_size_t), ("above", ctypes.c_size_t),
                ("lower", ctypes.c_double), ("upper", ctypes.c_double),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


def _exact_dtype():
    """The NumPy record type with the memory layout of korvath_exact, so that
    the batch fit writes straight into an array of records."""
    base = ExactStruct.fit.offset + FittedStruct.curve.offset
    fields = {
        "family": (ctypes.c_int32, base + CurveStruct._family.offset),
        "gamma": (ctypes.c_double, base + CurveStruct.gamma.offset),
        "delta": (ctypes.c_double, base + CurveStruct.delta.offset),
        "lambda_": (ctypes.c_double, base + CurveStruct.lambda_.offset),
        "xi": (ctypes.c_double, base + CurveStruct.xi.offset),
        "status": (ctypes.c_int32,
                   ExactStruct.fit.offset + FittedStruct.status.offset),
        "core_fault": (ctypes.c_int32,
                       ExactStruct.fit.offset + FittedStruct.core_fault.offset),
        "argument": (ctypes.c_int32,
                     ExactStruct.fit.offset + FittedStruct.argument.offset),
        "message": ((ctypes.c_char * MESSAGE_SIZE),
                    ExactStruct.fit.offset + FittedStruct.message.offset),
        "converged": (ctypes.c_int32, ExactStruct.converged.offset),
        "iterations": (ctypes.c_int32, ExactStruct.iterations.offset),
        "max_error": (ctypes.c_double, ExactStruct.max_error.offset),
    }
    codes = {ctypes.c_int32: "<i4", ctypes.c_double: "<f8"}
    if sys.byteorder == "big":
        codes = {k: ">" + v[1:] for k, v in codes.items()}
    names, formats, offsets = [], [], []
    for name, (ctype, offset) in fields.items():
        names.append(name)
        formats.append(codes.get(ctype, f"S{MESSAGE_SIZE}"))
        offsets.append(offset)
    return numpy.dtype({"names": names, "formats": formats,
                        "offsets": offsets,
                        "itemsize": ctypes.sizeof(ExactStruct)})


# ---- signatures: one table, each C function declared once ---------------

_P = ctypes.c_void_p  # pointers other than the curve are passed as addresses
_C = ctypes.POINTER(CurveStruct)  # a Curve is passed itself
_D = ctypes.c_double
_N = ctypes.c_size_t
_INT = ctypes.c_int
_TEXT = ctypes.c_char_p
_U64 = ctypes.c_uint64

# name: (argument types, result type, required). A required function is in
# every curve library (one without it is not the Korvath curve library); the
# others (korvath_data.h and the newer ones) are bound where the library has
# them, so that an older library still serves the rest (their call then says
# what is missing, see function()).
_SIGNATURES = {
    "korvath_status_text": ([_INT], _TEXT, True),
    "korvath_family_name": ([ctypes.c_int32], _TEXT, True),
    "korvath_array_function_name": ([_N], _TEXT, True),
    "korvath_array_call": ([_P, _C, _P, _P, _N, _INT], _INT, True),
    # newer than the rest of korvath_curves.h
    "korvath_array_call_curves": ([_P, _P, _P, _P, _N, _INT, _P], _INT,
                                  False),
    "korvath_curve_check": ([_C, _P, _N], _INT, True),
    "korvath_normal_cdf": ([_D], _D, True),
    "korvath_normal_sf": ([_D], _D, True),
    "korvath_normal_logcdf": ([_D], _D, True),
    "korvath_normal_quantile": ([_D], _D, True),
    "korvath_curve_moments": ([_C, _P], _INT, True),
    "korvath_fit": ([_D, _D, _D, _D, _P], _INT, True),
    "korvath_fit3": ([_D, _D, _D, _P], _INT, True),
    "korvath_fit_su": ([_D, _D, _D, _D, _P], _INT, True),
    "korvath_fit_sb": ([_D, _D, _D, _D, _P], _INT, True),
    "korvath_fit_exact": ([_D, _D, _D, _D, _P], _INT, True),
    "korvath_fit_exact_many": ([_P, _P, _P, _P, _P, _N, _INT], _INT,
                               True),
    "korvath_lognormal_kurt": ([_D], _D, True),
    "korvath_set_threads": ([_INT], _INT, True),
    "korvath_threads": ([], _INT, True),
    "korvath_simd": ([], _TEXT, True),
    # the SB moments of the package: gamma, delta, moments[6], fault (all by
    # reference)
    "korvath_sb_moments": ([_D, _D, _P, _P, ctypes.c_size_t], _INT, False),
    # korvath_data.h
    "korvath_sample_moments": ([_P, _P, _N, _INT, _P], _INT, False),
    "korvath_sample_quantiles": ([_P, _N, _P, _P, _N, _P], _INT, False),
    "korvath_fit_data_moments": ([_P, _P, _N, _INT, _INT, _P], _INT, False),
    "korvath_fit_data_percentiles": ([_P, _N, _D, _P, _P], _INT, False),
    "korvath_goodness_of_fit": ([_C, _P, _N, _INT, _P, _P], _INT, False),
    "korvath_log_likelihood": ([_C, _P, _P, _N, _P], _INT, False),
    "korvath_fit_mle": ([_P, _N, _INT, _P, _P], _INT, False),
    "korvath_fit_mle_known": ([_P, _N, _INT, _D, _D, _P], _INT, False),
    "korvath_threshold_range": ([_P, _N, _D, _P, _P], _INT, False),
    "korvath_quantile_intervals": ([_P, _P, _N, _D, _P, _P, _P], _INT,
                                   False),
    "korvath_choose_family": ([_P, _N, _INT, _P, _P], _INT, False),
    "korvath_bootstrap_fit": ([_P, _N, _P, _N, _U64, _INT, _P, _N, _D, _P,
                               _P, _P], _INT, False),
    "korvath_picture_numbers": ([_C, _P, _N, _P, _P], _INT, False),
    "korvath_normality_test": ([_P, _N, _P, _P], _INT, False),
    "korvath_johnson_transform": ([_P, _N, _D, _D, _D, _D, _P, _P, _N, _P],
                                  _INT, False),
    "korvath_process_capability": ([_C, _P, _N, _D, _D, _D, _P], _INT,
                                   False),
    "korvath_capability_intervals": ([_P, _D, _D, _D, _D, _P, _P, _P], _INT,
                                     False),
    "korvath_bootstrap_capability": ([_P, _N, _P, _N, _U64, _INT, _D, _D, _D,
                                      _D, _P, _P, _P], _INT, False),
}
# Every array function (korvath_array_function_name lists them) has the
# signature of korvath_array_function.
_ARRAY_SIGNATURE = ([_C, _P, _P, _N], _INT, True)

# The fits are short and their work is bounded: they are called without
# releasing the interpreter lock, which saves a little of each call.
_HOLDING_THE_LOCK = ("korvath_fit", "korvath_fit3", "korvath_fit_su",
                     "korvath_fit_sb", "korvath_fit_exact")


def _names(function):
    """The static strings function(0), function(1), ... up to the first
    NULL, decoded."""
    names = []
    while True:
        name = function(len(names))
        if name is None:
            return tuple(names)
        names.append(name.decode("ascii"))


def _declare(routine, signature):
    routine.argtypes, routine.restype = signature[0], signature[1]


def _bind(handle):
    holding = ctypes.PyDLL(handle._name, handle=handle._handle)
    for name, signature in _SIGNATURES.items():
        if not signature[2] and not hasattr(handle, name):
            continue
        routine = getattr(handle, name)  # AttributeError: not this library
        if name in _HOLDING_THE_LOCK:
            routine = getattr(holding, name)
            setattr(handle, name, routine)
        _declare(routine, signature)
    # What the library publishes, read once: the names of its array
    # functions, the names of its families (by code) and the words of its
    # status codes.
    handle.array_functions = _names(handle.korvath_array_function_name)
    for name in handle.array_functions:
        _declare(getattr(handle, "korvath_" + name), _ARRAY_SIGNATURE)
    handle.family_names = {}
    for code in range(FAMILY_CODES):
        name = handle.korvath_family_name(code)
        if name is not None:
            handle.family_names[code] = name.decode("ascii")
    unknown = handle.korvath_status_text(-1)
    handle.status_texts = {}
    for code in range(STATUS_CODES):
        text = handle.korvath_status_text(code)
        if text != unknown:
            handle.status_texts[code] = text.decode("utf-8", "replace")
    return handle


# How far the family codes and the status codes are looked for (the
# library's lie well within).
FAMILY_CODES = 64
STATUS_CODES = 256


def _try(name_or_path, preload_core):
    """Loads and binds one candidate; returns (handle, None) or (None, why)."""
    if preload_core:
        folder = os.path.dirname(os.path.abspath(name_or_path))
        for core in _CORE_NAMES:
            core_path = os.path.join(folder, core)
            if os.path.exists(core_path):
                try:
                    ctypes.CDLL(core_path)
                except OSError:
                    pass  # the curve library's own run-time path may serve
                break
    try:
        return _bind(ctypes.CDLL(name_or_path)), None
    except AttributeError as exc:
        return None, (f"it is not the Korvath curve library ({exc})")
    except OSError as exc:
        return None, str(exc) or type(exc).__name__


def _places_text(env_note, package_note, loader_note):
    return (
        "cannot load the Korvath curve library. It is looked for in three "
        "places:\n"
        f"  1. the environment variable {ENV_VAR}: {env_note}\n"
        f"  2. next to the package, in {PACKAGE_DIR}: {package_note}\n"
        f"  3. the loader's search path (LD_LIBRARY_PATH and the system "
        f"library directories) under the names {', '.join(_LOADER_NAMES)}: "
        f"{loader_note}\n"
        f"Build the library (cmake --build) and set {ENV_VAR} to the path of "
        f"{_FILE_NAMES[0]}, or install the package (cmake --install <build> "
        f"--component python), which puts the library inside it."
    )


def load(environ=None):
    """Finds, loads and binds the library; raises LibraryNotFoundError."""
    environ = os.environ if environ is None else environ
    skipped = "not tried"

    if ENV_VAR in environ:
        path = environ[ENV_VAR]
        if path:
            handle, why = _try(path, preload_core=True)
            if handle is not None:
                return handle
            note = f"set to {path!r}, which could not be loaded ({why})"
        else:
            note = "set to an empty string, which names no library"
        raise LibraryNotFoundError(_places_text(
            note, skipped + f" because {ENV_VAR} is set", skipped))
    env_note = "not set"

    package_notes = []
    for name in _FILE_NAMES:
        candidate = os.path.join(PACKAGE_DIR, name)
        if not os.path.exists(candidate):
            continue
        handle, why = _try(candidate, preload_core=True)
        if handle is not None:
            return handle
        package_notes.append(f"{name} could not be loaded ({why})")
    package_note = "; ".join(package_notes) or \
        f"no {' or '.join(_FILE_NAMES)} there"

    loader_notes = []
    for name in _LOADER_NAMES:
        handle, why = _try(name, preload_core=False)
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


def function(name):
    """The bound library function name; a KorvathError when the library in
    use is older than it (a function of korvath_data.h it does not have)."""
    handle = _handle or library()
    routine = getattr(handle, name, None)
    if routine is None or routine.argtypes is None:
        from ._errors import E_ARGUMENT, KorvathError
        raise KorvathError(f"the curve library in use has no {name}: it is "
                           "older than this package", E_ARGUMENT, name)
    return routine


def status_text(status):
    """The library's words for a status code."""
    handle = _handle or library()
    text = handle.status_texts.get(status)
    if text is None:
        text = handle.korvath_status_text(status).decode("utf-8", "replace")
    return text
