#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""korvath capability: the table of cases in tests/data/cli_capability_cases.txt
(wording, exit codes, the errors of every option), then the numbers it prints
against independent values:

- the textbook indices of the normal curve from the data's mean and sd in
  exact rational arithmetic, and the expected ppm from the normal cdf (mpmath);
- the transformation's search redone here from the published formulas (the
  midpoint-rule sample quantiles, Slifker and Shapiro's closed forms, the
  Anderson-Darling test with D'Agostino and Stephens' p-value): the same z,
  family, parameters and p-value;
- the percentile-method and transformed-scale indices and the expected ppm of
  the printed curve, from its closed-form quantile function and normal score
  at 40 digits;
- by simulation, that the expected ppm of lognormal processes is near the
  true one;
- and the picture: its size, the limits drawn in the histogram, a failed write
  that leaves the old file, and what the picture may not replace.

usage: cli_capability_test.py KORVATH native|png|matplotlib RIVERS WORK_DIR
(native: drawn with cairo; png: with libpng and FreeType, PNG only;
matplotlib: no native drawing, where the picture is refused)

Exits 77 (skipped) while the command has no capability subcommand.
"""
import codecs
import math
import os
import random
import re
import resource
import shlex
import subprocess
import sys
from fractions import Fraction

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_plot_test import read_png  # noqa: E402  (the PNG reader, zlib only)

mp.mp.dps = 40
NEGATIVE_ZERO = re.compile(r"(^|[\s,(=])-0(\.0*)?(?![\d.eE])", re.M)
WIDTH, HEIGHT = 1560, 460
LIMIT_GREY, TARGET_GREEN = (0x22, 0x22, 0x22), (0x1E, 0x84, 0x49)

failures = 0
checked = 0


def check(ok, what, detail=""):
    global failures, checked
    checked += 1
    if ok:
        print("ok   %s" % what)
    else:
        failures += 1
        print("FAIL %s%s" % (what, "\n  " + detail if detail else ""))


def run(korvath, args, stdin=b"", limit=None):
    def cap():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    r = subprocess.run([korvath] + args, input=stdin, capture_output=True,
                       timeout=120, preexec_fn=cap)
    return r.returncode, r.stdout.decode(errors="replace"), \
        r.stderr.decode(errors="replace")


def close(a, b, rel=1e-9, abs_=0.0):
    if math.isinf(a) or math.isinf(b):
        return a == b
    return abs(a - b) <= max(rel * abs(b), abs_)


# ---- the report's numbers ----

def report(text):
    """The numbers of a report: the curve, the indices, the ppm."""
    out = {}
    m = re.search(r"^curve: +(\S+)", text, re.M)
    out["family"] = m.group(1) if m else None
    m = re.search(r"^curve:.*\n +gamma (\S+), delta (\S+), lambda (\S+), "
                  r"xi ([^\s;]+)", text, re.M)
    out["curve"] = tuple(float(v) for v in m.groups()) if m else None
    m = re.search(r"^transformation: (\S+) .*curve at z = (\S+) .*\n +gamma "
                  r"(\S+), delta (\S+), lambda (\S+), xi (\S+)\n +after: A\^2 = "
                  r"(\S+), p = (\S+):", text, re.M)
    if m:
        out["transform"] = (m.group(1), float(m.group(2)),
                            tuple(float(v) for v in m.groups()[2:6]),
                            float(m.group(8)))
    for name in ("Pp", "Ppk", "Ppl", "Ppu", "Ppm"):
        m = re.search(r"^  %s +(\S+) +(\S+)$" % name, text, re.M)
        if m:
            out[name] = tuple(float("nan") if v == "-" else float(v)
                              for v in m.groups())
    for name in ("below lsl", "above usl", "outside"):
        m = re.search(r"^  %s +(\S+) +(\S+) \((\d+) values?\)$" % name, text,
                      re.M)
        if m:
            out[name] = (float(m.group(1)), float(m.group(2)), int(m.group(3)))
    return out


# ---- the curves, in closed form at 40 digits ----

def transform(family, g, d, lam, xi):
    """z(x) and x(z) of a printed curve."""
    g, d, lam, xi = (mp.mpf(v) for v in (g, d, lam, xi))
    if family == "normal":
        return (lambda x: g + d * (x - xi)), (lambda z: xi + (z - g) / d)
    if family == "SU":
        return (lambda x: g + d * mp.asinh((x - xi) / lam),
                lambda z: xi + lam * mp.sinh((z - g) / d))
    if family == "SB":
        def z_of(x):
            u = (x - xi) / lam
            return g + d * mp.log(u / (1 - u)) if 0 < u < 1 else \
                (-mp.inf if u <= 0 else mp.inf)
        return z_of, lambda z: xi + lam / (1 + mp.exp(-(z - g) / d))
    # SL: z = gamma + delta ln(lambda (x - xi)), lambda = +-1
    def z_of(x):
        v = lam * (x - xi)
        return g + d * mp.log(v) if v > 0 else lam * -mp.inf
    return z_of, lambda z: xi + lam * mp.exp((z - g) / d)


def indices(family, params, x, lsl, usl, target):
    """The capability of the curve, as the command's help defines it."""
    z_of, x_of = transform(family, *params)
    xl, xm, xu = x_of(-3), x_of(0), x_of(3)
    nan = float("nan")
    r = {}
    r["Pp"] = (usl - lsl) / (xu - xl) if lsl is not None and usl is not None \
        else nan
    r["Ppl"] = (xm - lsl) / (xm - xl) if lsl is not None else nan
    r["Ppu"] = (usl - xm) / (xu - xm) if usl is not None else nan
    r["Ppk"] = min(v for v in (r["Ppl"], r["Ppu"]) if not mp.isnan(v))
    r["Ppm"] = (usl - lsl) / (6 * mp.sqrt(((xu - xl) / 6) ** 2 +
                                          (xm - target) ** 2)) \
        if target is not None else nan
    scores = [z_of(mp.mpf(v)) for v in x]
    m = mp.fsum(scores) / len(x)
    s = mp.sqrt(mp.fsum((v - m) ** 2 for v in scores) / (len(x) - 1))
    zl = z_of(mp.mpf(lsl)) if lsl is not None else None
    zu = z_of(mp.mpf(usl)) if usl is not None else None
    t = {"Pp": (zu - zl) / (6 * s) if zl is not None and zu is not None
         else nan,
         "Ppl": (m - zl) / (3 * s) if zl is not None else nan,
         "Ppu": (zu - m) / (3 * s) if zu is not None else nan}
    t["Ppk"] = min(v for v in (t["Ppl"], t["Ppu"]) if not mp.isnan(v))
    ppm = {"below lsl": mp.ncdf(zl) * 10**6 if zl is not None else 0,
           "above usl": mp.ncdf(-zu) * 10**6 if zu is not None else 0}
    ppm["outside"] = ppm["below lsl"] + ppm["above usl"]
    seen = {"below lsl": sum(v < lsl for v in x) if lsl is not None else 0,
            "above usl": sum(v > usl for v in x) if usl is not None else 0}
    seen["outside"] = seen["below lsl"] + seen["above usl"]
    return r, t, ppm, seen


def compare_indices(name, text, family, params, x, lsl, usl, target, rel):
    got = report(text)
    r, t, ppm, seen = indices(family, params, x, lsl, usl, target)
    bad = []
    for key in ("Pp", "Ppk", "Ppl", "Ppu", "Ppm"):
        want = (r[key], t[key] if key != "Ppm" else float("nan"))
        for g, w, scale in zip(got[key], want, ("percentile", "transformed")):
            if mp.isnan(w) != math.isnan(g) or (
                    not math.isnan(g) and not close(g, float(w), rel)):
                bad.append("%s %s: %r, expected %s" % (scale, key, g,
                                                       mp.nstr(w, 12)))
    for key in ppm:
        if key not in got:
            continue
        g_exp, g_obs, g_count = got[key]
        if not close(g_exp, float(ppm[key]), rel, 1e-300):
            bad.append("expected ppm %s: %r, expected %s" % (
                key, g_exp, mp.nstr(ppm[key], 12)))
        if g_count != seen[key] or not close(g_obs, seen[key] * 1e6 / len(x),
                                             1e-12):
            bad.append("observed %s: %r (%d), expected %d" % (
                key, g_obs, g_count, seen[key]))
    check(not bad, name, "; ".join(bad))


# ---- the transformation's search, from the published formulas ----

def phi(v):
    return 0.5 * math.erfc(-v / math.sqrt(2))


def quantile(s, p):
    """The midpoint-rule sample quantile of sorted s (Hazen)."""
    n = len(s)
    h = n * p + 0.5
    if h <= 1:
        return s[0]
    if h >= n:
        return s[-1]
    i = int(math.floor(h))
    return s[i - 1] + (h - i) * (s[i] - s[i - 1])


def anderson_darling(v):
    """A^2 with the mean and variance estimated, and the p-value of
    D'Agostino and Stephens (1986, table 4.9)."""
    n = len(v)
    m = sum(v) / n
    s = math.sqrt(sum((a - m) ** 2 for a in v) / (n - 1))
    w = sorted((a - m) / s for a in v)
    lc = [math.log(phi(a)) if a > -30 else -a * a / 2 for a in w]
    ls = [math.log(phi(-a)) if a < 30 else -a * a / 2 for a in w]
    a2 = -n - sum((2 * i + 1) * (lc[i] + ls[n - 1 - i])
                  for i in range(n)) / n
    a = a2 * (1 + 0.75 / n + 2.25 / n ** 2)
    if a < 0.2:
        p = 1 - math.exp(-13.436 + 101.14 * a - 223.73 * a * a)
    elif a < 0.34:
        p = 1 - math.exp(-8.318 + 42.796 * a - 59.938 * a * a)
    elif a < 0.6:
        p = math.exp(0.9177 - 4.279 * a - 1.38 * a * a)
    else:
        p = math.exp(1.2937 - 5.709 * a + 0.0186 * a * a)
    return a2, p


def slifker_shapiro(q, z):
    """Family and (gamma, delta, lambda, xi) through the quantiles q at
    -3z, -z, z, 3z (Slifker and Shapiro, Technometrics 22, 1980)."""
    x1, x2, x3, x4 = q
    m, n, p = x4 - x3, x2 - x1, x3 - x2
    mp_, np_ = m / p, n / p
    ratio = m * n / (p * p)
    if ratio > 1:
        delta = 2 * z / math.acosh(0.5 * (mp_ + np_))
        gamma = delta * math.asinh((np_ - mp_) /
                                   (2 * math.sqrt(mp_ * np_ - 1)))
        lam = 2 * p * math.sqrt(mp_ * np_ - 1) / (
            (mp_ + np_ - 2) * math.sqrt(mp_ + np_ + 2))
        xi = (x2 + x3) / 2 + p * (np_ - mp_) / (2 * (mp_ + np_ - 2))
        return "SU", (gamma, delta, lam, xi)
    pm, pn = p / m, p / n
    delta = z / math.acosh(0.5 * math.sqrt((1 + pm) * (1 + pn)))
    gamma = delta * math.asinh((pn - pm) * math.sqrt((1 + pm) * (1 + pn) - 4)
                               / (2 * (pm * pn - 1)))
    lam = p * math.sqrt(((1 + pm) * (1 + pn) - 2) ** 2 - 4) / (pm * pn - 1)
    xi = (x2 + x3) / 2 - lam / 2 + p * (pn - pm) / (2 * (pm * pn - 1))
    return "SB", (gamma, delta, lam, xi)


def search(x):
    """The best candidate of z = 0.25 .. 1.25 by 0.01: (p, z, family,
    parameters), and the p-values of all valid candidates."""
    s = sorted(x)
    best, ps = None, {}
    for i in range(101):
        z = 0.25 + 0.01 * i
        q = [quantile(s, phi(k * z)) for k in (-3, -1, 1, 3)]
        family, (g, d, lam, xi) = slifker_shapiro(q, z)
        if family == "SU":
            scores = [g + d * math.asinh((v - xi) / lam) for v in s]
        else:
            if not (xi < s[0] and s[-1] < xi + lam):
                continue  # a bound inside the data: invalid
            scores = [g + d * math.log((v - xi) / (xi + lam - v)) for v in s]
        p = anderson_darling(scores)[1]
        ps[round(z, 2)] = p
        if best is None or p > best[0]:
            best = (p, z, family, (g, d, lam, xi))
    return best, ps


def check_transformation(korvath, rivers, x):
    code, out, err = run(korvath, ["capability", rivers, "--usl", "2500",
                                   "--digits", "17"])
    got = report(out).get("transform")
    best, ps = search(x)
    p, z, family, params = best
    bad = []
    if code != 0 or got is None:
        check(False, "transformation of the rivers", out + err)
        return
    g_family, g_z, g_params, g_p = got
    if g_family != family:
        bad.append("family %s, expected %s" % (g_family, family))
    # The kept z is the largest p-value, or one as large to rounding.
    if not (abs(g_z - z) < 1e-9 or abs(ps.get(round(g_z, 2), -1) - p) < 1e-12):
        bad.append("z = %r, expected %r" % (g_z, z))
    if not close(g_p, p, 1e-9):
        bad.append("p after %r, expected %r" % (g_p, p))
    for a, b, name in zip(g_params, params, ("gamma", "delta", "lambda", "xi")):
        if not close(a, b, 1e-8, 1e-10):
            bad.append("%s %r, expected %r" % (name, a, b))
    m = re.search(r"with a curve, of (\d+)\)", out)
    valid = re.search(r"best of (\d+) candidates", out)
    if not valid or int(valid.group(1)) != len(ps) or m.group(1) != "101":
        bad.append("%s valid candidates of %s, expected %d of 101" % (
            valid and valid.group(1), m and m.group(1), len(ps)))
    before = re.search(r"A\^2 = (\S+), A\* = \S+, p = (\S+) \(mean", out)
    a2, p0 = anderson_darling(x)
    if not before or not close(float(before.group(1)), a2, 1e-9) or \
            not close(float(before.group(2)), p0, 1e-9):
        bad.append("normality before: %s, expected A^2 %r, p %r" % (
            before and before.groups(), a2, p0))
    check(not bad, "transformation of the rivers: the search redone (z %s, "
          "%s, p %.3g)" % (z, family, p), "; ".join(bad))
    compare_indices("rivers: indices and ppm of the transformation's curve",
                    out, family, g_params, x, None, 2500.0, None, 1e-9)


# ---- the numbers ----

def check_numbers(korvath, rivers, work):
    x = [float(v) for v in open(rivers).read().split()[1:]]
    check_transformation(korvath, rivers, x)

    # The normal curve: the textbook indices from the mean and the sd with
    # divisor n - 1, in rational arithmetic.
    # The percentage points are doubles: near 1e9 the percentile method's
    # indices are as exact as the points' rounding (ulp(1e9) / 6 sd) allows;
    # the transformed scale keeps every digit.
    for name, values, lsl, usl, target, rel in (
            ("rivers, two-sided with a target", x, 100.0, 2500.0, 500.0,
             1e-11),
            ("1e9 + noise: the indices to the rounding of the points",
             [1e9 + v for v in (0.21, -0.93, 0.44, -0.31, 0.87, -0.12, 0.05,
                                0.0, -0.48, 0.61, 0.33, -0.7)],
             1e9 - 2.5, 1e9 + 3, 1e9 + 0.25, 2 * 2.0**-23 / (6 * 0.51))):
        path = os.path.join(work, "normal_%d.csv" % len(values))
        with open(path, "w") as f:
            f.write("\n".join(repr(v) for v in values) + "\n")
        code, out, err = run(korvath, [
            "capability", path, "--lsl", repr(lsl), "--usl", repr(usl),
            "--target", repr(target), "--curve", "normal", "--digits", "17"])
        fx = [Fraction(v) for v in values]
        mean = sum(fx) / len(fx)
        var = sum((v - mean) ** 2 for v in fx) / (len(fx) - 1)
        s = mp.sqrt(mp.mpf(var.numerator) / var.denominator)
        mu = mp.mpf(mean.numerator) / mean.denominator
        got = report(out)
        want = {"Pp": (usl - lsl) / (6 * s),
                "Ppl": (mu - lsl) / (3 * s), "Ppu": (usl - mu) / (3 * s)}
        want["Ppk"] = min(want["Ppl"], want["Ppu"])
        want["Ppm"] = (usl - lsl) / (6 * mp.sqrt(s * s + (mu - target) ** 2))
        bad = ["%s %r, expected %s" % (k, got.get(k), mp.nstr(w, 17))
               for k, w in want.items()
               if k not in got or not close(got[k][0], float(w), rel) or
               (k != "Ppm" and not close(got[k][1], float(w), 1e-12))]
        # The expected ppm are the printed curve's: its xi is the mean
        # rounded to a double, which near 1e9 moves the far tail by 1e-7.
        g, dl, _, xi = got["curve"]
        z_of = transform("normal", g, dl, 0, xi)[0]
        below = mp.ncdf(z_of(mp.mpf(lsl))) * 10**6
        above = mp.ncdf(-z_of(mp.mpf(usl))) * 10**6
        for key, w in (("below lsl", below), ("above usl", above)):
            if key not in got or not close(got[key][0], float(w), 1e-9):
                bad.append("%s %r, expected %s" % (key, got.get(key),
                                                   mp.nstr(w, 12)))
        check(code == 0 and not bad, "normal curve: %s" % name,
              "; ".join(bad) + "\n" + out + err)

    # The likelihood fit where no transformation is adequate: two modes.
    rng = random.Random(7)
    bimodal = [round(rng.gauss(0, 1), 6) for _ in range(150)] + \
        [round(rng.gauss(6, 1), 6) for _ in range(150)]
    path = os.path.join(work, "bimodal.csv")
    with open(path, "w") as f:
        f.write("\n".join(repr(v) for v in bimodal) + "\n")
    code, out, err = run(korvath, ["capability", path, "--lsl", "-3",
                                   "--usl", "7", "--target", "3",
                                   "--digits", "17"])
    got = report(out)
    check(code == 0 and "no adequate transformation (p below 0.1)" in out and
          "the maximum-likelihood fit of least AIC (no adequate "
          "transformation)" in out,
          "two modes: no adequate transformation, the fit of least AIC said",
          out + err)
    # The curve is the one korvath data chooses by AIC.
    code_d, out_d, _ = run(korvath, ["data", path, "--method", "auto",
                                     "--digits", "17"])
    m = re.search(r"gamma (\S+), delta (\S+), lambda (\S+), xi (\S+)$", out_d,
                  re.M)
    check(code_d == 0 and m and got["curve"] and
          all(close(a, float(b), 1e-15) for a, b in zip(got["curve"],
                                                       m.groups())),
          "two modes: the curve is the choice of least AIC",
          "%s vs %s" % (got["curve"], m and m.groups()))
    if got["family"] in ("SU", "SB", "SL", "normal"):
        compare_indices("two modes: indices and ppm of the likelihood fit",
                        out, got["family"], got["curve"], bimodal, -3.0, 7.0,
                        3.0, 1e-9)

    # One-sided, usl beyond an SB curve's upper bound: Ppu on the
    # transformed scale is infinite, and said to be so.
    code, out, err = run(korvath, ["capability", path, "--usl", "1000",
                                   "--curve", "mle"])
    if report(out)["family"] == "SB":
        check(code == 0 and re.search(r"Ppu +\S+ +inf\n", out) and
              "usl lies on or above the curve's upper bound" in out and
              re.search(r"above usl +0 ", out),
              "usl beyond the SB curve's bound: no value expected above it",
              out + err)


def check_simulation(korvath, work):
    """Lognormal processes: the transformation's expected ppm above the
    usl, against the true ppm, over 40 samples of 500."""
    rng = random.Random(2026)
    sigma, usl = 0.5, math.exp(0.5 * 2.5)  # the true fraction above: Phi(-2.5)
    truth = phi(-2.5) * 1e6
    estimates = []
    for k in range(40):
        values = [math.exp(rng.gauss(0, sigma)) for _ in range(500)]
        path = os.path.join(work, "lognormal.csv")
        with open(path, "w") as f:
            f.write("\n".join(repr(v) for v in values) + "\n")
        code, out, err = run(korvath, ["capability", path, "--usl",
                                       repr(usl), "--digits", "10"])
        got = report(out).get("above usl")
        if code != 0 or got is None:
            check(False, "simulation: lognormal sample %d" % k, out + err)
            return
        estimates.append(got[0])
    mean = sum(estimates) / len(estimates)
    sd = math.sqrt(sum((e - mean) ** 2 for e in estimates) /
                   (len(estimates) - 1))
    se = sd / math.sqrt(len(estimates))
    # The estimator's bias is below 4 standard errors of the mean of 40.
    check(abs(mean - truth) < 4 * se,
          "simulation: expected ppm above usl of lognormal processes: mean "
          "%.0f (se %.0f, sd %.0f of one sample) against the true %.0f" % (
              mean, se, sd, truth))


# ---- the picture ----

def columns_of(rows, colour, x0, x1, least):
    """The runs of pixel columns in [x0, x1) with at least `least` pixels of
    the colour."""
    cols = [x for x in range(x0, x1)
            if sum(1 for r in rows if r[x] == colour) >= least]
    runs = []
    for x in cols:
        if runs and x == runs[-1][-1] + 1:
            runs[-1].append(x)
        else:
            runs.append([x])
    return runs


def check_picture(korvath, kind, rivers, work):
    out_png = os.path.join(work, "capability.png")
    if kind == "matplotlib":
        code, out, err = run(korvath, ["capability", rivers, "--usl", "2500",
                                       "--plot", out_png])
        check(code == 4 and "capability picture is drawn with cairo" in err
              and not os.path.exists(out_png),
              "without cairo or libpng the picture is refused, with what it "
              "needs", out + err)
        return
    for name, args, lines, target in (
            ("two limits and the target", ["--lsl", "100", "--usl", "2500",
                                           "--target", "500"], 2, True),
            ("one limit", ["--usl", "2500"], 1, False),
            ("a limit far beyond the data, named at the edge",
             ["--usl", "1e6"], 0, False)):
        if os.path.exists(out_png):
            os.remove(out_png)
        code, out, err = run(korvath, ["capability", rivers, "--plot",
                                       out_png] + args)
        try:
            width, height, rows = read_png(out_png)
        except (OSError, ValueError) as e:
            check(False, "picture, %s: %s" % (name, e), out + err)
            continue
        third = WIDTH // 3
        # The limits: dashed vertical lines in the histogram, over much of
        # the frame's height.
        grey = columns_of(rows, LIMIT_GREY, 0, third, HEIGHT // 3)
        green = columns_of(rows, TARGET_GREEN, 0, third, HEIGHT // 8)
        red = sum(1 for r in rows for p in r[:third] if p == (0xC0, 0x39, 0x2B))
        dots = [sum(1 for r in rows for p in r[k * third:(k + 1) * third]
                    if p == (0x2C, 0x5D, 0x8F)) for k in (1, 2)]
        check(code == 0 and (width, height) == (WIDTH, HEIGHT) and
              len(grey) == lines and (len(green) == 1) == target and
              red > 200 and min(dots) > 200,
              "picture, %s: %d limit line(s)%s, the density, both "
              "probability plots" % (name, lines, " and the target" if target
                                     else ""),
              "size %dx%d, grey runs %s, green %s, red %d, dots %s\n%s" % (
                  width, height, grey, green, red, dots, out + err))
        if lines == 0:
            check("USL 1e+06 \u2192" not in out and code == 0,
                  "picture: the far limit leaves the histogram its width")
    for ext, magic in ((".svg", b"<?xml"), (".PDF", b"%PDF")):
        path = os.path.join(work, "capability" + ext)
        code, out, err = run(korvath, ["capability", rivers, "--usl", "2500",
                                       "--plot", path])
        if kind == "png":
            check(code == 4 and "draws PNG only" in err and
                  not os.path.exists(path),
                  "picture as %s: refused where only PNG is drawn" % ext, err)
            continue
        with open(path, "rb") as f:
            head = f.read(len(magic))
        check(code == 0 and head == magic, "picture as %s" % ext, out + err)
    # A failed write leaves the old file as it was, and no temporary file.
    with open(out_png, "wb") as f:
        f.write(b"old picture")
    code, out, err = run(korvath, ["capability", rivers, "--usl", "2500",
                                   "--plot", out_png], limit=20000)
    with open(out_png, "rb") as f:
        kept = f.read()
    strays = [n for n in os.listdir(work) if n.startswith("capability") and
              n.endswith(".png") and n != "capability.png"]
    check(code == 4 and kept == b"old picture" and not strays and
          "File too large" in err,
          "a failed write keeps the old picture and leaves no temporary file",
          "exit %d, %r, strays %s\n%s" % (code, kept[:20], strays, err))
    # The data file itself, and a symbolic link, are never replaced.
    data_png = os.path.join(work, "data.png")
    with open(data_png, "w") as f:
        f.write("\n".join(str(v) for v in range(1, 30)) + "\n")
    code, out, err = run(korvath, ["capability", data_png, "--usl", "20",
                                   "--plot", data_png])
    with open(data_png) as f:
        intact = f.read().startswith("1\n2\n")
    check(code == 4 and intact, "the data file is not replaced by the "
          "picture", err)
    link = os.path.join(work, "link.png")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(out_png, link)
    code, out, err = run(korvath, ["capability", rivers, "--usl", "2500",
                                   "--plot", link])
    check(code == 4 and os.path.islink(link), "a symbolic link is refused",
          err)


# ---- the table of cases ----

def check_cases(korvath, source, work, rivers):
    table = os.path.join(source, "tests", "data", "cli_capability_cases.txt")
    for line in open(table, encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        name, args, stdin, code, pattern = [
            f.strip() for f in line.rstrip("\n").split("|", 4)]
        words = shlex.split(args.replace("{rivers}", rivers)
                            .replace("{tmp}", work))
        text = codecs.decode(stdin, "unicode_escape").encode("latin-1") \
            if stdin else b""
        r = subprocess.run([korvath] + words, input=text, capture_output=True,
                           timeout=60)
        out = r.stdout.decode(errors="replace") + \
            r.stderr.decode(errors="replace")
        problems = []
        if r.returncode != int(code):
            problems.append("exit %d, expected %s" % (r.returncode, code))
        if not re.search(pattern, out, re.S):
            problems.append("output does not match %r" % pattern)
        if NEGATIVE_ZERO.search(out):
            problems.append("a negative zero in the output")
        check(not problems, name, "; ".join(problems) + "\n  korvath " +
              " ".join(words) + "\n" +
              "".join("  | " + l + "\n" for l in out.splitlines()))


def main():
    korvath, kind, rivers, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    code, out, _ = run(korvath, ["capability", "--help"])
    if code != 0 or "usage: korvath capability" not in out:
        print("skipped: this korvath has no capability command")
        return 77
    source = os.path.dirname(os.path.dirname(os.path.abspath(rivers)))
    check_cases(korvath, source, work, rivers)
    check_numbers(korvath, rivers, work)
    check_simulation(korvath, work)
    check_picture(korvath, kind, rivers, work)
    print("%d of %d checks failed" % (failures, checked))
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
