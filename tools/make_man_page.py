# SPDX-License-Identifier: MIT
"""Makes the manual page korvath.1 from its source docs/man/korvath.1.in and
the help texts of the korvath command itself, so that the page and --help
cannot drift apart.

    python3 tools/make_man_page.py KORVATH [--source IN] [--output OUT]
    python3 tools/make_man_page.py KORVATH --check PAGE

The source holds the parts written for the page (NAME, EXAMPLES, ...) and
lines "@usage COMMAND@", "@help COMMAND@" and "@exit-status@" where the
command's own words go: its usage lines become the synopsis, its
paragraphs the description,
its option list tagged paragraphs and its exit codes the EXIT STATUS
section; "@version@" is the first line of korvath --version. --check
regenerates the page and compares it with PAGE (exit 1 and a diff when they
differ), then, when groff is installed, renders it and fails on any warning
of groff's (exit 77 after the comparison when groff is missing)."""

import argparse
import difflib
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent / "docs" / "man" / "korvath.1.in"


def run(korvath, *args):
    done = subprocess.run([korvath, *args], capture_output=True, text=True,
                          check=False)
    if done.returncode != 0:
        sys.exit(f"{korvath} {' '.join(args)} exited {done.returncode}")
    return done.stdout


def escape(text):
    """Text for roff: backslashes and hyphens escaped, a leading dot or quote
    kept from being read as a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def term(text):
    """An option's term: option names bold, upper-case placeholders
    italic, the rest roman."""
    def word(match):
        w = match.group(0)
        if w.startswith("-"):
            return "\\fB" + escape(w) + "\\fR"
        if re.fullmatch(r"[A-Z][A-Z0-9_]*", w):
            return "\\fI" + w + "\\fR"
        return escape(w)
    return re.sub(r"[^\s|,\[\]=]+", word, text)


def blocks(text):
    """The help text as blocks separated by blank lines."""
    return [b.split("\n") for b in re.split(r"\n\s*\n", text.strip("\n"))]


def synopsis(lines):
    """'usage: korvath X ...' with its continuation lines, as one synopsis
    (the command's name, then its arguments)."""
    words = " ".join(line.strip() for line in lines)[len("usage: "):].split()
    name = " ".join(words[:2])
    # A short bracketed argument is not broken across lines (a long one
    # would not fit on a line of its own).
    pieces, depth, start = [], 0, 0
    text = " ".join(words[2:])
    for k, ch in enumerate(text + " "):
        depth += (ch == "[") - (ch == "]")
        if ch == " " and depth == 0:
            piece = term(text[start:k])
            pieces.append(piece.replace(" ", "\\~") if k - start <= 36
                          else piece)
            start = k + 1
    return [f'.SY "{name}"', " ".join(pieces), ".YS"]


def items(lines, indent):
    """An indented list (options, exit codes, nested choices) as tagged
    paragraphs: an item starts at `indent` spaces; its term ends at the
    first run of two blanks (or the line); deeper lines continue it, and a
    deeper list of its own becomes a nested one."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        head = line[indent:]
        parts = re.split(r"\s{2,}", head.strip(), maxsplit=1)
        body = [parts[1]] if len(parts) > 1 else []
        i += 1
        rest = []
        while i < len(lines) and (len(lines[i]) - len(lines[i].lstrip())
                                  > indent):
            rest.append(lines[i])
            i += 1
        out += [".TP", term(parts[0])]
        # "--help  this text" reads so in the help itself.
        body = ["prints the help of the command, the text of this section"
                if b == "this text" else b for b in body]
        out += [escape(b) for b in body]
        out += continuation(rest)
    return out


def continuation(rest):
    """An item's further lines: text, then perhaps a nested list (lines
    indented beyond the text, each starting 'word:')."""
    if not rest:
        return []
    base = min(len(r) - len(r.lstrip()) for r in rest)
    out = []
    j = 0
    while j < len(rest) and (len(rest[j]) - len(rest[j].lstrip()) == base):
        out.append(escape(rest[j].strip()))
        j += 1
    if j < len(rest):
        nested = rest[j:]
        inner = min(len(r) - len(r.lstrip()) for r in nested)
        out += [".RS"] + items_colon(nested, inner) + [".RE"]
    return out


def items_colon(lines, indent):
    """A nested list whose items read 'name: text'."""
    out = []
    for line in lines:
        if len(line) - len(line.lstrip()) == indent:
            name, _, text = line.strip().partition(": ")
            out += [".TP", "\\fB" + escape(name) + "\\fR"]
            if text:
                out.append(escape(text))
        else:
            out.append(escape(line.strip()))
    return out


def help_section(text):
    """A command's help: its synopsis, its paragraphs and options, and its
    exit codes."""
    usage, out = [], []
    exit_codes = None
    for block in blocks(text):
        if block[0].startswith("usage: "):
            usage = synopsis(block)
        elif block[0] == "exit codes:":
            exit_codes = block[1:]
        elif block[0].startswith("  "):
            out += items(block, 2)
        else:
            out += [".PP"] + [escape(line.strip()) for line in block]
    return usage, out, exit_codes


def page(korvath, source):
    version = run(korvath, "--version").split("\n")[0]
    main_help = run(korvath, "--help")
    _, _, main_exit = help_section(main_help)
    lines = []
    for line in source.read_text().split("\n"):
        match = re.fullmatch(r"@(usage|help) (\w+)@", line)
        if match:
            usage, body, exit_codes = help_section(
                run(korvath, "help", match[2]))
            if match[1] == "usage":
                lines += usage
                continue
            lines += body
            if exit_codes and exit_codes != main_exit:
                lines += [".PP", "Exit status of \\fBkorvath " + match[2] +
                          "\\fR:"] + items(exit_codes, 2)
        elif line == "@exit-status@":
            lines += items(main_exit, 2)
        else:
            lines.append(line.replace("@version@", escape(version)))
    return "\n".join(lines)


def check(text, path):
    old = path.read_text()
    if old != text:
        sys.stdout.writelines(difflib.unified_diff(
            old.splitlines(True), text.splitlines(True), str(path),
            "regenerated from the command's help"))
        print(f"\n{path} differs from the command's help: regenerate it with "
              f"python3 tools/make_man_page.py KORVATH --output {path}")
        return 1
    print(f"{path} is the page the command's help makes")
    groff = shutil.which("groff")
    if not groff:
        print("groff is not installed (Debian: groff-base): not rendered")
        return 77
    done = subprocess.run([groff, "-man", "-Tutf8", "-ww", "-z", str(path)],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0 or done.stderr:
        print("groff warns about the page:\n" + done.stderr)
        return 1
    print("groff renders it without a warning")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("korvath", help="the korvath program")
    parser.add_argument("--source", type=pathlib.Path, default=SOURCE)
    parser.add_argument("--output", type=pathlib.Path)
    parser.add_argument("--check", type=pathlib.Path)
    args = parser.parse_args()
    text = page(args.korvath, args.source)
    if args.check:
        sys.exit(check(text, args.check))
    if args.output:
        args.output.write_text(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
