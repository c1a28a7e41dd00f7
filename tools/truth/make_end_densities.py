#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes tests/data/end_densities.csv: the density and log density of SL and
SB curves next to the ends of their range, and of SU curves far in their
tails, where phi(z) underflows a double while the density itself (phi(z)
times dz/dx, with dz/dx huge) is still a normal double, or is subnormal, or
underflows to 0 with a finite logarithm.

Every value comes from the defining formula of the family at 60 significant
digits of mpmath, the double parameters and the double x taken exactly:

  SL  z = lambda (gamma + delta ln(lambda (x - xi))),
      f = phi(z) delta / |x - xi|
  SU  z = gamma + delta asinh((x - xi) / lambda),
      f = phi(z) delta / (lambda sqrt(1 + ((x - xi) / lambda)^2))
  SB  z = gamma + delta ln(u / (1 - u)), u = (x - xi) / lambda,
      f = phi(z) delta / (lambda u (1 - u))

and log f = -z^2 / 2 - ln(2 pi) / 2 + ln(dz/dx). The density is rounded once
to double (to nearest, subnormals included, 0 below half the least
subnormal), z and the log density once to double.

    /usr/bin/python3 tools/truth/make_end_densities.py [OUTFILE]

(OUTFILE is tests/data/end_densities.csv by default).
"""
import math
import os
import sys

import mpmath as mp

mp.mp.dps = 60
M = mp.mpf

SL, SU, SB = 1, 2, 3


def to_double(v):
    """An mpmath value rounded once to the nearest double, subnormals and
    underflow to 0 included (round half to even)."""
    if v == 0:
        return 0.0
    a = abs(v)
    if a >= M(2) ** 1024 * (1 - M(2) ** -54):
        return math.copysign(math.inf, v)
    if a < M(2) ** -1022:  # a multiple of 2^-1074
        k = int(mp.nint(a * M(2) ** 1074))
        d = math.ldexp(float(k), -1074)
        return d if v > 0 else -d
    with mp.workprec(53):
        r = +v
    return float(r)


def num(v):
    """A double as the shortest decimal that reads back as it."""
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    return repr(float(v))


def log_density(family, g, d, l, xi, x):
    """z(x) and log f(x) at full precision, x strictly inside the range. The
    distances from the ends, x - xi and xi + lambda - x, are formed exactly
    (a distance of 1e-300 from an end at 0 or -1 keeps its digits)."""
    g, d, l, xi, x = M(g), M(d), M(l), M(xi), M(x)
    dx = mp.fsub(x, xi, exact=True)
    if family == SL:
        v = l * dx
        z = l * (g + d * mp.log(v))
        ldz = mp.log(d) - mp.log(v)
    elif family == SU:
        w = dx / l
        z = g + d * mp.asinh(w)
        ldz = mp.log(d) - mp.log(l) - mp.log(mp.sqrt(1 + w * w))
    else:
        u = dx / l
        v = mp.fsub(mp.fadd(xi, l, exact=True), x, exact=True) / l  # 1 - u
        z = g + d * mp.log(u / v)
        ldz = mp.log(d) - mp.log(l) - mp.log(u) - mp.log(v)
    return z, -z * z / 2 - mp.log(2 * mp.pi) / 2 + ldz


def tens(exponents, sign=1.0):
    return [sign * float("1e%d" % e) for e in exponents]


# name, family, gamma, delta, lambda, xi, values x. Each list runs from a
# normal density through subnormal ones to 0 (the logarithm stays finite).
CURVES = [
    # the lower end 0 of an SL curve: f(1e-58) is about 1.44e-283
    ("sl_lower_end", SL, 0.5, 0.3, 1.0, 0.0,
     tens([-5, -20, -40, -50, -58, -60, -61, -62, -63, -64, -65, -66, -70,
           -100, -200, -300]) + [5e-324]),
    # the upper end 0 of a decreasing SL curve
    ("sl_upper_end", SL, -8.0, 0.3, -1.0, 0.0,
     tens([-5, -20, -30, -40, -44, -46, -48, -49, -50, -51, -52, -55, -100,
           -300], -1.0) + [-5e-324]),
    # an end at 3 and at 1e9: distances of a few ulps, exact in x - xi
    ("sl_end_at_3", SL, 1.0, 0.5, 1.0, 3.0,
     [3.0 + k * 2.0 ** -51 for k in (1, 2, 3, 10, 1000)] + [3.0 + 1e-10]),
    ("sl_end_at_1e9", SL, 2.0, 0.4, -1.0, 1e9,
     [1e9 - k * 2.0 ** -23 for k in (1, 2, 7, 100)] + [1e9 - 1e-3]),
    # far in the upper tail of an SL curve
    ("sl_far_tail", SL, 0.5, 0.3, 1.0, 0.0, tens([20, 50, 100, 200, 300])),
    # U-shaped SB curves: huge densities at both ends, on (0, 1) and
    # (-1, 0), so that each end at 0 is reached within 1e-300
    ("sb_u_on_0_1", SB, 0.5, 0.05, 1.0, 0.0,
     tens([-300, -250, -200, -150, -100, -60, -20, -10]) +
     [1.0 - 1e-10, 1.0 - 2.0 ** -40, 1.0 - 2.0 ** -53]),
    ("sb_u_on_m1_0", SB, 0.5, 0.05, 1.0, -1.0,
     tens([-300, -250, -200, -150, -100, -60, -20, -10], -1.0) +
     [-1.0 + 1e-10, -1.0 + 2.0 ** -40, -1.0 + 2.0 ** -53]),
    # SB curves whose density falls from normal through subnormal to 0
    # next to each end
    ("sb_thin_on_0_1", SB, 0.5, 0.12, 1.0, 0.0,
     tens([-10, -20, -60, -100, -120, -140, -145, -147, -148, -149, -150,
           -151, -152, -155, -160, -200, -300]) +
     [1.0 - 1e-10, 1.0 - 2.0 ** -40, 1.0 - 2.0 ** -53]),
    ("sb_thin_on_m1_0", SB, -0.7, 0.12, 1.0, -1.0,
     tens([-10, -20, -60, -100, -120, -140, -145, -147, -148, -149, -150,
           -151, -152, -155, -160, -200, -300], -1.0) +
     [-1.0 + 1e-10, -1.0 + 2.0 ** -40, -1.0 + 2.0 ** -53]),
    # an SB curve of tiny scale next to its ends at 0 and 2e-300
    ("sb_tiny_scale", SB, 0.3, 0.5, 2e-300, 0.0,
     [5e-324, 1e-320, 1e-310, 1e-305, 1e-301, 1e-300, 2e-300 - 1e-310,
      2e-300 - 1e-315]),
    # SU curves of tiny scale, far in both tails: phi(z) underflows while
    # the density is a normal double
    ("su_tiny_scale", SU, 1.0, 0.8, 1e-200, 0.0,
     tens([-185, -182, -180, -178, -176, -175, -174, -172, -170, -150, -100,
           100, 300]) +
     tens([-185, -182, -180, -178, -176, -175, -174, -172, -170, -150, -100,
           100, 300], -1.0)),
    ("su_heavy_tiny_scale", SU, 1.0, 0.3, 1e-250, 0.0,
     tens([-200, -190, -185, -182, -180, -178, -176, -175, -174, -172, -170,
           -150]) +
     tens([-200, -190, -185, -182, -180, -178, -176, -175, -174, -172, -170,
           -150], -1.0)),
]


def rows():
    out = []
    for name, fam, g, d, l, xi, xs in CURVES:
        for x in xs:
            z, lf = log_density(fam, g, d, l, xi, x)
            out.append((name, str(fam), g, d, l, xi, x, to_double(z),
                        to_double(mp.exp(lf)), to_double(lf)))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = (sys.argv[1] if len(sys.argv) > 1 else
            os.path.join(here, "..", "..", "tests", "data", "end_densities.csv"))
    header = """Densities next to the ends of SL and SB curves and far in the tails of SU
curves (where phi(z) underflows but the density is a normal double): the
normal score z, pdf and logpdf at x, the curve's double parameters and x
taken exactly, the values rounded once to double (pdf to nearest, subnormal
or 0 where the density is that small; logpdf is finite wherever x is inside
the range). family is 1 SL, 2 SU, 3 SB.
Generated by tools/truth/make_end_densities.py (mpmath %s, 60 digits) from the
defining formula of each family; do not edit by hand.""" % mp.__version__
    with open(path, "w") as f:
        for line in header.split("\n"):
            f.write("# " + line + "\n")
        f.write("name,family,gamma,delta,lambda,xi,x,z,pdf,logpdf\n")
        for r in rows():
            f.write(",".join(v if isinstance(v, str) else num(v) for v in r)
                    + "\n")


if __name__ == "__main__":
    main()
