#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes tests/data/mle_truth.txt: the maximum of the log-likelihood of
small samples (fixed seeds) under each family (normal, SL, SU, SB) with
every parameter free, found by brute force, for samples from Johnson curves
and from other shapes (gamma, beta, Student t, a two-normal mixture,
uniform), with the standard errors from the observed information and the
delta-method standard errors of three percentage points; and, where the
likelihood has no maximum, the maximum product of spacings. Run (about four
minutes; OUTFILE is tests/data/mle_truth.txt by default):

    /usr/bin/python3 tools/truth/make_mle_truth.py [OUTFILE]

Method. For a fixed location and scale the best gamma and delta are in
closed form (z = gamma + delta h(x) with delta = 1 / sd(h), divisor n, and
gamma = -delta mean(h)), so lnL is searched over the location and scale
alone, in well-scaled coordinates: the distance of each bound from the
nearest value as ln(distance / sd), or for SU xi = median + sd u and
lambda = sd e^v. Many starts on a grid, Nelder-Mead from each, L-BFGS-B
from the best few, then Newton steps at 40 digits (mpmath) with
finite-difference derivatives; lnL, its gradient and its Hessian in
(gamma, delta, lambda, xi) are evaluated at 40 digits at the result. A
maximum is interior when it lies strictly inside the search box (every
bound strictly outside the data), the full gradient is ~0 and the Hessian
is negative definite; otherwise the supremum is approached as a bound runs
into the nearest value ("unbounded") or as the family tends to a limit
("limit_SL", "limit_normal": SL -> normal as its threshold runs off, SU or
SB -> SL or normal as lambda grows or shrinks without end).
"""
import os
import sys

import mpmath as mp
import numpy as np
import scipy
from scipy import optimize, special, stats

mp.mp.dps = 40
LN_SQRT_2PI = 0.5 * np.log(2 * np.pi)
MP_LN_SQRT_2PI = mp.log(2 * mp.pi) / 2
P_POINTS = (0.00135, 0.5, 0.99865)
FAMILY_CODE = {"normal": 4, "SL": 1, "SU": 2, "SB": 3}  # korvath.h order


# ---- The log-density from the formulas, in double and in 40 digits ----

def logpdf(family, g, d, lam, xi, x):
    """ln phi(z) + ln dz/dx in double (numpy), -inf outside the range."""
    x = np.asarray(x, dtype=float)
    with np.errstate(divide="ignore", invalid="ignore"):
        if family == "SU":
            u = (x - xi) / lam
            z = g + d * np.arcsinh(u)
            jac = np.log(d) - np.log(lam) - 0.5 * np.log1p(u * u)
        elif family == "SB":
            a, b = x - xi, xi + lam - x
            z = g + d * np.log(a / b)
            jac = np.log(d) + np.log(lam) - np.log(a) - np.log(b)
            jac = np.where((a > 0) & (b > 0), jac, -np.inf)
        elif family == "SL":
            u = lam * (x - xi)
            z = lam * (g + d * np.log(u))
            jac = np.where(u > 0, np.log(d) - np.log(u), -np.inf)
        else:
            z = g + d * (x - xi)
            jac = np.log(d) + 0 * x
    return np.where(np.isfinite(jac), -0.5 * z * z - LN_SQRT_2PI + jac, -np.inf)


def mp_lnl(family, g, d, lam, xi, xs):
    """sum ln f(x_i) at 40 digits (the values taken exactly)."""
    g, d, lam, xi = (mp.mpf(v) for v in (g, d, lam, xi))
    s = []
    for x in xs:
        x = mp.mpf(x)
        if family == "SU":
            u = (x - xi) / lam
            z = g + d * mp.asinh(u)
            jac = mp.log(d) - mp.log(lam) - mp.log(1 + u * u) / 2
        elif family == "SB":
            a, b = x - xi, xi + lam - x
            if a <= 0 or b <= 0:
                return mp.ninf
            z = g + d * mp.log(a / b)
            jac = mp.log(d) + mp.log(lam) - mp.log(a) - mp.log(b)
        elif family == "SL":
            u = lam * (x - xi)
            if u <= 0:
                return mp.ninf
            z = lam * (g + d * mp.log(u))
            jac = mp.log(d) - mp.log(u)
        else:
            z = g + d * (x - xi)
            jac = mp.log(d)
        s.append(-z * z / 2 - MP_LN_SQRT_2PI + jac)
    return mp.fsum(s)


def scipy_logpdf(family, g, d, lam, xi, x):
    if family == "SU":
        return stats.johnsonsu(a=g, b=d, loc=xi, scale=lam).logpdf(x)
    if family == "SB":
        return stats.johnsonsb(a=g, b=d, loc=xi, scale=lam).logpdf(x)
    if family == "SL":
        dist = stats.lognorm(s=1 / d, scale=np.exp(-g / d))
        return dist.logpdf(x - xi) if lam > 0 else dist.logpdf(xi - x)
    return stats.norm(loc=xi - g / d, scale=1 / d).logpdf(x)


def check_logpdf():
    rng = np.random.default_rng(5)
    for family, c in [("SU", (0.5, 1.3, 2.0, -1.0)), ("SB", (-0.4, 0.8, 5.0, 1.0)),
                      ("SL", (0.3, 1.1, 1.0, 2.0)), ("SL", (-0.2, 0.7, -1.0, 9.0)),
                      ("normal", (0.0, 0.5, 0.0, 3.0))]:
        x = from_z(family, *c, rng.standard_normal(50))
        mine, ref = logpdf(family, *c, x), scipy_logpdf(family, *c, x)
        assert np.allclose(mine, ref, rtol=1e-12, atol=1e-12), family
        assert abs(float(mp_lnl(family, *c, x)) - np.sum(ref)) < 1e-10 * np.sum(np.abs(ref))


def from_z(family, g, d, lam, xi, z):
    t = (z - g) / d
    if family == "SU":
        return xi + lam * np.sinh(t)
    if family == "SB":
        return xi + lam / (1 + np.exp(-t))
    if family == "SL":
        return xi + lam * np.exp((lam * z - g) / d)
    return xi + t


def mp_ppf(family, g, d, lam, xi, p):
    z = mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1)
    t = (z - g) / d
    if family == "SU":
        return xi + lam * mp.sinh(t)
    if family == "SB":
        return xi + lam / (1 + mp.exp(-t))
    if family == "SL":
        return xi + lam * mp.exp((lam * z - g) / d)
    return xi + t


def mp_cdf(family, g, d, lam, xi, x):
    x = mp.mpf(x)
    if family == "SU":
        z = g + d * mp.asinh((x - xi) / lam)
    elif family == "SB":
        a, b = x - xi, xi + lam - x
        if a <= 0:
            return mp.mpf(0)
        if b <= 0:
            return mp.mpf(1)
        z = g + d * mp.log(a / b)
    elif family == "SL":
        u = lam * (x - xi)
        if u <= 0:
            return mp.mpf(0) if lam > 0 else mp.mpf(1)
        z = lam * (g + d * mp.log(u))
    else:
        z = g + d * (x - xi)
    return mp.ncdf(z)


# ---- The profile over location and scale ----

class Profile:
    """lnL maximised over gamma and delta for a location and scale given by
    theta; kind: SL+ (lower threshold), SL- (upper), SU, SB."""

    def __init__(self, kind, x):
        self.kind, self.x = kind, np.sort(np.asarray(x, dtype=float))
        self.n = len(x)
        self.s = float(np.std(self.x))
        self.x1, self.xn = self.x[0], self.x[-1]
        self.med = float(np.median(self.x))
        self.dim = 1 if kind.startswith("SL") else 2

    def h_jac(self, th):
        """h(x) and sum ln h'(x) in double."""
        x, s = self.x, self.s
        if self.kind == "SL+":
            dist = (x - self.x1) + s * np.exp(th[0])
            return np.log(dist), -np.sum(np.log(dist))
        if self.kind == "SL-":
            dist = (self.xn - x) + s * np.exp(th[0])
            return np.log(dist), -np.sum(np.log(dist))
        if self.kind == "SU":
            xi, lam = self.med + s * th[0], s * np.exp(th[1])
            r = x - xi
            return np.arcsinh(r / lam), -np.sum(np.log(np.hypot(lam, r)))
        a = (x - self.x1) + s * np.exp(th[0])
        b = (self.xn - x) + s * np.exp(th[1])
        lam = (self.xn - self.x1) + s * (np.exp(th[0]) + np.exp(th[1]))
        return np.log(a) - np.log(b), np.sum(np.log(lam) - np.log(a) - np.log(b))

    def value(self, th):
        h, jac = self.h_jac(th)
        sd = np.std(h)
        if not np.isfinite(jac) or not sd > 0:
            return -np.inf
        return -self.n * np.log(sd) - self.n / 2 - self.n * LN_SQRT_2PI + jac

    def mp_curve(self, th):
        """(family, gamma, delta, lambda, xi) in 40 digits at theta."""
        x = [mp.mpf(v) for v in self.x]
        s = mp.mpf(self.s)
        e = [mp.exp(mp.mpf(t)) for t in th]
        if self.kind in ("SL+", "SL-"):
            if self.kind == "SL+":
                xi, lam = mp.mpf(self.x1) - s * e[0], 1
                h = [mp.log(v - xi) for v in x]
            else:
                xi, lam = mp.mpf(self.xn) + s * e[0], -1
                h = [mp.log(xi - v) for v in x]
            fam = "SL"
        elif self.kind == "SU":
            xi, lam = mp.mpf(self.med) + s * mp.mpf(th[0]), s * mp.exp(mp.mpf(th[1]))
            h = [mp.asinh((v - xi) / lam) for v in x]
            fam = "SU"
        else:
            xi = mp.mpf(self.x1) - s * e[0]
            lam = mp.mpf(self.xn) + s * e[1] - xi
            h = [mp.log((v - xi) / (xi + lam - v)) for v in x]
            fam = "SB"
        m = mp.fsum(h) / self.n
        sd = mp.sqrt(mp.fsum((v - m) ** 2 for v in h) / self.n)
        d = 1 / sd
        return fam, -d * m, d, mp.mpf(lam), xi

    def mp_value(self, th):
        fam, g, d, lam, xi = self.mp_curve(th)
        return mp_lnl(fam, g, d, lam, xi, self.x)


def fd_grad_hess(f, th, h):
    """Central differences at 40 digits: gradient and Hessian of f at th."""
    k = len(th)
    th = [mp.mpf(v) for v in th]
    f0 = f(th)

    def at(*steps):
        t = list(th)
        for i, si in steps:
            t[i] += si * h[i]
        return f(t)

    g = [(at((i, 1)) - at((i, -1))) / (2 * h[i]) for i in range(k)]
    H = mp.matrix(k, k)
    for i in range(k):
        H[i, i] = (at((i, 1)) - 2 * f0 + at((i, -1))) / h[i] ** 2
        for j in range(i):
            H[i, j] = H[j, i] = (at((i, 1), (j, 1)) - at((i, 1), (j, -1)) -
                                 at((i, -1), (j, 1)) + at((i, -1), (j, -1))) / (4 * h[i] * h[j])
    return f0, g, H


def search(prof, box):
    """Brute force: a grid of starts, Nelder-Mead from each, L-BFGS-B from
    the best few, Newton at 40 digits from the best. Returns theta and
    whether it is interior."""
    grids = [np.linspace(lo + 0.5, hi - 0.5, 9 if prof.dim == 2 else 25) for lo, hi in box]
    starts = np.array(np.meshgrid(*grids)).reshape(prof.dim, -1).T

    def neg(th):
        th = np.clip(th, [b[0] for b in box], [b[1] for b in box])
        v = prof.value(th)
        return -v if np.isfinite(v) else 1e300

    found = []
    for st in starts:
        r = optimize.minimize(neg, st, method="Nelder-Mead",
                              options={"xatol": 1e-10, "fatol": 1e-12, "maxiter": 4000})
        found.append((r.fun, tuple(np.clip(r.x, [b[0] for b in box], [b[1] for b in box]))))
    found.sort()
    best = []
    for fun, th in found[:8]:
        r = optimize.minimize(neg, th, method="L-BFGS-B", bounds=box,
                              options={"ftol": 1e-15, "gtol": 1e-10})
        best.append((min(r.fun, fun), tuple(r.x) if r.fun <= fun else th))
    best.sort()
    # The best point strictly inside the box (a local maximum there) when
    # one exists; points at the box's edges stand for a bound on the data
    # or a limiting family.
    inner = [b for b in best if all(lo + 0.25 < t < hi - 0.25 for t, (lo, hi) in zip(b[1], box))]
    # Also look among all Nelder-Mead ends for interior maxima.
    inner += [f for f in found if all(lo + 0.25 < t < hi - 0.25 for t, (lo, hi) in zip(f[1], box))]
    inner.sort()
    return best[0], (inner[0] if inner else None)


def newton_mp(prof, th):
    th = [mp.mpf(v) for v in th]
    h = [mp.mpf("1e-12")] * prof.dim
    for _ in range(30):
        f0, g, H = fd_grad_hess(prof.mp_value, th, h)
        try:
            step = mp.lu_solve(H, mp.matrix(g))
        except ZeroDivisionError:
            return th, False
        th = [t - step[i] for i, t in enumerate(th)]
        if max(abs(v) for v in step) < mp.mpf("1e-25"):
            return th, True
    return th, False


def full_info(fam, g, d, lam, xi, x):
    """lnL, gradient, Hessian in the estimated parameters (gamma, delta,
    lambda, xi; for the normal curve delta and xi; for SL gamma, delta, xi)."""
    est = {"normal": [1, 3], "SL": [0, 1, 3], "SU": [0, 1, 2, 3], "SB": [0, 1, 2, 3]}[fam]
    base = [mp.mpf(v) for v in (g, d, lam, xi)]
    scale = [1 + abs(v) for v in base]

    def f(t):
        p = list(base)
        for i, k in enumerate(est):
            p[k] = t[i]
        return mp_lnl(fam, p[0], p[1], p[2], p[3], x)

    th = [base[k] for k in est]
    f0, grad, H = fd_grad_hess(f, th, [mp.mpf("1e-12") * scale[k] for k in est])
    return est, f0, grad, H


def quantile_se(fam, curve, est, cov):
    out = []
    for p in P_POINTS:
        def q(t):
            c = list(curve)
            for i, k in enumerate(est):
                c[k] = t[i]
            return mp_ppf(fam, c[0], c[1], c[2], c[3], p)
        th = [curve[k] for k in est]
        gr = [(q([t + (hh if j == i else 0) for j, t in enumerate(th)]) -
               q([t - (hh if j == i else 0) for j, t in enumerate(th)])) / (2 * hh)
              for i, hh in enumerate([mp.mpf("1e-15") * (1 + abs(t)) for t in th])]
        gv = mp.matrix(gr)
        var = (gv.T * cov * gv)[0, 0]
        out.append((q(th), mp.sqrt(var)))
    return out


BOXES = {"SL+": [(-30.0, 9.0)], "SL-": [(-30.0, 9.0)],
         "SU": [(-40.0, 40.0), (-30.0, 9.0)], "SB": [(-30.0, 9.0), (-30.0, 9.0)]}


def fit_kind(kind, x):
    prof = Profile(kind, x)
    box = BOXES[kind]
    best, inner = search(prof, box)
    res = {"kind": kind, "best_theta": best[1], "best_value": -best[0]}
    if inner is not None:
        th, ok = newton_mp(prof, inner[1])
        inside = all(lo + 0.1 < float(t) < hi - 0.1 for t, (lo, hi) in zip(th, box))
        if ok and inside:
            fam, g, d, lam, xi = prof.mp_curve(th)
            est, f0, grad, H = full_info(fam, g, d, lam, xi, prof.x)
            eig = mp.eigsy(H)[0]
            gnorm = max(abs(v) for v in grad)
            if gnorm < mp.mpf("1e-12") * (1 + abs(f0)) and max(eig) < 0:
                cov = -mp.inverse(H)
                res.update(interior=True, curve=(g, d, lam, xi), fam=fam, lnl=f0,
                           est=est, cov=cov, gnorm=gnorm, eig=eig,
                           quantiles=quantile_se(fam, (g, d, lam, xi), est, cov))
                return res
    # No interior maximum: where does the supremum lie?
    th = best[1]
    res["interior"] = False
    if kind in ("SL+", "SL-"):
        res["where"] = "unbounded" if th[0] < box[0][0] + 1 else "limit_normal"
    elif kind == "SU":
        # lambda -> 0 with xi beyond the data is the SL limit; with xi among
        # the data the curve narrows to a spike at a value (unbounded).
        xi = prof.med + prof.s * th[0]
        if th[1] > box[1][1] - 1:
            res["where"] = "limit_normal"
        elif prof.x1 <= xi <= prof.xn:
            res["where"] = "unbounded"
        else:
            # The SL curve of that side; where it runs into the data, so does
            # this path.
            sl = fit_kind("SL+" if xi < prof.x1 else "SL-", x)
            res["where"] = "unbounded" if sl.get("where") == "unbounded" else "limit_SL"
    else:
        near = [t < lo + 1 for t, (lo, hi) in zip(th, box)]
        far = [t > hi - 1 for t, (lo, hi) in zip(th, box)]
        if any(near):
            res["where"] = "unbounded"
        elif all(far):
            res["where"] = "limit_normal"
        else:
            res["where"] = "limit_SL"
    return res


def normal_fit(x):
    x = np.asarray(x)
    n = len(x)
    m = mp.fsum(mp.mpf(v) for v in x) / n
    sd = mp.sqrt(mp.fsum((mp.mpf(v) - m) ** 2 for v in x) / n)
    d = 1 / sd
    est, f0, grad, H = full_info("normal", 0, d, 0, m, x)
    cov = -mp.inverse(H)
    return {"interior": True, "curve": (mp.mpf(0), d, mp.mpf(0), m), "fam": "normal",
            "lnl": f0, "est": est, "cov": cov,
            "quantiles": quantile_se("normal", (mp.mpf(0), d, mp.mpf(0), m), est, cov)}


# ---- The maximum product of spacings ----

def mps_value(fam, c, xs):
    """mean over the n + 1 spacings of ln(F(x_(i)) - F(x_(i-1)))."""
    F = [mp.mpf(0)] + [mp_cdf(fam, *c, v) for v in xs] + [mp.mpf(1)]
    sp = [F[i] - F[i - 1] for i in range(1, len(F))]
    if min(sp) <= 0:
        return mp.ninf
    return mp.fsum(mp.log(v) for v in sp) / len(sp)


def mps_fit(kind, x):
    x = np.sort(np.asarray(x, dtype=float))
    s = float(np.std(x))
    x1, xn, med = x[0], x[-1], float(np.median(x))

    def curve(th):
        g, ld = th[0], th[1]
        if kind == "SL+":
            return "SL", (g, np.exp(ld), 1.0, x1 - s * np.exp(th[2]))
        if kind == "SL-":
            return "SL", (g, np.exp(ld), -1.0, xn + s * np.exp(th[2]))
        if kind == "SU":
            return "SU", (g, np.exp(ld), s * np.exp(th[3]), med + s * th[2])
        lo, hi = x1 - s * np.exp(th[2]), xn + s * np.exp(th[3])
        return "SB", (g, np.exp(ld), hi - lo, lo)

    def neg(th):
        fam, c = curve(th)
        if fam == "SL":
            u = c[2] * (x - c[3])
            zz = c[2] * (c[0] + c[1] * np.log(u))
        elif fam == "SU":
            zz = c[0] + c[1] * np.arcsinh((x - c[3]) / c[2])
        else:
            zz = c[0] + c[1] * np.log((x - c[3]) / (c[3] + c[2] - x))
        lc = np.concatenate(([0.0], special.ndtr(zz), [1.0]))
        ls = np.concatenate(([1.0], special.ndtr(-zz), [0.0]))
        # spacings from the cdf in the lower half and the sf in the upper
        sp = np.where(zz > 0, ls[:-2] - ls[1:-1], lc[1:-1] - lc[:-2])
        sp = np.append(sp, ls[-2])
        with np.errstate(divide="ignore", invalid="ignore"):
            v = np.mean(np.log(sp))
        return -v if np.isfinite(v) else 1e300

    dim = 3 if kind.startswith("SL") else 4
    rng = np.random.default_rng(17)
    best = None
    for _ in range(60):
        st = [rng.uniform(-3, 3), rng.uniform(-1.5, 1)] + list(rng.uniform(-6, 2, dim - 2))
        if kind == "SU":
            st[2] = rng.uniform(-2, 2)
        r = optimize.minimize(neg, st, method="Nelder-Mead",
                              options={"xatol": 1e-11, "fatol": 1e-14, "maxiter": 20000,
                                       "maxfev": 20000})
        if best is None or r.fun < best.fun:
            best = r
    r = optimize.minimize(neg, best.x, method="Nelder-Mead",
                          options={"xatol": 1e-13, "fatol": 1e-16, "maxiter": 40000})
    fam, c = curve(r.x)
    # polish at 40 digits by Newton in the same coordinates
    def mpf_curve(th):
        g, d = th[0], mp.exp(th[1])
        if kind == "SL+":
            return "SL", (g, d, mp.mpf(1), mp.mpf(x1) - s * mp.exp(th[2]))
        if kind == "SL-":
            return "SL", (g, d, mp.mpf(-1), mp.mpf(xn) + s * mp.exp(th[2]))
        if kind == "SU":
            return "SU", (g, d, s * mp.exp(th[3]), med + s * th[2])
        lo, hi = mp.mpf(x1) - s * mp.exp(th[2]), mp.mpf(xn) + s * mp.exp(th[3])
        return "SB", (g, d, hi - lo, lo)

    def f(th):
        fm, cc = mpf_curve(th)
        return mps_value(fm, cc, x)

    th = [mp.mpf(v) for v in r.x]
    for _ in range(20):
        f0, g, H = fd_grad_hess(f, th, [mp.mpf("1e-12")] * dim)
        step = mp.lu_solve(H, mp.matrix(g))
        th = [t - step[i] for i, t in enumerate(th)]
        if max(abs(v) for v in step) < mp.mpf("1e-22"):
            break
    f0, g, H = fd_grad_hess(f, th, [mp.mpf("1e-12")] * dim)
    ok = max(mp.eigsy(H)[0]) < 0 and max(abs(v) for v in g) < 1e-15
    print("spacings", kind, "local maximum" if ok else "no local maximum", [float(t) for t in th], flush=True)
    assert ok or kind == "SU", kind
    fm, cc = mpf_curve(th)
    return fm, cc, f0, "maximum" if ok else "limit_SL"


# ---- The samples ----

def curve_sample(family, g, d, lam, xi):
    return lambda rng, n: from_z(family, g, d, lam, xi, rng.standard_normal(n))


def cluster_sample(rng, n):
    # a lognormal sample with five values within 1e-3 of its minimum
    x = 1 + np.exp(rng.normal(0.5, 0.6, n - 5))
    m = x.min()
    return np.concatenate((x, m + np.sort(rng.uniform(1e-4, 1e-3, 5))))


SAMPLES = [  # name, n, the source, a generator
    ("normal_20", 20, "normal(10, 2)", lambda r, n: r.normal(10, 2, n)),
    ("normal_50", 50, "normal(-3, 0.5)", lambda r, n: r.normal(-3, 0.5, n)),
    ("sl_lower_100", 100, "SL(0.3, 0.9, +1, 5)", curve_sample("SL", 0.3, 0.9, 1.0, 5.0)),
    ("sl_upper_80", 80, "SL(-0.2, 1, -1, 20)", curve_sample("SL", -0.2, 1.0, -1.0, 20.0)),
    ("su_200", 200, "SU(-0.8, 1.1, 2, 0)", curve_sample("SU", -0.8, 1.1, 2.0, 0.0)),
    ("su_30", 30, "SU(0.5, 0.9, 1, 3)", curve_sample("SU", 0.5, 0.9, 1.0, 3.0)),
    ("sb_150", 150, "SB(0.4, 0.9, 10, 0)", curve_sample("SB", 0.4, 0.9, 10.0, 0.0)),
    ("sb_300", 300, "SB(-1, 1.5, 1, 2)", curve_sample("SB", -1.0, 1.5, 1.0, 2.0)),
    ("gamma_120", 120, "gamma(shape 3, scale 2)", lambda r, n: r.gamma(3.0, 2.0, n)),
    ("beta_100", 100, "beta(2, 5)", lambda r, n: r.beta(2.0, 5.0, n)),
    ("t_60", 60, "Student t(4)", lambda r, n: r.standard_t(4.0, n)),
    ("mixture_300", 300, "0.7 N(0, 1) + 0.3 N(3, 0.7)",
     lambda r, n: np.where(r.uniform(size=n) < 0.7, r.normal(0, 1, n), r.normal(3, 0.7, n))),
    ("uniform_40", 40, "uniform(0, 1)", lambda r, n: r.uniform(0, 1, n)),
    ("cluster_30", 30, "1 + lognormal(0.5, 0.6), 5 values within 1e-3 above its minimum",
     cluster_sample),
]
SPACINGS = [("normal_20", "SB"), ("cluster_30", "SL+"), ("cluster_30", "SU"), ("cluster_30", "SB")]


def fmt(v):
    return "%.17g" % float(v)


def fit_line(name, family, lam_side, r):
    if r["interior"]:
        g, d, lam, xi = r["curve"]
        cov, est = r["cov"], r["est"]
        se = [0.0] * 4
        for i, k in enumerate(est):
            se[k] = mp.sqrt(cov[i, i])
        q = r["quantiles"]
        return "fit %s %s %s interior %s %s %s %s %s  %s  %s\n" % (
            name, family, lam_side, mp.nstr(r["lnl"], 25), fmt(g), fmt(d), fmt(lam), fmt(xi),
            " ".join(fmt(v) for v in se),
            " ".join("%s %s" % (fmt(qq), fmt(s)) for qq, s in q))
    return "fit %s %s %s %s %s\n" % (name, family, lam_side, r["where"], fmt(r["best_value"]))


def main():
    check_logpdf()
    here = os.path.dirname(os.path.abspath(__file__))
    rng = np.random.default_rng(20261226)
    lines = []
    for name, n, source, gen in SAMPLES:
        x = gen(rng, n)
        lines.append("sample %s %d %s\n" % (name, n, source.replace(" ", "_")))
        lines.append(" ".join(fmt(v) for v in x) + "\n")
        rn = normal_fit(x)
        lines.append(fit_line(name, "normal", "0", rn))
        for kind, fam, side in [("SL+", "SL", "1"), ("SL-", "SL", "-1"),
                                ("SU", "SU", "0"), ("SB", "SB", "0")]:
            r = fit_kind(kind, x)
            lines.append(fit_line(name, fam, side, r))
            print(name, kind, "interior" if r["interior"] else r["where"],
                  float(r.get("lnl", r["best_value"])), r["best_theta"], flush=True)
        for sname, kind in SPACINGS:
            if sname == name:
                fam, c, v, where = mps_fit(kind, x)
                lines.append("spacings %s %s %s %s %s %s\n" % (
                    name, fam, where, mp.nstr(v, 25), " ".join(fmt(t) for t in c),
                    fmt(mp_lnl(fam, *c, x))))
                print(name, "spacings", fam, float(v), [float(t) for t in c], flush=True)
    out = (sys.argv[1] if len(sys.argv) > 1 else
           os.path.join(here, "..", "..", "tests", "data", "mle_truth.txt"))
    with open(out, "w") as f:
        f.write(HEADER % (scipy.__version__, mp.__version__))
        f.writelines(lines)


HEADER = """\
# Maxima of the log-likelihood of small samples under the normal, SL, SU and SB
# families with every parameter free, by brute force (tools/truth/make_mle_truth.py: closed-form
# gamma and delta, grid starts, Nelder-Mead and L-BFGS-B from SciPy %s, Newton at
# 40 digits with mpmath %s); lnL and the information at 40 digits.
# Tokens are separated by blanks; numbers are read with strtod (nan, inf).
#   sample NAME n SOURCE            then one line of the n values
#   fit NAME FAMILY LAMBDA interior lnL gamma delta lambda xi
#       se_gamma se_delta se_lambda se_xi  x1 se1 x2 se2 x3 se3
#     an interior maximum: a local maximum with every bound strictly outside the
#     data (gradient ~0, Hessian negative definite). The standard errors are the
#     square roots of the diagonal of the inverse observed information in the
#     estimated parameters (0 for a fixed one: gamma of the normal curve, lambda of
#     SL); x1..x3 are the percentage points at p = 0.00135, 0.5, 0.99865 of the
#     maximum with their delta-method standard errors. The normal curve is written
#     gamma 0, delta 1/sd, xi mean.
#   fit NAME FAMILY LAMBDA WHERE best
#     no interior maximum: WHERE is unbounded (lnL grows without end as a bound
#     approaches the nearest value, or as SU narrows to a spike at a value),
#     limit_normal or limit_SL (lnL rises toward that family); best: the largest lnL
#     the search met (on the edge of its box).
#   LAMBDA is 1 or -1 for SL (the lower or the upper threshold), else 0.
#   spacings NAME FAMILY WHERE value gamma delta lambda xi lnL
#     the maximum over the family's curves of the mean of ln(F(x_(i)) - F(x_(i-1))),
#     i = 1..n+1 over the sorted values with F(x_(0)) = 0, F(x_(n+1)) = 1; the curve
#     there and its lnL. WHERE: maximum (a local maximum: gradient ~0, Hessian
#     negative definite) or limit_SL (no maximum: the value is approached as SU
#     narrows toward the SL curve of the SL row; the curve is far along that path).
"""

if __name__ == "__main__":
    main()
