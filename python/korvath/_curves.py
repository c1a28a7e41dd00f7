# SPDX-License-Identifier: MIT
"""Curves: an array of Johnson curves, whose distribution functions take an
array of values broadcast against the curves, as NumPy broadcasts, in one
call of the curve library."""

import ctypes
import warnings

import numpy as np

from ._curve import Curve, _FAMILY_OF, _call_threads, _out_array
from ._errors import E_CURVE, report
from ._inputs import as_real_array, is_dask, real
from ._library import MESSAGE_SIZE, CurveStruct, function, library, \
    status_text

__all__ = ["Curves"]

# The memory layout of korvath_curve, as a NumPy record: an array of them is
# the array of curves that the library reads.
CURVE_DTYPE = np.dtype(CurveStruct)
_PARAMETERS = ("gamma", "delta", "lambda_", "xi")


class Curves:
    """An array of Johnson curves of any shape: ``family`` (int codes) and
    the parameters ``gamma``, ``delta``, ``lambda_`` and ``xi``, each an
    array of that shape, with the meaning they have in a Curve.

    ``Curves(family, gamma, delta, lambda_, xi)`` broadcasts its five
    arguments together; ``Curves.of(curves)`` makes one of an array-like of
    Curve objects. The distribution functions (``cdf``, ``sf``, ``logcdf``,
    ``logsf``, ``ppf``, ``isf``, ``ppf_log``, ``isf_log``, ``pdf``,
    ``logpdf``, ``normal_score``, ``from_normal``) take values of any shape
    that broadcasts against the curves' shape, as NumPy broadcasts, and
    give ``out[i] = f(curves[i], values[i])`` over the broadcast shape, all
    in one library call. The curves are checked by that call: a parameter
    set that is no curve is a KorvathError that names its index (and
    nothing is written to ``out``).

    Examples
    --------
    >>> curves = korvath.Curves(korvath.Family.NORMAL, 0.0, [1.0, 2.0], 0.0,
    ...                         0.0)
    >>> curves.cdf([[0.5], [1.0]]).round(4)
    array([[0.6915, 0.8413],
           [0.8413, 0.9772]])
    """

    __slots__ = ("_records",)

    def __init__(self, family, gamma, delta, lambda_, xi):
        codes = np.asarray(family)  # Family members are int codes
        if codes.size == 0 and codes.dtype.kind == "f":
            codes = codes.astype(np.int64)  # an empty list: no curves
        if codes.dtype.kind not in "iu":
            raise TypeError(f"family must be Family members or int codes, "
                            f"not an array of {codes.dtype}")
        values = [as_real_array(v, n) for v, n in zip(
            (gamma, delta, lambda_, xi), _PARAMETERS)]
        arrays = np.broadcast_arrays(codes, *values)
        records = np.empty(arrays[0].shape, dtype=CURVE_DTYPE)
        if records.size and (codes.min() < -2**31 or codes.max() >= 2**31):
            raise ValueError("family codes are 32-bit integers")
        records["_family"] = arrays[0].astype(np.int64)
        for name, array in zip(_PARAMETERS, arrays[1:]):
            records[name] = array
        self._records = records

    @classmethod
    def of(cls, curves):
        """The Curves of an array-like of Curve objects, of its shape."""
        if isinstance(curves, Curve):  # one curve: a 0-d array of it
            objects = np.empty((), dtype=object)
            objects[()] = curves
        else:
            with warnings.catch_warnings():
                # (NumPy looks for a buffer format in the ctypes structures
                # and warns that it guesses, before it keeps them as objects)
                warnings.simplefilter("ignore", RuntimeWarning)
                objects = np.asarray(curves, dtype=object)
        records = np.empty(objects.shape, dtype=CURVE_DTYPE)
        flat = records.reshape(-1)
        for i, curve in enumerate(objects.reshape(-1)):
            if not isinstance(curve, Curve):
                raise TypeError(f"curves[{i}] is a {type(curve).__name__}, "
                                "not a korvath.Curve")
            flat[i] = (curve._family, curve.gamma, curve.delta,
                       curve.lambda_, curve.xi)
        return cls._from_records(records)

    @classmethod
    def _from_records(cls, records):
        self = cls.__new__(cls)
        self._records = np.asarray(records, dtype=CURVE_DTYPE, order="C")
        return self

    # -- the array ---------------------------------------------------------

    @property
    def shape(self):
        return self._records.shape

    @property
    def size(self):
        return self._records.size

    def __len__(self):
        return len(self._records)

    @property
    def family(self):
        """The family codes, an int32 array."""
        return self._records["_family"].copy()

    @property
    def gamma(self):
        return self._records["gamma"].copy()

    @property
    def delta(self):
        return self._records["delta"].copy()

    @property
    def lambda_(self):
        return self._records["lambda_"].copy()

    @property
    def xi(self):
        return self._records["xi"].copy()

    def __getitem__(self, index):
        """A Curve for one element (checked as a Curve is), Curves for a
        slice."""
        part = self._records[index]
        if isinstance(part, np.ndarray):
            return Curves._from_records(part)
        code = int(part["_family"])
        return Curve(_FAMILY_OF.get(code, code), *(float(part[n])
                                                  for n in _PARAMETERS))

    def __repr__(self):
        return f"Curves(shape={self.shape})"

    # -- the distribution functions ----------------------------------------

    def _apply(self, name, argument, values, out, threads):
        routine = "korvath_" + name
        if is_dask(values):
            raise TypeError(f"{argument}: Dask arrays are not accepted by "
                            "Curves; compute them first")
        values = np.asarray(real(values, argument), dtype=np.float64)
        shape = np.broadcast_shapes(self.shape, values.shape)
        curves = np.ascontiguousarray(
            np.broadcast_to(self._records, shape)).reshape(-1)
        if out is None:
            result = np.empty(shape)
        else:
            result = _out_array(out, shape)
        flat_in = np.ascontiguousarray(
            np.broadcast_to(values, shape)).reshape(-1)
        if flat_in.ctypes.data != result.ctypes.data and \
                np.may_share_memory(flat_in, result):
            flat_in = flat_in.copy()  # read and written element by element
        if threads is None:
            threads = 0
        else:
            threads = _call_threads(threads)
        bad = ctypes.c_size_t(0)
        status = function("korvath_array_call_curves")(
            ctypes.cast(getattr(library(), routine), ctypes.c_void_p),
            curves.ctypes.data, flat_in.ctypes.data, result.ctypes.data,
            flat_in.size, threads, ctypes.byref(bad))
        if status:
            self._report(status, curves, bad.value, shape, routine)
        return float(result) if out is None and result.shape == () \
            else result

    def _report(self, status, curves, bad, shape, routine):
        """Reports the fault of the curve at flat index bad of the
        broadcast curves, naming its index among these curves."""
        index = np.unravel_index(bad, shape) if shape else ()
        own = tuple(int(i) if n > 1 else 0 for i, n in zip(
            index[len(shape) - len(self.shape):], self.shape))
        where = f"the curve at index {own if len(own) != 1 else own[0]}"
        words = status_text(status)
        if status == E_CURVE:
            message = ctypes.create_string_buffer(MESSAGE_SIZE)
            one = CurveStruct.from_buffer_copy(curves[bad].tobytes())
            function("korvath_curve_check")(
                ctypes.byref(one), ctypes.addressof(message), MESSAGE_SIZE)
            words = message.value.decode("utf-8", "replace") or words
        report(status, f"{where}: {words}", routine, stacklevel=4)


def _method(name, argument, doc):
    def method(self, values, out=None, *, threads=None):
        return self._apply(name, argument, values, out, threads)

    method.__name__ = method.__qualname__ = name
    method.__doc__ = f"""{doc}, for each curve and value broadcast together
        (as Curve.{name}; see Curves).

        Parameters
        ----------
        {argument} : float or array_like
            Values broadcast against the curves' shape.
        out : ndarray, optional
            A writable, C-contiguous float64 array of the broadcast shape
            that receives the result; it is returned.
        threads : int, optional
            The library's threads for this call (0: every core); by default
            the library's setting.

        Returns
        -------
        float or ndarray
            An ndarray of the broadcast shape (a float for a 0-d one).
        """
    return method


for _name, _argument, _doc in (
        ("cdf", "x", "P(X <= x)"), ("sf", "x", "P(X > x)"),
        ("logcdf", "x", "log P(X <= x)"), ("logsf", "x", "log P(X > x)"),
        ("ppf", "p", "The quantile, the inverse of cdf"),
        ("isf", "q", "The inverse of sf"),
        ("ppf_log", "log_p", "The quantile of a log probability"),
        ("isf_log", "log_q", "The inverse of logsf"),
        ("pdf", "x", "The density (for a two-point curve the mass)"),
        ("logpdf", "x", "The logarithm of pdf"),
        ("normal_score", "x", "The standard normal variate of x"),
        ("from_normal", "z", "The value of the standard normal variate z")):
    setattr(Curves, _name, _method(_name, _argument, _doc))
