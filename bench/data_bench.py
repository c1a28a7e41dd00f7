#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""From data to a curve, timed: the fit from 10^7 values in memory against one
pass of numpy.mean over them, and `korvath data` on 10^7 values in a file.

usage: /usr/bin/python3 bench/data_bench.py BUILD_DIR [N]

BUILD_DIR holds libkorvath_curves.so and the korvath command (a Release
build). Each figure is the best of five runs, in milliseconds; the command's
runs are of the whole process (reading, parsing, fitting, the table and the
goodness of fit, which sorts the normal scores).
"""
import ctypes as C
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


class Curve(C.Structure):
    _fields_ = [("family", C.c_int32), ("gamma", C.c_double), ("delta", C.c_double),
                ("lam", C.c_double), ("xi", C.c_double)]


class Moments(C.Structure):
    _fields_ = [(n, C.c_double) for n in ("mean", "sd", "skew", "kurt")]


class Sample(C.Structure):
    _fields_ = [("moments", Moments), ("count", C.c_double), ("min", C.c_double),
                ("max", C.c_double), ("estimator", C.c_int32),
                ("status", C.c_int32), ("message", C.c_char * 200)]


class DataFit(C.Structure):
    _fields_ = [
        ("curve", Curve),
        ("status", C.c_int32), ("method", C.c_int32), ("core_fault", C.c_int32),
        ("converged", C.c_int32), ("iterations", C.c_int32),
        ("max_error", C.c_double), ("sample", Sample), ("z", C.c_double),
        ("quantiles", C.c_double * 4), ("ratio", C.c_double),
        ("below", C.c_size_t), ("above", C.c_size_t), ("message", C.c_char * 200)]


BARE_PARSE = r"""
#include <charconv>
#include <cstdio>
#include <vector>
int main(int, char** argv) {
  std::FILE* f = std::fopen(argv[1], "rb");
  std::fseek(f, 0, SEEK_END);
  std::vector<char> text(static_cast<std::size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(text.data(), 1, text.size(), f) != text.size()) return 1;
  const char* p = text.data();
  const char* end = p + text.size();
  double sum = 0, v;
  while (p < end) {
    const char* eol = p;
    while (eol < end && *eol != '\n') ++eol;
    if (std::from_chars(p, eol, v).ec == std::errc()) sum += v;
    p = eol + 1;
  }
  std::printf("%g\n", sum);
}
"""


def best(f, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return 1e3 * min(times)


def main():
    build = sys.argv[1]
    n = int(float(sys.argv[2])) if len(sys.argv) > 2 else 10**7
    lib = C.CDLL(os.path.join(build, "libkorvath_curves.so"))
    P = C.POINTER(C.c_double)
    x = np.random.default_rng(1).standard_normal(n) * 2 + 10
    x = np.ascontiguousarray(x)
    p = x.ctypes.data_as(P)
    out_s, out_f = Sample(), DataFit()
    work = np.empty(n)
    w = work.ctypes.data_as(P)
    rows = [
        ("numpy.mean (one pass)", lambda: np.mean(x)),
        ("korvath_sample_moments", lambda: lib.korvath_sample_moments(
            p, None, C.c_size_t(n), 0, C.byref(out_s))),
        ("korvath_fit_data_moments", lambda: lib.korvath_fit_data_moments(
            p, None, C.c_size_t(n), 0, 0, C.byref(out_f))),
        ("korvath_fit_data_moments, exact", lambda: lib.korvath_fit_data_moments(
            p, None, C.c_size_t(n), 0, 1, C.byref(out_f))),
        ("korvath_fit_data_percentiles (work array)",
         lambda: lib.korvath_fit_data_percentiles(
             p, C.c_size_t(n), C.c_double(0), w, C.byref(out_f))),
        ("numpy.percentile at 4 points",
         lambda: np.percentile(x, [5.8, 30, 70, 94.2])),
    ]
    base = None
    print("n = %d values in memory, best of 5 (ms):" % n)
    for name, f in rows:
        t = best(f)
        base = base or t
        print("  %-44s %9.2f  %5.2fx numpy.mean" % (name, t, t / base))

    korvath = os.path.join(build, "korvath")
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "values.txt")
        np.savetxt(path, x, fmt="%.17g", header="value", comments="")
        size = os.path.getsize(path) / 1e6
        print("korvath data on %d values in a file of %.0f MB, best of 3 (ms):"
              % (n, size))

        def read_only():
            with open(path, "rb") as f:
                while f.read(1 << 20):
                    pass
        # The bare parse: the file read whole and every line parsed by
        # std::from_chars, nothing kept but the sum (a process, as the
        # command is).
        parse = os.path.join(d, "parse")
        source = os.path.join(d, "parse.cpp")
        with open(source, "w") as f:
            f.write(BARE_PARSE)
        subprocess.run(["c++", "-O2", "-std=c++20", source, "-o", parse],
                       check=True)
        rows = [("reading the file (Python, 1 MB blocks)", read_only),
                ("parsing it (fread whole, std::from_chars per line)",
                 lambda: subprocess.run([parse, path], check=True,
                                        stdout=subprocess.DEVNULL))]
        for method in ("moments", "percentiles"):
            rows.append(("korvath data FILE --method " + method,
                         lambda m=method: subprocess.run(
                             [korvath, "data", path, "--method", m], check=True,
                             stdout=subprocess.DEVNULL)))
        for name, f in rows:
            print("  %-44s %9.0f" % (name, best(f, 3)))


if __name__ == "__main__":
    main()
