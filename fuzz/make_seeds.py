#!/usr/bin/env python3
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
