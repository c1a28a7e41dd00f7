#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Writes tests/data/quadrature_nodes.csv: a selection of nodes and weights of the
# quadrature rules of the SB moments, at 40 digits, from
# mpmath.gauss_quadrature: the probabilists' Gauss-Hermite rules (weight the
# standard normal density: nodes of the physicists' rule times sqrt 2,
# weights over sqrt pi) and the Gauss-Legendre rule on [-1, 1].
# From the top of the tree:
#   /usr/bin/python3 tools/truth/make_quadrature_nodes.py > tests/data/quadrature_nodes.csv
import mpmath as mp

mp.mp.dps = 40


def positive_half(n, rule):
    x, w = mp.gauss_quadrature(n, rule)
    if rule == "hermite":
        pairs = [(a * mp.sqrt(2), b / mp.sqrt(mp.pi)) for a, b in zip(x, w)]
    else:
        pairs = list(zip(x, w))
    return sorted(p for p in pairs if p[0] > 0)


print("# Nodes and weights of the positive half of the quadrature rules, the")
print("# index counted from the node nearest 0: mpmath.gauss_quadrature at 40")
print("# digits (tools/truth/make_quadrature_nodes.py). hermite: weight")
print("# phi(z); legendre: weight 1 on [-1, 1].")
print("rule,points,index,node,weight")
for rule, n in [("legendre", 10), ("hermite", 24), ("hermite", 48),
                ("hermite", 64), ("hermite", 96), ("hermite", 128),
                ("hermite", 160)]:
    half = positive_half(n, rule)
    for i in sorted({0, 1, len(half) // 2, len(half) - 2, len(half) - 1}):
        x, w = half[i]
        print(f"{rule},{n},{i},{mp.nstr(x, 40)},{mp.nstr(w, 40)}")
