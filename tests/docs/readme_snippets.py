"""Checks that every code block of the README marked with
<!-- snippet: PATH --> is exactly the file PATH, which the tests build and run,
so that the README shows only programs that work."""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
readme = (root / "README.md").read_text()
blocks = re.findall(r"<!-- snippet: (\S+) -->\n```[a-z+]*\n(.*?)```", readme, re.S)
failures = 0
for path, body in blocks:
    source = (root / path).read_text()
    if body != source:
        print(f"README block for {path} differs from the file")
        failures += 1
print(f"{len(blocks)} README snippets checked, {failures} differ")
sys.exit(1 if failures or not blocks else 0)
