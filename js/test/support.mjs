// SPDX-License-Identifier: MIT
//
// What the tests share: the package under test (KORVATH_JS_PACKAGE, the
// build's js/package), the repository's folders and the shared tables.
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const packageDir = resolve(process.env.KORVATH_JS_PACKAGE ??
                                  join(repo, "build", "default", "js", "package"));

export async function loadPackage() {
  const { load } = await import(pathToFileURL(join(packageDir, "korvath.mjs")));
  return load();
}

// A CSV table of tests/data: its rows as objects of strings ('#' lines are
// comments).
export function table(...path) {
  const lines = readFileSync(join(repo, "tests", "data", ...path), "utf8")
    .split(/\r?\n/).filter((l) => l.trim() !== "" && !l.startsWith("#"));
  const head = lines[0].split(",");
  return lines.slice(1).map((line) => {
    const cells = line.split(",");
    return Object.fromEntries(head.map((h, i) => [h, cells[i] ?? ""]));
  });
}

// |a - b| within rel of |b| (or abs near 0), with NaN equal to NaN.
export function near(a, b, rel = 1e-13, abs = 1e-300) {
  if (Number.isNaN(a) && Number.isNaN(b)) return true;
  if (a === b) return true;
  return Math.abs(a - b) <= Math.max(rel * Math.abs(b), abs);
}
