#!/usr/bin/python3
"""korvath data --plot writes a valid PNG that is not blank, for both fits.

usage: cli_plot_test.py KORVATH DATA_FILE WORK_DIR
Exits 77 (skipped) when /usr/bin/python3 cannot import matplotlib.
"""
import os
import subprocess
import sys

try:
    import matplotlib.image
    import numpy
except ImportError:
    print("matplotlib is not installed: skipped")
    sys.exit(77)


def main():
    korvath, data, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    failures = 0
    for method in ("moments", "percentiles"):
        out = os.path.join(work, "fit_%s.png" % method)
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([korvath, "data", data, "--method", method,
                            "--plot", out], capture_output=True, timeout=120)
        problems = []
        if r.returncode != 0:
            problems.append("exit %d: %s" % (r.returncode, r.stderr.decode()))
        elif not os.path.exists(out):
            problems.append("no file")
        else:
            with open(out, "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    problems.append("not a PNG")
            image = matplotlib.image.imread(out)
            # Not blank: a fair share of the pixels is neither white nor one
            # colour, and the picture has the expected size (11 x 4.4 in).
            ink = numpy.mean(numpy.any(image[:, :, :3] < 0.9, axis=2))
            if ink < 0.02:
                problems.append("blank: %.3f of the pixels are inked" % ink)
            if image.shape[1] != 1100 or image.shape[0] != 440:
                problems.append("size %s" % (image.shape,))
        print("%s %s%s" % ("FAIL" if problems else "ok  ", method,
                           ": " + "; ".join(problems) if problems else ""))
        failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
