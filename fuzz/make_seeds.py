#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus fuzz/corpus/<routine>/ of the fuzz targets: each
seed is the routine's inputs as little-endian 32-bit words (floats as their
bit patterns, the curve type as an integer), in the order the target reads
them."""
import math
import os
import struct

inf, nan = math.inf, math.nan

moments = [  # mean, sd, skew, kurt
    (0, 1, 0, 3), (10, 2, 0.5, 3.5), (0, 1, 0.5, 2.5), (0, 1, 1, 3),
    (0, 1, 2, 7), (0, 1, 1, 4.5), (0, 1, 0.5, -1), (0, 1, 0, 2),
    (0, 1, 1, 2), (0, 1, 1, 1.5), (3, 0, 1, 3), (0, -1, 0, 3),
    (0, 1, 5, 60), (0, 1, -2, 12), (1e9, 1e-9, 0.3, 1.1),
    (nan, 1, 0, 3), (0, inf, 0.5, 3), (0, 1, 1e-40, 3), (0, 1, 2, nan),
]
shapes = [  # gamma, delta
    (0, 1), (0.5, 1.5), (1, 3), (4.233, 0.8), (0, 0.1), (10, 1), (-50, 1),
    (80, 1), (81, 1), (0, -1), (nan, 1), (0, inf), (1, 1e-40), (0, 0),
]
sets = [  # type, gamma, delta, lambda, xi
    (1, 0.5, 1.2, 1, 0), (1, 2, 3.1, -1, 10), (2, 0, 1, 1, 0),
    (2, 0.7, 1.3, 2.5, -1), (3, 0.5, 1.5, 2, 0), (3, -1.1, 0.8, 5.5, -1.5),
    (4, -2.5, 0.4, 0, 0), (5, 0, 0.3, 4, 1), (0, 0, 1, 1, 0),
]
values = [0.5, 3, -1, 0, 1e-30, 62.9, nan, -inf]  # x or z


def write(routine, rows, pack):
    d = os.path.join(os.path.dirname(__file__), "corpus", routine)
    os.makedirs(d, exist_ok=True)
    for k, row in enumerate(rows):
        with open(os.path.join(d, "seed%02d" % k), "wb") as f:
            f.write(pack(row))


floats = lambda row: struct.pack("<%df" % len(row), *row)
write("jnsn", moments, floats)
write("sbfit", moments, floats)
write("sufit", moments, floats)
write("mom", shapes, floats)
transform = [(s[0], v) + s[1:] for s in sets for v in values[::3]] + \
            [(s[0], v) + s[1:] for s, v in zip(sets, values)]
pack_t = lambda r: struct.pack("<i5f", *r)
write("subsnv", transform, pack_t)
write("subajv", transform, pack_t)

# curves: a curve (type, gamma, delta, lambda, xi) and up to eight doubles
# (values, probabilities or normal variates alike)
curves = sets + [
    (3, -1.5, 0.2, 2, 1), (2, -8.31862, 3.15535, 0.834329, -5.09308),
    (1, 0.5, 1.2, 0.5, 0), (3, 0.5, 1.5, -2, 0), (4, 0, -1, 0, 0),
    (5, 0, 0.0, 0, 1.5), (5, 0, 0.25, -1, 2), (2, 0, 1, 1e-40, 0),
    # far from 0 and of tiny or huge spread, as the double fits write them
    (2, -5.97, 5.09, 2.80, 99999995.83), (4, 0, 1000, 0, 1e9),
    (3, -1.25, 1.12, 6.26e-200, 5), (1, -3.45, 3.18, -1, 1e12),
]
arrays = [
    (0.5, 0.0, 1.0, -1.0, nan, inf, -inf, 1e-300),
    (5e-324, 1e-310, 3.0, 2.9999999999999996, 1.0000000000000002, 1e308,
     -1e308, 0.25),
    (-37.5, -8.0, 0.0, 8.0, 37.5, 1e5, 1 - 2.0 ** -53, 0.75),
    (2.0, 1.5),
]
pack_c = lambda r: struct.pack("<i4d", *r[0]) + struct.pack(
    "<%dd" % len(r[1]), *r[1])
write("curves", [(s, a) for s in curves for a in arrays], pack_c)


# data: four control bytes (function, family + 1, flags, limits), four
# doubles of arguments and up to forty doubles of data
def normal_points(n):
    # the normal quantiles at (i - 1/2) / n, by bisection on erf
    out = []
    for i in range(n):
        p, lo, hi = (i + 0.5) / n, -10.0, 10.0
        for _ in range(80):
            mid = (lo + hi) / 2
            if 0.5 * math.erfc(-mid / math.sqrt(2)) < p:
                lo = mid
            else:
                hi = mid
        out.append((lo + hi) / 2)
    return out


z30 = normal_points(30)
wobble = [0.01 * ((7 * i) % 5 - 2) for i in range(30)]
datasets = [
    [10 + 2 * (z + w) for z, w in zip(z30, wobble)],   # normal-like
    [math.exp(0.8 * z + w) for z, w in zip(z30, wobble)],  # skewed
    [1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 5, 5, 6, 8],        # ties
    [0.0, 1.0] * 8,                                    # two values
    [1e300 * (z + w) for z, w in zip(z30[:20], wobble)],   # huge
    [1e-300 * (1 + z + w) for z, w in zip(z30[:20], wobble)],  # tiny
    [1e9 + 1e-3 * (z + w) for z, w in zip(z30, wobble)],   # offset
    [0.5 + 0.45 * math.tanh(z + w) for z, w in zip(z30, wobble)],  # bounded
    [0.3, -1.2, nan, 2.5, 0.7, 1.1, inf, -0.4, 0.9],   # not finite
]
args = (0.5, 1.2, 1.0, 0.0)
rows = []
for k, x in enumerate(datasets):
    for j in range(4):
        function = (3 * k + j) % 10
        family = 1 + (k + j) % 4  # SL, SU, SB, normal
        rows.append((function, family + 1, (k + j) % 256, 1 | 3 << 2, x))
# moderate data: the bit patterns mapped to [-4, 4) (limits bit 7)
for k in range(8):
    fraction = [(0x9e3779b97f4a7c15 * (i + 1) >> 12) % 2 ** 52
                for i in range(24)]
    pattern = [0x3fc0000000000000 | (k % 4) << 52 | f for f in fraction]
    x = [struct.unpack("<d", struct.pack("<Q", u))[0] for u in pattern]
    rows.append((k, 2 + k % 4, 2 * k, 0x80 | 1 | 3 << 2, x))
write("data", rows, lambda r: bytes(r[:4]) + struct.pack("<4d", *args) +
      struct.pack("<%dd" % len(r[4]), *r[4]))
