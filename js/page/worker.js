// SPDX-License-Identifier: MIT
//
// The page's Web Worker: it loads the module once and answers each request
// with the analysis (analysis.js), telling its stages on the way, so that
// a fit of a million values leaves the page free.
/* global Korvath, korvathAnalyse */

let korvath = null;

self.onmessage = async (event) => {
  const { id, request } = event.data;
  const progress = (stage, fraction) =>
    self.postMessage({ id, progress: { stage, fraction } });
  try {
    if (korvath === null) {
      progress("loading the library", 0.3);
      korvath = await Korvath.load();
    }
    const result = korvathAnalyse(korvath, request, progress);
    self.postMessage({ id, result });
  } catch (error) {
    // An abort (the module out of memory) leaves the module unusable: the
    // next request loads it afresh.
    if (error instanceof WebAssembly.RuntimeError) korvath = null;
    self.postMessage({ id, error: { message: String(error.message || error),
                                    name: error.name || "Error",
                                    argument: error.argument ?? null } });
  }
};
