#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts the operations of the cost model that the library executes per call,
for every case of bench/cases.hpp: the calls of expf, logf, powf, sqrtf and
sqrt, and the division and square-root instructions (divss, divsd, divpd,
sqrtss, sqrtsd). It runs bench/ops_driver CASE (one run of the case through
the shared library, inside the driver's function run_counted) under gdb,
with a counting breakpoint on each call site and each such instruction of
libkorvath.so: the counts are those of the real processor, on the very
binary that the benchmarks time. The addresses come from the library's
disassembly (objdump).

With --callgrind it also counts every case under valgrind's callgrind as a
cross-check and prints where the two differ. They can: valgrind computes the
x87 long double sums of mom_ in 64-bit double, so a series whose path depends
on the wider sums takes another path there. The native counts are the ones
the report uses.

usage: bench/count_ops.py [--callgrind] [--only=REGEX] [BUILD_DIR [OUT_JSON]]
       (defaults: build/bench, BUILD_DIR/op_counts.json; --only counts the
       cases whose names match)
"""
import json
import os
import re
import subprocess
import sys
import tempfile

FUNCTIONS = ["expf", "logf", "powf", "sqrtf", "sqrt"]
INSTRUCTIONS = ["divss", "divsd", "divpd", "sqrtss", "sqrtsd"]
KINDS = FUNCTIONS + INSTRUCTIONS


def disassembly(lib):
    """{offset: kind} for every counted site of the library, and the offset
    of mom_ (to find the load address under gdb)."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", lib],
                         check=True, capture_output=True, text=True).stdout
    sites, mom = {}, None
    for line in out.splitlines():
        m = re.match(r"([0-9a-f]+) <mom_>:", line)
        if m:
            mom = int(m.group(1), 16)
        m = re.match(r"\s+([0-9a-f]+):\s+(\S+)\s*(.*)", line)
        if not m:
            continue
        offset, mnemonic, operands = int(m.group(1), 16), m.group(2), m.group(3)
        kind = mnemonic[1:] if re.fullmatch(r"v(div|sqrt)[sp][sd]", mnemonic) \
            else mnemonic
        if kind in INSTRUCTIONS:
            sites[offset] = kind
        elif re.fullmatch(r"f(i?divr?p?|sqrt)\w*", mnemonic):
            sites[offset] = "x87 " + mnemonic  # none expected: reported
        elif mnemonic == "call":
            m = re.search(r"<(\w+)@plt>", operands)
            if m and m.group(1) in FUNCTIONS:
                sites[offset] = m.group(1)
    return sites, mom


def tally(hits, sites, calls):
    """Executions per call, by kind."""
    row = {}
    for offset, n in hits.items():
        kind = sites[offset]
        row[kind] = row.get(kind, 0) + n / calls
    return row


def native(driver, case, sites, mom):
    """Executions per site in one run of the case, counted by breakpoints."""
    offsets = sorted(sites)
    commands = ["set pagination off", "set confirm off", "break run_counted",
                "run", "set $base = (char *) mom_ - %d" % mom]
    for offset in offsets:
        commands += ["break *($base + %d)" % offset,
                     "ignore $bpnum 2000000000"]
    commands += ["continue", "info breakpoints"]
    with tempfile.NamedTemporaryFile("w", suffix=".gdb") as script:
        script.write("\n".join(commands) + "\n")
        script.flush()
        out = subprocess.run(
            ["gdb", "-batch", "-nx", "-x", script.name, "--args", driver,
             case], check=True, capture_output=True, text=True).stdout
    hits, number = {}, None
    for line in out.splitlines():
        m = re.match(r"(\d+)\s+breakpoint", line)
        if m:
            number = int(m.group(1))
        m = re.search(r"already hit (\d+) time", line)
        if m and number is not None and number >= 2:
            hits[offsets[number - 2]] = int(m.group(1))  # 1: run_counted
    return hits


def callgrind(driver, case, lib, sites):
    """Executions per site in one run of the case, under callgrind."""
    with tempfile.TemporaryDirectory() as tmp:
        out_file = os.path.join(tmp, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-instr=yes",
             "--collect-atstart=no", "--toggle-collect=run_counted",
             "--dump-line=no", "--compress-pos=no", "--compress-strings=no",
             "--callgrind-out-file=" + out_file, driver, case],
            check=True, capture_output=True,
            env=dict(os.environ, LD_BIND_NOW="1"))  # no lazy binding inside
        lines = open(out_file).read().splitlines()
    hits, in_lib, calls = {}, False, None
    for line in lines:
        if line.startswith("ob="):
            in_lib = os.path.basename(line[3:]) == os.path.basename(lib)
        elif line.startswith("calls="):
            calls = int(line[6:].split()[0])
        elif in_lib and re.match(r"0x[0-9a-f]+ \d+$", line):
            address, cost = (int(x, 0) for x in line.split())
            # The executions of the instruction; the line after calls= is
            # the cost of the callee instead. Callgrind splits the count of
            # a call instruction into two equal lines around the call, so a
            # call site takes the larger, not the sum.
            if address in sites and calls is None:
                if sites[address] in FUNCTIONS:
                    hits[address] = max(hits.get(address, 0), cost)
                else:
                    hits[address] = hits.get(address, 0) + cost
            calls = None
        elif line.startswith("0x"):
            calls = None
    return hits


def main():
    args = sys.argv[1:]
    grind = "--callgrind" in args
    only = [a[7:] for a in args if a.startswith("--only=")]
    args = [a for a in args if a != "--callgrind" and
            not a.startswith("--only=")]
    build = args[0] if args else "build/bench"
    out_json = args[1] if len(args) > 1 else os.path.join(build,
                                                          "op_counts.json")
    lib = os.path.realpath(os.path.join(build, "libkorvath.so"))
    driver = os.path.join(build, "bench", "ops_driver")
    sites, mom = disassembly(lib)
    listing = subprocess.run([driver, "--list"], check=True,
                             capture_output=True, text=True).stdout
    cases = [(name, int(calls)) for name, calls in
             (line.rsplit(" ", 1) for line in listing.splitlines())
             if not only or re.search(only[0], name)]

    print("counted sites in %s: %s" % (os.path.basename(lib), ", ".join(
        "%s %d" % (k, list(sites.values()).count(k))
        for k in sorted(set(sites.values())))))
    # jnsn_/grid:all is the union of the regions of the grid: its counts are
    # theirs, weighted by their points (gdb takes about 0.2 ms a count).
    regions = [(n, c) for n, c in cases if n.startswith("jnsn_/grid:")
               and not n.endswith(":all")]
    whole = [c for n, c in cases if n == "jnsn_/grid:all"]
    union = whole and sum(c for n, c in regions) == whole[0]
    counts = {}
    shown = set()
    for name, calls in cases:
        if union and name == "jnsn_/grid:all":
            continue
        row = tally(native(driver, name, sites, mom), sites, calls)
        counts[name] = row
        shown.update(k for k, v in row.items() if v)
        if grind:
            other = tally(callgrind(driver, name, lib, sites), sites, calls)
            if any(abs(other.get(k, 0) - row.get(k, 0)) > 1e-9
                   for k in set(row) | set(other)):
                print("%s under callgrind: %s" % (name, ", ".join(
                    "%s %.6g" % (k, other[k]) for k in KINDS if other.get(k))))
    if union:
        counts["jnsn_/grid:all"] = {k: sum(
            counts[n].get(k, 0) * c for n, c in regions) / whole[0]
            for k in shown}
    columns = [k for k in KINDS if k in shown] + sorted(
        k for k in shown if k not in KINDS)
    print()
    print("| case | calls | " + " | ".join(columns) + " |")
    print("|---|---|" + "---|" * len(columns))
    for name, calls in cases:
        print("| %s | %d | %s |" % (name, calls, " | ".join(
            "%.6g" % counts[name].get(k, 0) for k in columns)))
    print()
    print("Executions per call, counted natively by gdb breakpoints%s." % (
        "; jnsn_/grid:all from its regions" if union else ""))
    with open(out_json, "w") as f:  # in the order of the cases
        json.dump({name: counts[name] for name, _ in cases}, f, indent=1)
    print("written:", out_json)


if __name__ == "__main__":
    main()
