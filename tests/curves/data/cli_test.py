#!/usr/bin/python3
"""Runs the korvath command over the table of cases in tests/data/cli_cases.txt.

usage: cli_test.py KORVATH CASES SOURCE_DIR WORK_DIR
"""
import os
import re
import shlex
import subprocess
import sys

NEGATIVE_ZERO = re.compile(r"(^|[\s,(=])-0(\.0*)?(?![\d.eE])", re.M)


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
    print("%d of %d cases failed" % (failures, count))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
