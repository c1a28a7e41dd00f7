#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the truth tables of the curve-layer tests under tests/data/:

  curves.csv         Johnson curves of every family (float parameters)
  curve_truth.csv    cdf, sf, logcdf, logsf, pdf, logpdf, normal_score at
                     values x, ppf and isf at probabilities, from_normal at z
  curve_moments.csv  mean, sd, skewness and kurtosis of each curve
  scalar_truth.csv   the standard normal cdf, sf, log cdf and quantile
                     (subnormal probabilities included), the lognormal line
  fit_cases.csv      moment sets for the fits: the tolerance bands about the
                     lognormal line, the normal point and the boundary, the
                     lines themselves, and adversarial requests

Every value is computed by mpmath at 50 significant digits from the defining
formulas of each family (z = gamma + delta * f((x - xi) / lambda), Phi and
its inverse), with the float parameters and the double arguments taken
exactly, and rounded once to double. The body of every continuous curve is
cross-checked against scipy.stats (johnsonsu, johnsonsb, lognorm, norm with
the same parameters) to 1e-9 where SciPy is accurate, which guards the
formulas here against a slip of the parameter mapping.

Each truth row carries a scale: the error, in units of the double epsilon
and in the unit of the value, that one rounding of each double intermediate
of the defining formula produces (the rounding of x - xi, of the argument of
the logarithm, of z, and so on, propagated through the derivative of the
function). A careful double implementation stays within a few such units;
the tests allow a fixed multiple of it. The scale is 0 where the value is
exact (a probability 0 or 1 outside the range, an infinite end).

    /usr/bin/python3 tools/truth/make_curve_truth.py [OUTDIR]

(from the top of the tree; OUTDIR is tests/data by default).
"""
import math
import os
import struct
import sys

import mpmath as mp

mp.mp.dps = 50
M = mp.mpf
INF = math.inf
NAN = math.nan

SL, SU, SB, NORMAL, TWO_POINT = 1, 2, 3, 4, 5


def f32(v):
    """The float nearest v, as a Python float (a double holding it)."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


def num(v):
    """A double written so that it reads back exactly (repr is the shortest
    such decimal); infinities and NaN as inf, -inf and nan."""
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    return repr(float(v))


def to_double(v):
    """An mpmath value rounded once to the nearest double (mpmath keeps an
    unbounded exponent, so overflow, underflow and subnormals are handled
    here, with round to nearest even)."""
    if mp.isinf(v):
        return INF if v > 0 else -INF
    if mp.isnan(v):
        return NAN
    if v == 0:
        return 0.0
    a = abs(v)
    if a >= M(2) ** 1024 * (1 - M(2) ** -54):
        return math.copysign(INF, v)
    if a < M(2) ** -1022:  # subnormal: a multiple of 2^-1074
        k = int(mp.nint(a * M(2) ** 1074))  # nint rounds half to even
        d = math.ldexp(float(k), -1074)
        return d if v > 0 else -d
    with mp.workprec(53):
        r = +v
    return float(r)


# ---------------------------------------------------------------- curves

# name, family, gamma, delta, lambda, xi (rounded to float here)
CURVES = [
    ("sl_up", SL, 0.5, 1.25, 1.0, -1.0),
    ("sl_down", SL, -0.3, 0.8, -1.0, 2.0),
    ("sl_heavy", SL, 1.0, 0.5, 1.0, 0.0),
    ("su_skewed", SU, -1.1298, 1.9665, 2.0, 0.5),
    ("su_heavy", SU, 0.5, 0.4, 1.0, 0.0),
    ("su_near_normal", SU, 0.0, 20.0, 20.0, 0.0),
    ("su_lognormal_line", SU, -8.31862, 3.15535, 0.834329, -5.09308),
    ("sb_ordinary", SB, 0.5, 1.5, 2.0, 0.0),
    ("sb_concentrated", SB, -1.5, 0.2, 2.0, 1.0),
    ("sb_bimodal", SB, 0.0, 0.5, 1.0, 0.0),
    ("sb_near_normal", SB, 2.0, 8.0, 10.0, -3.0),
    ("normal_shifted", NORMAL, -0.5, 2.0, 0.0, 0.0),
    ("normal_standard", NORMAL, 0.0, 1.0, 0.0, 0.0),
    ("two_point", TWO_POINT, 0.0, 0.25, 3.0, -1.0),
    ("two_point_reversed", TWO_POINT, 0.0, 0.25, -1.0, 2.0),
    ("two_point_at_mean", TWO_POINT, 0.0, 0.0, 0.0, 1.5),
]


class Curve:
    def __init__(self, name, family, g, d, l, x):
        self.name, self.family = name, family
        self.g32, self.d32, self.l32, self.x32 = f32(g), f32(d), f32(l), f32(x)
        self.g, self.d, self.l, self.xi = (M(self.g32), M(self.d32),
                                           M(self.l32), M(self.x32))

    # The range of x: (lo, hi), open for the continuous families.
    def ends(self):
        if self.family == SL:
            return (self.xi, mp.inf) if self.l > 0 else (-mp.inf, self.xi)
        if self.family == SB:
            return (self.xi, self.xi + self.l)
        return (-mp.inf, mp.inf)

    def z_of_x(self, x):
        """z(x) and dz/dx, x inside the range."""
        g, d, l, xi = self.g, self.d, self.l, self.xi
        if self.family == SL:
            v = l * (x - xi)
            return l * (g + d * mp.log(v)), d / v
        if self.family == SU:
            w = (x - xi) / l
            return g + d * mp.asinh(w), d / (l * mp.sqrt(1 + w * w))
        if self.family == SB:
            u = (x - xi) / l
            return g + d * mp.log(u / (1 - u)), d / (l * u * (1 - u))
        return g + d * x, d

    def x_of_z(self, z):
        """x(z) and dx/dw with w = (z - gamma) / delta (SL: (lambda z -
        gamma) / delta), the derivative through which rounding in w moves x."""
        g, d, l, xi = self.g, self.d, self.l, self.xi
        if self.family == SL:
            e = mp.exp((l * z - g) / d)
            return xi + l * e, e
        if self.family == SU:
            w = (z - g) / d
            return xi + l * mp.sinh(w), l * mp.cosh(w)
        if self.family == SB:
            w = (z - g) / d
            s = 1 / (1 + mp.exp(-w))
            return xi + l * s, l * s * (1 - s)
        return (z - g) / d, 1 / d

    def z_error(self, x, z):
        """The error in z, in units of eps, from one rounding of each double
        intermediate of z(x): the argument of the logarithm (or asinh), the
        logarithm, the product with delta and the sum with gamma."""
        g, d, l, xi = self.g, self.d, self.l, self.xi
        if self.family == SL:
            return d * (1 + abs(mp.log(l * (x - xi)))) + abs(g) + abs(z)
        if self.family == SU:
            w = (x - xi) / l
            a = mp.asinh(w)
            return d * (2 * abs(w) / mp.sqrt(1 + w * w) + abs(a)) + abs(g) + abs(z)
        if self.family == SB:
            u = (x - xi) / l
            return d * (3 + abs(mp.log(u / (1 - u)))) + abs(g) + abs(z)
        return abs(d * x) + abs(g) + abs(z)

    def x_scale(self, z, x, dxdw):
        """The error of x(z), in units of eps and of x: the rounding of
        w = (z - gamma) / delta (z itself carrying about one rounding from
        the quantile), through dx/dw, then of lambda * f(w) and of the sum
        with xi."""
        if self.family == NORMAL:
            return (2 * abs(z) + abs(self.g)) / self.d + abs(x)
        w_err = (2 * abs(z) + abs(self.g)) / self.d + abs((z - self.g) / self.d)
        return abs(dxdw) * w_err + 2 * abs(x - self.xi) + abs(x)


def phi(z):
    return mp.npdf(z)


def Phi(z):
    return mp.ncdf(z)


def logPhi(z):
    """log Phi(z), without the rounding of Phi(z) to 1 for large z."""
    return mp.log(mp.ncdf(z)) if z < 0 else mp.log1p(-mp.ncdf(-z))


def norm_quantile(p):
    """The z with Phi(z) = p for 0 < p < 1, by Newton steps on log Phi
    (good in both tails and for subnormal p)."""
    p = M(p)
    if p > M(1) / 2:
        with mp.workprec(4000):
            q = 1 - p
        return -norm_quantile(q)
    if p == M(1) / 2:
        return M(0)
    lp = mp.log(p)
    # start: the tail expansion, or a point of the body
    z = -mp.sqrt(-2 * lp) if lp < -2 else M(-0.5)
    for _ in range(200):
        c = Phi(z)
        step = (mp.log(c) - lp) * c / phi(z)
        z -= step
        if abs(step) < M(10) ** -45 * max(1, abs(z)):
            break
    return z


# ------------------------------------------------------- truth for a curve


def continuous_rows(c):
    rows = []  # (function, argument, value, scale)
    lo, hi = c.ends()

    def add(fn, arg, val, scale):
        rows.append((fn, arg, to_double(val) if not isinstance(val, float) else val,
                     to_double(scale) if not isinstance(scale, float) else scale))

    def x_functions(xd):
        x = M(xd)
        inside = lo < x < hi
        if not inside:
            below = x <= lo
            add("cdf", xd, 0.0 if below else 1.0, 0.0)
            add("sf", xd, 1.0 if below else 0.0, 0.0)
            add("logcdf", xd, -INF if below else 0.0, 0.0)
            add("logsf", xd, 0.0 if below else -INF, 0.0)
            add("pdf", xd, 0.0, 0.0)
            add("logpdf", xd, -INF, 0.0)
            add("normal_score", xd, -INF if below else INF, 0.0)
            return
        z, dzdx = c.z_of_x(x)
        ez = c.z_error(x, z)
        P, Q, p = Phi(z), Phi(-z), phi(z)
        add("cdf", xd, P, P + p * ez)
        add("sf", xd, Q, Q + p * ez)
        lP, lQ = logPhi(z), logPhi(-z)
        add("logcdf", xd, lP, abs(lP) + p / P * ez)
        add("logsf", xd, lQ, abs(lQ) + p / Q * ez)
        dens = p * dzdx
        add("pdf", xd, dens, dens * (3 + abs(z) * ez))
        ld = mp.log(dens)
        add("logpdf", xd, ld, abs(ld) + abs(z) * ez + 3)
        add("normal_score", xd, z, ez)

    def inward(xd):
        """x kept strictly inside the range: a quantile that rounds onto an
        end of an SL or SB curve is the nearest double inside."""
        if M(xd) <= lo:
            return math.nextafter(to_double(lo), INF)
        if M(xd) >= hi:
            return math.nextafter(to_double(hi), -INF)
        return xd

    # values x from a grid of z, rounded to double, from deep in the lower
    # tail to deep in the upper one
    zs = [-37, -30, -20, -10, -5, -2, -1, -0.3, 0, 0.7, 1.5, 3, 6, 10, 20,
          30, 37]
    xs = []
    for zv in zs:
        x, _ = c.x_of_z(M(zv))
        xd = to_double(x)
        if math.isfinite(xd) and xd not in xs:
            xs.append(xd)
    # the ends and beyond them
    for e in (lo, hi):
        if mp.isfinite(e):
            ed = to_double(e)
            for v in (ed, ed - 1, ed + 1):
                if v not in xs:
                    xs.append(v)
    # the last doubles below the upper end of an SB curve (where a curve
    # concentrated at its end keeps much of its mass)
    if c.family == SB:
        top = to_double(hi)
        step = math.ulp(math.nextafter(top, -INF))
        for k in (1, 2, 3, 10, 100, 1000):
            v = top - k * step
            if v not in xs:
                xs.append(v)
    # the far ends of the double range: SU values near the largest double
    # (where (x - xi) / lambda can overflow), and subnormal distances from
    # the lower end 0 of SL and SB curves
    if c.family == SU:
        xs += [1e308, -1e308, 1.7976931348623157e308]
    if c.family in (SL, SB) and lo == 0:
        xs += [5e-324, 1e-310, 1e-300]
    for xd in xs:
        x_functions(xd)

    # the log tails beyond where cdf and sf underflow
    for zv in (-60, -40, 40, 60):
        x, _ = c.x_of_z(M(zv))
        xd = to_double(x)
        if not (math.isfinite(xd) and lo < M(xd) < hi):
            continue
        z, _ = c.z_of_x(M(xd))
        ez = c.z_error(M(xd), z)
        if zv < 0:
            lP = logPhi(z)
            add("logcdf", xd, lP, abs(lP) + phi(z) / Phi(z) * ez)
        else:
            lQ = logPhi(-z)
            add("logsf", xd, lQ, abs(lQ) + phi(z) / Phi(-z) * ez)

    # quantiles: ppf at p and isf at q of the same grid, and the ends
    ps = [1e-300, 1e-200, 1e-100, 1e-50, 1e-20, 1e-10, 1e-5, 0.01, 0.1, 0.3,
          0.5, 0.7, 0.9, 0.99, 1 - 1e-10]
    for pv in ps:
        z = norm_quantile(pv)
        x, dxdw = c.x_of_z(z)
        add("ppf", pv, inward(to_double(x)), c.x_scale(z, x, dxdw))
        x, dxdw = c.x_of_z(-z)
        add("isf", pv, inward(to_double(x)), c.x_scale(-z, x, dxdw))
    add("ppf", 0.0, to_double(lo), 0.0)
    add("ppf", 1.0, to_double(hi), 0.0)
    add("isf", 0.0, to_double(hi), 0.0)
    add("isf", 1.0, to_double(lo), 0.0)

    # x from z
    for zv in [-37, -20, -8, -2, -0.5, 0, 0.25, 1, 3, 8, 20, 37]:
        x, dxdw = c.x_of_z(M(zv))
        add("from_normal", float(zv), inward(to_double(x)),
            c.x_scale(M(zv), x, dxdw))
    return rows


def two_point_rows(c):
    """X = xi with probability 1 - delta, lambda with probability delta."""
    rows = []
    w, a, b = c.d, c.xi, c.l  # weight of b

    def cdf(x):
        return (1 - w if a <= x else 0) + (w if b <= x else 0)

    def sf(x):
        return (1 - w if a > x else 0) + (w if b > x else 0)

    def mass(x):
        return (1 - w if a == x else 0) + (w if b == x else 0)

    pts = sorted({float(a), float(b), float(a) - 1, float(b) + 1,
                  0.5 * (float(a) + float(b)) if a != b else float(a) + 0.5})
    for xd in pts:
        x = M(xd)
        for fn, v in (("cdf", cdf(x)), ("sf", sf(x)), ("pdf", mass(x))):
            rows.append((fn, xd, to_double(M(v)), 0.0))
        for fn, v in (("logcdf", cdf(x)), ("logsf", sf(x)), ("logpdf", mass(x))):
            v = M(v)
            rows.append((fn, xd, -INF if v == 0 else to_double(mp.log(v)),
                         0.0 if v == 0 else to_double(abs(mp.log(v)))))
    # quantiles away from the jumps: ppf(p) = inf{x : cdf(x) >= p}
    lo_v, hi_v = (a, b) if a <= b else (b, a)
    w_lo = (1 - w) if a <= b else w  # mass of the smaller value
    if a == b:
        w_lo = M(1)
    for pv in (1e-300, 0.1, 0.5, 0.9, 1 - 1e-10):
        p = M(pv)
        if p == w_lo:
            continue
        rows.append(("ppf", pv, to_double(lo_v if p < w_lo else hi_v), 0.0))
        with mp.workprec(4000):
            q = 1 - p  # isf(pv) = ppf(1 - pv)
        if q != w_lo:
            rows.append(("isf", pv, to_double(lo_v if q < w_lo else hi_v), 0.0))
    return rows


def moments(c):
    """Mean, sd, skewness and kurtosis (beta2)."""
    g, d, l, xi = c.g, c.d, c.l, c.xi
    if c.family == NORMAL:
        return -g / d, 1 / d, M(0), M(3)
    if c.family == TWO_POINT:
        w = d
        mean = (1 - w) * xi + w * l
        if w == 0 or w == 1 or xi == l:
            return mean, M(0), None, None
        pq = w * (1 - w)
        sd = abs(l - xi) * mp.sqrt(pq)
        return mean, sd, mp.sign(l - xi) * (1 - 2 * w) / mp.sqrt(pq), 1 / pq - 3
    if c.family in (SL, SU):
        # E[exp(k u)], u = (lambda z - gamma) / delta (SL) or (z - gamma) /
        # delta (SU), normal with mean -gamma / delta and variance 1/delta^2
        def ee(k):
            return mp.exp(-k * g / d + k * k / (2 * d * d))
        if c.family == SL:
            raw = [l ** k * ee(k) for k in range(1, 5)]  # of x - xi
        else:
            # sinh(u)^k expanded in exponentials
            raw = []
            for k in range(1, 5):
                s = M(0)
                for j in range(k + 1):
                    s += mp.binomial(k, j) * (-1) ** (k - j) * ee(2 * j - k)
                raw.append(l ** k * s / 2 ** k)
        m1 = raw[0]
        mu2 = raw[1] - m1 ** 2
        mu3 = raw[2] - 3 * m1 * raw[1] + 2 * m1 ** 3
        mu4 = raw[3] - 4 * m1 * raw[2] + 6 * m1 ** 2 * raw[1] - 3 * m1 ** 4
        return xi + m1, mp.sqrt(mu2), mu3 / mu2 ** 1.5, mu4 / mu2 ** 2
    # SB: quadrature over z of phi(z) y(z)^k, y the standard variate, with
    # the central moments integrated directly
    def y(z):
        return 1 / (1 + mp.exp(-(z - g) / d))
    pts = sorted(set([-40, 40] + [float(g + d * k) for k in range(-60, 61, 2)
                                  if -40 < g + d * k < 40] +
                     list(range(-40, 41, 2))))
    pts = [M(p) for p in pts]
    m1 = mp.quad(lambda z: phi(z) * y(z), pts)
    cm = [mp.quad(lambda z, k=k: phi(z) * (y(z) - m1) ** k, pts) for k in (2, 3, 4)]
    return xi + l * m1, l * mp.sqrt(cm[0]), cm[1] / cm[0] ** 1.5, cm[2] / cm[0] ** 2


def scipy_check(c, rows):
    """The body of the continuous curves against scipy.stats."""
    try:
        from scipy import stats
    except ImportError:
        return 0
    g, d, l, xi = c.g32, c.d32, c.l32, c.x32
    if c.family == SU:
        dist = stats.johnsonsu(a=g, b=d, loc=xi, scale=l)
    elif c.family == SB:
        dist = stats.johnsonsb(a=g, b=d, loc=xi, scale=l)
    elif c.family == NORMAL:
        dist = stats.norm(loc=-g / d, scale=1 / d)
    elif c.family == SL:
        ln = stats.lognorm(s=1 / d, scale=math.exp(-g / d))
        if l > 0:
            check = {"cdf": lambda x: ln.cdf(x - xi), "sf": lambda x: ln.sf(x - xi),
                     "pdf": lambda x: ln.pdf(x - xi), "ppf": lambda p: xi + ln.ppf(p)}
        else:
            check = {"cdf": lambda x: ln.sf(xi - x), "sf": lambda x: ln.cdf(xi - x),
                     "pdf": lambda x: ln.pdf(xi - x), "ppf": lambda p: xi - ln.isf(p)}
        dist = None
    else:
        return 0
    if dist is not None:
        check = {"cdf": dist.cdf, "sf": dist.sf, "pdf": dist.pdf, "ppf": dist.ppf}
    compared = 0
    for fn, arg, val, _ in rows:
        if fn not in check or not (1e-8 < abs(val) < 1e300):
            continue
        if fn == "ppf" and not (1e-6 < arg < 1 - 1e-6):
            continue
        if fn != "ppf":
            lo, hi = c.ends()
            if not lo < M(arg) < hi:
                continue
            P = Phi(c.z_of_x(M(arg))[0])
            if not 1e-6 < P < 1 - 1e-6:
                continue
        got = float(check[fn](arg))
        if not abs(got - val) <= 1e-9 * abs(val):
            raise SystemExit("scipy disagrees for %s %s(%r): %r against %r"
                             % (c.name, fn, arg, got, val))
        compared += 1
    return compared


# ------------------------------------------------ the normal distribution


def scalar_rows():
    rows = []
    for zv in [-38.5, -38, -37.5, -37, -30, -20, -10, -5, -2, -1, -0.5, 0, 0.5,
               1, 2, 5, 8, 9]:
        z = M(zv)
        P, Q, p = Phi(z), Phi(-z), phi(z)
        # the rounding of the scaled argument of erfc moves Phi by z phi eps
        rows.append(("normal_cdf", zv, to_double(P), to_double(P + abs(z) * p)))
        rows.append(("normal_sf", -zv, to_double(P), to_double(P + abs(z) * p)))
    for zv in [-1e5, -1e3, -100, -40, -38, -10, -1, 0, 1, 5, 10, 30]:
        z = M(zv)
        lP = logPhi(z)
        rows.append(("normal_logcdf", zv, to_double(lP),
                     to_double(abs(lP) + abs(z) * phi(z) / Phi(z))))
    tiny = [5e-324, 1e-320, 1e-315, 3e-311, 1e-310, 2.2250738585072014e-308,
            1e-300, 1e-100, 1e-20, 1e-5, 0.01, 0.3, 0.5, 0.7, 0.99, 1 - 1e-10,
            1 - 2.0 ** -53]
    for pv in tiny:
        z = norm_quantile(pv)
        rows.append(("normal_quantile", pv, to_double(z), to_double(abs(z) + 1)))
    rows.append(("normal_quantile", 0.0, -INF, 0.0))
    rows.append(("normal_quantile", 1.0, INF, 0.0))
    # the lognormal line: kurt = w^4 + 2 w^3 + 3 w^2 - 3 with w >= 1 the root
    # of (w - 1) (w + 2)^2 = skew^2
    for s in [0, 1e-8, 1e-4, 0.01, 0.3, -0.7, 1, 2, 5, 20, 100]:
        b1 = M(s) ** 2
        w = mp.findroot(lambda w: (w - 1) * (w + 2) ** 2 - b1,
                        1 + b1 / 9 if b1 < 1 else mp.cbrt(b1) + 1)
        k = w ** 4 + 2 * w ** 3 + 3 * w ** 2 - 3
        # two roundings in w, through dk/dw = 4 w^3 + 6 w^2 + 6 w, and one in k
        scale = 2 * w * (4 * w ** 3 + 6 * w ** 2 + 6 * w) + k
        rows.append(("lognormal_kurt", float(s), to_double(k), to_double(scale)))
    return rows


def lognormal_kurt(s):
    b1 = M(s) ** 2
    w = mp.findroot(lambda w: (w - 1) * (w + 2) ** 2 - b1,
                    1 + b1 / 9 if b1 < 1 else mp.cbrt(b1) + 1)
    return w ** 4 + 2 * w ** 3 + 3 * w ** 2 - 3


def fit_rows():
    """name, mean, sd, skew, kurt, expect. expect is the family of the curve
    the exact fit must return converged (su, sb, sl, normal, two_point), any
    (converged, any family), bounded (an adversarial request: an error with
    a message, or not converged, or converged with a finite curve that meets
    the tolerance) or the name of the error status."""
    rows = []
    # the case of the issue: an exact SU curve just above the lognormal line
    rows.append(("su_issue_example", 1.0, 2.0, 1.0, 4.838826, "su"))
    # the bands of 0.01 about the lognormal line
    for s in (0.3, 1.0, -2.0):
        k = lognormal_kurt(s)
        # 0.005, and 5e-5 of kurt: five times the kurtosis tolerance of a
        # converged fit, so that the lognormal curve itself does not pass
        for m, tag in ((M("0.005"), "5e-3"), (M("5e-5") * k, "tight")):
            rows.append(("above_lognormal_s%g_%s" % (s, tag), 0.0, 1.0, s,
                         to_double(k + m), "su"))
            rows.append(("below_lognormal_s%g_%s" % (s, tag), -3.0, 0.5, s,
                         to_double(k - m), "sb"))
        rows.append(("on_lognormal_s%g" % s, 2.0, 3.0, s, to_double(k), "any"))
    # about the normal point
    for s, k, fam in ((0.0, 3.004, "su"), (0.0, 2.996, "sb"), (0.005, 3.0, "sb"),
                      (-0.008, 3.006, "su"), (0.003, 2.995, "sb")):
        rows.append(("near_normal_s%g_k%g" % (s, k), 10.0, 2.0, s, k, fam))
    rows.append(("normal_point", 10.0, 2.0, 0.0, 3.0, "normal"))
    # about the boundary kurt = skew^2 + 1
    for s, margin in ((0.5, 0.005), (0.0, 0.004), (-1.0, 0.006), (1.5, 0.009)):
        rows.append(("near_boundary_s%g" % s, 0.0, 1.0, s,
                     to_double(M(s) ** 2 + 1 + M(margin)), "sb"))
    rows.append(("on_boundary_s0.5", 1.0, 1.0, 0.5, 1.25, "two_point"))
    rows.append(("on_boundary_s0", 0.0, 1.0, 0.0, 1.0, "two_point"))
    # ordinary requests
    rows.append(("su_ordinary", 0.0, 1.0, 0.5, 4.0, "su"))
    rows.append(("sb_ordinary", 5.0, 2.0, 0.5, 2.8, "sb"))
    # adversarial requests: bounded work, never converged with no curve
    rows.append(("huge_skew_kurt_beyond_float", 0.0, 1.0, 1e20, 1e41, "E_RANGE"))
    rows.append(("huge_skew_sb", 0.0, 1.0, 1e8, 1.2154404690356792e16, "bounded"))
    rows.append(("kurt_beyond_float", 0.0, 1.0, 1e15, 5e39, "E_RANGE"))
    rows.append(("huge_skew_su", 0.0, 1.0, 1e15, 3e38, "bounded"))
    rows.append(("large_sd", 0.0, 1e306, 0.5, 4.0, "bounded"))
    rows.append(("sd_subnormal", 0.0, 1e-310, 0.5, 4.0, "E_RANGE"))
    # location and scale far beyond single precision: placed in double
    rows.append(("mean_beyond_float", 1e39, 1.0, 0.5, 4.0, "su"))
    rows.append(("sd_beyond_float", 0.0, 1e39, 0.5, 4.0, "su"))
    rows.append(("sd_below_float", 0.0, 1e-300, 0.5, 4.0, "su"))
    rows.append(("large_mean_small_sd", 3e38, 1e-30, 0.5, 4.0, "su"))
    rows.append(("mean_1e8_sd_1", 1e8, 1.0, 0.5, 4.0, "su"))
    rows.append(("mean_1e12_sd_1e-3", 1e12, 1e-3, -0.8, 3.2, "sb"))
    rows.append(("tiny_sd", 0.0, 1.2e-38, 0.5, 4.0, "su"))
    rows.append(("large_skew_sb_edge", 0.0, 1.0, 1e4, 1e8 + 1.0001, "bounded"))
    return rows


# ------------------------------------------------------------------ output


def write(path, header, columns, rows):
    with open(path, "w") as f:
        for line in header.strip("\n").split("\n"):
            f.write("# " + line if line else "#")
            f.write("\n")
        f.write(",".join(columns) + "\n")
        for r in rows:
            f.write(",".join(v if isinstance(v, str) else num(v) for v in r) + "\n")


SOURCE = """Generated by tools/truth/make_curve_truth.py (mpmath {v}, 50 digits) from the
defining formulas of each family; do not edit by hand.""".format(v=mp.__version__)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "tests", "data")
    os.makedirs(out, exist_ok=True)
    curves = [Curve(*c) for c in CURVES]

    write(os.path.join(out, "curves.csv"), """
Johnson curves of every family for the tests of the curve layer. family is
1 SL, 2 SU, 3 SB, 4 normal, 5 two-point; the parameters are float values,
each written as the shortest decimal that reads back as that float exactly.
""" + SOURCE, ["name", "family", "gamma", "delta", "lambda", "xi"],
          [(c.name, str(c.family), c.g32, c.d32, c.l32, c.x32) for c in curves])

    truth = []
    compared = 0
    for c in curves:
        rows = two_point_rows(c) if c.family == TWO_POINT else continuous_rows(c)
        if c.family != TWO_POINT:
            compared += scipy_check(c, rows)
        truth += [(c.name,) + r for r in rows]
    print("%d rows, %d of them agree with scipy.stats to 1e-9" % (len(truth), compared))
    write(os.path.join(out, "curve_truth.csv"), """
Distribution functions of the curves of curves.csv: function(argument) =
value, the argument a double taken exactly, the value rounded once to double.
scale is the error of a careful double evaluation in units of the double
epsilon and of the value: one rounding of each intermediate of the defining
formula, propagated to the value (0 where the value is exact). A quantile
that rounds onto an end of an SL or SB curve is given as the nearest double
inside the range. The body of every continuous curve agrees with scipy.stats
to 1e-9.
""" + SOURCE, ["curve", "function", "argument", "value", "scale"],
          [(r[0], r[1], r[2], r[3], r[4]) for r in truth])

    mrows = []
    for c in curves:
        m = moments(c)
        mrows.append((c.name,) + tuple(NAN if v is None else to_double(v) for v in m))
    write(os.path.join(out, "curve_moments.csv"), """
Mean, sd, skewness (signed square root of beta1) and kurtosis (beta2, 3 for
the normal) of the curves of curves.csv: closed forms for SL, SU, normal and
two-point curves, quadrature over z at 50 digits for SB. A two-point curve
with all its mass at one value has NaN skewness and kurtosis.
""" + SOURCE, ["curve", "mean", "sd", "skew", "kurt"], mrows)

    write(os.path.join(out, "scalar_truth.csv"), """
The standard normal distribution (cdf, sf, log cdf, quantile, subnormal
probabilities included) and the lognormal line kurt(skew) = w^4 + 2 w^3 +
3 w^2 - 3, (w - 1) (w + 2)^2 = skew^2. scale as in curve_truth.csv.
""" + SOURCE, ["function", "argument", "value", "scale"], scalar_rows())

    write(os.path.join(out, "fit_cases.csv"), """
Moment sets (mean, sd, skew, kurt: kurt is beta2) for the fits. The bands of
0.01 about the lognormal line, the normal point and the boundary line, where
a curve of the Johnson system with exactly these moments exists; the lines
themselves; adversarial requests. expect: the family the exact fit must
return converged (su, sb, sl, normal, two_point); any: converged, any family;
bounded: an error with a message, or not converged, or converged with a
finite curve within tolerance; E_...: that error status. Lognormal-line
kurtoses are computed in mpmath and rounded to double.
""" + SOURCE, ["name", "mean", "sd", "skew", "kurt", "expect"], fit_rows())


if __name__ == "__main__":
    main()
