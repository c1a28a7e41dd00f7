"""Johnson curves with exactly the requested four moments.

The library's fits stop as soon as they are close: the SU fit once its beta1
is within 0.01 of skew^2, the SB fit once its single-precision corrections
fall below 0.0001 (and near the lognormal line the noise of its float moments
keeps it from getting there, so ``jnsn_`` fits a substitute). ``fit_exact``
starts from the library's answer, which chooses the family and gives the
starting shape, and refines the shape in double precision by a damped Newton
iteration on exact skewness and kurtosis: SU moments in closed form, SB
moments by Gauss-Legendre quadrature over the normal variate. Location and
scale then follow in closed form from the mean and sd, and the parameters are
rounded to single precision. It is the same method as ``korvath::fit_exact``
of the C++ layer.

    >>> import korvath
    >>> print(korvath.fit(mean=1.0, sd=2.0, skew=0.5, kurt=4.0))
    SU curve: gamma=-1.1914, delta=2.73906, lambda=4.64287, xi=-1.22738
    >>> result = korvath.fit_exact(mean=1.0, sd=2.0, skew=0.5, kurt=4.0)
    >>> result.converged, result.family, result.max_error < 1e-6
    (True, Family.SU, True)
    >>> print(result.curve)
    SU curve: gamma=-1.16911, delta=2.73919, lambda=4.65937, xi=-1.19082
"""

from __future__ import annotations

import ctypes
import math
import warnings
from dataclasses import dataclass

from . import (FIT_MESSAGES, Curve, Family, KorvathError,
               SubstituteCurveWarning, _f32, _moments_text)
from ._library import library

__all__ = ["ExactFit", "InexactFitWarning", "exact_moments", "fit_exact"]

_INF = math.inf
_NAN = math.nan


@dataclass(frozen=True)
class ExactFit:
    """An exactly fitted curve and how the refinement ended.

    ``converged``: the refinement reached its tolerance (the shape of the
    double-precision curve matches skewness and kurtosis to about 1e-13; the
    SL, normal and two-point curves are set in closed form and always
    converge). ``iterations``: the Newton steps taken. ``max_error``: the
    largest error of the returned curve's moments, computed in double from
    its single-precision parameters: the largest of |mean error| / sd,
    |sd error| / sd, |skewness error| and |kurtosis error| / kurt (a negative
    or NaN kurt leaves the kurtosis out). On the lognormal line, at the normal
    point and in the boundary band the family fixes the kurtosis (the normal
    curve the skewness too), and max_error includes their distance from the
    request. ``substitute``: the curve is the library's substitute curve
    (fault 3), returned because the refinement did not converge.
    """

    curve: Curve
    converged: bool
    iterations: int
    max_error: float
    family: Family | int
    substitute: bool = False


class InexactFitWarning(UserWarning):
    """``fit(..., exact=True)`` could not refine the library's curve.

    ``result`` is the ExactFit; its curve, the library's own, is what ``fit``
    returned.
    """

    def __init__(self, message: str, result: ExactFit | None = None):
        super().__init__(message)
        self.result = result


# -- the lognormal line -------------------------------------------------------

def _lognormal_e(b1: float) -> float:
    """omega - 1 of the lognormal curves with skewness^2 b1.

    The root e >= 0 of e (e + 3)^2 = b1. In t = w + 1 = e + 2 the equation is
    t^3 - 3 t - (2 + b1) = 0, which Cardano's formula solves as t = c + 1 / c
    with c^3 = a = 1 + b1 / 2 + sqrt(b1 + b1^2 / 4); then e = (c - 1)^2 / c
    and c - 1 = (a - 1) / (c^2 + c + 1) keeps its digits at small b1.
    """
    am1 = 0.5 * b1 + math.sqrt(b1 + 0.25 * b1 * b1)
    c = (1.0 + am1) ** (1.0 / 3.0)
    cm1 = am1 / (c * c + c + 1.0)
    return cm1 * cm1 / c


def _lognormal_kurt(w: float) -> float:
    """The kurtosis w^4 + 2 w^3 + 3 w^2 - 3 of the lognormal curve."""
    return w * w * (3.0 + w * (2.0 + w)) - 3.0


# -- shapes: skewness, kurtosis and their derivatives in the two unknowns -----

def _su_shape(ln_e: float, q: float):
    """The SU shape in x0 = ln(omega - 1) and x1 = q = exp(-2 H).

    x = sinh(u), u = (z - gamma) / delta normal with mean -Omega = H >= 0
    and variance 1 / delta^2, e = omega - 1 = expm1(1 / delta^2). From
    E[exp(k u)] = omega^(k^2 / 2) exp(-k Omega), with w = 1 + e:
      mu2 = e B / 2,            B = w cosh 2H + 1
      mu3 = sqrt(w) e^2 A / 4,  A = w (w + 2) sinh 3H + 3 sinh H
      mu4 = e^2 C / 8,          C = w^2 (w^4 + 2 w^3 + 3 w^2 - 3) cosh 4H
                                    + 4 w^2 (w + 2) cosh 2H + 3 (2 w + 1)
    so the skewness is sqrt(w e / 2) A / B^1.5 and the kurtosis C / (2 B^2),
    with no cancellation. Near the lognormal line H grows without bound; the
    shape is a smooth function of q down to q = 0.

    Returns (skew, kurt, (dskew/dx0, dskew/dx1), (dkurt/dx0, dkurt/dx1)).
    """
    e = math.exp(ln_e)
    w = 1.0 + e
    h = -0.5 * math.log(q)
    s1, c1 = math.sinh(h), math.cosh(h)
    s2, c2 = math.sinh(2 * h), math.cosh(2 * h)
    s3, c3 = math.sinh(3 * h), math.cosh(3 * h)
    s4, c4 = math.sinh(4 * h), math.cosh(4 * h)
    p = _lognormal_kurt(w)
    dp = w * (6.0 + w * (6.0 + 4.0 * w))
    a = w * (w + 2) * s3 + 3 * s1
    b = w * c2 + 1
    c = w * w * p * c4 + 4 * w * w * (w + 2) * c2 + 3 * (2 * w + 1)
    a_w, a_h = (2 * w + 2) * s3, 3 * w * (w + 2) * c3 + 3 * c1
    b_w, b_h = c2, 2 * w * s2
    c_w = (2 * w * p + w * w * dp) * c4 + 4 * w * (3 * w + 4) * c2 + 6
    c_h = 4 * w * w * p * s4 + 8 * w * w * (w + 2) * s2
    root = math.sqrt(0.5 * w * e) / (b * math.sqrt(b))
    skew = root * a
    kurt = c / (2 * b * b)
    # d/d(ln e) = e d/dw; d/dq = -1 / (2 q) d/dH.
    skew_d = (root * (a * (0.5 * e / w + 0.5) + e * (a_w - 1.5 * a * b_w / b)),
              -root * (a_h - 1.5 * a * b_h / b) / (2 * q))
    kurt_d = (e * (c_w - 2 * c * b_w / b) / (2 * b * b),
              -(c_h - 2 * c * b_h / b) / (4 * b * b * q))
    return skew, kurt, skew_d, kurt_d


# The 10-point Gauss-Legendre rule on [-1, 1].
_GL_HALF = ((0.14887433898163121088, 0.29552422471475287017),
            (0.43339539412924719080, 0.26926671930999635509),
            (0.67940956829902440623, 0.21908636251598204400),
            (0.86506336668898451073, 0.14945134915058059315),
            (0.97390652851717172008, 0.066671344308688137594))
_GL = tuple((-x, w) for x, w in _GL_HALF) + _GL_HALF
_INV_SQRT_2PI = 0.39894228040143267794


def _sb_moments(gamma: float, delta: float):
    """Moments of y = 1 / (1 + exp(-(z - gamma) / delta)), gamma >= 0.

    Returns (m1, mu2, skew, kurt, skew_g, skew_d, kurt_g, kurt_d), the
    derivatives in gamma and delta.

    The moments E[(y - c)^j], j = 1 ... 4, about the median c = y(0), and
    their derivatives, are integrals over z of phi(z) times a function of
    t = (z - gamma) / delta (dy/dgamma = -y (1 - y) / delta, dy/ddelta =
    -t y (1 - y) / delta); the central moments follow by the binomial shift
    to the mean, which loses nothing since the median lies within a standard
    deviation of the mean. Composite 10-point Gauss-Legendre over
    [-9, U + 9], where U bounds the mode of phi(z) y^4 (beyond their modes
    the integrands fall off like a unit normal, so what is left out is below
    exp(-40) of them). The logistic has complex poles pi delta from the real
    axis at z = gamma; panels of width 2 delta within 40 delta of gamma
    resolve it, and panels of width 1 the normal factor elsewhere, where y is
    0 or 1 to within exp(-40).
    """
    upper = min(4.0 / delta, gamma + delta * math.log1p(4.0 / delta) + 1.0)
    lo, hi = -9.0, upper + 9.0
    c = 1.0 / (1.0 + math.exp(gamma / delta)) if gamma / delta < 700 else 0.0
    edges = (lo, min(max(gamma - 40 * delta, lo), hi),
             min(max(gamma + 40 * delta, lo), hi), hi)
    mass = 0.0
    raw = [0.0] * 4      # E[d^j], d = y - c
    dg = [0.0] * 4       # E[d^(j-1) y (1 - y)]
    dd = [0.0] * 4       # E[d^(j-1) y (1 - y) t]
    exp, inv_delta = math.exp, 1.0 / delta
    for seg in range(3):
        length = edges[seg + 1] - edges[seg]
        if length <= 0:
            continue
        width = min(1.0, 2.0 * delta) if seg == 1 else 1.0
        panels = math.ceil(length / width)
        half = 0.5 * length / panels
        for k in range(panels):
            mid = edges[seg] + (2 * k + 1) * half
            for x, weight in _GL:
                z = mid + half * x
                wt = weight * half * exp(-0.5 * z * z) * _INV_SQRT_2PI
                t = (z - gamma) * inv_delta
                if t < -700:
                    y, yq = 0.0, 0.0
                else:
                    ex = exp(-t)
                    y = 1.0 / (1.0 + ex)
                    yq = y * y * ex
                d = y - c
                mass += wt
                p = wt
                for j in range(4):
                    dg[j] += p * yq
                    dd[j] += p * yq * t
                    p *= d
                    raw[j] += p
    r = [1.0] + [v / mass for v in raw]
    rg = [0.0] + [-(j + 1) * dg[j] / (mass * delta) for j in range(4)]
    rd = [0.0] + [-(j + 1) * dd[j] / (mass * delta) for j in range(4)]
    d = r[1]
    mu2 = r[2] - d * d
    mu3 = r[3] - 3 * d * r[2] + 2 * d * d * d
    mu4 = r[4] - 4 * d * r[3] + 6 * d * d * r[2] - 3 * d ** 4
    sd = math.sqrt(mu2) if mu2 > 0 else _NAN

    def shape_derivatives(dr):
        ddm = dr[1]
        dmu2 = dr[2] - 2 * d * ddm
        dmu3 = dr[3] - 3 * (ddm * r[2] + d * dr[2]) + 6 * d * d * ddm
        dmu4 = (dr[4] - 4 * (ddm * r[3] + d * dr[3])
                + 6 * (2 * d * ddm * r[2] + d * d * dr[2]) - 12 * d ** 3 * ddm)
        return ((dmu3 - 1.5 * mu3 * dmu2 / mu2) / (mu2 * sd),
                (dmu4 - 2 * mu4 * dmu2 / mu2) / (mu2 * mu2))

    if not mu2 > 0:
        return (c + d, mu2, _NAN, _NAN, _NAN, _NAN, _NAN, _NAN)
    skew_g, kurt_g = shape_derivatives(rg)
    skew_d, kurt_d = shape_derivatives(rd)
    return (c + d, mu2, mu3 / (mu2 * sd), mu4 / (mu2 * mu2),
            skew_g, skew_d, kurt_g, kurt_d)


def _sb_shape(ln_delta: float, gamma: float):
    """The SB shape in x0 = ln delta and x1 = gamma."""
    delta = math.exp(ln_delta)
    m = _sb_moments(gamma, delta)
    skew, kurt, skew_g, skew_d, kurt_g, kurt_d = m[2:]
    return skew, kurt, (delta * skew_d, skew_g), (delta * kurt_d, kurt_g)


def _safe(shape, x0, x1):
    """shape(x0, x1), or NaN values where the arithmetic fails."""
    try:
        return shape(x0, x1)
    except (OverflowError, ValueError, ZeroDivisionError):
        return _NAN, _NAN, (_NAN, _NAN), (_NAN, _NAN)


# -- the Newton iteration -----------------------------------------------------

# The second unknown: its range, its value for a symmetric curve, a small move
# from there into the range, and its largest step.
_SU_RANGE = (1e-30, 1.0, 1.0, -1e-3, 1.0)        # q = exp(-2 |gamma| / delta)
_SB_RANGE = (0.0, _INF, 0.0, 1e-3, 0.5)          # gamma


def _residual(value, skew, kurt):
    """The skewness error and the relative kurtosis error, the larger."""
    r = max(abs(value[0] - skew), abs(value[1] - kurt) / kurt)
    return _INF if math.isnan(r) else r


def _equations(value, skew, kurt, symmetric):
    """ln(skewness / skew) and ln(height / target height), with Jacobian.

    The height kurt - skew^2 - 1 is the distance above the boundary line.
    Skewness and height grow about exponentially in the unknowns, so in
    their logarithms the equations stay close to linear far from the
    solution. A symmetric shape has only the second equation. Returns
    (f, jacobian, size), size = the largest |f| (inf when undefined).
    """
    vs, vk, sd_, kd_ = value
    f = [0.0, 0.0]
    j = [[0.0, 0.0], [0.0, 0.0]]
    try:
        h = vk - vs * vs - 1
        f[1] = math.log(h / (kurt - skew * skew - 1))
        j[1] = [(kd_[i] - 2 * vs * sd_[i]) / h for i in range(2)]
        if not symmetric:
            f[0] = math.log(vs / skew)
            j[0] = [sd_[i] / vs for i in range(2)]
    except (ValueError, ZeroDivisionError, OverflowError):
        return f, j, _INF
    size = max(abs(f[0]), abs(f[1]))
    return f, j, (_INF if math.isnan(size) else size)


def _newton(shape, rng, x0, x1, skew, kurt):
    """Damped Newton iteration for (x0, x1) with shape = (skew, kurt).

    skew >= 0. The step solves the linearised equations (for skew 0 the
    curve is symmetric: x1 stays at its symmetric value and only x0 moves),
    is cut to at most 1 in x0 and the range's step in x1, and so that x1
    keeps a tenth of its distance from the lower end of its range and stays
    below the upper end; then it is halved until the equations' largest
    residual falls. The iteration ends when the skewness and relative
    kurtosis errors are below 1e-13, or when no step makes progress; it has
    converged if they are below 1e-10 by then (the rounding floor of the
    moments). Returns (x0, x1, converged, iterations, residual).
    """
    lo, hi, symmetric_x1, off_symmetric, max_step = rng
    symmetric = skew == 0.0
    if symmetric:
        x1 = symmetric_x1
    if not symmetric and x1 == symmetric_x1:
        x1 += off_symmetric
    x1 = min(max(x1, lo), hi)
    value = _safe(shape, x0, x1)
    f, j, size = _equations(value, skew, kurt, symmetric)
    iterations = 0
    while iterations < 60 and _residual(value, skew, kurt) > 1e-13:
        try:
            if symmetric:
                d0, d1 = -f[1] / j[1][0], 0.0
            else:
                det = j[0][0] * j[1][1] - j[0][1] * j[1][0]
                d0 = -(j[1][1] * f[0] - j[0][1] * f[1]) / det
                d1 = -(j[0][0] * f[1] - j[1][0] * f[0]) / det
        except ZeroDivisionError:
            break
        if not (math.isfinite(d0) and math.isfinite(d1)):
            break
        cut = max(1.0, abs(d0), abs(d1) / max_step)
        d0, d1 = d0 / cut, d1 / cut
        lowered = False
        step = 1.0
        while step > 1e-9 and not lowered:
            t0 = x0 + step * d0
            t1 = min(max(x1 + step * d1, x1 - 0.9 * (x1 - lo)), hi)
            tv = _safe(shape, t0, t1)
            tf, tj, tsize = _equations(tv, skew, kurt, symmetric)
            if tsize < size:
                x0, x1, value, f, j, size = t0, t1, tv, tf, tj, tsize
                lowered = True
            step *= 0.5
        iterations += 1
        if not lowered:
            break
    residual = _residual(value, skew, kurt)
    return x0, x1, residual <= 1e-10, iterations, residual


def _su_start(skew, kurt):
    """A start for the SU shape of its own, where the library gave none.

    The starting w of the SU fit, w^2 = sqrt(2 kurt - 2.8 b1 - 2) - 1 (for
    b1 = 0 that of the symmetric SU curve with this kurtosis), kept above
    the lognormal w for b1; then the q with the requested skewness at that
    w, by bisection in ln q (the skewness falls from the lognormal one at
    q = 0 to 0 at q = 1).
    """
    b1 = skew * skew
    e_line = _lognormal_e(b1)
    w2 = math.sqrt(max(2 * kurt - 2 - 2.8 * b1, 0.0)) - 1
    e = math.sqrt(max(w2, 0.0)) - 1
    if not e > e_line * 1.001:
        e = e_line * 1.001 + 1e-12
    lo, hi = math.log(_SU_RANGE[0]), 0.0
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        if _su_shape(math.log(e), math.exp(mid))[0] > skew:
            lo = mid
        else:
            hi = mid
    return math.log(e), math.exp(0.5 * (lo + hi))


def _sb_start(skew, kurt):
    """A start for the SB shape of its own, where the library fit failed.

    The first estimates of delta and gamma of the SB fit, closed-form
    approximations in |skew| and the kurtosis ratio r (0 on the boundary
    line, 1 on the lognormal line), in double.
    """
    b1 = skew * skew
    boundary = b1 + 1
    w = 1 + _lognormal_e(b1)
    r = (kurt - boundary) / (_lognormal_kurt(w) - boundary)
    c = 2.0
    if skew > 0.01:
        d0 = 1 / math.sqrt(math.log(w))
        c = (1.25 * d0 if d0 < 0.64
             else 2 - 8.5245 / (d0 * (d0 * (d0 - 2.163) + 11.346)))
    f = min(r * c + 1, 2.95)
    d = 0.8 * (f - 1) if f < 1.8 else (0.626 * f - 0.408) * (3 - f) ** -0.479
    g = 0.0
    if b1 >= 1e-4:
        if d <= 1:
            g = (0.7466 * d ** 1.7973 + 0.5955) * b1 ** 0.485
        else:
            p0, p1 = (0.4043, 0.0623) if d <= 2.5 else (0.5291, 0.0124)
            g = b1 ** (p0 + p1 * d) * (d * (1.0614 * d - 0.7077) + 0.9281)
    return math.log(d), g


# -- curves in closed form from a shape ---------------------------------------

def _sl_curve(mean, sd, skew):
    """The SL curve on the lognormal line for the skewness, in double.

    delta = 1 / sqrt(ln w) with w from skew^2; gamma and xi from the float
    delta, so that the float curve has the requested sd and mean: exp(u) has
    variance w (w - 1) exp(-2 gamma / delta) and mean sqrt(w) exp(-gamma /
    delta).
    """
    lam = -1.0 if math.copysign(1.0, skew) < 0 else 1.0
    d = _f32(1 / math.sqrt(math.log1p(_lognormal_e(skew * skew))))
    e = math.expm1(1 / (d * d))
    w = 1 + e
    g = _f32(0.5 * d * math.log(w * e / (sd * sd)))
    xi = mean - lam * math.sqrt(w) * math.exp(-g / d)
    return Curve(Family.SL, g, d, lam, xi)


def _su_curve(mean, sd, skew, ln_e, q):
    """The SU curve of the shape for |skew|, turned to the sign of skew."""
    sign = -1.0 if skew < 0 else 1.0
    delta = 1 / math.sqrt(math.log1p(math.exp(ln_e)))
    h = -0.5 * math.log(q)
    d = _f32(delta)
    g = _f32(-sign * h * delta)
    hf = abs(g / d)
    e = math.expm1(1 / (d * d))
    w = 1 + e
    lam = _f32(sd / math.sqrt(0.5 * e * (w * math.cosh(2 * hf) + 1)))
    xi = mean - sign * lam * math.sqrt(w) * math.sinh(hf)
    return Curve(Family.SU, g, d, lam, xi)


def _sb_curve(mean, sd, skew, ln_delta, gamma):
    """The SB curve of the shape for |skew|, mirrored for a negative skew.

    The mirror image y -> 1 - y has gamma -> -gamma; lambda and xi follow
    from the float gamma and delta.
    """
    d = _f32(math.exp(ln_delta))
    g = _f32(gamma)
    m1, mu2 = _sb_moments(g, d)[:2]
    lam = _f32(sd / math.sqrt(mu2))
    xi = mean - lam * (1 - m1 if skew < 0 else m1)
    return Curve(Family.SB, -g if skew < 0 else g, d, lam, xi)


def _normal_curve(mean, sd):
    return Curve(Family.NORMAL, -mean / sd, 1 / sd, 0.0, 0.0)


def _two_point_curve(mean, sd, skew):
    """The two-point curve with the mean, sd and skewness.

    The weight of the upper value p = (1 - skew / sqrt(skew^2 + 4)) / 2, the
    span sd / sqrt(p (1 - p)).
    """
    p = 0.5 * (1 - skew / math.sqrt(skew * skew + 4))
    span = sd / math.sqrt(p * (1 - p))
    xi = _f32(mean - p * span)
    return Curve(Family.TWO_POINT, 0.0, p, xi + span, xi)


# -- moments and errors -------------------------------------------------------

def exact_moments(curve: Curve) -> tuple[float, float, float, float]:
    """(mean, sd, skewness, kurtosis) of a curve, in double.

    From its single-precision parameters: closed forms for SL, SU, normal
    and two-point curves, the quadrature for SB. NaN for a curve type
    outside 1 to 5 or a degenerate curve.
    """
    g, d, lam, xi = curve.gamma, curve.delta, curve.lambda_, curve.xi
    try:
        if curve.family == Family.NORMAL:
            return -g / d, 1 / abs(d), 0.0, 3.0
        if curve.family == Family.TWO_POINT:
            pq = d * (1 - d)
            span = lam - xi
            if not pq > 0:
                return (1 - d) * xi + d * lam, 0.0, _NAN, _NAN
            return ((1 - d) * xi + d * lam, abs(span) * math.sqrt(pq),
                    math.copysign(1.0, span) * (1 - 2 * d) / math.sqrt(pq),
                    (1 - 3 * pq) / pq)
        if curve.family == Family.SL:
            # x = xi + lambda exp(u), u normal with mean -gamma / delta and
            # variance 1 / delta^2: a lognormal, mirrored for lambda = -1.
            e = math.expm1(1 / (d * d))
            w = 1 + e
            scale = math.exp(-g / d)
            return (xi + lam * math.sqrt(w) * scale, math.sqrt(w * e) * scale,
                    lam * (w + 2) * math.sqrt(e), _lognormal_kurt(w))
        if curve.family == Family.SU:
            e = math.expm1(1 / (d * d))
            w = 1 + e
            h = abs(g / d)
            skew, kurt = _su_shape(math.log(e), math.exp(-2 * h))[:2]
            sign = -1.0 if g > 0 else 1.0  # gamma < 0: positive skewness
            sd = lam * math.sqrt(0.5 * e * (w * math.cosh(2 * h) + 1))
            return (xi + sign * lam * math.sqrt(w) * math.sinh(h), sd,
                    sign * skew, kurt)
        if curve.family == Family.SB:
            # gamma < 0 is the mirror image y -> 1 - y of the curve for -gamma.
            m1, mu2, skew, kurt = _sb_moments(abs(g), d)[:4]
            if g < 0:
                m1, skew = 1 - m1, -skew
            return xi + lam * m1, lam * math.sqrt(mu2), skew, kurt
    except (ValueError, ZeroDivisionError, OverflowError):
        pass
    return _NAN, _NAN, _NAN, _NAN


def _moment_error(got, mean, sd, skew, kurt, free=Family.SU):
    """The measure of ExactFit.max_error over the moments ``free`` matches.

    All four for SU and SB, mean, sd and skewness for SL and two-point, mean
    and sd for the normal curve. A negative or NaN kurt leaves the kurtosis
    out; NaN moments count as infinitely wrong.
    """
    e = max(abs(got[0] - mean), abs(got[1] - sd)) / sd
    if free != Family.NORMAL:
        e = max(e, abs(got[2] - skew))
    if kurt >= 0 and free in (Family.SU, Family.SB):
        e = max(e, abs(got[3] - kurt) / kurt)
    return _INF if math.isnan(e) else e


def _excess_error(curve, got, mean, sd, skew, kurt, free):
    """The error beyond what the rounding of the curve's location explains.

    The mean is xi + (mean - xi), and float xi carries up to half a unit in
    its last place into each term; for an SL curve of small skewness, or an
    SB curve of negative skewness close to the lognormal line (whose range
    lambda reaches 10^4 sd), that is more than 1e-6 of sd.
    """
    xi = 0.0 if curve.family == Family.NORMAL else curve.xi
    floor = 2.0 ** -24 * (abs(xi) + abs(mean - xi)) / sd
    miss = got[0] - mean
    shifted_mean = mean + math.copysign(max(abs(miss) - floor * sd, 0.0), miss)
    return _moment_error((shifted_mean,) + tuple(got[1:]), mean, sd, skew,
                         kurt, free)


# -- the fit ------------------------------------------------------------------

def _library_fit(mean, sd, skew, kurt):
    """jnsn_: (curve or None, fault code), raising on faults 1 and 2."""
    inputs = [ctypes.c_float(v) for v in (mean, sd, skew, kurt)]
    curve_type = ctypes.c_int32(0)
    params = [ctypes.c_float(0.0) for _ in range(4)]
    fault = ctypes.c_int32(-1)
    library().jnsn_(*(ctypes.byref(v) for v in inputs),
                    ctypes.byref(curve_type),
                    *(ctypes.byref(v) for v in params), ctypes.byref(fault))
    code = fault.value
    if code in FIT_MESSAGES:
        raise KorvathError(
            f"{FIT_MESSAGES[code]} "
            f"({_moments_text(*(v.value for v in inputs))})", code, "jnsn_")
    if code not in (0, 3):
        raise KorvathError(f"jnsn_ reported the unknown fault code {code}",
                           code, "jnsn_")
    return Curve(curve_type.value, *(v.value for v in params)), code


def fit_exact(mean: float, sd: float, skew: float, kurt: float) -> ExactFit:
    """The Johnson curve with exactly these four moments, as far as
    single-precision parameters allow.

    The family is jnsn_'s: SU above the lognormal line, SB below it, SL on
    it (within 0.01; the SL curve matches mean, sd and skewness, its kurtosis
    is the line's), normal at the normal point and two-point in the boundary
    band, the last three set in closed form in double. Where jnsn_ fitted a
    substitute (fault 3) or an SU curve that is not finite, the refinement
    fits the family of the moments instead: SB below the line, SU above it.

    Of the refined curve and jnsn_'s, the one whose parameters match the
    moments of the refined family better is returned (the refined one on a
    tie). When the refinement did not converge, jnsn_'s curve is returned
    with converged False.

    Raises KorvathError with code 1 when sd is negative and code 2 when no
    distribution has these moments, as ``fit`` does.
    """
    mean, sd, skew, kurt = (float(v) for v in (mean, sd, skew, kurt))
    lib, code = _library_fit(mean, sd, skew, kurt)
    lib_moments = exact_moments(lib)
    if not (sd > 0 and math.isfinite(mean) and math.isfinite(sd)
            and math.isfinite(skew) and not math.isinf(kurt)):
        # sd = 0 puts all mass at the mean, exactly; other inputs (NaN,
        # infinities) have no exact curve.
        exact = sd == 0 and math.isfinite(mean)
        return ExactFit(lib, exact, 0, 0.0 if exact else _NAN, lib.family,
                        code == 3)

    target = lib.family
    if code == 3 or not math.isfinite(
            _moment_error(lib_moments, mean, sd, skew, kurt, Family.NORMAL)):
        line = _lognormal_kurt(1 + _lognormal_e(skew * skew))
        target = Family.SU if kurt > line else Family.SB

    converged, iterations = True, 0
    if target == Family.NORMAL:
        refined = _normal_curve(mean, sd)
    elif target == Family.TWO_POINT:
        refined = _two_point_curve(mean, sd, skew)
    elif target == Family.SL:
        refined = _sl_curve(mean, sd, skew)
    else:
        su = target == Family.SU
        shape, rng = (_su_shape, _SU_RANGE) if su else (_sb_shape, _SB_RANGE)
        abs_skew = abs(skew)
        best = (_NAN, _NAN, False, 0, _INF)
        if lib.family == target and code == 0:
            g, d = abs(lib.gamma), lib.delta
            start = ((math.log(math.expm1(1 / (d * d))), math.exp(-2 * g / d))
                     if su else (math.log(d), g))
            best = _newton(shape, rng, *start, abs_skew, kurt)
        if not best[2]:
            start = (_su_start if su else _sb_start)(abs_skew, kurt)
            again = _newton(shape, rng, *start, abs_skew, kurt)
            steps = best[3] + again[3]
            if not best[4] <= again[4]:
                best = again
            best = best[:3] + (steps,) + best[4:]
        x0, x1, converged, iterations, _ = best
        try:
            refined = (_su_curve if su else _sb_curve)(mean, sd, skew, x0, x1)
        except (ValueError, ZeroDivisionError, OverflowError):
            refined, converged = None, False

    better = False
    if refined is not None:
        got = exact_moments(refined)
        better = (_excess_error(refined, got, mean, sd, skew, kurt, target)
                  <= _excess_error(lib, lib_moments, mean, sd, skew, kurt,
                                   target))
    if converged and better:
        return ExactFit(refined, True, iterations,
                        _moment_error(got, mean, sd, skew, kurt),
                        refined.family)
    return ExactFit(lib, converged, iterations,
                    _moment_error(lib_moments, mean, sd, skew, kurt),
                    lib.family, code == 3)


def fit_curve_exactly(mean, sd, skew, kurt) -> Curve:
    """``fit(..., exact=True)``: the curve of ``fit_exact``, with warnings.

    When the refinement did not converge the library's curve is returned
    with an InexactFitWarning, and with a SubstituteCurveWarning as well if
    it is a substitute.
    """
    result = fit_exact(mean, sd, skew, kurt)
    text = _moments_text(mean, sd, skew, kurt)
    if result.substitute:
        warnings.warn(SubstituteCurveWarning(
            f"the fit failed for these moments ({text}); a substitute curve "
            f"was fitted instead: {result.curve}", result.curve), stacklevel=3)
    if not result.converged:
        warnings.warn(InexactFitWarning(
            f"the exact fit did not converge for these moments ({text}); the "
            f"library's curve is returned: {result.curve}", result),
            stacklevel=3)
    return result.curve
