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

from ._errors import E_CURVE, KorvathError
from ._inputs import is_dask, real
from ._library import MESSAGE_SIZE, CurveStruct, MomentsStruct, library

_addressof = ctypes.addressof


class Family(enum.IntEnum):
    """The curve families, with the library's curve-type codes."""

    SL = 1
    SU = 2
    SB = 3
    NORMAL = 4
    TWO_POINT = 5

    @property
    def label(self):
        """The family's name, as the library gives it ("SU", "two-point")."""
        return library().korvath_family_name(int(self)).decode("ascii")

    def __repr__(self):
        return f"Family.{self.name}"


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


def _status_text(status):
    return library().korvath_status_text(status).decode("utf-8", "replace")


def _elementwise(name, argument, doc):
    """A method that applies korvath_<name> to a scalar or an array."""
    cname = "korvath_" + name

    def method(self, x):
        if isinstance(x, np.ma.MaskedArray):
            # the values under the mask are computed and stay masked
            return np.ma.MaskedArray(method(self, np.ma.getdata(x)),
                                     mask=np.ma.getmaskarray(x).copy())
        x = real(x, argument)
        function = getattr(library(), cname)
        if type(x) is float:
            buffers, at_in, at_out = _scalar_buffers()
            buffers[0] = x
            status = function(self, at_in, at_out, 1)
            if status:
                raise self._fault(status, cname)
            return buffers[1]
        if is_dask(x):
            return x.map_blocks(functools.partial(method, self),
                                dtype=np.float64)
        out = np.empty(x.shape)
        status = function(self, x.ctypes.data, out.ctypes.data, x.size)
        if status:
            raise self._fault(status, cname)
        return out

    method.__name__ = method.__qualname__ = name
    method.__doc__ = doc + (
        f"\n\n``{argument}`` is a real number, any array-like of them or a "
        "Dask array: a float, an ndarray of the same shape or a Dask array "
        "comes back (for a masked array, a masked array with its mask). NaN "
        "gives NaN.")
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
            raise KorvathError(f"the family code {code} is not a 32-bit "
                               "integer", E_CURVE, "korvath_curve_check")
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
            text = message.value.decode("utf-8", "replace") or \
                _status_text(status)
            raise KorvathError(text, status, "korvath_curve_check")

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
        return KorvathError(f"{_status_text(status)} ({self})", status,
                            routine)

    # -- distribution functions (one library call each) --------------------

    cdf = _elementwise("cdf", "x", "P(X <= x): 0 below and 1 above the range.")
    sf = _elementwise(
        "sf", "x", "P(X > x), computed directly (accurate where the cdf is "
        "close to 1).")
    logcdf = _elementwise(
        "logcdf", "x", "log P(X <= x), accurate where the cdf underflows.")
    logsf = _elementwise(
        "logsf", "x", "log P(X > x), accurate where the sf underflows.")
    ppf = _elementwise(
        "ppf", "p", "The quantile: the inverse of the cdf. ppf(0) and ppf(1) "
        "are the ends of the range (infinite for an open end); a p outside "
        "[0, 1] gives NaN.")
    isf = _elementwise(
        "isf", "q", "The inverse of sf: isf(q) = ppf(1 - q), without forming "
        "1 - q (accurate for tiny q); a q outside [0, 1] gives NaN.")
    pdf = _elementwise(
        "pdf", "x", "The density at x (0 outside the range); for a two-point "
        "curve the probability mass at x.")
    logpdf = _elementwise("logpdf", "x", "The logarithm of pdf.")
    normal_score = _elementwise(
        "normal_score", "x", "The standard normal variate z of the value x: "
        "-inf below and +inf above the range of an SL or SB curve. A "
        "two-point curve has none (KorvathError).")
    from_normal = _elementwise(
        "from_normal", "z", "The value x of the curve for the standard normal "
        "variate z; for a finite z strictly inside the range of an SL or SB "
        "curve. A two-point curve has none (KorvathError).")

    def rvs(self, size=None, random_state=None):
        """Random values of the curve, from standard normal variates.

        ``size`` is None (one float), an int or a shape (an ndarray of that
        shape). ``random_state`` is an int seed, a numpy.random.Generator (or
        a SeedSequence or BitGenerator), or None for fresh entropy: the same
        seed gives the same values. The values are x(z) for z from
        Generator.standard_normal (for a two-point curve through the normal
        cdf); those of an SL or SB curve lie strictly inside its range.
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
            raise self._fault(status, "korvath_sample_normal")
        return z

    def _sample(self, z):
        buffers, at_in, at_out = _scalar_buffers()
        buffers[0] = z
        status = library().korvath_sample_normal(self, at_in, at_out, 1)
        if status:
            raise self._fault(status, "korvath_sample_normal")
        return buffers[1]

    # -- moments and summaries ---------------------------------------------

    def moments(self):
        """Moments(mean, sd, skew, kurt) of the curve, in double from its
        parameters: skew is the signed square root of beta1 and kurt is
        beta2 (3 for the normal), not the excess kurtosis. A two-point curve
        with all its mass at one value has NaN skew and kurt."""
        cached = self.__dict__.get("_moments_cache")
        if cached is not None:
            return cached
        out = MomentsStruct()
        status = library().korvath_curve_moments(self, _addressof(out))
        if status:
            raise self._fault(status, "korvath_curve_moments")
        moments = Moments(out.mean, out.sd, out.skew, out.kurt)
        self.__dict__["_moments_cache"] = moments
        return moments

    def mean(self):
        """The mean."""
        return self.moments().mean

    def std(self):
        """The standard deviation."""
        return self.moments().sd

    def var(self):
        """The variance, std() squared."""
        return self.moments().sd ** 2

    def skewness(self):
        """The skewness, the signed square root of beta1."""
        return self.moments().skew

    def kurtosis(self, excess=False):
        """The kurtosis beta2: 3 for the normal distribution. This is not
        the excess kurtosis (as scipy.stats reports it) unless excess=True,
        which gives beta2 - 3 (0 for the normal)."""
        if not isinstance(excess, (bool, np.bool_)):
            raise TypeError(f"excess must be True or False, not {excess!r}")
        kurt = self.moments().kurt
        return kurt - 3.0 if excess else kurt

    def kurtosis_excess(self):
        """The excess kurtosis beta2 - 3 (0 for the normal distribution)."""
        return self.kurtosis(excess=True)

    def median(self):
        """The median, ppf(0.5)."""
        return self.ppf(0.5)

    def interval(self, confidence):
        """The central interval (ppf(a), isf(a)) with a = (1 - confidence) / 2,
        which holds the given probability; NaN ends for a confidence outside
        [0, 1]. ``confidence`` may be an array (two arrays come back)."""
        confidence = real(confidence, "confidence")
        if is_dask(confidence):
            raise TypeError("confidence: Dask arrays are not accepted here")
        tail = (1.0 - confidence) / 2.0
        return self.ppf(tail), self.isf(tail)

    def support(self):
        """The ends of the range (lower, upper): ppf(0) and ppf(1), infinite
        for an open end; for a two-point curve its two values."""
        lower, upper = self.ppf(np.array([0.0, 1.0]))
        return float(lower), float(upper)

    # -- the bridge to SciPy ----------------------------------------------

    def to_scipy(self):
        """The frozen scipy.stats distribution of this curve.

        SU: johnsonsu(a=gamma, b=delta, loc=xi, scale=lambda); SB: johnsonsb
        with the same arguments; SL with lambda = +1: lognorm(s=1/delta,
        loc=xi, scale=exp(-gamma/delta)), with lambda = -1 the mirror image
        (xi minus that lognormal variate); normal: norm(loc=xi - gamma/delta,
        scale=1/delta); two-point: an rv_discrete on its two values. Needs
        SciPy (ImportError otherwise).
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


def _generator(random_state):
    if isinstance(random_state, np.random.Generator):
        return random_state
    if random_state is None or isinstance(
            random_state, (np.random.SeedSequence, np.random.BitGenerator)):
        return np.random.default_rng(random_state)
    if isinstance(random_state, numbers.Integral) and \
            not isinstance(random_state, (bool, np.bool_)):
        return np.random.default_rng(int(random_state))
    raise TypeError("random_state must be None, an int seed or a "
                    f"numpy.random.Generator, not {type(random_state).__name__}")
