#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks the CSV that moment_plane writes against the geometry of the moment
plane, computed here in double precision and independently of the library.

    check_moment_plane.py MOMENT_PLANE_PROGRAM

With b1 = skew^2, the boundary line is kurt = b1 + 1 and the lognormal line
kurt = w^4 + 2 w^3 + 3 w^2 - 3, w >= 1 the root of (w - 1)(w + 2)^2 = b1 (found
here by bisection). jnsn_ judges closeness to both lines with a tolerance of
0.01; points within MARGIN of one of those decision edges are excused from
the region test, since the program's float skew and kurt round b1 and kurt.
Substitute curves (fault 3) are accepted between the two-point band and the
lognormal line, where the SB fit may fail, and just above the line, where the
SU fit may give no finite curve.
"""
import functools
import os
import subprocess
import sys
import tempfile

HEADER = "b1,kurt,curve_type,fault"
B1_STEPS, KURT_STEPS = 360, 290  # b1 = i / 40 up to 9, kurt = 1 + j / 10 up to 30
MARGIN = 1e-3
SU_SUBSTITUTE_BAND = 0.1  # above it, "well above the lognormal line": SU only
SL, SU, SB, NORMAL, TWO_POINT = 1, 2, 3, 4, 5


@functools.lru_cache(maxsize=None)
def lognormal_kurt(b1):
    """The kurtosis of the lognormal line at b1."""
    lo, hi = 1.0, 2.0
    while (hi - 1) * (hi + 2) ** 2 < b1:
        hi *= 2
    for _ in range(100):
        mid = 0.5 * (lo + hi)
        if (mid - 1) * (mid + 2) ** 2 < b1:
            lo = mid
        else:
            hi = mid
    w = 0.5 * (lo + hi)
    return w**4 + 2 * w**3 + 3 * w**2 - 3


def expected(b1, kurt):
    """The set of (curve_type, fault) results allowed at a grid point, or
    None when the point lies too close to a decision edge to say."""
    band_top = b1 + 1 + 0.01
    line = lognormal_kurt(b1)

    def near(edge):
        return abs(kurt - edge) < MARGIN

    if any(near(e) for e in (b1 + 1, band_top, line - 0.01, line + 0.01)):
        return None
    if kurt < b1 + 1:
        return {(0, 2)}  # no distribution; curve_type keeps the caller's 0
    if kurt < band_top:
        return {(TWO_POINT, 0)}
    if b1 == 0 and abs(kurt - 3) < 0.01 - MARGIN:
        return {(NORMAL, 0)}
    if kurt > line + SU_SUBSTITUTE_BAND:
        return {(SU, 0)}
    if kurt > line + 0.01:
        # Just above the line the SU fit may give no finite curve; then the
        # SL curve on the line is the substitute.
        return {(SU, 0), (SL, 3)}
    if kurt > line - 0.01:
        return {(SL, 0)}
    # Between the band and the lognormal line: an SB curve, or a substitute
    # for a failed SB fit, chosen by the distance above the boundary line.
    if near(b1 + 2):
        return None
    if kurt < b1 + 2:
        substitute = TWO_POINT
    else:
        substitute = NORMAL if b1 == 0 else SL
    return {(SB, 0), (substitute, 3)}


def read_rows(text, problems):
    lines = text.splitlines()
    if not lines or lines[0] != HEADER:
        problems.append(f"header is {lines[:1]}, expected [{HEADER!r}]")
        return {}
    rows = {}
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        try:
            b1, kurt = float(fields[0]), float(fields[1])
            curve_type, fault = int(fields[2]), int(fields[3])
        except (IndexError, ValueError):
            problems.append(f"line {number} is not b1,kurt,curve_type,fault: {line!r}")
            continue
        if len(fields) != 4:
            problems.append(f"line {number} has {len(fields)} fields")
        i, j = round(b1 * 40), round((kurt - 1) * 10)
        if abs(b1 - i / 40) > 1e-9 or abs(kurt - (1 + j / 10)) > 1e-9:
            problems.append(f"line {number}: ({b1}, {kurt}) is not a grid point")
        elif (i, j) in rows:
            problems.append(f"line {number}: ({b1}, {kurt}) appears twice")
        else:
            rows[(i, j)] = (curve_type, fault)
    return rows


def main():
    program = sys.argv[1]
    problems = []

    to_stdout = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "plane.csv")
        subprocess.run([program, path], check=True)
        with open(path, encoding="ascii") as f:
            to_file = f.read()
    if to_file != to_stdout:
        problems.append("the CSV written to a file differs from the one on stdout")

    rows = read_rows(to_file, problems)
    grid = {(i, j) for i in range(B1_STEPS + 1) for j in range(KURT_STEPS + 1)}
    missing = grid - rows.keys()
    if missing:
        problems.append(f"{len(missing)} grid points missing, e.g. {sorted(missing)[:3]}")

    counts = {}
    sb_zone = sb_fitted = 0
    for (i, j), result in sorted(rows.items()):
        b1, kurt = i / 40, 1 + j / 10
        curve_type, fault = result
        if not ((fault == 2 and curve_type == 0)
                or (fault in (0, 3) and 1 <= curve_type <= 5)):
            problems.append(f"({b1}, {kurt}): curve_type {curve_type} with fault {fault}")
        allowed = expected(b1, kurt)
        if allowed is not None and result not in allowed:
            problems.append(f"({b1}, {kurt}): got (type, fault) {result}, "
                            f"expected one of {sorted(allowed)}")
        if allowed is not None and (SB, 0) in allowed:
            sb_zone += 1
            sb_fitted += result == (SB, 0)
        counts[result] = counts.get(result, 0) + 1

    # Points of known result (the kurt = 2.5 one is a listed SB fit).
    for b1, kurt, want in [(0.25, 1.2, (0, 2)), (0.25, 2.5, (SB, 0)),
                           (0.25, 4.0, (SU, 0)), (0.0, 3.0, (NORMAL, 0)),
                           (0.0, 3.5, (SU, 0)), (0.0, 1.0, (TWO_POINT, 0)),
                           (4.0, 8.0, (SB, 0)), (9.0, 30.0, (SU, 0))]:
        got = rows.get((round(b1 * 40), round((kurt - 1) * 10)))
        if got != want:
            problems.append(f"known point ({b1}, {kurt}): got {got}, expected {want}")

    # The SB fit does its work across the region: substitutes are the
    # exception, near the band and the lognormal line.
    if sb_zone == 0 or sb_fitted < 0.8 * sb_zone:
        problems.append(f"only {sb_fitted} of {sb_zone} points between the band "
                        "and the lognormal line have a fitted SB curve")

    summary = ", ".join(f"type {t} fault {f}: {n}" for (t, f), n in sorted(counts.items()))
    print(f"{len(rows)} points; {summary}; SB fitted at {sb_fitted} of {sb_zone}")
    for p in problems[:40]:
        print("FAIL", p)
    if len(problems) > 40:
        print(f"... and {len(problems) - 40} more")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
