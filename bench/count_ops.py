#!/usr/bin/env python3
"""Counts the expf calls and division instructions that one call of mom_
executes, for each shape of bench/cases.hpp, by two instrumented runs of
bench/mom_driver (a host calling mom_ through the shared library):

  callgrind  valgrind --tool=callgrind --dump-instr=yes: executions of every
             instruction of the library, and its calls of expf;
  native     gdb with a counting breakpoint on each division instruction and
             each call of expf in the library, on the real processor.

The addresses to count come from the disassembly of the library (objdump).
Both runs are printed: valgrind computes the x87 long double sums of mom_ in
64-bit double, not with a 64-bit significand, so for shapes whose series
depends on the wider sums it follows another path. The native count is the
one that the machine executes; the column "same" says whether the two agree
on every counted instruction.

usage: bench/count_ops.py [BUILD_DIR]     (default: build/bench)
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CALLS = 10  # calls of mom_ per callgrind run; the native run makes one


def shapes():
    """The (gamma, delta) pairs of bench/cases.hpp, as written there."""
    text = open(os.path.join(HERE, "cases.hpp")).read()
    table = re.search(r"shapes\[\] = \{(.*?)\};", text, re.S).group(1)
    return re.findall(r"\{(-?[\d.]+)f, (-?[\d.]+)f\}", table)


def disassembly(lib):
    """The offsets of the division instructions (with their mnemonic) and of
    the calls of expf in the library, and the offset of mom_."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", lib],
                         check=True, capture_output=True, text=True).stdout
    divisions, expf_calls, mom = {}, set(), None
    for line in out.splitlines():
        m = re.match(r"([0-9a-f]+) <mom_>:", line)
        if m:
            mom = int(m.group(1), 16)
        m = re.match(r"\s+([0-9a-f]+):\s+(\S+)\s*(.*)", line)
        if not m:
            continue
        offset, mnemonic, operands = int(m.group(1), 16), m.group(2), m.group(3)
        if re.fullmatch(r"v?div[sp][sd]|fi?divr?p?[sl]?", mnemonic):
            divisions[offset] = mnemonic
        elif mnemonic == "call" and "<expf@plt>" in operands:
            expf_calls.add(offset)
    return divisions, expf_calls, mom


def callgrind(driver, lib, gamma, delta):
    """Per call of mom_: executions per instruction offset of the library,
    expf calls per call site, and all instructions executed in the library."""
    with tempfile.TemporaryDirectory() as tmp:
        out_file = os.path.join(tmp, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-instr=yes",
             "--dump-line=no", "--compress-pos=no", "--compress-strings=no",
             "--callgrind-out-file=" + out_file, driver, gamma, delta,
             str(CALLS)],
            check=True, capture_output=True,
            env=dict(os.environ, LD_BIND_NOW="1"))  # no lazy binding inside
        lines = open(out_file).read().splitlines()
    executed, expf, total = {}, {}, 0
    in_lib, callee, calls = False, "", None
    for line in lines:
        if line.startswith("ob="):
            in_lib = os.path.basename(line[3:]) == os.path.basename(lib)
        elif line.startswith("cfn="):
            callee = line[4:]
        elif line.startswith("calls="):
            calls = int(line[6:].split()[0])
        elif in_lib and re.match(r"0x[0-9a-f]+ \d+$", line):
            address, cost = (int(x, 0) for x in line.split())
            if calls is not None:  # the line after calls=: the callee's cost
                if "expf" in callee:
                    expf[address] = expf.get(address, 0) + calls
            else:
                executed[address] = executed.get(address, 0) + cost
                total += cost
            calls = None
        elif re.match(r"0x", line):
            calls = None
    per_call = lambda d: {a: n / CALLS for a, n in d.items()}
    return per_call(executed), per_call(expf), total / CALLS


def native(driver, gamma, delta, offsets, mom):
    """Executions per offset in one call of mom_, counted by breakpoints."""
    commands = ["set pagination off", "set confirm off", "break main", "run",
                "set $base = (char *) mom_ - %d" % mom]
    for offset in offsets:
        commands += ["break *($base + %d)" % offset,
                     "ignore $bpnum 1000000000"]
    commands += ["continue", "info breakpoints"]
    with tempfile.NamedTemporaryFile("w", suffix=".gdb") as script:
        script.write("\n".join(commands) + "\n")
        script.flush()
        out = subprocess.run(
            ["gdb", "-batch", "-nx", "-x", script.name, "--args", driver,
             gamma, delta, "1"],
            check=True, capture_output=True, text=True).stdout
    hits = {}
    number = None
    for line in out.splitlines():
        m = re.match(r"(\d+)\s+breakpoint", line)
        if m:
            number = int(m.group(1))
            hits[number] = 0
        m = re.search(r"already hit (\d+) time", line)
        if m and number is not None:
            hits[number] = int(m.group(1))
    # Breakpoint 1 is main; the others follow the order of offsets.
    return {offset: hits.get(i + 2, 0) for i, offset in enumerate(offsets)}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    lib = os.path.realpath(os.path.join(build, "libkorvath.so"))
    driver = os.path.join(build, "bench", "mom_driver")
    divisions, expf_sites, mom = disassembly(lib)
    offsets = sorted(divisions) + sorted(expf_sites)
    kinds = sorted(set(divisions.values()))

    def tally(counts, expf_counts):
        row = {"expf": sum(expf_counts.get(a, 0) for a in expf_sites)}
        for kind in kinds:
            row[kind] = sum(counts.get(a, 0)
                            for a, k in divisions.items() if k == kind)
        return row

    print("division instructions in %s: %s" % (
        os.path.basename(lib),
        ", ".join("%s at %d sites" % (k, list(divisions.values()).count(k))
                  for k in kinds)))
    print("expf call sites: %d" % len(expf_sites))
    print()
    rows, notes = [], []
    for gamma, delta in shapes():
        executed, expf, total = callgrind(driver, lib, gamma, delta)
        hits = native(driver, gamma, delta, offsets, mom)
        grind = tally(executed, expf)
        real = tally(hits, hits)
        same = all(executed.get(a, 0) == hits[a] for a in divisions) and all(
            expf.get(a, 0) == hits[a] for a in expf_sites)
        rows.append((gamma, delta, real, total, same))
        if not same:
            notes.append("(%s, %s) under callgrind: %s" % (
                gamma, delta, ", ".join("%s %g" % kv for kv in grind.items()
                                        if kv[1])))
    shown = [k for k in kinds if any(row[2][k] for row in rows)]
    head = ["gamma", "delta", "expf"] + shown + ["Ir in library", "same"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for gamma, delta, real, total, same in rows:
        cells = [gamma, delta] + ["%g" % real[k] for k in ["expf"] + shown]
        cells += ["%.0f" % total, "yes" if same else "no"]
        print("| " + " | ".join(cells) + " |")
    print()
    print("Per call of mom_: expf calls and divisions counted natively; Ir, the")
    print("instructions executed in the library, from callgrind.")
    for note in notes:
        print(note)


if __name__ == "__main__":
    main()
