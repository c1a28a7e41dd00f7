#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs the korvath command over the table of cases in tests/data/cli_cases.txt,
then checks the numbers it prints against independent values: the curve's
moments and percentage points from its printed parameters by 40-digit
quadrature (mpmath), the sample's moments and quantiles in exact rational
arithmetic, for moments and data far from 0 and of tiny and huge spread;
and what --plot may replace (never a device, a link, a FIFO or the data
file; a failed write leaves the old file), inputs that are not text or too
large, and names too long to print whole.

usage: cli_test.py KORVATH CASES SOURCE_DIR WORK_DIR
"""
import fractions
import math
import os
import random
import re
import resource
import shlex
import shutil
import stat
import subprocess
import sys

import mpmath as mp

NEGATIVE_ZERO = re.compile(r"(^|[\s,(=])-0(\.0*)?(?![\d.eE])", re.M)


# ---- the numbers printed, against independent values ----

def parse(text):
    """The numbers of the command's report, as strings and floats."""
    out = {}
    m = re.search(r"^moments: mean (\S+), sd (\S+), skewness (\S+), "
                  r"kurtosis (\S+)$", text, re.M)
    if m:
        out["moments"] = [float(v) for v in m.groups()]
    m = re.search(r"^curve:   (\S+)", text, re.M)
    if m:
        out["family"] = m.group(1)
    m = re.search(r"gamma (\S+), delta (\S+), lambda (\S+), xi (\S+)$",
                  text, re.M)
    if m:
        out["parameters"] = [float(v) for v in m.groups()]
    m = re.search(r"^ +with (mean .*)$", text, re.M)
    if m:
        out["with"] = m.group(1)
    m = re.search(r"^moments: (mean .*?)(?: \(three-moment fit\))?$", text, re.M)
    if m:
        out["asked"] = m.group(1)
    rows = re.findall(r"^ *([\d.]+)% +(.*)$", text, re.M)
    out["points"] = [(float(p) / 100, v.split()) for p, v in rows]
    return out


def curve_moments(family, gamma, delta, lam, xi):
    """Mean, sd, skewness and kurtosis of a curve, by quadrature over the
    normal variate z of x(z) (40 digits)."""
    g, d, lam, xi = (mp.mpf(v) for v in (gamma, delta, lam, xi))
    if family == "normal":
        return xi - g / d, 1 / d, mp.mpf(0), mp.mpf(3)
    if family == "two-point":
        mean = (1 - d) * xi + d * lam
        mu = [(1 - d) * (xi - mean) ** k + d * (lam - mean) ** k
              for k in (2, 3, 4)]
        return mean, mp.sqrt(mu[0]), mu[1] / mu[0] ** 1.5, mu[2] / mu[0] ** 2
    if family == "SU":
        f, scale = lambda z: mp.sinh((z - g) / d), lam
    elif family == "SB":
        f, scale = lambda z: 1 / (1 + mp.exp(-(z - g) / d)), lam
    else:  # SL: z = lambda (gamma + delta ln(lambda (x - xi)))
        f, scale = lambda z: lam * mp.exp((lam * z - g) / d), mp.mpf(1)
    # Break points where the transformation turns (z = gamma for SB).
    cuts = [-mp.inf, g - 10 * d, g, g + 10 * d, mp.inf] if family == "SB" \
        else [-mp.inf, 0, mp.inf]
    phi = lambda z: mp.exp(-z * z / 2) / mp.sqrt(2 * mp.pi)
    m = mp.quad(lambda z: f(z) * phi(z), cuts)
    mu = [mp.quad(lambda z: (f(z) - m) ** k * phi(z), cuts) for k in (2, 3, 4)]
    return (xi + scale * m, abs(scale) * mp.sqrt(mu[0]),
            mp.sign(scale) * mu[1] / mu[0] ** 1.5, mu[2] / mu[0] ** 2)


def curve_quantile(family, gamma, delta, lam, xi, p):
    z = mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1)
    g, d, lam, xi = (mp.mpf(v) for v in (gamma, delta, lam, xi))
    if family == "normal":
        return xi + (z - g) / d
    if family == "SU":
        return xi + lam * mp.sinh((z - g) / d)
    if family == "SB":
        return xi + lam / (1 + mp.exp(-(z - g) / d))
    return xi + lam * mp.exp((lam * z - g) / d)


def sample_truth(values):
    """The exact mean, sd (of the sample itself, divisor n) and the Hazen
    quantile function of a sample of doubles."""
    x = sorted(fractions.Fraction(v) for v in values)
    n = len(x)
    mean = sum(x) / n
    var = sum((v - mean) ** 2 for v in x) / n
    sd = mp.sqrt(mp.mpf(var.numerator) / var.denominator)

    def quantile(p):
        h = n * fractions.Fraction(p) + fractions.Fraction(1, 2)
        if h <= 1:
            return x[0]
        if h >= n:
            return x[-1]
        k = math.floor(h)
        return x[k - 1] + (h - k) * (x[k] - x[k - 1])
    return mp.mpf(mean.numerator) / mean.denominator, sd, quantile


def run(korvath, args, stdin=b""):
    r = subprocess.run([korvath] + args, input=stdin, capture_output=True,
                       timeout=120)
    return r.returncode, r.stdout.decode() + r.stderr.decode()


def digits_unit(sd):
    """The last digit that the default 6 digits keep in data units: that of
    the sd written with six significant digits."""
    return mp.mpf(10) ** (mp.floor(mp.log10(sd)) - 5)


def check_data_set(korvath, work, name, values):
    """korvath data on a sample: every percentage point (data, curve, normal)
    within half a printed digit of its value, and the curve's mean and sd
    those of the sample to 1e-9 sd beyond the rounding of a double."""
    path = os.path.join(work, name + ".txt")
    with open(path, "w") as f:
        f.write("".join(repr(v) + "\n" for v in values))
    mean, sd, quantile = sample_truth(values)
    unit = digits_unit(sd)
    problems = []
    code, text = run(korvath, ["data", path, "--method", "moments"])
    code17, text17 = run(korvath, ["data", path, "--method", "moments",
                                   "--digits", "17"])
    if code != 0 or code17 != 0:
        return ["exit %d and %d: %s" % (code, code17, text + text17)]
    shown, full = parse(text), parse(text17)
    family, par = full["family"], full["parameters"]
    for p, (data, curve, normal) in shown["points"]:
        z = mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1)
        q = quantile(p)
        for column, printed, truth in (
                ("data", data, mp.mpf(q.numerator) / q.denominator),
                ("curve", curve, curve_quantile(family, *par, p)),
                ("normal", normal, mean + sd * z)):
            # Half the last digit shown, the error of the value itself, and
            # the rounding of the double printed (17 digits at most).
            slack = 0.5 * unit + 1e-9 * sd + 2.0 ** -52 * abs(truth)
            if not abs(mp.mpf(printed) - truth) <= slack:
                problems.append("%s point at %g: printed %s, truth %s" % (
                    column, p, printed, mp.nstr(truth, 20)))
    # Readable: the nine points of each column differ.
    for j, column in enumerate(("data", "curve", "normal")):
        column_values = [row[j] for _, row in shown["points"]]
        if len(set(column_values)) != len(column_values):
            problems.append("%s points not told apart: %s" % (
                column, " ".join(column_values)))
    cm, csd = curve_moments(family, *par)[:2]
    ulp = 2.0 ** -52 * abs(mean)
    if not abs(cm - mean) <= 1e-9 * sd + 2 * ulp:
        problems.append("curve mean %s, sample mean %s" % (
            mp.nstr(cm, 20), mp.nstr(mean, 20)))
    if not abs(csd - sd) <= 1e-9 * sd:
        problems.append("curve sd %s, sample sd %s" % (
            mp.nstr(csd, 20), mp.nstr(sd, 20)))
    # The sample moments as printed in 17 digits.
    pm, psd = full["moments"][:2]
    if not (abs(pm - mean) <= 1e-15 * sd + 2 * ulp and
            abs(psd - sd) <= 1e-12 * sd):
        problems.append("sample mean %r, sd %r printed; truth %s, %s" % (
            pm, psd, mp.nstr(mean, 20), mp.nstr(sd, 20)))
    return problems


def check_fit(korvath, args, expected):
    """korvath fit: the printed curve (in 17 digits) has the expected
    moments, by quadrature; and in 6 digits the curve's moments read as the
    request when the fit is exact."""
    problems = []
    code, text = run(korvath, ["fit"] + args + ["--digits", "17"])
    code6, text6 = run(korvath, ["fit"] + args)
    if code != 0 or code6 != 0:
        return ["exit %d and %d: %s" % (code, code6, text + text6)]
    full, shown = parse(text), parse(text6)
    got = curve_moments(full["family"], *full["parameters"])
    mean, sd, skew, kurt = (mp.mpf(v) for v in expected)
    tolerance = 2e-10  # the exact fit's 1e-10 and the quadrature's error
    ulp = 2.0 ** -52 * abs(mean)
    errors = (abs(got[0] - mean) - 2 * ulp) / sd, abs(got[1] - sd) / sd, \
        abs(got[2] - skew), abs(got[3] - kurt) / kurt
    if not max(errors) <= tolerance:
        problems.append("curve moments %s, expected %s" % (
            [mp.nstr(v, 17) for v in got], expected))
    if "--core" not in args and shown["with"] != shown["asked"]:
        problems.append("printed '%s' for a request of '%s'" % (
            shown["with"], shown["asked"]))
    return problems


def gauss(seed, n, mean, sd):
    r = random.Random(seed)
    return [mean + sd * r.gauss(0, 1) for _ in range(n)]


# Data sets: far from 0 compared with their spread, and of tiny and huge
# spread (the percentage points of 1e9 + N(0, 1) print as 999999998.71...).
DATA_SETS = [
    ("offset_1e9", gauss(1, 1000, 1e9, 1)),
    ("negative_offset_small_spread", gauss(2, 500, -1e9, 1e-3)),
    ("spread_1e-200", gauss(3, 1000, 0, 1e-200)),
    ("spread_1e200", gauss(4, 800, 5e203, 1e200)),
]

# Fits: arguments and the moments of the curve. The exact fit meets the
# request; the core's fit of (0, 1, 3, 10.3) is a two-point substitute on
# the boundary, kurtosis skew^2 + 1 = 10.
FITS = [
    (["1e8", "1", "0.5", "3.5"], (1e8, 1, 0.5, 3.5)),
    (["0", "1", "3", "10.3"], (0, 1, 3, 10.3)),
    (["0", "1", "3", "10.3", "--core"], (0, 1, 3, 10)),
    (["-1e-190", "1e-200", "-1.2", "6"], (-1e-190, 1e-200, -1.2, 6)),
    (["3e200", "2e198", "0.3", "2.5"], (3e200, 2e198, 0.3, 2.5)),
]


def check_numbers(korvath, work):
    mp.mp.dps = 40
    failures = 0
    checks = [("data " + name, lambda n=name, v=values:
               check_data_set(korvath, work, n, v))
              for name, values in DATA_SETS]
    checks += [("fit " + " ".join(args), lambda a=args, e=expected:
                check_fit(korvath, a, e)) for args, expected in FITS]
    for name, check in checks:
        problems = check()
        failures += bool(problems)
        print("%s %s%s" % ("FAIL" if problems else "ok  ", name,
                           "".join("\n  " + p for p in problems)))
    return failures, len(checks)


# ---- likelihood fits, against closed forms ----

def likelihood_lines(text):
    """lnL, AIC, BIC and k of the report's method line."""
    m = re.search(r"lnL (\S+), AIC (\S+), BIC (\S+) \(k = (\d+) parameters",
                  text)
    return [float(v) for v in m.groups()] if m else None


def check_likelihood(korvath, work):
    """The normal fit and the SB fit with known bounds are closed forms on
    the normal scale (delta = 1 / sd(h), gamma = -delta mean(h), sd with
    divisor n); their lnL, AIC and BIC and the normal fit's delta-method
    intervals of the percentage points (x_p -/+ 1.96 s sqrt(1/n + z^2/2n))
    follow, here in 40 digits. And the bootstrap: the same seed gives the
    same report on one thread or many, another seed other p-values."""
    mp.mp.dps = 40
    problems = []
    r = random.Random(9)
    cases = [
        ("normal", [1e9 + r.gauss(0, 1) for _ in range(400)], [],
         lambda v: v, None),
        ("SB", [r.betavariate(2, 5) for _ in range(300)], ["--bounds", "0,1"],
         lambda v: mp.log(v / (1 - v)), lambda v: 1 / (v * (1 - v))),
    ]
    for family, values, extra, h, dh in cases:
        path = os.path.join(work, "mle_%s.txt" % family)
        with open(path, "w") as f:
            f.write("".join(repr(v) + "\n" for v in values))
        args = ["data", path, "--method", "mle", "--family", family] + extra
        code, text = run(korvath, args + ["--digits", "17"])
        code6, text6 = run(korvath, args)
        if code != 0 or code6 != 0:
            problems.append("%s: exit %d, %d: %s" % (family, code, code6, text))
            continue
        n = len(values)
        hs = [h(mp.mpf(v)) for v in values]
        mh = mp.fsum(hs) / n
        sh = mp.sqrt(mp.fsum((v - mh) ** 2 for v in hs) / n)
        delta = 1 / sh
        g, d, lam, xi = parse(text)["parameters"]
        if family == "normal":
            # Written as gamma 0, delta 1 / sd, xi the mean.
            got_mean, got_sd = mp.mpf(xi) - mp.mpf(g) / mp.mpf(d), 1 / mp.mpf(d)
            if not (abs(got_mean - mh) <= 1e-15 * abs(mh) + 1e-12 * sh and
                    abs(got_sd - sh) <= 1e-12 * sh):
                problems.append("normal: mean %s sd %s, truth %s %s" % (
                    got_mean, got_sd, mh, sh))
            lnl = -n * mp.log(2 * mp.pi * sh * sh) / 2 - mp.mpf(n) / 2
        else:
            gamma = -delta * mh
            if not (abs(mp.mpf(d) - delta) <= 1e-12 * delta and
                    abs(mp.mpf(g) - gamma) <= 1e-12 * (1 + abs(gamma))):
                problems.append("SB: gamma %s delta %s, truth %s %s" % (
                    g, d, gamma, delta))
            lnl = mp.fsum(-(gamma + delta * v) ** 2 / 2 for v in hs) + \
                n * mp.log(delta / mp.sqrt(2 * mp.pi)) + \
                mp.fsum(mp.log(dh(mp.mpf(v))) for v in values)
        got = likelihood_lines(text6)
        want = [lnl, 4 - 2 * lnl, 2 * mp.log(n) - 2 * lnl, 2]
        # Two decimals printed.
        if got is None or any(abs(a - b) > 0.0051 for a, b in zip(got, want)):
            problems.append("%s: lnL, AIC, BIC, k printed %s, truth %s" % (
                family, got, [mp.nstr(v, 12) for v in want]))
        if family == "normal":
            unit = digits_unit(sh)
            for p, row in parse(text6)["points"]:
                z = mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1)
                se = sh * mp.sqrt(1 / mp.mpf(n) + z * z / (2 * n))
                x_p = mh + z * sh
                q = mp.sqrt(2) * mp.erfinv(mp.mpf("0.95"))
                for printed, truth in ((row[2], x_p - q * se),
                                       (row[3], x_p + q * se)):
                    # The gradient is taken by differences: 1e-6 se.
                    if not abs(mp.mpf(printed) - truth) <= 0.5 * unit + 1e-6 * se:
                        problems.append("interval at %g: printed %s, truth %s"
                                        % (p, printed, mp.nstr(truth, 17)))
    rivers = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "..", "data", "rivers.csv")
    boot = ["data", rivers, "--family", "SL", "--bootstrap", "199"]
    env1 = dict(os.environ, KORVATH_THREADS="1")
    a = subprocess.run([korvath] + boot + ["--seed", "4"], capture_output=True,
                       env=env1, timeout=120).stdout
    b = subprocess.run([korvath] + boot + ["--seed", "4"], capture_output=True,
                       timeout=120).stdout
    c = subprocess.run([korvath] + boot + ["--seed", "5"], capture_output=True,
                       timeout=120).stdout
    if a != b or not a:
        problems.append("the bootstrap of seed 4 differs between 1 thread and "
                        "many")
    if a == c:
        problems.append("seeds 4 and 5 give the same bootstrap")
    print("%s likelihood fits against closed forms%s" % (
        "FAIL" if problems else "ok  ", "".join("\n  " + p for p in problems)))
    return int(bool(problems)), 1


# ---- files: what --plot may replace, and inputs that are not plain text ----

def file_cases(korvath, work, source):
    """Cases that need files made first: (name, make, arguments, exit code,
    pattern, check after, limits). make() returns what check() needs;
    check(state) returns problems; limits are resource limits of the run."""
    rivers = os.path.join(source, "data", "rivers.csv")
    d = os.path.join(work, "files")
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(d)
    at = lambda name: os.path.join(d, name)

    def old_file(name, text=b"an old picture\n"):
        with open(at(name), "wb") as f:
            f.write(text)
        return name

    def unchanged(name, text=b"an old picture\n"):
        def check(_):
            if not os.path.exists(at(name)):
                return ["%s was removed" % name]
            with open(at(name), "rb") as f:
                got = f.read()
            return [] if got == text else ["%s now holds %r" % (name, got[:40])]
        return check

    def no_temporary(_):
        left = [f for f in os.listdir(d) if f.startswith(".")]
        return ["temporary files left: %s" % left] if left else []

    def copy_rivers(name):
        shutil.copy(rivers, at(name))
        return name

    def rivers_intact(name):
        def check(_):
            with open(at(name), "rb") as f, open(rivers, "rb") as g:
                return [] if f.read() == g.read() else ["%s was replaced" % name]
        return check

    # A node of /dev/full's numbers, made here: a command that writes
    # through it (or removes it on failure) harms no device of the machine's.
    def make_device():
        try:
            os.mknod(at("device"), 0o644 | stat.S_IFCHR, os.makedev(1, 7))
        except PermissionError:
            return "skip: mknod needs root"
        return None

    def is_device(_):
        st = os.lstat(at("device"))
        return [] if stat.S_ISCHR(st.st_mode) else ["the device node is gone"]

    def make_link():
        old_file("target.png")
        os.symlink("target.png", at("link.png"))

    def link_intact(state):
        return ([] if os.path.islink(at("link.png")) else
                ["the symbolic link was replaced"]) + \
            unchanged("target.png")(state)

    def make_mode():
        old_file("mode.png")
        os.chmod(at("mode.png"), 0o640)

    def replaced_with_mode(_):
        with open(at("mode.png"), "rb") as f:
            head = f.read(8)
        mode = stat.S_IMODE(os.stat(at("mode.png")).st_mode)
        return ([] if head == b"\x89PNG\r\n\x1a\n" else
                ["mode.png is not a PNG: %r" % head]) + \
            ([] if mode == 0o640 else ["mode %o, was 640" % mode])

    def make_linked_input():
        copy_rivers("data.csv")
        os.symlink("data.csv", at("through_link.csv"))
        os.link(at("data.csv"), at("hard_link.csv"))

    header = "h" * 100000
    long_header = at("long_header.csv")
    with open(long_header, "w") as f:
        f.write(header + "\n1\n2\n3\n5\n")

    one_gib = 1 << 30
    return [
        # Not a regular file: refused, and left as it was.
        ("plot_to_device", make_device, ["data", rivers, "--plot",
         at("device")], 4, r"'\S*device' is a character device; the "
         r"picture replaces only a regular file", is_device, {}),
        ("plot_to_symlink", make_link, ["data", rivers, "--plot",
         at("link.png")], 4, r"is a symbolic link", link_intact, {}),
        ("plot_to_fifo", lambda: os.mkfifo(at("fifo.png")),
         ["data", rivers, "--plot", at("fifo.png")], 4, r"is a FIFO",
         None, {}),
        ("plot_to_directory", lambda: os.mkdir(at("dir.png")),
         ["data", rivers, "--plot", at("dir.png")], 4, r"is a directory",
         None, {}),
        # The data file itself, by its name, a link or standard input.
        ("plot_onto_input", lambda: copy_rivers("data.csv"),
         ["data", at("data.csv"), "--plot", at("data.csv")], 4,
         r"is the data file being read", rivers_intact("data.csv"), {}),
        ("plot_onto_input_through_links", make_linked_input,
         ["data", at("through_link.csv"), "--plot", at("hard_link.csv")], 4,
         r"is the data file being read", rivers_intact("data.csv"), {}),
        ("plot_onto_standard_input", lambda: copy_rivers("data.csv"),
         ["data", "-", "--plot", at("data.csv")], 4,
         r"is the data file being read", rivers_intact("data.csv"),
         {"stdin": at("data.csv")}),
        # A write that fails (the file size limit, as a full disk would)
        # leaves the old file and no temporary file.
        ("plot_write_fails", lambda: old_file("old.png"),
         ["data", rivers, "--plot", at("old.png")], 4,
         r"--plot: cannot write '\S*old\.png': ",
         lambda s: unchanged("old.png")(s) + no_temporary(s),
         {"fsize": 4096}),
        ("plot_replaces_keeping_mode", make_mode,
         ["data", rivers, "--plot", at("mode.png")], 0, r"plot: +\S*mode.png",
         lambda s: replaced_with_mode(s) + no_temporary(s), {}),
        # Inputs that are no text, or too large to hold.
        ("data_utf16", lambda: open(at("utf16.csv"), "wb").write(
            "x\n1\n2\n".encode("utf-16")), ["data", at("utf16.csv")], 3,
         r"is UTF-16 text", None, {}),
        ("data_dev_zero", None, ["data", "/dev/zero"], 3,
         r"/dev/zero, line 1: the line holds a NUL byte", None,
         {"as": one_gib}),
        ("data_out_of_memory", None, ["data", "-"], 3,
         r"korvath data: not enough memory to read standard input", None,
         {"as": one_gib // 2, "stdin_bytes": b"1" * (one_gib // 2)}),
        # Huge names are shortened where they are printed.
        ("data_long_header", None, ["data", long_header], 0,
         r"long_header.csv, h{120}\.\.\.\(100000 bytes in all\)\.\.\.h{40}: "
         r"4 values", None, {"first_line": True}),
        ("data_long_path", None, ["data", at("p" * 100000)], 3,
         r"cannot read '\S{120}\.\.\.\(\d+ bytes in all\)\.\.\.p{40}': "
         r"File name too long", None, {"first_line": True}),
    ]


def check_files(korvath, work, source):
    failures = count = 0
    # A sanitizer reserves terabytes of address space: no limit of it holds.
    with open(korvath, "rb") as f:
        binary = f.read()
    sanitized = b"__asan_init" in binary or b"__tsan_init" in binary
    # What fontconfig keeps for the life of the process is no leak of the
    # command's.
    env = dict(os.environ)
    suppressions = os.path.join(work, "lsan_suppressions.txt")
    with open(suppressions, "w") as f:
        f.write("leak:libfontconfig.so\n")
    env["LSAN_OPTIONS"] = "suppressions=" + suppressions
    for name, make, args, code, pattern, after, limits in file_cases(
            korvath, work, source):
        if sanitized and "as" in limits:
            print("skip %s: a sanitized build has no address-space limit" %
                  name)
            continue
        state = make() if make else None
        if isinstance(state, str) and state.startswith("skip"):
            print("skip %s: %s" % (name, state))
            continue
        count += 1

        def limit(limits=limits):
            if "fsize" in limits:
                resource.setrlimit(resource.RLIMIT_FSIZE,
                                   (limits["fsize"], limits["fsize"]))
            if "as" in limits:
                resource.setrlimit(resource.RLIMIT_AS,
                                   (limits["as"], limits["as"]))
        stdin = subprocess.DEVNULL
        if "stdin" in limits:
            stdin = open(limits["stdin"], "rb")
        data = limits.get("stdin_bytes")
        problems = []
        try:
            r = subprocess.run([korvath] + args, stdin=stdin if data is None
                               else None, input=data, capture_output=True,
                               preexec_fn=limit, env=env, timeout=30)
            out = r.stdout.decode(errors="replace") + \
                r.stderr.decode(errors="replace")
            if r.returncode != code:
                problems.append("exit %d, expected %d" % (r.returncode, code))
            if not re.search(pattern, out, re.S):
                problems.append("output does not match %r" % pattern)
            longest = max((len(l) for l in out.splitlines()), default=0)
            if limits.get("first_line") and longest > 400:
                problems.append("a line of %d characters" % longest)
            if after:
                problems += after(state)
        except subprocess.TimeoutExpired:
            problems.append("no answer within 30 s")
            out = ""
        except (OSError, BrokenPipeError) as e:
            problems.append("%s" % e)
            out = ""
        if problems:
            failures += 1
            print("FAIL %s: %s\n%s" % (name, "; ".join(problems), "".join(
                "  | " + l[:300] + "\n" for l in out.splitlines()[-6:])))
        else:
            print("ok   %s" % name)
    return failures, count


def check_version(korvath, source):
    """korvath --version prints the version of CMake's project()."""
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        m = re.search(r"project\(Korvath VERSION (\S+)", f.read())
    code, text = run(korvath, ["--version"])
    ok = m is not None and code == 0 and text == "korvath %s\n" % m.group(1)
    print("%s version: %r" % ("ok  " if ok else "FAIL", text))
    return int(not ok), 1


def main():
    korvath, cases, source, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    rivers = os.path.join(source, "data", "rivers.csv")
    failures = 0
    count = 0
    for line in open(cases, encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        name, args, stdin, code, pattern = [
            f.strip() for f in line.rstrip("\n").split("|", 4)]
        count += 1
        words = shlex.split(args.replace("{rivers}", rivers).replace("{tmp}", work))
        env = dict(os.environ)
        while words and re.match(r"^[A-Z_]+=", words[0]):
            key, value = words.pop(0).split("=", 1)
            env[key] = value
        text = stdin.encode().decode("unicode_escape").encode() if stdin else b""
        r = subprocess.run([korvath] + words, input=text, capture_output=True,
                           env=env, timeout=60)
        out = r.stdout.decode() + r.stderr.decode()
        problems = []
        if r.returncode != int(code):
            problems.append("exit %d, expected %s" % (r.returncode, code))
        if not re.search(pattern, out, re.S):
            problems.append("output does not match %r" % pattern)
        if NEGATIVE_ZERO.search(out):
            problems.append("a negative zero in the output")
        if "--help" in words and "exit codes:" not in out:
            problems.append("--help does not list the exit codes")
        if problems:
            failures += 1
            print("FAIL %s: %s\n  korvath %s\n%s" % (
                name, "; ".join(problems), " ".join(words),
                "".join("  | " + l + "\n" for l in out.splitlines())))
        else:
            print("ok   %s" % name)
    for failed, checked in (check_numbers(korvath, work),
                            check_likelihood(korvath, work),
                            check_files(korvath, work, source),
                            check_version(korvath, source)):
        failures += failed
        count += checked
    print("%d of %d cases failed" % (failures, count))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
