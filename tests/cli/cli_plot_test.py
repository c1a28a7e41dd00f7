#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""korvath data --plot writes a valid PNG that is not blank, for both fits and
for data whose axes are awkward to label; a valid SVG or PDF when the file's
extension asks for one (in any case) and refuses any other extension; draws
the density only inside the curve's support; and cuts a column name of
100,000 characters in well under a second.

usage: cli_plot_test.py KORVATH native|png|matplotlib DATA_FILE WORK_DIR

The PNG is read here with zlib alone and the SVG with the standard library's
XML parser (no NumPy, no matplotlib): the command draws its pictures itself
(with cairo), on machines without either. With the matplotlib fallback the
test exits 77 (skipped) when /usr/bin/python3 cannot import it.
"""
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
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


def check_picture(path, bounded=(False, False)):
    """What is wrong with the picture at path, as a list of words; bounded
    tells at which ends the curve's support ends inside the picture."""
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
    # short), but for an end where the curve's support ends (support_cases
    # check those from the SVG).
    # Its tails lie low in the panel, below the legend (whose line is red
    # too), so the red reaches within a tenth of the histogram's ends.
    half, low = width // 2, rows[int(0.55 * height):int(0.9 * height)]
    red = [x for row in low for x, p in enumerate(row[:half]) if near(p, RED)]
    bars = [x for row in low for x, p in enumerate(row[:half])
            if near(p, BAR, 4)]
    if red and bars:
        reach = 0.1 * (max(bars) - min(bars))
        if not ((bounded[0] or min(red) <= min(bars) + reach) and
                (bounded[1] or max(red) >= max(bars) - reach)):
            problems.append("the density spans columns %d to %d, the bars "
                            "%d to %d" % (min(red), max(red), min(bars),
                                          max(bars)))
    return problems


# ---- SVG: the density's path against the histogram's bars ----

def svg_colour(value):
    """'#c0392b' or 'rgb(75.29%,22.35%,16.86%)' as (r, g, b) in 0..255."""
    value = value.strip().lower()
    if re.fullmatch(r"#[0-9a-f]{6}", value):
        return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
    m = re.fullmatch(r"rgb\(([\d.]+)%,([\d.]+)%,([\d.]+)%\)", value)
    if m:
        return tuple(round(float(v) * 2.55) for v in m.groups())
    return None


def svg_paths(path):
    """(stroke, fill, points) of each path, in the picture's coordinates."""
    out = []
    for e in ET.parse(path).getroot().iter():
        if not e.tag.endswith("}path") or "d" not in e.attrib:
            continue
        style = dict(kv.split(":", 1) for kv in
                     e.attrib.get("style", "").replace(" ", "").split(";")
                     if ":" in kv)
        for k in ("stroke", "fill"):
            if k in e.attrib:
                style[k] = e.attrib[k]
        a, b, c, d, tx, ty = 1, 0, 0, 1, 0, 0
        m = re.fullmatch(r"matrix\(([^)]*)\)", e.attrib.get("transform", ""))
        if m:
            a, b, c, d, tx, ty = (float(v) for v in
                                  re.split(r"[ ,]+", m.group(1).strip()))
        numbers = [float(v) for v in
                   re.findall(r"-?\d+(?:\.\d*)?(?:e-?\d+)?", e.attrib["d"])]
        if re.search(r"[a-y]", e.attrib["d"].replace("z", "")):
            continue  # relative commands: not a path of the data
        points = [(a * x + c * y + tx, b * x + d * y + ty)
                  for x, y in zip(numbers[::2], numbers[1::2])]
        out.append((svg_colour(style.get("stroke", "none")),
                    svg_colour(style.get("fill", "none")), points))
    return out


def density_span(path, lo, hi):
    """The data range that the density's line covers, read from the SVG: its
    path mapped to data through the bars, which span exactly [lo, hi]."""
    paths = svg_paths(path)
    bars = [p for _, fill, p in paths if fill == BAR]
    bottom = max(y for p in bars for _, y in p)
    # The histogram's bars stand on the axis; the legend's patch does not.
    xs = [x for p in bars if abs(max(y for _, y in p) - bottom) < 1
          for x, _ in p]
    x0, x1 = min(xs), max(xs)
    density = max((p for stroke, _, p in paths if stroke == RED),
                  key=len)
    to_data = lambda x: lo + (x - x0) / (x1 - x0) * (hi - lo)  # noqa: E731
    return (to_data(min(x for x, _ in density)),
            to_data(max(x for x, _ in density)))


def bounds(text):
    """The curve's support as the command prints it (-inf, inf if none)."""
    m = re.search(r"^bounds:\s+(.*)$", text, re.M)
    lo, hi = -float("inf"), float("inf")
    if m:
        b = m.group(1)
        if "< x <" in b:
            lo, hi = (float(v) for v in b.split("< x <"))
        elif b.startswith("x >"):
            lo = float(b[3:])
        elif b.startswith("x <"):
            hi = float(b[3:])
    return lo, hi


def bounded_ends(result, x):
    """At which ends the curve's support, as the command printed it, ends
    inside the density's grid (the data and 5 % of their range)."""
    lower, upper = bounds(result.stdout.decode())
    margin = 0.05 * (max(x) - min(x))
    return lower > min(x) - margin, upper < max(x) + margin


def check_format(path, kind, bounded=(False, False)):
    """What is wrong with the file's format, as a list of words."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return [str(e)]
    if kind == "png":
        return check_picture(path, bounded)
    if kind == "svg":
        try:
            root = ET.fromstring(data)
        except ET.ParseError as e:
            return ["not XML: %s" % e]
        if root.tag != "{http://www.w3.org/2000/svg}svg":
            return ["root element %s" % root.tag]
        return [] if len(svg_paths(path)) > 20 else ["an SVG of few paths"]
    if not data.startswith(b"%PDF-") or b"%%EOF" not in data[-32:]:
        return ["not a PDF: starts %r, ends %r" % (data[:8], data[-16:])]
    return []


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


def run(korvath, args, stdin=b"", wrapper=(), timeout=120):
    return subprocess.run(list(wrapper) + [korvath] + args, input=stdin,
                          capture_output=True, timeout=timeout)


def can_hide_fonts():
    """Whether a user and mount namespace can hide /usr/share/fonts."""
    try:
        r = subprocess.run(["unshare", "-rm", "sh", "-c",
                            "mount -t tmpfs tmpfs /usr/share/fonts"],
                           capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return r.returncode == 0


def plot(korvath, args, out, stdin=b"", timeout=120):
    """Runs the command with --plot out; (result, problems so far)."""
    if os.path.exists(out):
        os.remove(out)
    try:
        r = run(korvath, ["data"] + args + ["--plot", out], stdin,
                timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, ["no picture after %g s" % timeout]
    problems = []
    if r.returncode != 0:
        problems.append("exit %d: %s" % (r.returncode, r.stderr.decode()))
    elif not os.path.exists(out):
        problems.append("no file")
    return r, problems


def png_only_refusal(korvath, data, work, ext):
    """In a build that draws PNG only, an SVG or PDF name is refused with
    exit 4 after the fit, saying what it needs, and no file is written."""
    out = os.path.join(work, "png_only." + ext)
    if os.path.exists(out):
        os.remove(out)
    r = run(korvath, ["data", data, "--plot", out])
    problems = []
    if r.returncode != 4:
        problems.append("exit %d, expected 4" % r.returncode)
    if "PNG only; SVG and PDF need cairo" not in r.stderr.decode():
        problems.append("message: %r" % r.stderr.decode())
    if "curve:" not in r.stdout.decode():
        problems.append("the fit is not printed")
    if os.path.exists(out):
        problems.append("a file was written")
    return problems


def format_cases(korvath, data, work, formats):
    """Each format from its extension, in any case; other names refused with
    exit 4 after the fit, and no file written."""
    with open(data) as f:
        x = [float(v) for v in f.read().split()[1:]]
    results = []
    for ext in ("png", "svg", "pdf", "PNG", "Svg", "PDF"):
        out = os.path.join(work, "format." + ext)
        if ext.lower() not in formats:
            results.append(("format_" + ext,
                            png_only_refusal(korvath, data, work, ext)))
            continue
        r, problems = plot(korvath, [data], out)
        if not problems:
            problems = check_format(out, ext.lower(), bounded_ends(r, x))
        results.append(("format_" + ext, problems))
    # A header that is not UTF-8, with a "$" (TeX to matplotlib) and an
    # escape sequence in it: drawn as text in every format.
    name = os.path.join(work, "hostile_name.csv")
    with open(name, "wb") as f:
        f.write(b"\xef\xbb\xbfpr\xe9ce $x$ \x1b[31m\xc3\n" +
                b"".join(b"%d\n" % v for v in (1, 2, 3, 4, 5, 7, 8, 11)))
    for ext in formats:
        out = os.path.join(work, "hostile_name." + ext)
        _, problems = plot(korvath, [name], out)
        if not problems and ext != "png":
            problems = check_format(out, ext)
        results.append(("hostile_name_" + ext, problems))
    for ext in ("jpg", "png.txt", "", "svgz"):
        out = os.path.join(work, "refused" + ("." + ext if ext else ""))
        if os.path.exists(out):
            os.remove(out)
        r = run(korvath, ["data", data, "--plot", out])
        err = r.stderr.decode()
        problems = []
        if r.returncode != 4:
            problems.append("exit %d, expected 4" % r.returncode)
        if ".png, .svg or .pdf" not in err:
            problems.append("message: %r" % err)
        if "curve:" not in r.stdout.decode():
            problems.append("the fit is not printed")
        if os.path.exists(out):
            problems.append("a file was written")
        results.append(("refused_" + (ext or "no_extension"), problems))
    return results


def support_cases(korvath, data, work, formats):
    """The density drawn only between the curve's bounds, which these fits
    put inside the picture's margin: read from the SVG's density path (in a
    build that draws PNG only, check_picture reads the PNG instead)."""
    if "svg" not in formats:
        return []
    r = random.Random(3)
    lognormal = [r.lognormvariate(0, 0.8) for _ in range(500)]
    negative = [-50 - r.gammavariate(2, 5) for _ in range(800)]
    with open(data) as f:
        rivers = [float(v) for v in f.read().split()[1:]]
    cases = [("rivers_" + m, [data, "--method", m], b"", rivers)
             for m in ("moments", "percentiles")]
    cases += [(name, ["-"], "".join("%.17g\n" % v for v in x).encode(), x)
              for name, x in (("lognormal", lognormal),
                              ("negative", negative))]
    results = []
    for name, args, stdin, x in cases:
        out = os.path.join(work, "support_" + name + ".svg")
        res, problems = plot(korvath, args, out, stdin)
        if not problems:
            lower, upper = bounds(res.stdout.decode())
            lo, hi = min(x), max(x)
            # The grid runs 5 % of the range beyond the data; a bound inside
            # that is where the line must start (to within a step of it).
            tol = 0.005 * (hi - lo)
            try:
                first, last = density_span(out, lo, hi)
            except (ValueError, ET.ParseError) as e:
                first, last = lower, upper
                problems.append("no density or bars in the SVG: %s" % e)
            if not (lower > lo - 0.05 * (hi - lo) or
                    upper < hi + 0.05 * (hi - lo)):
                problems.append("no bound inside the picture: %g, %g" %
                                (lower, upper))
            for end, bound, inside in ((first, lower, first >= lower - tol),
                                       (last, upper, last <= upper + tol)):
                if not inside:
                    problems.append("density drawn at %.6g, beyond the "
                                    "bound %.6g" % (end, bound))
            if lower > lo - 0.05 * (hi - lo) and first > lower + 2 * tol:
                problems.append("density starts at %.6g, not at the bound "
                                "%.6g" % (first, lower))
        results.append(("support_" + name, problems))
    return results


def long_name_cases(korvath, mode, work):
    """A column name of 100,000 characters: the title and axis label cut in
    one step, so the picture takes well under a second (45 s when the title
    was shortened a character at a time). The fallback pays for starting
    Python and matplotlib."""
    r = random.Random(4)
    limit = 1.0 if mode in ("native", "png") else 20.0
    results = []
    for name, header in (("long_name_ascii", "a" * 100000),
                         ("long_name_utf8", "\u00e9\u03c9\u4e2d" * 33334)):
        text = header + "\n" + "".join("%.17g\n" % r.gauss(0, 1)
                                       for _ in range(300))
        for ext in ("png",) if mode == "png" else ("png", "svg"):
            out = os.path.join(work, "%s.%s" % (name, ext))
            start = time.monotonic()
            _, problems = plot(korvath, ["-"], out, text.encode(),
                               timeout=5 * limit)
            took = time.monotonic() - start
            if took > limit:
                problems.append("took %.2f s" % took)
            if not problems:
                problems = check_format(out, ext)
            results.append(("%s_%s" % (name, ext), problems))
    return results


def offset_label_cases(korvath, mode, work):
    """Tick labels of 1e9 + N(0, 1) read -2 ... 2 with the offset
    +1000000000 in full, and those of 1e-200 N(0, 1) carry 1e-200: the text
    of the PDF, where poppler's pdftotext is at hand."""
    if mode != "native" or shutil.which("pdftotext") is None:
        return []
    r = random.Random(5)
    results = []
    for name, values, want in (
            ("offset_labels", [1e9 + r.gauss(0, 1) for _ in range(1000)],
             ["+1000000000", "\u22122", "0", "2"]),
            ("scale_labels", [1e-200 * r.gauss(0, 1) for _ in range(1000)],
             ["1e-200"])):
        out = os.path.join(work, name + ".pdf")
        _, problems = plot(korvath, ["-"], out,
                           "".join("%.17g\n" % v for v in values).encode())
        if not problems:
            text = subprocess.run(["pdftotext", out, "-"], capture_output=True,
                                  timeout=60).stdout.decode()
            words = text.split()
            problems = ["no label %r in %r" % (w, words[:40])
                        for w in want if w not in words]
        results.append((name, problems))
    return results


def main():
    korvath, mode, data, work = sys.argv[1:5]
    # What the build draws: cairo (native) and matplotlib every format, the
    # command's own drawing without cairo (png) PNG only.
    formats = ("png",) if mode == "png" else ("png", "svg", "pdf")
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
            x = [float(v) for v in (stdin.split() if stdin else
                                    open(data).read().split()[1:])]
            problems = check_picture(out, bounded_ends(r, x))
        print("%s %s%s" % ("FAIL" if problems else "ok  ", name,
                           ": " + "; ".join(problems) if problems else ""))
        failures += bool(problems)

    for name, problems in (format_cases(korvath, data, work, formats) +
                           support_cases(korvath, data, work, formats) +
                           long_name_cases(korvath, mode, work) +
                           offset_label_cases(korvath, mode, work)):
        print("%s %s%s" % ("FAIL" if problems else "ok  ", name,
                           ": " + "; ".join(problems) if problems else ""))
        failures += bool(problems)

    # Without its font the command says which one and what provides it, with
    # exit 4 after the fit, and writes no file (a vector picture, which cairo
    # writes while drawing, neither). On a full disk the command says so.
    if can_hide_fonts():
        hide = ["unshare", "-rm", "sh", "-c",
                "mount -t tmpfs tmpfs /usr/share/fonts && "
                "{ ! test -d /usr/local/share/fonts || "
                "mount -t tmpfs tmpfs /usr/local/share/fonts; } && "
                'exec "$0" "$@"']
        full = tempfile.mkdtemp(dir=work)
        small_disk = ["unshare", "-rm", "sh", "-c",
                      "mount -t tmpfs -o size=12k tmpfs '%s' && "
                      'exec "$0" "$@"' % full]
        cases = [("full_disk_" + ext, small_disk,
                  os.path.join(full, "picture." + ext),
                  "No space left on device") for ext in formats]
        if mode == "native":
            cases += [("no_font_" + ext, hide,
                       os.path.join(work, "no_font." + ext),
                       "needs the font DejaVu Sans (Debian's "
                       "fonts-dejavu-core)") for ext in ("png", "svg", "pdf")]
        for name, wrapper, out, message in cases:
            if os.path.exists(out):
                os.remove(out)
            r = run(korvath, ["data", data, "--plot", out], wrapper=wrapper)
            problems = []
            if r.returncode != 4:
                problems.append("exit %d, expected 4" % r.returncode)
            if message not in r.stderr.decode():
                problems.append("message: %r" % r.stderr.decode())
            if "curve:" not in r.stdout.decode():
                problems.append("the fit is not printed")
            if os.path.exists(out):
                problems.append("a file was written")
            print("%s %s%s" % ("FAIL" if problems else "ok  ", name,
                               ": " + "; ".join(problems) if problems else ""))
            failures += bool(problems)
        os.rmdir(full)
    else:
        print("skip no_font, full_disk: no user and mount namespace")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
