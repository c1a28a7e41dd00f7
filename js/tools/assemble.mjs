// SPDX-License-Identifier: MIT
//
// Assembles the JavaScript package from emscripten's loader and the sources
// of js/: node assemble.mjs LOADER SOURCE_DIR OUT_DIR writes
//   OUT_DIR/korvath_wasm.mjs  the loader (the module embedded) as an ES module
//   OUT_DIR/korvath.mjs       the host (src/korvath.mjs)
//   OUT_DIR/package.json, OUT_DIR/README.md
//   OUT_DIR/page/index.html   the page, every script and the worker inside it,
//                             so that it opens from the file system as well
//                             as from any static host.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [loaderPath, source, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node assemble.mjs LOADER SOURCE_DIR OUT_DIR");
  process.exit(2);
}
const read = (...p) => readFileSync(join(...p), "utf8");
const loader = readFileSync(loaderPath, "utf8");
const host = read(source, "src", "korvath.mjs");

// Written only when changed, so that what depends on them is not redone.
function put(path, text) {
  let old = null;
  try { old = readFileSync(path, "utf8"); } catch { /* new */ }
  if (old !== text) writeFileSync(path, text);
}

mkdirSync(join(out, "page"), { recursive: true });
put(join(out, "korvath_wasm.mjs"),
    loader + "\nexport default createKorvathWasm;\n");
put(join(out, "korvath.mjs"), host);
put(join(out, "README.md"), read(source, "README.md"));
const manifest = JSON.parse(read(source, "package.json"));
delete manifest.devDependencies;
delete manifest.scripts;
put(join(out, "package.json"), JSON.stringify(manifest, null, 2) + "\n");

// The host as a classic script that defines the global Korvath: its import
// of the loader and its export list are the only lines that differ.
const importLine = /^import createKorvathWasm from "\.\/korvath_wasm\.mjs";$/m;
const exportLine = /^export \{([^}]*)\};$/m;
if (!importLine.test(host) || !exportLine.test(host)) {
  console.error("assemble.mjs: src/korvath.mjs lost its import or export line");
  process.exit(1);
}
const classic = "var Korvath = (function () {\n" + loader + "\n" +
  host.replace(importLine, "").replace(exportLine, "return {$1};") +
  "\n})();\n";
const analysis = read(source, "page", "analysis.js");
// Inside a <script> element nothing may close it early.
const inline = (text) => text.replace(/<\/(script)/gi, "<\\/$1");
// The library (the module, the host, the analysis) once, as text: the
// worker is made from it and worker.js, and the page evaluates it only
// where no worker can be made.
const page = read(source, "page", "index.html")
  .replace("<!-- korvath:style -->",
           () => "<style>\n" + read(source, "page", "style.css") + "</style>")
  .replace("<!-- korvath:worker -->",
           () => '<script type="text/plain" id="korvath-library">\n' +
                 inline(classic + analysis) + "</script>\n" +
                 '<script type="text/plain" id="korvath-worker">\n' +
                 inline(read(source, "page", "worker.js")) + "</script>")
  .replace("<!-- korvath:script -->",
           () => "<script>\n" + inline(read(source, "page", "page.js")) +
                 "</script>");
put(join(out, "page", "index.html"), page);
