"""Johnson curves fitted by moments, over the Korvath shared library.

    >>> import korvath
    >>> curve = korvath.fit(mean=1.0, sd=2.0, skew=0.5, kurt=4.0)
    >>> print(curve)
    SU curve: gamma=-1.1914, delta=2.73906, lambda=4.64287, xi=-1.22738
    >>> round(curve.ppf(0.95), 4)
    4.4866

``fit`` chooses the Johnson family with the given mean, standard deviation,
skewness (signed square root of beta1) and kurtosis (beta2, 3 for the
normal); ``fit_su`` and ``fit_sb`` fit one family directly, and
``moments_sb`` gives the first six moments of an SB curve on (0, 1). A
``Curve`` turns values into normal scores and back, and gives the
distribution function, quantiles, density and random samples of the curve.

The library is single precision: every parameter and every value that goes
through it is held as a 32-bit float. It is found through the environment
variable KORVATH_LIBRARY, next to this package, or on the loader's search
path (see ``korvath._library``).
"""

from __future__ import annotations

import ctypes
import enum
import math
import numbers
import random
import warnings
from dataclasses import dataclass
from statistics import NormalDist

from ._library import LibraryNotFoundError, library

__all__ = [
    "Curve",
    "Family",
    "KorvathError",
    "LibraryNotFoundError",
    "SubstituteCurveWarning",
    "ExactFit",
    "InexactFitWarning",
    "fit",
    "fit_exact",
    "fit_sb",
    "fit_su",
    "moments_sb",
]

_c_float = ctypes.c_float
_c_int32 = ctypes.c_int32
_byref = ctypes.byref
_STANDARD_NORMAL = NormalDist()


def _f32(value) -> float:
    """The nearest single-precision value, as a Python float."""
    return _c_float(float(value)).value


def _norm_cdf(z: float) -> float:
    # erfc keeps its relative accuracy far into the lower tail, where
    # 1 + erf(z) would cancel.
    return 0.5 * math.erfc(-z / math.sqrt(2.0))


class Family(enum.IntEnum):
    """The curve families, with the library's curve-type codes."""

    SL = 1
    SU = 2
    SB = 3
    NORMAL = 4
    TWO_POINT = 5

    @property
    def label(self) -> str:
        return {1: "SL", 2: "SU", 3: "SB", 4: "normal", 5: "two-point"}[self]

    def __repr__(self) -> str:
        return f"Family.{self.name}"


class KorvathError(ValueError):
    """A fault reported by a Korvath routine.

    ``code`` is the routine's fault value (1 for a routine whose fault
    indicator is a flag; None for ``sufit_``, which has none) and
    ``routine`` the name of the library routine that reported it.
    """

    def __init__(self, message: str, code: int | None, routine: str):
        super().__init__(message)
        self.code = code
        self.routine = routine


class SubstituteCurveWarning(UserWarning):
    """The requested fit failed and a substitute curve was fitted instead.

    ``curve`` is the substitute, the curve that ``fit`` returned.
    """

    def __init__(self, message: str, curve: Curve | None = None):
        super().__init__(message)
        self.curve = curve


FIT_MESSAGES = {
    1: "the standard deviation is negative",
    2: "no distribution has these moments: kurtosis is below skewness "
       "squared + 1",
}
TRANSFORM_MESSAGES = {
    1: "this curve type has no transformation (two-point or unknown)",
    2: "the value lies outside the range of the curve",
}


def _moments_text(mean, sd, skew, kurt) -> str:
    return f"mean {mean:g}, sd {sd:g}, skew {skew:g}, kurt {kurt:g}"


def _lognormal_kurtosis(skew: float) -> float:
    """The kurtosis of the lognormal curve with this skewness."""
    b1 = skew * skew
    t = 0.5 * b1 + 1.0 + abs(skew) * math.sqrt(0.25 * b1 + 1.0)
    u = t ** (1.0 / 3.0)
    w = u + 1.0 / u - 1.0
    return w * w * (3.0 + w * (2.0 + w)) - 3.0


@dataclass(frozen=True)
class Curve:
    """A Johnson curve: a family and the parameters gamma, delta, lambda, xi.

    For the continuous families z = gamma + delta * f((x - xi) / lambda) is
    standard normal (SL: lambda is the direction +1 or -1 and xi the bound;
    SU: lambda a scale and xi a location; SB: the range xi .. xi + lambda;
    normal: z = gamma + delta * x). The two-point curve takes the value xi
    with probability 1 - delta and lambda with probability delta.

    ``lambda`` is a Python keyword, so the field is ``lambda_``. The
    parameters are stored as the single-precision values that the library
    computes with; a family code outside 1 to 5 is kept as a plain int (such
    a curve has no transformation).
    """

    family: Family | int
    gamma: float
    delta: float
    lambda_: float
    xi: float

    def __post_init__(self):
        family = self.family
        if isinstance(family, bool) or not isinstance(family, numbers.Integral):
            raise TypeError(f"family must be a Family or an int, not {family!r}")
        family = int(family)
        if not -2**31 <= family < 2**31:
            raise ValueError(f"family code {family} is not a 32-bit integer")
        try:
            family = Family(family)
        except ValueError:
            pass
        object.__setattr__(self, "family", family)
        for name in ("gamma", "delta", "lambda_", "xi"):
            object.__setattr__(self, name, _f32(getattr(self, name)))

    def __str__(self) -> str:
        if isinstance(self.family, Family):
            name = self.family.label
        else:
            name = f"type {self.family}"
        return (f"{name} curve: gamma={self.gamma:.6g}, delta={self.delta:.6g}, "
                f"lambda={self.lambda_:.6g}, xi={self.xi:.6g}")

    # -- the library's transformations ------------------------------------

    def _transform(self, routine: str, value: float) -> tuple[float, int]:
        out = _c_float(0.0)
        fault = _c_int32(-1)
        getattr(library(), routine)(
            _byref(out), _byref(_c_float(value)), _byref(_c_int32(self.family)),
            _byref(_c_float(self.gamma)), _byref(_c_float(self.delta)),
            _byref(_c_float(self.lambda_)), _byref(_c_float(self.xi)),
            _byref(fault))
        return out.value, fault.value

    def _transform_error(self, routine: str, fault: int, what: str,
                         value: float) -> KorvathError:
        text = TRANSFORM_MESSAGES.get(
            fault, f"{routine} reported the unknown fault code {fault}")
        return KorvathError(f"{text} ({what} = {value:g}; {self})", fault,
                            routine)

    def normal_score(self, x: float) -> float:
        """The standard normal variate z of the value x (the library's subsnv_).

        Raises KorvathError: code 1 for a two-point or unknown curve type,
        code 2 for an x outside the range of an SL or SB curve.
        """
        z, fault = self._transform("subsnv_", x)
        if fault != 0:
            raise self._transform_error("subsnv_", fault, "x", x)
        return z

    def from_normal(self, z: float) -> float:
        """The value x of the curve for the normal variate z (subajv_).

        Raises KorvathError with code 1 for a two-point or unknown curve type.
        """
        x, fault = self._transform("subajv_", z)
        if fault != 0:
            raise self._transform_error("subajv_", fault, "z", z)
        return x

    # -- distribution -----------------------------------------------------

    def _outside(self, x: float) -> float | None:
        """For an x that the library put outside the range: the cdf there.

        0.0 below the range, 1.0 above it; None when the parameters leave no
        range at all (an SL curve with lambda 0, an SB curve whose width is
        not positive).
        """
        if self.family == Family.SL:
            if self.lambda_ > 0:
                return 0.0
            if self.lambda_ < 0:
                return 1.0
            return None
        if self.family == Family.SB and self.lambda_ > 0:
            return 0.0 if x <= self.xi else 1.0
        return None

    def _normal_score_or_side(self, x: float) -> tuple[float | None, float]:
        """(z, 0) inside the range, (None, cdf value) outside it."""
        z, fault = self._transform("subsnv_", x)
        if fault == 0:
            return z, 0.0
        side = self._outside(x) if fault == 2 else None
        if side is None:
            raise self._transform_error("subsnv_", fault, "x", x)
        return None, side

    def cdf(self, x: float) -> float:
        """P(X <= x): 0 below and 1 above the range of an SL or SB curve."""
        x = _f32(x)
        if self.family == Family.TWO_POINT:
            if math.isnan(x):
                return math.nan
            at_lower, at_upper = x >= self.xi, x >= self.lambda_
            if at_lower and at_upper:
                return 1.0
            if at_lower:
                return 1.0 - self.delta
            return self.delta if at_upper else 0.0
        z, side = self._normal_score_or_side(x)
        return side if z is None else _norm_cdf(z)

    def ppf(self, p: float) -> float:
        """The quantile for the probability p, 0 <= p <= 1.

        p = 0 and p = 1 give the ends of the range (infinite for an
        unbounded end). For the two-point curve: xi for p <= 1 - delta and
        lambda above.
        """
        p = float(p)
        if not 0.0 <= p <= 1.0:
            raise ValueError(f"the probability p = {p!r} is not in [0, 1]")
        if self.family == Family.TWO_POINT:
            return self.xi if p <= 1.0 - self.delta else self.lambda_
        if p == 0.0:
            z = -math.inf
        elif p == 1.0:
            z = math.inf
        else:
            z = _STANDARD_NORMAL.inv_cdf(p)
        return self.from_normal(z)

    def pdf(self, x: float) -> float:
        """The density at x; for the two-point curve the probability mass at x.

        The density is the normal density of z times |dz/dx| for the family;
        it is 0 outside the range of an SL or SB curve.
        """
        x = _f32(x)
        if self.family == Family.TWO_POINT:
            if math.isnan(x):
                return math.nan
            mass = 0.0
            if x == self.xi:
                mass += 1.0 - self.delta
            if x == self.lambda_:
                mass += self.delta
            return mass
        z, _ = self._normal_score_or_side(x)
        if z is None:
            return 0.0
        density = _STANDARD_NORMAL.pdf(z)
        if density == 0.0 or math.isnan(density):
            return density
        gamma, delta, lam, xi = self.gamma, self.delta, self.lambda_, self.xi
        try:
            if self.family == Family.SL:
                slope = delta * lam / (x - xi)
            elif self.family == Family.SU:
                slope = delta / math.hypot(x - xi, lam)
            elif self.family == Family.SB:
                slope = delta * lam / ((x - xi) * (xi + lam - x))
            else:
                slope = delta
        except ZeroDivisionError:
            return math.inf
        return density * abs(slope)

    def rvs(self, n: int, seed=None) -> list[float]:
        """n random values of the curve, by inverse-cdf sampling.

        x = ppf(u) with u uniform from random.Random(seed), so the same seed
        gives the same values.
        """
        if isinstance(n, bool) or not isinstance(n, numbers.Integral) or n < 0:
            raise ValueError(f"the sample size n = {n!r} is not a count")
        rng = random.Random(seed)
        return [self.ppf(rng.random()) for _ in range(n)]


# -- the moment fits -----------------------------------------------------------

def fit(mean: float, sd: float, skew: float, kurt: float, *,
        exact: bool = False) -> Curve:
    """The Johnson curve with this mean, sd, skewness and kurtosis (jnsn_).

    skew is the signed square root of beta1 and kurt is beta2 (3 for the
    normal); a negative kurt fits from the first three moments alone (an SL
    curve, or the normal curve for a negligible skewness).

    Raises KorvathError with code 1 when sd is negative and code 2 when no
    distribution has these moments. When the requested fit fails, a
    substitute curve is returned with a SubstituteCurveWarning (fault 3).

    With exact=True the library's curve is refined to have the four moments
    exactly, as far as single-precision parameters allow (``fit_exact``);
    when the refinement does not converge, the library's curve is returned
    with an InexactFitWarning (and a SubstituteCurveWarning if it is a
    substitute).
    """
    if exact:
        from .exact import fit_curve_exactly
        return fit_curve_exactly(mean, sd, skew, kurt)
    inputs = [_c_float(v) for v in (mean, sd, skew, kurt)]
    curve_type = _c_int32(0)
    gamma, delta, lam, xi = (_c_float(0.0) for _ in range(4))
    fault = _c_int32(-1)
    library().jnsn_(*(_byref(v) for v in inputs), _byref(curve_type),
                    _byref(gamma), _byref(delta), _byref(lam), _byref(xi),
                    _byref(fault))
    mean, sd, skew, kurt = (v.value for v in inputs)
    code = fault.value
    if code in FIT_MESSAGES:
        raise KorvathError(
            f"{FIT_MESSAGES[code]} ({_moments_text(mean, sd, skew, kurt)})",
            code, "jnsn_")
    if code not in (0, 3):
        raise KorvathError(f"jnsn_ reported the unknown fault code {code}",
                           code, "jnsn_")
    curve = Curve(curve_type.value, gamma.value, delta.value, lam.value,
                  xi.value)
    if code == 3:
        # A substitute SL curve follows a failed SU fit above the lognormal
        # line, or a failed SB fit below it; the others follow an SB fit.
        if curve.family == Family.SL and kurt > _lognormal_kurtosis(skew):
            failed = "the SU fit gave no finite curve"
        else:
            failed = "the SB fit failed"
        label = (curve.family.label if isinstance(curve.family, Family)
                 else f"type {curve.family}")
        warnings.warn(SubstituteCurveWarning(
            f"{failed} for these moments ({_moments_text(mean, sd, skew, kurt)}); "
            f"a substitute {label} curve was fitted instead: {curve}", curve),
            stacklevel=2)
    return curve


def fit_su(mean: float, sd: float, skew: float, kurt: float) -> Curve:
    """The SU curve with these four moments (sufit_).

    Raises KorvathError (code None) when the fit gives parameters that are
    not finite, as it does for moments with no SU curve.
    """
    inputs = [_c_float(v) for v in (mean, sd, skew, kurt)]
    gamma, delta, lam, xi = (_c_float(0.0) for _ in range(4))
    library().sufit_(*(_byref(v) for v in inputs), _byref(gamma),
                     _byref(delta), _byref(lam), _byref(xi))
    params = (gamma.value, delta.value, lam.value, xi.value)
    if not all(math.isfinite(v) for v in params):
        raise KorvathError(
            "no SU curve has these moments: the SU fit gave parameters that "
            f"are not finite ({_moments_text(*(v.value for v in inputs))}; "
            "gamma {:g}, delta {:g}, lambda {:g}, xi {:g})".format(*params),
            None, "sufit_")
    return Curve(Family.SU, *params)


def fit_sb(mean: float, sd: float, skew: float, kurt: float) -> Curve:
    """The SB curve with these four moments (sbfit_).

    Raises KorvathError (code 1) when the fit fails.
    """
    inputs = [_c_float(v) for v in (mean, sd, skew, kurt)]
    gamma, delta, lam, xi = (_c_float(0.0) for _ in range(4))
    fault = _c_int32(-1)
    library().sbfit_(*(_byref(v) for v in inputs), _byref(gamma),
                     _byref(delta), _byref(lam), _byref(xi), _byref(fault))
    if fault.value != 0:
        raise KorvathError(
            "the SB fit failed for these moments: the Newton iteration found "
            "no SB curve within its 50 passes, or the moments of an "
            "intermediate curve could not be computed "
            f"({_moments_text(*(v.value for v in inputs))})",
            1, "sbfit_")
    return Curve(Family.SB, gamma.value, delta.value, lam.value, xi.value)


def moments_sb(gamma: float, delta: float) -> tuple[float, ...]:
    """The first six moments about the origin of the SB curve on (0, 1) (mom_).

    The curve is z = gamma + delta * ln(y / (1 - y)), 0 < y < 1. Raises
    KorvathError (code 1) when the moments cannot be computed.
    """
    g, d = _c_float(gamma), _c_float(delta)
    moments = (_c_float * 6)()
    fault = _c_int32(-1)
    library().mom_(_byref(g), _byref(d), moments, _byref(fault))
    if fault.value != 0:
        g, d = g.value, d.value
        if d != 0.0:
            ratio = _f32(g / d)
        else:  # the library divides in IEEE arithmetic
            ratio = math.copysign(math.inf, g) if g != 0.0 else math.nan
        if ratio > 80.0:
            why = "gamma / delta exceeds 80"
        elif d < 0.0:
            why = "delta is negative"
        else:
            why = "the moment series gave no finite, nonzero moments"
        raise KorvathError(
            f"the SB moments could not be computed: {why} "
            f"(gamma {g:g}, delta {d:g})", 1, "mom_")
    return tuple(moments)


# The exact fit builds on the names above.
from .exact import ExactFit, InexactFitWarning, fit_exact  # noqa: E402
