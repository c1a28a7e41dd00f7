# SPDX-License-Identifier: MIT
"""The Curve: a fitted Johnson curve and its distribution functions, each one
call of the curve library over a whole array."""

import ctypes
import enum
import functools
import math
import numbers
import threading
from typing import NamedTuple

import numpy as np

from ._errors import E_CURVE, report
from ._inputs import _cores, flag as _flag, is_dask, real, real_scalar, \
    thread_count
from ._library import (MESSAGE_SIZE, CurveStruct, MomentsStruct, library,
                       status_text)

_addressof = ctypes.addressof


class Family(enum.IntEnum):
    """The curve families, with the library's curve-type codes (their names
    and labels are the library's, korvath_family_name and
    korvath_family_label)."""

    SL = 1
    SU = 2
    SB = 3
    NORMAL = 4
    TWO_POINT = 5

    @property
    def label(self):
        """The family's name, as the library gives it ("SU", "two-point")."""
        return library().family_names[int(self)]

    def __repr__(self):
        return f"Family.{self.name}"

    def __str__(self):
        # the family's name ("SU"), not the code that IntEnum's str gives
        try:
            return self.label
        except OSError:  # no library to name it: the member's name
            return self.name

    def __format__(self, format_spec):
        return format(str(self), format_spec)


_FAMILY_OF = {int(f): f for f in Family}


class Moments(NamedTuple):
    """The moments of a curve: mean, standard deviation, skewness (the signed
    square root of beta1) and kurtosis (beta2, 3 for the normal; the excess
    kurtosis is kurt - 3)."""

    mean: float
    sd: float
    skew: float
    kurt: float


# Per-thread buffers for one value, so that a scalar call allocates nothing
# that ctypes has to build; the library call releases the interpreter lock.
_local = threading.local()


def _scalar_buffers():
    try:
        return _local.scalar
    except AttributeError:
        value = (ctypes.c_double * 2)()
        _local.scalar = (value, _addressof(value),
                         _addressof(value) + ctypes.sizeof(ctypes.c_double))
        return _local.scalar


# The scalars that go to the library as they are: Python's float and
# NumPy's float64 (a subclass of float, what indexing a float64 array gives).
_FLOATS = (float, np.float64)


def _korvath_array_call():
    """korvath_array_call(function, curve, in, out, n, threads): one array
    call on a given number of threads."""
    return library().korvath_array_call


def _call_threads(threads):
    """The count of threads of one array call: 0 is every core the process
    may run on, as for the fits."""
    threads = thread_count(threads)
    return threads if threads > 0 else max(_cores(), 1)


def _out_array(out, shape):
    """``out`` checked: a writable, C-contiguous float64 ndarray of the
    argument's shape."""
    if not isinstance(out, np.ndarray) or isinstance(out, np.ma.MaskedArray):
        raise TypeError(f"out must be a NumPy array of float64, not "
                        f"{type(out).__name__}")
    if out.dtype != np.float64:
        raise TypeError(f"out must be an array of float64, not of {out.dtype}")
    if out.shape != shape:
        raise ValueError(f"out has the shape {out.shape}; the argument has "
                         f"{shape}")
    if not out.flags.c_contiguous or not out.flags.writeable:
        raise ValueError("out must be a writable, C-contiguous array")
    return out


def _elementwise(name, argument, doc, example):
    """A method that applies korvath_<name> to a scalar or an array."""
    cname = "korvath_" + name

    def scalar(self, x):
        buffers, at_in, at_out = _scalar_buffers()
        buffers[0] = x
        status = getattr(library(), cname)(self, at_in, at_out, 1)
        if status:
            self._fault(status, cname)
        return buffers[1]

    def method(self, x, out=None, *, threads=None):
        if type(x) in _FLOATS and out is None:
            return scalar(self, x)
        if isinstance(x, np.ma.MaskedArray):
            if out is not None:
                raise TypeError("out is not accepted with a masked array")
            # the values under the mask are computed and stay masked
            return np.ma.MaskedArray(
                method(self, np.ma.getdata(x), threads=threads),
                mask=np.ma.getmaskarray(x).copy())
        x = real(x, argument)
        if threads is not None:
            threads = _call_threads(threads)
        function = getattr(library(), cname)
        if is_dask(x):
            if out is not None:
                raise TypeError("out is not accepted with a Dask array")
            # Each block on one thread unless asked: Dask's workers are the
            # parallelism, and the library's threads would oversubscribe.
            return x.map_blocks(
                functools.partial(method, self,
                                  threads=1 if threads is None else threads),
                dtype=np.float64)
        if type(x) is float:
            if out is None:
                return scalar(self, x)
            x = np.array(x)
        if out is None:
            out = np.empty(x.shape)
        else:
            out = _out_array(out, x.shape)
            if x.ctypes.data != out.ctypes.data and \
                    np.may_share_memory(x, out):
                x = x.copy()  # the library reads and writes element by element
        if threads is None:
            status = function(self, x.ctypes.data, out.ctypes.data, x.size)
        else:
            status = _korvath_array_call()(
                ctypes.cast(function, ctypes.c_void_p), self, x.ctypes.data,
                out.ctypes.data, x.size, threads)
        if status:
            self._fault(status, cname)
        return out

    method.__name__ = method.__qualname__ = name
    method.__doc__ = f"""{doc}

        Parameters
        ----------
        {argument} : float, array_like or Dask array
            Real numbers (NaN gives NaN).
        out : ndarray, optional
            A writable, C-contiguous float64 array of the argument's shape
            that receives the result (it may be the argument itself); it is
            returned.
        threads : int, optional
            The library's threads for this call (0: every core); by default
            the library's setting (``KORVATH_THREADS``, else every core), and
            one thread in each block of a Dask array.

        Returns
        -------
        float, ndarray or Dask array
            A float for a scalar, an ndarray of the same shape for an array
            (a masked array keeps its mask), a Dask array computed block by
            block for a Dask array.

        Examples
        --------
        >>> normal = korvath.Curve(korvath.Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
        {example}
        """
    return method


def _shown(value, spread, in_x):
    """value in six significant digits, or, for a value in the units of x,
    in as many as show it to six digits of spread (up to the shortest text
    that gives the double back, the most that a value can take)."""
    digits = 6
    if in_x and value != 0 and math.isfinite(value):
        if spread > 0 and math.isfinite(spread):
            digits += max(0, math.floor(math.log10(abs(value))) -
                          math.floor(math.log10(spread)))
        else:  # no spread (all mass at one value): every digit
            digits = 17
    text = f"{value:.{min(digits, 17)}g}"
    exact = repr(value)
    return exact if len(exact) <= len(text) else text


_set = {name: getattr(CurveStruct, name).__set__
        for name in ("_family", "gamma", "delta", "lambda_", "xi")}


class Curve(CurveStruct):
    """A Johnson curve: a family and the parameters gamma, delta, lambda, xi.

    For the continuous families z = gamma + delta * f((x - xi) / lambda) is
    standard normal (SL: f = log, lambda the direction +1 or -1 and xi the
    bound; SU: f = asinh, lambda a scale and xi a location; SB: f(y) =
    log(y / (1 - y)), the range xi .. xi + lambda; normal: z = gamma +
    delta * (x - xi), so that the mean is xi - gamma / delta and the sd
    1 / delta; lambda is unused). The two-point curve takes the value xi with
    probability 1 - delta and lambda with probability delta.

    ``lambda`` is a Python keyword, so the field is ``lambda_``. The
    parameters are doubles, held exactly as given (or as the fit wrote
    them), and everything computed from them is double. A Curve is
    immutable and checked where it is made: a parameter set that is no curve
    raises KorvathError. The distribution functions take a scalar or any array and
    return a float or an ndarray of the same shape.

    (A Curve is the library's korvath_curve structure itself, so that it is
    passed to the library as it is.)
    """

    __slots__ = ()

    def __init__(self, family, gamma, delta, lambda_, xi):
        if isinstance(family, (bool, np.bool_)) or \
                not isinstance(family, numbers.Integral):
            raise TypeError(
                f"family must be a Family or an int, not {type(family).__name__}")
        code = int(family)
        if not -2**31 <= code < 2**31:
            report(E_CURVE, f"the family code {code} is not a 32-bit integer",
                   "korvath_curve_check")
        values = [real(v, n) for v, n in zip(
            (gamma, delta, lambda_, xi), ("gamma", "delta", "lambda_", "xi"))]
        for v, n in zip(values, ("gamma", "delta", "lambda_", "xi")):
            if type(v) is not float:
                raise TypeError(f"{n} must be a real number, not an array")
        _set["_family"](self, code)
        for name, value in zip(("gamma", "delta", "lambda_", "xi"), values):
            _set[name](self, value)
        message = ctypes.create_string_buffer(MESSAGE_SIZE)
        status = library().korvath_curve_check(self, _addressof(message),
                                               MESSAGE_SIZE)
        if status:
            report(status, message.value.decode("utf-8", "replace"),
                   "korvath_curve_check")

    # A fit makes its Curve with Curve.from_buffer_copy(fitted), a copy of
    # the curve that the library wrote (valid by construction) without
    # __init__.

    @property
    def family(self):
        """The family, a Family."""
        return _FAMILY_OF[self._family]

    def _key(self):
        return (self._family, self.gamma, self.delta, self.lambda_, self.xi)

    def __setattr__(self, name, value):
        raise AttributeError(f"a Curve is immutable (cannot set {name})")

    def __delattr__(self, name):
        raise AttributeError(f"a Curve is immutable (cannot delete {name})")

    def __eq__(self, other):
        if not isinstance(other, Curve):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self):
        return hash(self._key())

    def __reduce__(self):
        return (Curve, self._key())

    def __repr__(self):
        return (f"Curve({self.family!r}, gamma={self.gamma!r}, "
                f"delta={self.delta!r}, lambda_={self.lambda_!r}, "
                f"xi={self.xi!r})")

    def __str__(self):
        # Six significant digits, and for the parameters in the units of x
        # (a location, the scale of SU and SB, the values of the two-point
        # curve) as many more as it takes to show them to six digits of the
        # curve's sd: xi = 999999995.830225 for a curve of 1e9 + N(0, 1)
        # data, where six digits would show 1e+09. repr() gives every digit.
        family = self.family
        spread = self._spread()
        if family == Family.NORMAL and spread > 0:
            # gamma and xi of a normal curve are one location in two parts
            # (gamma=-0 ... lambda=0 tells a reader nothing): its mean and sd
            mean = self.__dict__["_moments_cache"].mean
            return (f"{family.label} curve: mean={_shown(mean, spread, True)}"
                    f", sd={_shown(spread, spread, False)}")
        in_x = {"xi"}
        if family in (Family.SU, Family.SB, Family.TWO_POINT):
            in_x.add("lambda_")
        shown = [f"{label}={_shown(getattr(self, name), spread, name in in_x)}"
                 for label, name in (("gamma", "gamma"), ("delta", "delta"),
                                     ("lambda", "lambda_"), ("xi", "xi"))]
        return f"{family.label} curve: " + ", ".join(shown)

    def _spread(self):
        """The sd for the digits of str(), without raising (str() is part of
        the messages of the faults): NaN when the library gives none."""
        cached = self.__dict__.get("_moments_cache")
        if cached is not None:
            return cached.sd
        out = MomentsStruct()
        if library().korvath_curve_moments(self, _addressof(out)):
            return float("nan")
        self.__dict__["_moments_cache"] = Moments(out.mean, out.sd, out.skew,
                                                  out.kurt)
        return out.sd

    def _fault(self, status, routine):
        """A status of one of this curve's functions, reported in the
        library's words with the curve named."""
        return report(status, f"{status_text(status)} ({self})", routine,
                      stacklevel=3)

    # -- distribution functions (one library call each) --------------------

    cdf = _elementwise(
        "cdf", "x", "P(X <= x): 0 below and 1 above the range.",
        ">>> normal.cdf([0.0, 1.96]).round(4)\n        array([0.5  , 0.975])")
    sf = _elementwise(
        "sf", "x", "P(X > x), computed directly (accurate where the cdf is "
        "close to 1).",
        ">>> float(f'{normal.sf(10.0):.4g}')\n        7.62e-24")
    logcdf = _elementwise(
        "logcdf", "x", "log P(X <= x), accurate where the cdf underflows.",
        ">>> round(normal.logcdf(-40.0), 2)\n        -804.61")
    logsf = _elementwise(
        "logsf", "x", "log P(X > x), accurate where the sf underflows.",
        ">>> round(normal.logsf(40.0), 2)\n        -804.61")
    ppf = _elementwise(
        "ppf", "p", "The quantile: the inverse of the cdf. ppf(0) and ppf(1) "
        "are the ends of the range (infinite for an open end); a p outside "
        "[0, 1] gives NaN.",
        ">>> round(normal.ppf(0.975), 6)\n        1.959964")
    isf = _elementwise(
        "isf", "q", "The inverse of sf: isf(q) = ppf(1 - q), without forming "
        "1 - q (accurate for tiny q); a q outside [0, 1] gives NaN.",
        ">>> round(normal.isf(1e-20), 6)\n        9.26234")
    ppf_log = _elementwise(
        "ppf_log", "log_p", "The quantile of a log probability: ppf_log(log "
        "p) = ppf(p), also where p = exp(log_p) underflows; a log_p above 0 "
        "gives NaN.",
        ">>> round(normal.ppf_log(-800.0), 4)\n        -39.8847")
    isf_log = _elementwise(
        "isf_log", "log_q", "The inverse of logsf: isf_log(log q) = isf(q), "
        "also where q underflows; a log_q above 0 gives NaN.",
        ">>> round(normal.isf_log(-800.0), 4)\n        39.8847")
    pdf = _elementwise(
        "pdf", "x", "The density at x (0 outside the range); for a two-point "
        "curve the probability mass at x.",
        ">>> round(normal.pdf(0.0), 6)\n        0.398942")
    logpdf = _elementwise("logpdf", "x", "The logarithm of pdf.",
        ">>> round(normal.logpdf(0.0), 6)\n        -0.918939")
    normal_score = _elementwise(
        "normal_score", "x", "The standard normal variate z of the value x: "
        "-inf below and +inf above the range of an SL or SB curve. A "
        "two-point curve has none (KorvathError).",
        ">>> korvath.fit(10.0, 2.0, 0.0, 3.0).normal_score(12.0)\n        1.0")
    from_normal = _elementwise(
        "from_normal", "z", "The value x of the curve for the standard normal "
        "variate z; for a finite z strictly inside the range of an SL or SB "
        "curve. A two-point curve has none (KorvathError).",
        ">>> korvath.fit(10.0, 2.0, 0.0, 3.0).from_normal(1.0)\n        12.0")

    def rvs(self, size=None, random_state=None):
        """Random values of the curve, from standard normal variates.

        The values are x(z) for z from the generator's standard_normal (for a
        two-point curve through the normal cdf); those of an SL or SB curve lie
        strictly inside its range. The same seed gives the same values.

        Parameters
        ----------
        size : None, int or tuple of ints, optional
            None (one float) or the shape of the ndarray that comes back.
        random_state : None, int, Generator, RandomState or SeedSequence
            An int seed, a numpy.random.Generator or numpy.random.RandomState
            (used as it is), a SeedSequence or BitGenerator (a Generator
            over it), or None (the default) for fresh entropy.

        Returns
        -------
        float or ndarray
            The values.

        Examples
        --------
        >>> curve = korvath.fit(10.0, 2.0, 0.5, 4.0)
        >>> curve.rvs(3, random_state=1).round(3)
        array([10.519, 11.501, 10.489])
        >>> curve.rvs(2, random_state=np.random.RandomState(1)).shape
        (2,)
        """
        rng = _generator(random_state)
        if size is None:
            return self._sample(rng.standard_normal())
        if isinstance(size, (bool, np.bool_)) or not (
                isinstance(size, numbers.Integral) or
                (isinstance(size, tuple) and all(
                    isinstance(s, numbers.Integral) and
                    not isinstance(s, (bool, np.bool_)) for s in size))):
            raise TypeError(f"size must be None, an int or a tuple of ints, "
                            f"not {size!r}")
        z = rng.standard_normal(size)
        status = library().korvath_sample_normal(
            self, z.ctypes.data, z.ctypes.data, z.size)
        if status:
            self._fault(status, "korvath_sample_normal")
        return z

    def _sample(self, z):
        buffers, at_in, at_out = _scalar_buffers()
        buffers[0] = z
        status = library().korvath_sample_normal(self, at_in, at_out, 1)
        if status:
            self._fault(status, "korvath_sample_normal")
        return buffers[1]

    # -- moments and summaries ---------------------------------------------

    def moments(self):
        """The mean, sd, skewness and kurtosis of the curve, in double from its
        parameters (computed by the library).

        Returns
        -------
        Moments
            (mean, sd, skew, kurt): skew is the signed square root of beta1
            and kurt is beta2 (3 for the normal), not the excess kurtosis. A
            two-point curve with all its mass at one value has NaN skew and
            kurt.

        Examples
        --------
        >>> [round(v, 9) for v in korvath.fit(10.0, 2.0, 0.5, 4.0).moments()]
        [10.0, 2.0, 0.5, 4.0]
        """
        cached = self.__dict__.get("_moments_cache")
        if cached is not None:
            return cached
        out = MomentsStruct()
        status = library().korvath_curve_moments(self, _addressof(out))
        if status:
            self._fault(status, "korvath_curve_moments")
        moments = Moments(out.mean, out.sd, out.skew, out.kurt)
        self.__dict__["_moments_cache"] = moments
        return moments

    def mean(self):
        """The mean.

        Returns
        -------
        float

        Examples
        --------
        >>> round(korvath.fit(10.0, 2.0, 0.5, 4.0).mean(), 9)
        10.0
        """
        return self.moments().mean

    def std(self):
        """The standard deviation.

        Returns
        -------
        float

        Examples
        --------
        >>> round(korvath.fit(10.0, 2.0, 0.5, 4.0).std(), 9)
        2.0
        """
        return self.moments().sd

    def var(self):
        """The variance, std() squared.

        Returns
        -------
        float

        Examples
        --------
        >>> round(korvath.fit(10.0, 2.0, 0.5, 4.0).var(), 9)
        4.0
        """
        return self.moments().sd ** 2

    def skewness(self):
        """The skewness, the signed square root of beta1.

        Returns
        -------
        float

        Examples
        --------
        >>> round(korvath.fit(10.0, 2.0, 0.5, 4.0).skewness(), 9)
        0.5
        """
        return self.moments().skew

    def kurtosis(self, excess=False):
        """The kurtosis beta2: 3 for the normal distribution.

        Parameters
        ----------
        excess : bool, optional
            False (the default): beta2, which is not the excess kurtosis that
            scipy.stats reports; True: beta2 - 3 (0 for the normal).

        Returns
        -------
        float

        Examples
        --------
        >>> curve = korvath.fit(10.0, 2.0, 0.5, 4.0)
        >>> round(curve.kurtosis(), 9), round(curve.kurtosis(excess=True), 9)
        (4.0, 1.0)
        """
        if not isinstance(excess, (bool, np.bool_)):
            raise TypeError(f"excess must be True or False, not {excess!r}")
        kurt = self.moments().kurt
        return kurt - 3.0 if excess else kurt

    def kurtosis_excess(self):
        """The excess kurtosis beta2 - 3 (0 for the normal distribution).

        Returns
        -------
        float

        Examples
        --------
        >>> korvath.fit(0.0, 1.0, 0.0, 3.0).kurtosis_excess()
        0.0
        """
        return self.kurtosis(excess=True)

    def median(self):
        """The median, ppf(0.5).

        Returns
        -------
        float

        Examples
        --------
        >>> korvath.fit(10.0, 2.0, 0.0, 3.0).median()
        10.0
        """
        return self.ppf(0.5)

    def interval(self, confidence):
        """The central interval that holds the given probability.

        Parameters
        ----------
        confidence : float or array_like
            The probability, in [0, 1] (outside it the ends are NaN).

        Returns
        -------
        tuple of two floats or two ndarrays
            (ppf(a), isf(a)) with a = (1 - confidence) / 2.

        Examples
        --------
        >>> lo, hi = korvath.fit(0.0, 1.0, 0.0, 3.0).interval(0.95)
        >>> round(lo, 6), round(hi, 6)
        (-1.959964, 1.959964)
        """
        confidence = real(confidence, "confidence")
        if is_dask(confidence):
            raise TypeError("confidence: Dask arrays are not accepted here")
        tail = (1.0 - confidence) / 2.0
        return self.ppf(tail), self.isf(tail)

    def support(self):
        """The ends of the range.

        Returns
        -------
        tuple of two floats
            (lower, upper): ppf(0) and ppf(1), infinite for an open end; for a
            two-point curve its two values.

        Examples
        --------
        >>> korvath.Curve(korvath.Family.SB, 0.0, 1.0, 3.0, 2.0).support()
        (2.0, 5.0)
        """
        lower, upper = self.ppf(np.array([0.0, 1.0]))
        return float(lower), float(upper)

    # -- scipy.stats' conventions --------------------------------------------

    def stats(self, moments="mv"):
        """Mean, variance, skewness and excess kurtosis, as scipy.stats gives
        them.

        Parameters
        ----------
        moments : str, optional
            Which of them, among "m" (mean), "v" (variance), "s" (skewness)
            and "k" (excess kurtosis, beta2 - 3); "mv" by default.

        Returns
        -------
        float or tuple of float
            The values asked for, always in the order m, v, s, k (as
            scipy.stats returns them); a single float for one letter.

        Examples
        --------
        >>> curve = korvath.fit(10.0, 2.0, 0.5, 4.0)
        >>> [round(v, 6) for v in curve.stats(moments="mvsk")]
        [10.0, 4.0, 0.5, 1.0]
        """
        if not isinstance(moments, str) or not moments or \
                set(moments) - set("mvsk"):
            raise ValueError(f"moments must be letters of 'mvsk', not "
                             f"{moments!r}")
        m = self.moments()
        values = {"m": m.mean, "v": m.sd ** 2, "s": m.skew,
                  "k": m.kurt - 3.0}
        out = tuple(values[c] for c in "mvsk" if c in moments)
        return out[0] if len(out) == 1 else out

    def moment(self, order):
        """The non-central moment E[X**order], as scipy.stats' ``moment``.

        Orders up to 4 come from the curve's moments (``moments()``, computed
        by the library); higher orders by quadrature of x(z)**order over the
        standard normal variate z (x(z) from ``from_normal``; a two-point
        curve's sum over its two values).

        Parameters
        ----------
        order : int
            The order, 0 or more (0 gives 1).

        Returns
        -------
        float
            E[X**order]; inf where it overflows a double.

        Examples
        --------
        >>> curve = korvath.Curve(korvath.Family.NORMAL, -5.0, 0.5, 0.0, 0.0)
        >>> curve.moment(2)            # mean 10, sd 2: 100 + 4
        104.0
        >>> round(curve.moment(6))     # E[X^6] of N(10, 2^2)
        1672960
        """
        if isinstance(order, (bool, np.bool_)) or \
                not isinstance(order, numbers.Integral):
            raise TypeError(
                f"order must be an int, not {type(order).__name__}")
        n = int(order)
        if n < 0:
            raise ValueError(f"order = {n}: a moment's order is 0 or more")
        if n > 10000:
            # x**n beyond the doubles for every x but |x| within 1.07 of 1
            raise ValueError(f"order = {n}: orders above 10000 are not "
                             f"computed (x**order overflows a double)")
        if n == 0:
            return 1.0
        if self.family == Family.TWO_POINT:
            return float((1.0 - self.delta) * self.xi ** n +
                         self.delta * self.lambda_ ** n)
        # In units of s, the larger of |mean| and sd, so that a moment beyond
        # the doubles overflows to an infinity of its sign only at the end
        # (not to inf - inf = NaN within the sum).
        m = self.moments()
        s = max(abs(m.mean), m.sd)
        if not (0 < s < math.inf):
            s = 1.0
        if n <= 4:
            mean, sd = m.mean / s, m.sd / s
            central = (1.0, 0.0, sd ** 2, m.skew * sd ** 3, m.kurt * sd ** 4)
            scaled = sum(math.comb(n, k) * mean ** (n - k) * central[k]
                         for k in range(n + 1))
        else:
            z, w = _normal_rule(-_Z_END, _Z_END)
            with np.errstate(over="ignore", invalid="ignore"):
                scaled = np.dot(w, (self.from_normal(z) / s) ** n)
        with np.errstate(over="ignore", invalid="ignore"):
            return float(np.float64(scaled) * np.float64(s) ** n)

    def entropy(self):
        """The differential entropy -E[log pdf(X)] (for a two-point curve the
        entropy of its two masses), in nats, as scipy.stats' ``entropy``.

        For the continuous families it is the entropy of the standard normal,
        log(2 pi e) / 2, plus E[log dx/dz] over the normal variate z, whose
        logarithm is taken in closed form (so that the ends of an SB curve,
        where x(z) rounds to its bounds, lose nothing), by quadrature.

        Returns
        -------
        float
            The entropy.

        Examples
        --------
        >>> normal = korvath.Curve(korvath.Family.NORMAL, 0.0, 0.5, 0.0, 0.0)
        >>> round(normal.entropy(), 10)      # log(2 sqrt(2 pi e))
        2.1120857138
        """
        family, g, d, lam = self.family, self.gamma, self.delta, self.lambda_
        if family == Family.TWO_POINT:
            masses = {}
            for value, mass in ((self.xi, 1.0 - d), (lam, d)):
                masses[value] = masses.get(value, 0.0) + mass
            return float(-sum(p * math.log(p) for p in masses.values()
                              if p > 0))
        base = 0.5 * math.log(2.0 * math.pi * math.e) - math.log(d)
        if family == Family.NORMAL:
            return base
        if family == Family.SL:
            return base - g / d  # E[(z - gamma) / delta]
        z, w = _normal_rule(-_Z_END, _Z_END)
        u = (z - g) / d
        if family == Family.SU:  # dx/dz = lambda cosh(u) / delta
            log_jacobian = np.abs(u) + np.log1p(np.exp(-2.0 * np.abs(u))) - \
                math.log(2.0)
        else:  # SB: dx/dz = lambda y (1 - y) / delta, y = 1 / (1 + e^-u)
            log_jacobian = -np.abs(u) - 2.0 * np.log1p(np.exp(-np.abs(u)))
        return float(base + math.log(lam) + np.dot(w, log_jacobian))

    def expect(self, func=None, lb=None, ub=None, conditional=False):
        """E[func(X)] over lb <= X <= ub, as scipy.stats' ``expect``.

        Computed by quadrature over the standard normal variate z, between
        the normal scores of lb and ub (x(z) from ``from_normal``); for a
        two-point curve the sum over its values within [lb, ub].

        Parameters
        ----------
        func : callable, optional
            A function of x; None for x itself. It is called once with an
            ndarray of values (and, should that fail or give another shape,
            once a value).
        lb, ub : float, optional
            The ends of the range of integration; None for the whole range.
        conditional : bool, optional
            True: divide by P(lb <= X <= ub), the expectation given that X
            lies there.

        Returns
        -------
        float
            The expectation.

        Examples
        --------
        >>> curve = korvath.Curve(korvath.Family.NORMAL, -5.0, 0.5, 0.0, 0.0)
        >>> round(curve.expect(lambda x: (x - 10.0) ** 2), 10)
        4.0
        >>> # E[X | X >= 10] = 10 + 2 sqrt(2 / pi)
        >>> round(curve.expect(lb=10.0, conditional=True), 6)
        11.595769
        """
        if func is not None and not callable(func):
            raise TypeError(f"func must be callable or None, not "
                            f"{type(func).__name__}")
        conditional = _flag(conditional, "conditional")
        lo = -math.inf if lb is None else real_scalar(lb, "lb")
        hi = math.inf if ub is None else real_scalar(ub, "ub")
        if math.isnan(lo) or math.isnan(hi):
            raise ValueError("lb and ub must not be NaN")
        if self.family == Family.TWO_POINT:
            x = np.array([self.xi, self.lambda_])
            p = np.array([1.0 - self.delta, self.delta])
            inside = (x >= lo) & (x <= hi) & (p > 0)
            x, p = x[inside], p[inside]
            total = float(np.dot(p, _applied(func, x))) if x.size else 0.0
            mass = float(p.sum())
        else:
            za, zb = (float(np.clip(self.normal_score(v), -_Z_END, _Z_END))
                      if math.isfinite(v) else math.copysign(_Z_END, v)
                      for v in (lo, hi))
            if not za < zb:
                return math.nan if conditional else 0.0
            z, w = _normal_rule(za, zb)
            total = float(np.dot(w, _applied(func, self.from_normal(z))))
            mass = self._probability(lo, hi) if conditional else 1.0
        if not conditional:
            return total
        return total / mass if mass > 0 else math.nan

    def _probability(self, lo, hi):
        """P(lo <= X <= hi) of a continuous curve, from the tail it lies in
        (sf for the upper half, where 1 - cdf would lose digits)."""
        if lo > -math.inf and self.cdf(lo) > 0.5:
            return self.sf(lo) - (self.sf(hi) if hi < math.inf else 0.0)
        return (self.cdf(hi) if hi < math.inf else 1.0) - \
            (self.cdf(lo) if lo > -math.inf else 0.0)

    # -- the bridge to SciPy ----------------------------------------------

    def to_scipy(self):
        """The frozen scipy.stats distribution of this curve.

        SU: johnsonsu(a=gamma, b=delta, loc=xi, scale=lambda); SB: johnsonsb
        with the same arguments; SL with lambda = +1: lognorm(s=1/delta,
        loc=xi, scale=exp(-gamma/delta)), with lambda = -1 the mirror image
        (xi minus that lognormal variate); normal: norm(loc=xi - gamma/delta,
        scale=1/delta); two-point: an rv_discrete on its two values.

        Returns
        -------
        scipy.stats frozen distribution

        Raises
        ------
        ImportError
            Without SciPy.

        Examples
        --------
        >>> curve = korvath.fit(10.0, 2.0, 0.5, 4.0)
        >>> frozen = curve.to_scipy()  # doctest: +SKIP
        >>> round(float(frozen.cdf(12.0)), 6)  # doctest: +SKIP
        0.852078
        """
        try:
            from scipy import stats
        except ImportError as exc:
            raise ImportError("Curve.to_scipy() needs SciPy (Debian: "
                              "apt install python3-scipy)") from exc
        family, g, d, lam, xi = self.family, self.gamma, self.delta, \
            self.lambda_, self.xi
        if family == Family.SU:
            return stats.johnsonsu(a=g, b=d, loc=xi, scale=lam)
        if family == Family.SB:
            return stats.johnsonsb(a=g, b=d, loc=xi, scale=lam)
        if family == Family.NORMAL:
            return stats.norm(loc=xi - g / d, scale=1.0 / d)
        if family == Family.SL:
            scale = np.exp(-g / d)
            if lam > 0:
                return stats.lognorm(s=1.0 / d, loc=xi, scale=scale)
            return _mirrored_lognorm()(1.0 / d, loc=xi, scale=scale)
        points = {}
        for value, mass in ((xi, 1.0 - d), (lam, d)):
            if mass > 0:
                points[value] = points.get(value, 0.0) + mass
        values = sorted(points)
        return stats.rv_discrete(
            name="two-point", values=(values, [points[v] for v in values]))


@functools.cache
def _mirrored_lognorm():
    """scipy.stats' lognormal reflected about 0: the SL curve bounded above
    (lambda = -1) is xi minus a lognormal variate."""
    from scipy import stats

    lognorm = stats.lognorm

    class mirrored_lognorm_gen(stats.rv_continuous):
        def _pdf(self, x, s):
            return lognorm.pdf(-x, s)

        def _logpdf(self, x, s):
            return lognorm.logpdf(-x, s)

        def _cdf(self, x, s):
            return lognorm.sf(-x, s)

        def _logcdf(self, x, s):
            return lognorm.logsf(-x, s)

        def _sf(self, x, s):
            return lognorm.cdf(-x, s)

        def _logsf(self, x, s):
            return lognorm.logcdf(-x, s)

        def _ppf(self, q, s):
            return -lognorm.isf(q, s)

        def _isf(self, q, s):
            return -lognorm.ppf(q, s)

    return mirrored_lognorm_gen(a=-np.inf, b=0.0, name="mirrored_lognorm")


# The quadrature over the standard normal variate z: Gauss-Legendre on
# panels of width at most _PANEL between the ends, which lie within +-_Z_END
# (the normal density there, 1e-314, is as far as doubles go). Gauss-Hermite
# would put its nodes where exp(-z^2 / 2) is large, but the integrands of
# heavy-tailed curves (x(z)^n of an SU curve grows as exp(n z / delta)) live
# further out; panels cover the whole range evenly.
_Z_END = 38.0
_PANEL = 0.5
_NODES = 10


@functools.cache
def _legendre():
    return np.polynomial.legendre.leggauss(_NODES)


def _normal_rule(za, zb):
    """Nodes z and weights w with sum(w f(z)) ~ the integral of f(z) phi(z)
    from za to zb."""
    t, w = _legendre()
    panels = max(1, math.ceil((zb - za) / _PANEL))
    edges = np.linspace(za, zb, panels + 1)
    half = 0.5 * np.diff(edges)[:, None]
    z = (0.5 * (edges[:-1] + edges[1:])[:, None] + half * t).ravel()
    weights = (half * w).ravel() * np.exp(-0.5 * z * z) / \
        math.sqrt(2 * math.pi)
    return z, weights


def _applied(func, x):
    """func over the array x (x itself for None): one call over the array,
    or one a value for a function that takes scalars only."""
    if func is None:
        return x
    try:
        out = np.asarray(func(x), dtype=np.float64)
        if out.shape == x.shape:
            return out
    except (TypeError, ValueError):
        pass
    return np.array([float(func(v)) for v in x])


def _generator(random_state):
    if isinstance(random_state, (np.random.Generator, np.random.RandomState)):
        return random_state  # both have standard_normal(size)
    if random_state is None or isinstance(
            random_state, (np.random.SeedSequence, np.random.BitGenerator)):
        return np.random.default_rng(random_state)
    if isinstance(random_state, numbers.Integral) and \
            not isinstance(random_state, (bool, np.bool_)):
        return np.random.default_rng(int(random_state))
    raise TypeError("random_state must be None, an int seed, a "
                    "numpy.random.Generator or a numpy.random.RandomState, "
                    f"not {type(random_state).__name__}")
