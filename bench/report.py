#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the tables of BENCHMARKS.md from one run of bench/run.sh: the
machine, the unit costs, every routine against the cost of the operations it
executes, and the thread scaling.

The bound of a case is the sum, over the operations that count_ops.py
counted per call (expf, logf, powf, sqrt and the divisions), of count x unit
cost, the unit costs being the throughput figures of the same run. The ratio
is the measured time per call over that bound.

usage: bench/report.py RESULTS_DIR   (single.json, threads.json,
                                      op_counts.json, machine.txt)
"""
import json
import os
import sys

# The unit-cost benchmark that prices each counted operation. A call of
# sqrtf (taken only for a negative argument, after sqrtss) is priced as a
# sqrtss, a call of sqrt as a sqrtsd.
PRICE = {"expf": "unit/expf", "logf": "unit/logf", "powf": "unit/powf",
         "sqrtf": "unit/sqrtss", "sqrt": "unit/sqrtsd",
         "sqrtss": "unit/sqrtss", "sqrtsd": "unit/sqrtsd",
         "divss": "unit/divss", "divsd": "unit/divsd", "divpd": "unit/divpd"}

TARGETS = {"mom_": 1.3, "sbfit_": 1.3, "subsnv_": 1.5, "subajv_": 1.5}


def best(path):
    """{run_name: benchmark entry}: of the repetitions of a benchmark, the
    fastest one (other work on the machine only ever adds time)."""
    out = {}
    for e in json.load(open(path))["benchmarks"]:
        if e.get("run_type") == "aggregate":
            continue
        name = e["run_name"]
        if name not in out or e["real_time"] < out[name]["real_time"]:
            out[name] = e
    return out


def ns(seconds):
    return "%.0f" % (seconds * 1e9) if seconds >= 1e-7 else "%.2f" % (
        seconds * 1e9)


def count(n):
    return "%.0f" % n if n >= 1000 else "%.4g" % n


def main():
    results = sys.argv[1]
    single = best(os.path.join(results, "single.json"))
    counts = json.load(open(os.path.join(results, "op_counts.json")))
    machine = open(os.path.join(results, "machine.txt")).read().strip()
    context = json.load(open(os.path.join(results, "single.json")))["context"]

    unit = {name: e["per_op"] for name, e in single.items()
            if name.startswith(("unit/", "chain/", "clock/"))}
    cycle = unit["clock/add_chain"]

    print("### Machine\n")
    print(machine)
    print()
    print("Clock measured by a chain of dependent adds: %.2f GHz (%.3f ns a "
          "cycle). Google Benchmark %s, %s." % (
              1 / cycle / 1e9, cycle * 1e9, "1.7.1", context["date"][:10]))
    print()

    print("### Unit costs (ns per operation, best of the repetitions)\n")
    print("| operation | ns | cycles |")
    print("|---|---|---|")
    for name in sorted(unit):
        if name != "clock/add_chain":
            print("| %s | %.2f | %.1f |" % (name, unit[name] * 1e9,
                                          unit[name] / cycle))
    print()

    print("### Routines against the cost of their operations\n")
    print("ns per call (best of the repetitions); operations per call as "
          "counted; bound = operations x unit costs; ratio = ns / bound.\n")
    print("| case | ns per call | passes | expf | logf | powf | sqrt | div "
          "| bound ns | ratio | target |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    others = sorted(name for name in single if name not in counts and
                    not name.startswith(("unit/", "chain/", "clock/")))
    for name in counts:  # in the order of the cases
        e = single[name]
        per_call = e["per_call"]
        c = counts.get(name, {})
        bound = sum(n * unit[PRICE[k]] for k, n in c.items() if k in PRICE)
        routine = name.split("/")[0]
        if "outer" in e:
            passes = "%d outer, %d inner" % (e["outer"], e["inner"])
        elif "passes" in e:
            passes = "%.3g" % e["passes"]
        else:
            passes = ""
        if e.get("fault"):
            passes += " (fault)"
        ratio = per_call / bound if bound else float("nan")
        target = TARGETS.get(routine)
        verdict = "" if target is None else "%.1f: %s" % (target, (
            "no bound" if not bound else
            "met" if ratio <= target else "**not met**"))
        g = lambda *kinds: count(sum(c.get(k, 0) for k in kinds))
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            name, ns(per_call), passes, g("expf"), g("logf"), g("powf"),
            g("sqrtf", "sqrt", "sqrtss", "sqrtsd"),
            g("divss", "divsd", "divpd"), ns(bound) if bound else "0",
            "%.2f" % ratio if bound else "-", verdict))
    if others:
        print("\nNot in the cost model (no counted operations): " +
              ", ".join("`%s`" % n for n in others) + ".")
    print()

    print("### Calls per second on N threads at once\n")
    print("Best of the repetitions (the most calls per second), the "
          "repetitions of all thread counts interleaved at random. "
          "expf_stream is a stream of independent expf calls on every thread "
          "(a call is 1024 of them): its scaling is what the machine itself "
          "gives N threads of such work. CPU time per call against one thread "
          "shows "
          "whether a call itself gets slower on N threads.\n")
    print("| work | threads | calls per second | scaling vs 1 thread | "
          "scaling / N | the machine's scaling / N | CPU time per call vs 1 "
          "thread | target 0.9 N |")
    print("|---|---|---|---|---|---|---|---|")
    # The repetition with the most calls per second (the least wall time).
    threads = best(os.path.join(results, "threads.json"))
    rows = []
    for name, e in threads.items():
        if name.startswith("threads/fit_exact_many/"):
            continue  # its own table below
        work, n = name.split("/real_time/threads:")
        rows.append((work.replace("threads/", ""), int(n), e))
    one = {w: e for w, n, e in rows if n == 1}
    per_n = lambda w, n, e: e["items_per_second"] / one[w][
        "items_per_second"] / n
    machine = {n: per_n(w, n, e) for w, n, e in rows if w == "expf_stream"}
    for work, n, e in sorted(rows, key=lambda r: (r[0], r[1])):
        scaling = per_n(work, n, e)
        print("| %s | %d | %.4g | %.2f | %.2f | %s | %.2f | %s |" % (
            work, n, e["items_per_second"], scaling * n, scaling,
            "%.2f" % machine[n] if n in machine else "",
            e["cpu_time"] / one[work]["cpu_time"],
            "" if work == "expf_stream" else
            "met" if scaling >= 0.9 else "**not met**"))

    print()
    exact_fit(single, threads)


REGIONS = [("grid", "the whole grid"), ("band", "boundary band"),
           ("sb", "SB region"), ("line", "lognormal line"),
           ("su", "SU region"), ("normal", "normal point")]


def exact_fit(single, threads):
    """The exact fit beside jnsn_ on the grid of its tests, region by region,
    and the batch form's fits per second on N threads."""
    print("### The exact fit beside jnsn_\n")
    print("ns per call over the kurt >= 0 points of the exact fit's test grid "
          "(best of the repetitions, both fits in the same run); ratio = "
          "exact fit / jnsn_.\n")
    print("| set | points | jnsn_ ns | exact fit ns | ratio |")
    print("|---|---|---|---|---|")
    for key, label in REGIONS:
        lib = single.get("exact_fit/jnsn_/" + key)
        ex = single.get("exact_fit/fit_exact/" + key)
        if lib is None or ex is None:
            continue
        print("| %s | %d | %s | %s | %.2f |" % (
            label, lib["points"], ns(lib["per_call"]), ns(ex["per_call"]),
            ex["per_call"] / lib["per_call"]))
    print()
    rows = sorted((int(name.split("/")[2]), e) for name, e in threads.items()
                  if name.startswith("threads/fit_exact_many/"))
    if not rows:
        return
    print("### The batch form on N threads\n")
    print("korvath_fit_exact_many over 16,384 moment sets (the grid, "
          "repeated), best of the repetitions.\n")
    print("| threads | fits per second | scaling vs 1 thread | scaling / N |")
    print("|---|---|---|---|")
    one = rows[0][1]["items_per_second"]
    for n, e in rows:
        r = e["items_per_second"] / one
        print("| %d | %.4g | %.2f | %.2f |" % (n, e["items_per_second"], r,
                                               r / n))


if __name__ == "__main__":
    main()
