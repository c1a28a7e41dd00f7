# SPDX-License-Identifier: MIT
"""Checks the code that README.md and the pages under docs/ show, so that
they show only programs that work and outputs that are true:

- a code block marked <!-- snippet: PATH --> is exactly the file PATH (but
  for the file's licence line, which a page does not repeat), which the
  tests build and run;
- a ```python block of ">>>" lines runs as a doctest against the build's
  curve library and prints what it shows (the blocks of one page share
  their names, in order);
- an R example with "#>" output lines stands only in README.md, whose first
  ```r block r/check.sh runs (r/readme_check.R) and compares;
- every relative link names a file of the tree, and a link to a heading
  ("#from-r", "README.md#from-python") a heading of that page;
- a path of the tree written as code (`tools/make_man_page.py`, one whose
  first folder is a folder of the tree) names a file or folder there.

    python3 tests/docs/readme_snippets.py SOURCE_DIR [BUILD_DIR]

BUILD_DIR holds libkorvath_curves.so; without it, the parent of the working
directory when that is a CMake build (as under ctest, which runs the test in
BUILD_DIR/tests). Without a build the doctests are not run, and the check
says so."""

import doctest
import os
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1]).resolve()
build = pathlib.Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else None
if build is None and (pathlib.Path.cwd().parent / "CMakeCache.txt").exists():
    build = pathlib.Path.cwd().parent

pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
# A source file's licence line, in any of the tree's comment styles.
LICENCE_LINE = re.compile(
    r"^(?://|#|!|/\*) SPDX-License-Identifier: MIT(?: \*/)?\n", re.M)
SNIPPET = re.compile(r"<!-- snippet: (\S+) -->\n```[a-z+]*\n(.*?)```", re.S)
BLOCK = re.compile(r"^```([a-z+]*)\n(.*?)^```", re.S | re.M)
LINK = re.compile(r"\]\(([^)\s]+)\)")
PATH = re.compile(r"`([\w.\-]+(?:/[\w.\-]+)+/?)`")
FOLDERS = {p.name for p in root.iterdir() if p.is_dir()} - {"build"}


def anchors(page):
    """The anchors of a page's headings, as GitHub makes them."""
    text = page.read_text()
    # Headings inside code blocks are not headings.
    text = BLOCK.sub("", text)
    names = set()
    for heading in re.findall(r"^#+ (.+)$", text, re.M):
        name = re.sub(r"[^\w\- ]", "", heading.strip().lower())
        names.add(name.replace(" ", "-"))
    return names


def line_of(text, index):
    return text.count("\n", 0, index) + 1


failures = []
snippets = doctests = links = 0
runner = None
if build is not None and (build / "libkorvath_curves.so").exists():
    os.environ["KORVATH_LIBRARY"] = str(build / "libkorvath_curves.so")
    sys.path.insert(0, str(root / "python"))
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)

for page in pages:
    name = page.relative_to(root)
    text = page.read_text()
    for path, body in SNIPPET.findall(text):
        snippets += 1
        if body != LICENCE_LINE.sub("", (root / path).read_text(), count=1):
            failures.append(f"{name}: the block for {path} differs from the file")
    globs = {}
    for match in BLOCK.finditer(text):
        language, body = match.groups()
        where = f"{name}:{line_of(text, match.start())}"
        if language == "python" and ">>>" in body and runner is not None:
            doctests += 1
            test = doctest.DocTestParser().get_doctest(
                body, globs, where, str(page), line_of(text, match.start()))
            if runner.run(test).failed:
                failures.append(f"{where}: the Python example prints otherwise")
        if language == "r" and "#>" in body and page.name != "README.md":
            failures.append(f"{where}: an R example with output outside "
                            "README.md, where nothing runs it")
    for match in LINK.finditer(text):
        target = match.group(1)
        if re.match(r"[a-z]+:", target):
            continue
        links += 1
        file, _, anchor = target.partition("#")
        linked = (page.parent / file).resolve() if file else page
        where = f"{name}:{line_of(text, match.start())}"
        if not linked.exists():
            failures.append(f"{where}: the link {target} names no file")
        elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
            failures.append(f"{where}: the link {target} names no heading")
    for match in PATH.finditer(BLOCK.sub(lambda m: "\n" * m.group(0).count("\n"),
                                         text)):
        path = match.group(1)
        if path.split("/")[0] in FOLDERS:
            links += 1
            if not (root / path).exists():
                failures.append(f"{name}:{line_of(text, match.start())}: "
                                f"the path {path} is not in the tree")

for failure in failures:
    print(failure)
print(f"{len(pages)} pages: {snippets} snippets, {doctests} Python examples "
      f"run, {links} links and paths checked; {len(failures)} faults")
if runner is None:
    print("the Python examples were not run: no build directory with "
          "libkorvath_curves.so (give it as the second argument)")
sys.exit(1 if failures or not snippets else 0)
