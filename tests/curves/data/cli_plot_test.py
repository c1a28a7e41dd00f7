#!/usr/bin/python3
"""korvath data --plot writes a valid PNG that is not blank, for both fits and
for data whose axes are awkward to label.

usage: cli_plot_test.py KORVATH native|matplotlib DATA_FILE WORK_DIR

The PNG is read here with zlib alone (no NumPy, no matplotlib): the command
draws its pictures itself, on machines without either. With the matplotlib
fallback the test exits 77 (skipped) when /usr/bin/python3 cannot import it.
"""
import os
import random
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 1100, 440  # 11 x 4.4 inches at 100 dpi, as matplotlib's
RED, BLUE = (0xC0, 0x39, 0x2B), (0x2C, 0x5D, 0x8F)  # density, normal scores
BAR = (0xC6, 0xD7, 0xEA)  # the histogram's fill


def read_png(path):
    """(width, height, rows of (r, g, b) tuples); raises ValueError."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG (signature)")
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("truncated chunk")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if pos + 12 + length > len(data):
            raise ValueError("truncated %r chunk" % kind)
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %r" % kind)
        chunks.append((kind, body))
        pos += 12 + length
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("IHDR first and IEND last expected")
    width, height, depth, colour, _, _, interlace = struct.unpack(
        ">IIBBBBB", chunks[0][1])
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("depth %d colour type %d interlace %d: expected 8-bit "
                         "RGB or RGBA" % (depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of %d bytes for %d x %d" %
                         (len(raw), width, height))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else
                                      b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError("unknown filter %d in row %d" % (kind, y))
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        previous = line
    return width, height, rows


def near(p, colour, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(p, colour))


def check_picture(path):
    """What is wrong with the picture at path, as a list of words."""
    try:
        width, height, rows = read_png(path)
    except (OSError, ValueError, zlib.error) as e:
        return [str(e)]
    if (width, height) != (WIDTH, HEIGHT):
        return ["size %d x %d, expected %d x %d" % (width, height, WIDTH, HEIGHT)]
    problems = []
    for name, x0, x1, colour in (("left", 0, width // 2, RED),
                                 ("right", width // 2, width, BLUE)):
        pixels = [p for row in rows for p in row[x0:x1]]
        ink = sum(1 for p in pixels if min(p) < 230) / len(pixels)
        colours = len(set(pixels))
        drawn = sum(1 for p in pixels if near(p, colour))
        # Not blank: text, frame and data ink a fair share of the panel, in
        # the shades of anti-aliasing, and the panel's data are drawn.
        if ink < 0.02:
            problems.append("%s panel blank: %.3f inked" % (name, ink))
        if colours < 50:
            problems.append("%s panel has %d colours" % (name, colours))
        if drawn < 30:
            problems.append("%s panel: %d pixels of its data colour" %
                            (name, drawn))
    # The density is drawn over the data's range and a margin, so across the
    # whole histogram (a grid that overflows for values of 1e305 stops it
    # short).
    # Its tails lie low in the panel, below the legend (whose line is red
    # too); where the density is 0 its line lies on the axis, so the red
    # reaches within a tenth of the histogram's ends.
    half, low = width // 2, rows[int(0.55 * height):int(0.9 * height)]
    red = [x for row in low for x, p in enumerate(row[:half]) if near(p, RED)]
    bars = [x for row in low for x, p in enumerate(row[:half])
            if near(p, BAR, 4)]
    if red and bars:
        reach = 0.1 * (max(bars) - min(bars))
        if not (min(red) <= min(bars) + reach and
                max(red) >= max(bars) - reach):
            problems.append("the density spans columns %d to %d, the bars "
                            "%d to %d" % (min(red), max(red), min(bars),
                                          max(bars)))
    return problems


def samples():
    """Data sets on stdin whose axes need offsets, powers of ten, signs."""
    r = random.Random(15)
    return {
        "offset": [1e9 + r.gauss(0, 1e-3) for _ in range(400)],
        "offset_unit_spread": [1e9 + r.gauss(0, 1) for _ in range(1000)],
        "spread_1e-200": [1e-200 * r.gauss(0, 1) for _ in range(1000)],
        "spread_1e305": [1e305 * r.gauss(0, 1) for _ in range(500)],
        "tiny": [r.gammavariate(3, 1e-7) for _ in range(600)],
        "negative_left_skew": [-50 - r.gammavariate(2, 5) for _ in range(800)],
        "uniform": [r.random() for _ in range(300)],
        "five_values": [1, 2, 3, 4, 9],
    }


def run(korvath, args, stdin=b"", wrapper=()):
    return subprocess.run(list(wrapper) + [korvath] + args, input=stdin,
                          capture_output=True, timeout=120)


def can_hide_fonts():
    """Whether a user and mount namespace can hide /usr/share/fonts."""
    try:
        r = subprocess.run(["unshare", "-rm", "sh", "-c",
                            "mount -t tmpfs tmpfs /usr/share/fonts"],
                           capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return r.returncode == 0


def main():
    korvath, mode, data, work = sys.argv[1:5]
    if mode == "matplotlib":
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            print("the command draws with matplotlib, which is not installed: "
                  "skipped")
            return 77
    os.makedirs(work, exist_ok=True)
    cases = [("rivers_" + m, [data, "--method", m], b"")
             for m in ("moments", "percentiles")]
    for name, values in samples().items():
        cases.append((name, ["-"],
                      "".join("%.17g\n" % v for v in values).encode()))
    failures = 0
    for name, args, stdin in cases:
        out = os.path.join(work, name + ".png")
        if os.path.exists(out):
            os.remove(out)
        r = run(korvath, ["data"] + args + ["--plot", out], stdin)
        if r.returncode != 0:
            problems = ["exit %d: %s" % (r.returncode, r.stderr.decode())]
        elif not os.path.exists(out):
            problems = ["no file"]
        else:
            problems = check_picture(out)
        print("%s %s%s" % ("FAIL" if problems else "ok  ", name,
                           ": " + "; ".join(problems) if problems else ""))
        failures += bool(problems)

    # Without its font the command says which one and what provides it, with
    # exit 4 after the fit, and writes no file.
    if mode == "native":
        if can_hide_fonts():
            out = os.path.join(work, "no_font.png")
            if os.path.exists(out):
                os.remove(out)
            hide = ["unshare", "-rm", "sh", "-c",
                    "mount -t tmpfs tmpfs /usr/share/fonts && "
                    "{ ! test -d /usr/local/share/fonts || "
                    "mount -t tmpfs tmpfs /usr/local/share/fonts; } && "
                    'exec "$0" "$@"']
            r = run(korvath, ["data", data, "--plot", out], wrapper=hide)
            text = r.stdout.decode() + r.stderr.decode()
            problems = []
            if r.returncode != 4:
                problems.append("exit %d, expected 4" % r.returncode)
            if "needs the font DejaVu Sans (Debian's fonts-dejavu-core)" not in text:
                problems.append("message: %r" % r.stderr.decode())
            if "curve:" not in text:
                problems.append("the fit is not printed")
            if os.path.exists(out):
                problems.append("a file was written")
            print("%s no_font%s" % ("FAIL" if problems else "ok  ",
                                    ": " + "; ".join(problems) if problems else ""))
            failures += bool(problems)
        else:
            print("skip no_font: no user and mount namespace to hide the fonts")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
