# SPDX-License-Identifier: MIT
"""The moment fits: one call of the curve library each, its status turned
into a Curve, a warning or a KorvathError."""

import ctypes
import threading
import warnings
from typing import NamedTuple

import numpy as np

from ._curve import Curve, Family, _FAMILY_OF
from ._errors import (ARGUMENT_NAMES, E_NEGATIVE_KURT, RESULTS, W_SUBSTITUTE,
                      InexactFitWarning, report)
from ._inputs import flag as _flag, is_dask, real_arrays, real_scalar, \
    thread_count
from ._library import MESSAGE_SIZE, ExactStruct, FittedStruct, \
    _exact_dtype, function, library, status_text

_addressof = ctypes.addressof
# KORVATH_EXACT_TOLERANCE of korvath_curves.h, the tolerance of an exact
# fit's converged (for the messages).
EXACT_TOLERANCE = 1e-10
# A Curve is a copy of the korvath_curve at the start of a fit's result.
_new_curve = Curve.from_buffer_copy

# One result structure per thread, made once: a fit is a single library call
# into it (the call releases the interpreter lock, so threads need their own).
_local = threading.local()


# The one-call fits without the fixed cost of a ctypes call, where the
# compiled helper _korvath_fast is installed (inside the package) or on the
# path (a build tree); it calls the library that ctypes loaded.
try:
    from . import _korvath_fast as _fast
except ImportError:
    try:
        import _korvath_fast as _fast
    except ImportError:
        _fast = None

_lib = None


def _loaded():
    """The library, kept here once loaded (a fit is a hot path)."""
    global _lib
    lib = library()
    if _fast is not None:
        address = ctypes.cast
        _fast.bind(address(lib.korvath_fit, ctypes.c_void_p).value,
                   address(lib.korvath_fit3, ctypes.c_void_p).value,
                   address(lib.korvath_fit_exact, ctypes.c_void_p).value)
    _lib = lib
    return _lib


def _fitted_buffer():
    try:
        return _local.fitted
    except AttributeError:
        fitted = FittedStruct()
        _local.fitted = (fitted, _addressof(fitted))
        return _local.fitted


def _exact_buffer():
    try:
        return _local.exact
    except AttributeError:
        exact = ExactStruct()
        _local.exact = (exact, _addressof(exact))
        return _local.exact


def _message(fitted):
    return fitted.message.decode("utf-8", "replace")


_KURT_IS_BETA2 = ("kurt is beta2, the kurtosis that is 3 for the normal "
                  "distribution, not the excess kurtosis")


def _fit_message(status, fitted, three_moment_hint):
    """The words of a fit's status: the library's message; for a negative
    kurt completed with what kurt means and how Python asks for the
    three-moment fit."""
    text = _message(fitted) or status_text(status)
    if status == E_NEGATIVE_KURT:
        if "beta2" not in text:
            text = f"{text}: {_KURT_IS_BETA2}"
        hint = "kurt=None" if three_moment_hint else \
            "korvath.fit(mean, sd, skew, kurt=None)"
        text = (f"{text} ({hint})" if "leave kurt out" in text else
                f"{text}; to fit from mean, sd and skew alone, use {hint}")
    return text


def _outcome(status, fitted, routine, three_moment_hint=False):
    """The curve of a fit whose status is not OK: the substitute, with its
    warning, or the fault raised."""
    curve = _new_curve(fitted) if status == W_SUBSTITUTE else None
    report(status, _fit_message(status, fitted, three_moment_hint), routine,
           argument=fitted.argument, curve=curve, stacklevel=3)
    return curve


# The scalars that go to the library as they are: Python's float and
# NumPy's float64 (a subclass of float, what indexing a float64 array gives).
_FLOATS = (float, np.float64)


def _real(value, name):
    return value if type(value) in _FLOATS else real_scalar(value, name)


def _fit_arrays(mean, sd, skew, kurt, exact, threads):
    """fit() over arrays of moments: fit_exact's ExactFits, with a warning
    for the elements that are substitutes or missed the tolerance."""
    if kurt is None or exact is not True:
        raise TypeError("fit over arrays of moments takes four moments and "
                        "the exact fit (exact=True); call it with scalars "
                        "for kurt=None or exact=False")
    fits = fit_exact(mean, sd, skew, kurt, threads=threads)
    substitutes = int((fits.status == W_SUBSTITUTE).sum())
    if substitutes:
        report(W_SUBSTITUTE, f"{substitutes} of the {fits.status.size} fits "
               "are substitute curves (status 1)", stacklevel=3)
    inexact = int((fits.ok & ~fits.converged).sum())
    if inexact:
        warnings.warn(InexactFitWarning(
            f"{inexact} of the {fits.status.size} exact fits did not meet "
            f"their tolerance ({EXACT_TOLERANCE:g}); see converged and "
            "max_error", fits), stacklevel=3)
    return fits


def _is_array(value):
    return not isinstance(value, (float, int)) and value is not None and \
        (is_dask(value) or np.ndim(value) > 0)


def fit(mean, sd, skew, kurt=None, *, exact=True, threads=0):
    """The Johnson curve with this mean, sd, skewness and kurtosis.

    The curve is the exact fit of ``fit_exact``: the curve of the Johnson
    system with these four moments, in double precision; should that fit miss
    its tolerance (KORVATH_EXACT_TOLERANCE, 1e-10 of the moments), its curve
    comes with an InexactFitWarning. exact=False asks for the moment fit in
    single precision instead (the location and scale in double, so the mean
    and sd are met; its skewness and kurtosis may miss the request by design:
    it fits closed forms near the lognormal line, the normal point and the
    boundary, and substitutes a curve where its fit fails, with a
    SubstituteCurveWarning). With kurt=None the curve is the three-moment fit
    from mean, sd and skew alone (an SL curve, or the normal curve for a
    negligible skewness), whatever ``exact`` says.

    Parameters
    ----------
    mean, sd : float
        The mean and the standard deviation (sd >= 0).
    skew : float
        The skewness, the signed square root of beta1.
    kurt : float or None, optional
        The kurtosis beta2 (3 for the normal distribution, not the excess
        kurtosis); None for the three-moment fit.
    exact : bool, optional
        True (the default): the exact moment fit; False: the moment fit in
        single precision.
    threads : int, optional
        For arrays of moments: the threads of the fits (0, the default: every
        core; a count above the cores this process may use is capped at them).

    Returns
    -------
    Curve or ExactFits
        The curve; given arrays of moments (broadcast together), the
        ExactFits of ``fit_exact`` (``.curves()`` gives an object array of
        Curves, None where a fit failed), with one warning for the elements
        that are substitutes or inexact. No element of an array raises.

    Raises
    ------
    KorvathError
        With the bad argument named in the message and in its ``argument``:
        a negative sd or kurt, moments that no distribution has (kurt below
        skew^2 + 1), a NaN or infinite moment, an sd below the least normal
        double (other than 0), a skew or kurt beyond single precision, a
        number beyond the doubles.

    Examples
    --------
    >>> print(korvath.fit(10.0, 2.0, 0.5, 4.0))
    SU curve: gamma=-1.16911, delta=2.73919, lambda=4.65937, xi=7.80918
    >>> print(korvath.fit(10.0, 2.0, 0.0, 3.0))
    normal curve: mean=10, sd=2
    >>> korvath.fit([0.0, 1e9], 2.0, 0.5, [4.0, 5.0]).family
    array([2, 2], dtype=int32)
    """
    if exact is not True:
        exact = _flag(exact, "exact")
    if threads != 0 or type(threads) is not int:
        thread_count(threads)  # checked for one fit too, though unused
    if type(mean) not in _FLOATS or type(sd) not in _FLOATS or \
            type(skew) not in _FLOATS or \
            (kurt is not None and type(kurt) not in _FLOATS):
        if any(_is_array(v) for v in (mean, sd, skew, kurt)):
            return _fit_arrays(mean, sd, skew, kurt, exact, threads)
    if type(mean) not in _FLOATS:
        mean = real_scalar(mean, "mean")
    if type(sd) not in _FLOATS:
        sd = real_scalar(sd, "sd")
    if type(skew) not in _FLOATS:
        skew = real_scalar(skew, "skew")
    lib = _lib or _loaded()
    if kurt is not None and type(kurt) not in _FLOATS:
        kurt = real_scalar(kurt, "kurt")
    if exact and kurt is not None:
        try:
            buffer, at = _local.exact
        except AttributeError:
            buffer, at = _exact_buffer()
        if _fast is not None:
            result = _fast.fit_exact(Curve, at, mean, sd, skew, kurt)
            if type(result) is tuple:
                if result[1]:
                    return result[0]
                return _inexact(_ExactFit_new(ExactFit, result))
            status = result
        else:
            status = lib.korvath_fit_exact(mean, sd, skew, kurt, at)
        return _inexact(_exact_result(status, buffer, True))
    try:
        fitted, at = _local.fitted
    except AttributeError:
        fitted, at = _fitted_buffer()
    if _fast is not None:
        result = _fast.fit(Curve, at, mean, sd, skew, kurt)
        if type(result) is not int:
            return result
        return _outcome(result, fitted, "korvath_fit", three_moment_hint=True)
    if kurt is None:
        status = lib.korvath_fit3(mean, sd, skew, at)
    else:
        status = lib.korvath_fit(mean, sd, skew, kurt, at)
    if status:
        return _outcome(status, fitted, "korvath_fit", three_moment_hint=True)
    return _new_curve(fitted)


def _fit_family(routine, mean, sd, skew, kurt):
    mean, sd, skew, kurt = (_real(mean, "mean"), _real(sd, "sd"),
                            _real(skew, "skew"), _real(kurt, "kurt"))
    fitted, at = _fitted_buffer()
    status = getattr(library(), routine)(mean, sd, skew, kurt, at)
    if status:
        return _outcome(status, fitted, routine)
    return _new_curve(fitted)


def fit_su(mean, sd, skew, kurt):
    """The SU curve with these four moments (the SU moment fit).

    Parameters
    ----------
    mean, sd, skew, kurt : float
        As for ``fit`` (kurt is beta2).

    Returns
    -------
    Curve
        The SU curve.

    Raises
    ------
    KorvathError
        For moments that the checks of ``fit`` refuse, and when the SU fit
        gives no curve with finite parameters (as for moments with no SU
        curve).

    Examples
    --------
    >>> print(korvath.fit_su(0.0, 1.0, 0.0, 4.0).family)
    SU
    """
    return _fit_family("korvath_fit_su", mean, sd, skew, kurt)


def fit_sb(mean, sd, skew, kurt):
    """The SB curve with these four moments (the SB moment fit).

    Parameters
    ----------
    mean, sd, skew, kurt : float
        As for ``fit`` (kurt is beta2).

    Returns
    -------
    Curve
        The SB curve.

    Raises
    ------
    KorvathError
        For moments that the checks of ``fit`` refuse, and when the SB fit
        fails.

    Examples
    --------
    >>> print(korvath.fit_sb(0.0, 1.0, 0.0, 2.5).family)
    SB
    """
    return _fit_family("korvath_fit_sb", mean, sd, skew, kurt)


# -- the exact fit -------------------------------------------------------------

class ExactFit(NamedTuple):
    """An exactly fitted curve and how the exact fit ended.

    ``converged``: the moments of the curve, computed from its parameters,
    are within KORVATH_EXACT_TOLERANCE (1e-10) of the request: the mean and
    sd within that many sd (the mean in addition within the double rounding
    of its location), the skewness within it, the kurtosis within it of
    itself. ``iterations``: the Newton steps (0 for the closed-form
    families). ``max_error``: the largest of |mean error| / sd,
    |sd error| / sd, |skew error| and |kurt error| / kurt of the returned
    curve. ``substitute``: the library fitted a substitute curve;
    ``message`` says so, or is empty.
    """

    curve: Curve
    converged: bool
    iterations: int
    max_error: float
    substitute: bool = False
    message: str = ""

    @property
    def family(self):
        return self.curve.family


def _exact_result(status, exact, three_moment_hint=False):
    """The ExactFit of a korvath_exact that the library wrote with this
    status; KorvathError for a fault."""
    if status not in RESULTS:
        report(status, _fit_message(status, exact.fit, three_moment_hint),
               "korvath_fit_exact", argument=exact.fit.argument)
    substitute = status == W_SUBSTITUTE
    return _ExactFit_new(ExactFit, (
        _new_curve(exact), exact.converged != 0, exact.iterations,
        exact.max_error, substitute, _message(exact.fit) if substitute
        else ""))


def _exact_one(mean, sd, skew, kurt):
    """One exact fit of checked moments (Python floats)."""
    try:
        exact, at = _local.exact
    except AttributeError:
        exact, at = _exact_buffer()
    lib = _lib or _loaded()
    if _fast is not None:
        result = _fast.fit_exact(Curve, at, mean, sd, skew, kurt)
        if type(result) is tuple:
            return _ExactFit_new(ExactFit, result)
        status = result
    else:
        status = lib.korvath_fit_exact(mean, sd, skew, kurt, at)
    return _exact_result(status, exact)


def fit_exact(mean, sd, skew, kurt, *, threads=0):
    """The Johnson curve with exactly these four moments, and how the fit
    ended.

    The family is the one where the moments lie in the moment plane (SU above
    the lognormal line, SB between it and the boundary kurt = skew^2 + 1, SL on
    the line, the normal curve at the normal point, the two-point curve on the
    boundary); its shape is solved and its location and scale placed in double
    precision. ``fit`` returns the same curve (with a warning should it be
    inexact).

    Parameters
    ----------
    mean, sd, skew, kurt : float or array_like
        As for ``fit`` (kurt is beta2); arrays are broadcast together.
    threads : int, optional
        For arrays: the threads of the fits, 0 (the default) for every core; a
        count above the cores this process may use is capped at them. A
        negative count, or one above 65536, is a ValueError; not an int, a
        TypeError.

    Returns
    -------
    ExactFit or ExactFits
        For scalars an ExactFit (the faults of ``fit`` raise KorvathError);
        for arrays an ExactFits of arrays of the broadcast shape, each element
        with its own status (no element raises).

    Examples
    --------
    >>> result = korvath.fit_exact(0.0, 1.0, 0.5, 4.0)
    >>> result.converged, result.curve.family
    (True, Family.SU)
    >>> korvath.fit_exact([0.0, 0.0], 1.0, 0.5, [4.0, 2.0]).family
    array([2, 3], dtype=int32)
    """
    if threads != 0 or type(threads) is not int:
        thread_count(threads)  # checked for one fit too, though unused
    if type(mean) in _FLOATS and type(sd) in _FLOATS and \
            type(skew) in _FLOATS and type(kurt) in _FLOATS:
        return _exact_one(mean, sd, skew, kurt)
    shape, values = real_arrays((mean, sd, skew, kurt), ARGUMENT_NAMES)
    if shape is None:
        return _exact_one(*values)  # checked scalars
    threads = thread_count(threads)
    n = int(np.prod(shape, dtype=np.int64))
    records = np.zeros(n, dtype=_EXACT_DTYPE())
    status = library().korvath_fit_exact_many(
        *(v.ctypes.data for v in values), records.ctypes.data, n, int(threads))
    if status:
        report(status, None, "korvath_fit_exact_many")
    return ExactFits(records.reshape(shape))


def set_threads(threads):
    """Set the number of threads of the library's calls for the process.

    Parameters
    ----------
    threads : int
        0 for every core the process may run on (the default, unless the
        environment variable KORVATH_THREADS says otherwise), or a count.
        A call's own ``threads=`` takes precedence; each block of a Dask
        array runs on one thread whatever the setting.

    Examples
    --------
    >>> import korvath
    >>> korvath.set_threads(1)
    >>> korvath.threads()
    1
    >>> korvath.set_threads(0)
    """
    # (thread_count refuses what the library would: a negative count.)
    (_lib or _loaded()).korvath_set_threads(thread_count(threads))


def threads():
    """The number of threads a library call from this thread uses now."""
    return (_lib or _loaded()).korvath_threads()


def simd():
    """The instruction set of the array functions' vector kernels on this
    processor: "avx512f", "avx2", "sse2", or "scalar" where there are none
    (or where KORVATH_SIMD=scalar asks for none)."""
    return (_lib or _loaded()).korvath_simd().decode()


_exact_dtype_cache = []


def _EXACT_DTYPE():
    if not _exact_dtype_cache:
        _exact_dtype_cache.append(_exact_dtype())
    return _exact_dtype_cache[0]


class ExactFits:
    """The exact fits of arrays of moments: arrays of the broadcast shape.

    ``family`` (int codes, 0 where the fit failed), ``gamma``, ``delta``,
    ``lambda_``, ``xi`` (NaN where it failed), ``status`` (the library's
    status codes: 0 fitted, 1 a substitute, above 1 a fault), ``ok``
    (status 0 or 1), ``converged``, ``iterations``, ``max_error``.
    ``message(index)`` gives an element's message and ``curve(index)`` its
    Curve (KorvathError for an element that failed).
    """

    def __init__(self, records):
        self._records = records
        self.status = records["status"].copy()
        self.ok = np.isin(self.status, RESULTS)
        failed = ~self.ok
        self.family = np.where(failed, 0, records["family"])
        for name in ("gamma", "delta", "lambda_", "xi"):
            values = records[name].astype(np.float64)
            values[failed] = np.nan
            setattr(self, name, values)
        self.converged = (records["converged"] != 0) & self.ok
        self.iterations = records["iterations"].copy()
        self.max_error = np.where(failed, np.nan, records["max_error"])
        self.shape = records.shape

    def __len__(self):
        return len(self._records)

    def message(self, index):
        """The message of one element (empty for a plain fit)."""
        return self._records["message"][index].decode("utf-8", "replace")

    def curve(self, index):
        """The Curve of one element; KorvathError if its fit failed."""
        record = self._records[index]
        status = int(record["status"])
        if status not in RESULTS:
            report(status, self.message(index), "korvath_fit_exact_many",
                   argument=int(record["argument"]))
        return Curve(_FAMILY_OF[int(record["family"])], float(record["gamma"]),
                     float(record["delta"]), float(record["lambda_"]),
                     float(record["xi"]))

    def curves(self):
        """The Curves, an object ndarray of the fits' shape (None where a fit
        failed)."""
        out = np.empty(self.shape, dtype=object)
        for index in np.ndindex(self.shape):
            out[index] = self.curve(index) if self.ok[index] else None
        return out

    def to_curves(self):
        """The fitted curves as one Curves of the fits' shape, whose
        distribution functions take values broadcast against them in one
        library call (an element whose fit failed is no curve: a call that
        reaches it is a KorvathError naming its index)."""
        from ._curves import CURVE_DTYPE, Curves
        records = np.empty(self.shape, dtype=CURVE_DTYPE)
        records["_family"] = self.family
        for name in ("gamma", "delta", "lambda_", "xi"):
            records[name] = getattr(self, name)
        return Curves._from_records(records)

    def __repr__(self):
        return (f"ExactFits(shape={self.shape}, ok={int(self.ok.sum())}, "
                f"converged={int(self.converged.sum())})")


_ExactFit_new = tuple.__new__


def _inexact(result):
    """The curve of the exact fit behind fit(): a substitute or a fit that
    missed its tolerance comes with its warning."""
    if result.substitute:
        report(W_SUBSTITUTE, result.message, curve=result.curve,
               stacklevel=3)
    if not result.converged:
        warnings.warn(InexactFitWarning(
            f"the exact fit did not meet its tolerance (largest moment error "
            f"{result.max_error:.3g}, tolerance {EXACT_TOLERANCE:g}); its "
            f"closest curve is returned: {result.curve}", result),
            stacklevel=3)
    return result.curve


# -- the SB moments -----------------------------------------------------

def moments_sb(gamma, delta):
    """The first six moments about the origin of the SB curve on (0, 1), as
    the SB moment fit computes them in single precision:
    z = gamma + delta * ln(y / (1 - y)), 0 < y < 1.

    Parameters
    ----------
    gamma, delta : float
        The shape parameters (single precision, as the SB fit uses them).

    Returns
    -------
    tuple of six floats
        E[y], E[y^2], ..., E[y^6].

    Raises
    ------
    KorvathError
        When the moments cannot be computed (gamma / delta above 80, a
        negative delta, or a series that gives no finite, nonzero moments).

    Examples
    --------
    >>> round(korvath.moments_sb(0.0, 1.0)[0], 6)  # symmetric: the mean 1/2
    0.5
    """
    moments = (ctypes.c_double * 6)()
    message = ctypes.create_string_buffer(MESSAGE_SIZE)
    status = function("korvath_sb_moments")(
        _real(gamma, "gamma"), _real(delta, "delta"), moments, message,
        MESSAGE_SIZE)
    if status != 0:
        report(status, message.value.decode(), "mom_")
    return tuple(moments)


__all__ = ["ExactFit", "ExactFits", "Family", "fit", "fit_exact", "fit_sb",
           "fit_su", "moments_sb"]
