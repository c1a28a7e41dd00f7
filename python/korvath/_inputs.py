# SPDX-License-Identifier: MIT
"""The one argument check of the package, and the data of the data
functions (``real_values``, ``prepared_data``).

Every function that takes a number or an array of numbers passes it through
``real`` (or ``real_scalar``), so that every function accepts and refuses the
same things: Python ints and floats, NumPy integer and floating scalars, and
arrays or array-likes of them are accepted (and arrays of Python numbers
beyond them, such as ints beyond 64 bits); strings, bytes, bools, None,
complex numbers and arrays of any other kind (bool, complex, string, date,
or objects that are not real numbers) are refused with a TypeError that
names the argument. A masked array is refused here too (its masked values
would be read as numbers); the distribution functions keep its mask and the
data functions leave its masked values out, before they come here.
"""

import numbers

import os

import numpy as np

from ._errors import E_NOT_FINITE, E_RANGE, report

_ACCEPTED_KINDS = "iuf"  # signed and unsigned integers, floating point


def is_dask(value):
    """True for a Dask array (or anything chunked that has map_blocks)."""
    return hasattr(value, "map_blocks") and hasattr(value, "chunks")


_REAL = "a real number or an array of real numbers"


def _refuse(value, name, what=None, expected=_REAL):
    if what is None:
        what = type(value).__name__
    return TypeError(f"{name} must be {expected}, not {what}")


def _check_dtype(dtype, value, name, expected=_REAL):
    if dtype.kind not in _ACCEPTED_KINDS:
        raise _refuse(value, name, f"an array of {dtype}", expected)


def _real_objects(array, value, name, expected):
    """An object array of real numbers (ints beyond 64 bits, Fractions) as a
    float64 array of its shape; anything else in it is refused."""
    flat = array.ravel()
    if not all(isinstance(v, numbers.Real) and
               not isinstance(v, (bool, np.bool_)) for v in flat):
        raise _refuse(value, name, f"an array of {array.dtype}", expected)
    return np.array([_to_float(v, name) for v in flat],
                    dtype=np.float64).reshape(array.shape)


def too_large(value, name):
    """Raises the KorvathError of a real number beyond the doubles (an int of
    10**400, a Fraction of such ints), naming the argument."""
    if isinstance(value, numbers.Integral):
        what = f"an integer of {int(value).bit_length()} bits"
    else:
        what = f"a {type(value).__name__} beyond 1.8e308 in magnitude"
    report(E_RANGE, f"{name} is {what}: beyond the range of a double (the "
           "largest is about 1.8e308)", argument=name)


def _to_float(value, name):
    try:
        return float(value)
    except OverflowError:
        pass
    return too_large(value, name)


def as_real_array(value, name, expected=_REAL):
    """value (an array-like, not a masked array) as a float64 ndarray, or a
    TypeError: "<name> must be <expected>, not ..."."""
    try:
        array = np.asarray(value)
    except (TypeError, ValueError) as exc:
        raise _refuse(value, name, expected=expected) from exc
    if array.dtype.kind == "O":
        return _real_objects(array, value, name, expected)
    _check_dtype(array.dtype, value, name, expected)
    return np.asarray(array, dtype=np.float64, order="C")


def real(value, name):
    """A checked argument: a float for a real scalar, a C-contiguous float64
    ndarray (of the argument's shape; 0-d for a 0-d array) for an array-like,
    and the array itself for a Dask array (its dtype checked)."""
    kind = type(value)
    if kind is float:
        return value
    if kind is bool or isinstance(value, (np.bool_, str, bytes)) or \
            value is None:
        raise _refuse(value, name)
    if isinstance(value, numbers.Real) and not isinstance(value, np.ndarray):
        return _to_float(value, name)
    if isinstance(value, (numbers.Number, np.generic)):
        raise _refuse(value, name)  # complex and other non-real numbers
    if is_dask(value):
        _check_dtype(np.dtype(value.dtype), value, name)
        return value
    if isinstance(value, np.ma.MaskedArray):
        raise TypeError(f"{name}: masked arrays are not accepted here (their "
                        "masked values would be read as numbers); fill or "
                        "compress them first")
    return as_real_array(value, name)


def real_scalar(value, name):
    """A checked real scalar as a float (``real``, refusing arrays)."""
    kind = type(value)
    if kind is float:
        return value
    if kind is int:
        return _to_float(value, name)
    if isinstance(value, np.ndarray) and value.ndim == 0:
        value = value[()]  # a 0-d array is its one number
    checked = real(value, name)
    if type(checked) is not float:
        raise TypeError(f"{name} must be a real number, not "
                        f"{type(value).__name__}")
    return checked


def flag(value, name):
    """A True or False argument (NumPy's bools too), as a bool."""
    if value is True or value is False:
        return value
    if isinstance(value, np.bool_):
        return bool(value)
    raise TypeError(f"{name} must be True or False, not {value!r}")


def real_arrays(values, names):
    """Checked arguments broadcast to one shape: a tuple of float64 arrays
    (C-contiguous) and the common shape, or None when all are scalars."""
    checked = [real(v, n) for v, n in zip(values, names)]
    if all(type(c) is float for c in checked):
        return None, checked
    for c, n in zip(checked, names):
        if is_dask(c):
            raise TypeError(f"{n}: Dask arrays are not accepted here; "
                            "compute them or map this function over blocks")
    arrays = np.broadcast_arrays(*[np.asarray(c) for c in checked])
    return arrays[0].shape, [np.asarray(a, order="C") for a in arrays]


# ---- the data of the data functions ------------------------------------

_DATA = "an array of real numbers"


def real_values(x, name):
    """x as a flat, contiguous float64 array, a flat bool array of the values
    to keep (False where a masked array is masked) or None, and x's shape;
    refused as ``real`` refuses, with "<name> must be an array of real
    numbers"."""
    if isinstance(x, (str, bytes)) or x is None:
        raise _refuse(x, name, expected=_DATA)
    keep = None
    if isinstance(x, np.ma.MaskedArray):
        keep = ~np.ma.getmaskarray(x).ravel()
        x = np.ma.getdata(x)
    array = as_real_array(x, name, _DATA)
    return np.ascontiguousarray(array).ravel(), keep, array.shape


def prepared_data(x, weights, nan_policy):
    """x and the weights (or None) as flat float64 arrays, without the
    values masked in either (masked arrays) and, for nan_policy="omit",
    without NaN values of x; NaN values are refused by the library for
    "raise"."""
    if nan_policy not in ("raise", "omit"):
        raise ValueError(f"nan_policy must be 'raise' or 'omit', not "
                         f"{nan_policy!r}")
    x, keep, shape = real_values(x, "x")
    w = None
    if weights is not None:
        w, keep_w, w_shape = real_values(weights, "weights")
        if w_shape != shape:
            # one weight a value, in the value's place: weights of another
            # shape (the transpose, a flat copy of a 2-D x) would pair values
            # and weights by accident
            raise ValueError(f"weights has the shape {w_shape} and x "
                             f"{shape}: one weight a value, of x's shape")
        if keep_w is not None:
            keep = keep_w if keep is None else keep & keep_w
    if nan_policy == "omit":
        keep = ~np.isnan(x) if keep is None else keep & ~np.isnan(x)
    if keep is not None and not keep.all():
        x = np.ascontiguousarray(x[keep])
        w = None if w is None else np.ascontiguousarray(w[keep])
    return x, w


def refuse_not_finite(x, routine):
    """A KorvathError naming the first value of x that is not finite, for
    the callers that read x before the library does."""
    bad = np.flatnonzero(~np.isfinite(x))
    if bad.size:
        report(E_NOT_FINITE, f"value {bad[0]} is {x[bad[0]]}: the data must "
               "be finite numbers (nan_policy='omit' leaves NaN out)", routine)


# More threads than this is no count of threads but a mistake (2**31, a
# size passed in the wrong place); within it a count beyond the machine's
# cores is capped at them.
MOST_THREADS = 65536


def _cores():
    try:
        return len(os.sched_getaffinity(0)) or 1
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def thread_count(threads):
    """``threads`` checked: 0 (every core) or a count from 1 to
    MOST_THREADS, capped at the cores this process may run on. TypeError for
    anything but an int, ValueError naming threads for a negative count or
    one beyond MOST_THREADS."""
    if isinstance(threads, (bool, np.bool_)) or \
            not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be an int (0: every core), not "
                        f"{type(threads).__name__}")
    threads = int(threads)
    if threads < 0 or threads > MOST_THREADS:
        raise ValueError(f"threads = {threads}: a count of threads is 0 "
                         f"(every core) or from 1 to {MOST_THREADS}")
    return min(threads, _cores())
