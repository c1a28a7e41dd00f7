"""The one argument check of the package.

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

import numpy as np

from ._errors import E_RANGE, KorvathError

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
    """The KorvathError for a real number beyond the doubles (an int of
    10**400, a Fraction of such ints), naming the argument."""
    if isinstance(value, numbers.Integral):
        what = f"an integer of {int(value).bit_length()} bits"
    else:
        what = f"a {type(value).__name__} beyond 1.8e308 in magnitude"
    return KorvathError(f"{name} is {what}: beyond the range of a double "
                        "(the largest is about 1.8e308)", E_RANGE, None, name)


def _to_float(value, name):
    try:
        return float(value)
    except OverflowError:
        raise too_large(value, name) from None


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
