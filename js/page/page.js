// SPDX-License-Identifier: MIT
//
// The page: it reads the form, hands the work to the Web Worker (or, where
// none can be made, runs it here), and shows the result: the tables, the
// warnings, three pictures in SVG, the downloads and the address that gives
// the same result again.

(function () {
  "use strict";

  const $ = (id) => document.getElementById(id);
  const form = $("form");
  let file = null; // the File chosen or dropped
  let last = null; // the last result, for the downloads

  // ---- the fields ---------------------------------------------------------

  // A fault of the input, with the id of the field it names (focused and
  // marked by the page).
  class InputError extends Error {
    constructor(message, id) {
      super(message);
      this.id = id;
    }
  }

  const NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;

  // The number in a field (a decimal comma is read as a point), null for an
  // empty optional one; an InputError naming the field otherwise.
  function numberField(id, label, required) {
    const text = $(id).value.trim();
    if (text === "") {
      if (required) throw new InputError(`${label}: enter a number`, id);
      return null;
    }
    const normalised = /^[^.]*,[^,]*$/.test(text) ? text.replace(",", ".")
                                                  : text;
    if (!NUMBER.test(normalised)) {
      const shown = text.length > 40 ? text.slice(0, 40) + "…" : text;
      throw new InputError(`${label}: '${shown}' is not a number`, id);
    }
    const value = Number(normalised);
    if (!Number.isFinite(value)) {
      throw new InputError(`${label}: ${text} is beyond the range of ` +
                           "double precision", id);
    }
    return value;
  }

  const source = () => (
    $("source-data").checked ? "data" : "moments");

  function showSource() {
    const data = source() === "data";
    $("moments-input").hidden = data;
    $("data-input").hidden = !data;
    for (const option of $("method").options) {
      option.disabled = !data && option.dataset.needs === "data";
    }
    const chosen = $("method").selectedOptions[0];
    if (!chosen || chosen.disabled) $("method").value = "exact";
    showMethod();
  }

  function showMethod() {
    const m = $("method").value;
    $("family").disabled = m !== "mle";
    $("criterion").disabled = m !== "auto";
  }

  function limits() {
    return { lsl: numberField("lsl", "Lower limit", false),
             usl: numberField("usl", "Upper limit", false),
             target: numberField("target", "Target", false) };
  }

  function method() {
    const m = $("method").value;
    const out = { method: m };
    if (m === "exact" || m === "core") {
      out.method = source() === "data" ? "moments" : m;
      out.exact = m === "exact";
    }
    if (m === "mle") out.family = $("family").value;
    if (m === "auto") out.criterion = $("criterion").value;
    return out;
  }

  // ---- the worker -----------------------------------------------------------

  let worker = null;
  let workerFailed = false;
  let nextId = 1;
  const pending = new Map();

  function makeWorker() {
    if (worker || workerFailed) return worker;
    try {
      const url = URL.createObjectURL(new Blob(
        [$("korvath-library").textContent, $("korvath-worker").textContent],
        { type: "text/javascript" }));
      worker = new Worker(url);
      worker.onmessage = (event) => {
        const { id, progress, result, error } = event.data;
        const job = pending.get(id);
        if (!job) return;
        if (progress) {
          job.progress(progress.stage, progress.fraction);
          return;
        }
        pending.delete(id);
        if (error) job.reject(error);
        else job.resolve(result);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        for (const job of pending.values()) {
          job.reject({ message: "the worker stopped: " +
                       (event.message || "an error") });
        }
        pending.clear();
        worker = null;
      };
    } catch (error) {
      workerFailed = true;
      worker = null;
    }
    return worker;
  }

  // The library on the page itself (where no worker runs): the text the
  // worker is made of, evaluated once.
  let here = null;
  async function library() {
    if (here === null) {
      // eslint-disable-next-line no-new-func
      const made = new Function($("korvath-library").textContent +
                                "\nreturn { Korvath, korvathAnalyse };")();
      here = { korvath: await made.Korvath.load(),
               analyse: made.korvathAnalyse };
    }
    return here;
  }

  // The analysis of request, in the worker where there is one.
  function analyse(request, progress) {
    const w = makeWorker();
    if (w) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject, progress });
        const transfer = request.bytes ? [request.bytes.buffer] : [];
        w.postMessage({ id, request }, transfer);
      });
    }
    return library().then((l) => l.analyse(l.korvath, request, progress));
  }

  // ---- running a fit ------------------------------------------------------

  let running = false;

  function setProgress(stage, fraction) {
    $("progress").hidden = false;
    if (fraction === null) $("progress").removeAttribute("value");
    else $("progress").value = fraction;
    $("stage").textContent = stage;
  }

  function readFile(f) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onprogress = (e) => {
        if (e.lengthComputable && e.total > 0) {
          setProgress(`reading ${f.name} (${(e.loaded / 1e6).toFixed(1)} of ` +
                      `${(e.total / 1e6).toFixed(1)} MB)`,
                      0.3 * e.loaded / e.total);
        }
      };
      reader.onload = () => resolve(new Uint8Array(reader.result));
      reader.onerror = () => reject(new InputError(
        `${f.name} cannot be read: ${reader.error?.message ?? "an error"}`));
      reader.readAsArrayBuffer(f);
    });
  }

  async function run() {
    if (running) return;
    $("error").textContent = "";
    let request;
    try {
      request = { kind: source(), method: method(), limits: limits() };
      if (request.kind === "moments") {
        request.moments = [numberField("mean", "Mean", true),
                           numberField("sd", "Standard deviation", true),
                           numberField("skew", "Skewness", true),
                           numberField("kurt", "Kurtosis", true)];
      } else if (file === null) {
        throw new InputError("Choose or drop a data file first");
      }
    } catch (error) {
      fail(error);
      return;
    }
    running = true;
    $("fit").disabled = true;
    form.setAttribute("aria-busy", "true");
    try {
      if (request.kind === "data") {
        setProgress(`reading ${file.name}`, 0);
        request.bytes = await readFile(file);
        request.name = file.name;
        const column = $("column").value.trim();
        request.read = {
          column: column === "" ? null
                : /^\d+$/.test(column) ? Number(column) : column,
          delimiter: $("delimiter").value || null,
          decimal: $("decimal").value || null,
          skipMissing: $("skip-missing").checked,
        };
      }
      const result = await analyse(request, setProgress);
      last = { request: { ...request, bytes: undefined }, result };
      show(result);
      remember(request);
      $("stage").textContent = "done";
    } catch (error) {
      fail(error);
    } finally {
      running = false;
      $("fit").disabled = false;
      $("progress").hidden = true;
      form.removeAttribute("aria-busy");
    }
  }

  function fail(error) {
    $("stage").textContent = "";
    $("error").textContent = error.message || String(error);
    $("result").hidden = true;
    // The field at fault, marked for assistive technology and focused.
    for (const f of document.querySelectorAll("[aria-invalid]")) {
      f.removeAttribute("aria-invalid");
    }
    if (error instanceof InputError && error.id && $(error.id)) {
      $(error.id).setAttribute("aria-invalid", "true");
      $(error.id).focus();
    }
  }

  // ---- the address --------------------------------------------------------

  const STATE = ["mean", "sd", "skew", "kurt", "method", "family",
                 "criterion", "lsl", "usl", "target"];

  function remember(request) {
    const params = new URLSearchParams();
    for (const key of STATE) {
      if (request.kind === "data" &&
          ["mean", "sd", "skew", "kurt"].includes(key)) continue;
      const value = $(key).value.trim();
      if (value !== "" && !$(key).disabled) params.set(key, value);
    }
    if (request.kind === "data") params.set("source", "data");
    history.replaceState(null, "", "#" + params.toString());
  }

  function restore() {
    const params = new URLSearchParams(location.hash.slice(1));
    for (const key of STATE) {
      if (!params.has(key)) continue;
      const field = $(key);
      const value = params.get(key);
      if (field.tagName !== "SELECT" ||
          [...field.options].some((o) => o.value === value)) field.value = value;
    }
    if (params.get("source") === "data") $("source-data").checked = true;
    showSource();
    const m = [...$("method").options].find((o) => o.value === params.get("method"));
    if (m && !m.disabled) $("method").value = m.value;
    showMethod();
    return ["mean", "sd", "skew", "kurt"].every((k) => params.has(k)) &&
           params.get("source") !== "data";
  }

  // ---- the tables ---------------------------------------------------------

  const g = (v, digits = 6) => v === null || v === undefined ? "" :
    typeof v !== "number" ? String(v) :
    Number.isNaN(v) ? "NaN" : Number.isFinite(v) ?
      Number(v.toPrecision(digits)).toString() : v > 0 ? "+inf" : "-inf";

  // AIC and BIC to a tenth: the differences between fits, of a few units,
  // decide the choice however large the values are.
  const aicText = (v) => Number.isFinite(v) ? v.toFixed(1) : g(v);

  function table(id, head, rows, chosen = -1) {
    const t = $(id);
    t.replaceChildren();
    if (head) {
      const tr = t.createTHead().insertRow();
      for (const h of head) {
        const th = document.createElement("th");
        th.scope = "col";
        th.textContent = h;
        tr.append(th);
      }
    }
    const body = t.createTBody();
    rows.forEach((row, i) => {
      const tr = body.insertRow();
      if (i === chosen) tr.className = "chosen";
      row.forEach((cell, j) => {
        const c = document.createElement(j === 0 ? "th" : "td");
        if (j === 0) c.scope = "row";
        c.textContent = cell;
        tr.append(c);
      });
    });
  }

  function show(r) {
    $("result").hidden = false;
    const c = r.curve;
    let summary = `${c.label} curve`;
    if (r.data) {
      summary += `, fitted to ${r.data.count} values of ${r.data.label} in ` +
        `${r.data.name} by ${r.fit.method}`;
      if (r.data.missing) summary += ` (${r.data.missing} missing skipped)`;
    } else {
      summary += ` by the ${r.fit.method}`;
    }
    $("summary").textContent = summary + ".";
    table("parameters", ["parameter", "value"], [
      ["family", c.family], ["gamma", String(c.gamma)],
      ["delta", String(c.delta)], ["lambda", String(c.lambda)],
      ["xi", String(c.xi)]]);
    const warnings = [...r.warnings.map((w) => w.message)];
    if (r.fit.message && !warnings.includes(r.fit.message)) {
      warnings.push(r.fit.message);
    }
    if (r.fit.converged === false) {
      warnings.push(`the exact fit's largest moment error is ` +
                    g(r.fit.maxError, 3));
    }
    $("warnings").replaceChildren(...warnings.map((w) => {
      const li = document.createElement("li");
      li.textContent = w;
      return li;
    }));
    const m = r.moments;
    const own = r.sample || r.requested;
    // Values in the units of the data with as many digits as resolve the
    // sd to eight (data at 1e9 with an sd of 1e-3 need sixteen), at most 17.
    const units = Math.min(17, Math.max(8, 8 + Math.ceil(Math.log10(
      Math.abs(m.mean) / m.sd) || 0)));
    table("moments", ["", "curve", r.sample ? "data" : "requested"],
          ["mean", "sd", "skew", "kurt"].map((k) => [k,
            g(m[k], k === "mean" ? units : 8),
            g(own[k], k === "mean" ? units : 8)]));
    table("points", ["p", "curve", ...(r.data ? ["data"] : [])],
          r.points.map((q) => [g(q.p), g(q.curve, units),
                               ...(r.data ? [g(q.data, units)] : [])]));
    $("gof-block").hidden = !r.gof;
    if (r.gof) {
      table("gof", ["statistic", "value"], [
        ["Kolmogorov-Smirnov D", g(r.gof.ks, 5)],
        ["Anderson-Darling A²", g(r.gof.ad, 5)],
        ["values below / above the range", `${r.gof.below} / ${r.gof.above}`],
        ["p-values", "none: the curve was fitted to these data"]]);
    }
    $("table-block").hidden = !r.fit.table;
    if (r.fit.table) {
      table("choice", ["fit", "family", "k", "AIC", "BIC", "KS", "AD"],
            r.fit.table.map((t) => [t.method, t.family ?? "failed",
                                    t.parameters, aicText(t.aic),
                                    aicText(t.bic),
                                    g(t.ks, 4), g(t.ad, 4)]), r.fit.chosen);
    }
    $("capability-block").hidden = !r.capability;
    if (r.capability) {
      const k = r.capability;
      const rows = [["Pp", g(k.pp, 4)], ["Ppk", g(k.ppk, 4)],
        ["Ppl", g(k.ppl, 4)], ["Ppu", g(k.ppu, 4)], ["Ppm", Number.isNaN(k.ppm) ? "needs a target" : g(k.ppm, 4)],
        ["expected ppm below LSL", g(k.ppmBelow, 4)],
        ["expected ppm above USL", g(k.ppmAbove, 4)],
        ["expected ppm outside", g(k.ppmOutside, 4)]];
      if (!k.fromCurveOnly) {
        rows.push(["Ppk on the normal scale", g(k.tPpk, 4)],
                  ["observed ppm outside", g(k.observedOutside, 4)]);
      } else {
        rows.push(["(from the curve alone: no data)", ""]);
      }
      table("capability", ["index", "value"], rows);
    }
    drawDensity(r);
    drawProbability(r);
    drawPlane(r);
  }

  // ---- the pictures -------------------------------------------------------

  const SVG = "http://www.w3.org/2000/svg";
  const W = 420;
  const H = 300;
  const PAD = { left: 52, right: 12, top: 14, bottom: 36 };

  function el(name, attributes, text) {
    const e = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Round steps for an axis from lo to hi.
  function ticks(lo, hi, count = 5) {
    const step0 = (hi - lo) / count;
    const power = 10 ** Math.floor(Math.log10(step0));
    const step = [1, 2, 5, 10].map((s) => s * power)
      .find((s) => s >= step0) ?? 10 * power;
    const out = [];
    if (!(step > 0) || !Number.isFinite(step)) return out;
    // Where a step is below the spacing of doubles (1e9 with noise of
    // 1e-7), the ends alone.
    const first = Math.ceil(lo / step) * step;
    if (first + step === first || hi - step === hi) return [lo, hi];
    for (let t = first; t <= hi + step * 1e-9 && out.length < 4 * count;
         t += step) {
      out.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    }
    return out;
  }

  // A frame with axes; returns the scales.
  function frame(svg, xr, yr, xlabel, ylabel, flipY = false) {
    svg.replaceChildren();
    const sx = (v) => PAD.left + (v - xr[0]) / (xr[1] - xr[0]) *
      (W - PAD.left - PAD.right);
    const fy = (v) => (v - yr[0]) / (yr[1] - yr[0]) *
      (H - PAD.top - PAD.bottom);
    const sy = (v) => flipY ? PAD.top + fy(v) : H - PAD.bottom - fy(v);
    svg.append(el("rect", { x: PAD.left, y: PAD.top,
      width: W - PAD.left - PAD.right, height: H - PAD.top - PAD.bottom,
      fill: "none", stroke: "#888" }));
    // As many digits as tell the ticks apart.
    const digits = (ts) => {
      let d = 4;
      while (d < 17 && new Set(ts.map((t) => g(t, d))).size < ts.length) ++d;
      return d;
    };
    const xt = ticks(xr[0], xr[1]);
    const xd = digits(xt);
    const yt = ticks(yr[0], yr[1]);
    const yd = digits(yt);
    for (const t of xt) {
      svg.append(el("line", { x1: sx(t), x2: sx(t), y1: H - PAD.bottom,
                              y2: H - PAD.bottom + 4, stroke: "#444" }));
      svg.append(el("text", { x: sx(t), y: H - PAD.bottom + 15,
                              "text-anchor": "middle" }, g(t, xd)));
    }
    for (const t of yt) {
      svg.append(el("line", { x1: PAD.left - 4, x2: PAD.left, y1: sy(t),
                              y2: sy(t), stroke: "#444" }));
      svg.append(el("text", { x: PAD.left - 6, y: sy(t) + 4,
                              "text-anchor": "end" }, g(t, yd)));
    }
    svg.append(el("text", { x: (W + PAD.left) / 2, y: H - 4,
                            "text-anchor": "middle" }, xlabel));
    svg.append(el("text", { x: 12, y: (H - PAD.bottom + PAD.top) / 2,
      "text-anchor": "middle",
      transform: `rotate(-90 12 ${(H - PAD.bottom + PAD.top) / 2})` },
      ylabel));
    return { sx, sy };
  }

  const path = (points, sx, sy) => points.map(([x, y], i) =>
    `${i ? "L" : "M"}${sx(x).toFixed(2)},${sy(y).toFixed(2)}`).join("");

  function drawDensity(r) {
    const svg = $("density-plot");
    const p = r.pictures;
    const h = p.histogram;
    const d = p.density;
    let ymax = 0;
    let xr = [Infinity, -Infinity];
    const bars = [];
    if (h) {
      h.counts.forEach((count, i) => {
        const width = h.edges[i + 1] - h.edges[i];
        const height = width > 0 ? count / (h.n * width) : 0;
        ymax = Math.max(ymax, height);
        bars.push([h.edges[i], h.edges[i + 1], height]);
      });
      xr = [h.edges[0], h.edges[h.edges.length - 1]];
    }
    const line = d.x.map((x, i) => [x, d.y[i]])
      .filter(([x, y]) => Number.isFinite(x) && Number.isFinite(y));
    if (p.two) {
      ymax = Math.max(ymax, ...line.map(([, y]) => y));
    } else if (line.length) {
      // A density that rises without bound at an end is cut at 1.5 times
      // its 98th percentile, so that the rest stays visible.
      const ys = line.map(([, y]) => y).sort((a, b) => a - b);
      const top = ys[Math.floor(0.98 * (ys.length - 1))];
      ymax = Math.max(ymax, Math.min(ys[ys.length - 1], 1.5 * top));
    }
    for (const [x] of line) {
      xr = [Math.min(xr[0], x), Math.max(xr[1], x)];
    }
    if (!(xr[1] > xr[0])) xr = [xr[0] - 1, xr[0] + 1];
    const ytop = ymax * 1.05 || 1;
    const { sx, sy } = frame(svg, xr, [0, ytop], "value",
                             p.two ? "probability" : "density");
    for (const [x0, x1, height] of bars) {
      const y = sy(Math.min(height, ytop));
      svg.append(el("rect", { x: sx(x0), y,
        width: Math.max(sx(x1) - sx(x0) - 0.5, 0.5), height: sy(0) - y,
        fill: "#b9cde8", stroke: "#7d9cc8", "stroke-width": 0.5 }));
    }
    if (p.two) {
      for (const [x, y] of line) {
        svg.append(el("line", { x1: sx(x), x2: sx(x), y1: sy(0), y2: sy(y),
                                stroke: "#b0202a", "stroke-width": 3 }));
      }
    } else if (line.length) {
      const clipped = line.map(([x, y]) => [x, Math.min(y, ytop)]);
      svg.append(el("path", { d: path(clipped, sx, sy), fill: "none",
                              stroke: "#b0202a", "stroke-width": 2 }));
    }
  }

  // With data: the normal scores of the data under the curve against the
  // expected normal quantiles, on the line of equality where the curve
  // fits. With moments alone: the curve's quantiles at the normal points.
  function drawProbability(r) {
    const svg = $("probability-plot");
    const pr = r.pictures.probability;
    if (!pr) {
      svg.replaceChildren(el("text", { x: W / 2, y: H / 2,
        "text-anchor": "middle" }, "no normal scores for a two-point curve"));
      return;
    }
    const pts = pr.x.map((x, i) => [x, pr.y[i]])
      .filter(([x, y]) => Number.isFinite(x) && Number.isFinite(y));
    const ys = pts.map(([, y]) => y);
    let lo = Math.min(...ys);
    let hi = Math.max(...ys);
    if (pr.axis === "scores") {
      lo = Math.min(lo, -3.5);
      hi = Math.max(hi, 3.5);
    }
    const pad = (hi - lo) * 0.03 || 1;
    const xs = pts.map(([x]) => x);
    const { sx, sy } = frame(svg, [Math.min(-3.5, ...xs), Math.max(3.5, ...xs)],
                             [lo - pad, hi + pad], "expected normal quantile",
                             pr.axis === "scores" ? "normal score of the data"
                                                  : "the curve's quantile");
    if (pr.axis === "scores") {
      const a = Math.max(lo - pad, -3.5);
      const b = Math.min(hi + pad, 3.5);
      svg.append(el("path", { d: path([[a, a], [b, b]], sx, sy),
                              stroke: "#b0202a", "stroke-width": 1.5 }));
      for (const [x, y] of pts) {
        svg.append(el("circle", { cx: sx(x).toFixed(1), cy: sy(y).toFixed(1),
          r: 1.8, fill: "#2a5db0", "fill-opacity": 0.6 }));
      }
    } else {
      svg.append(el("path", { d: path(pts, sx, sy), fill: "none",
                              stroke: "#b0202a", "stroke-width": 2 }));
    }
  }

  function drawPlane(r) {
    const svg = $("plane-plot");
    const own = r.sample || r.requested || r.moments;
    const b1 = own.skew * own.skew;
    const lognormal = r.pictures.lognormal;
    const xmax = lognormal[lognormal.length - 1][0];
    const ymax = Math.max(10, Math.ceil(own.kurt * 1.15));
    const { sx, sy } = frame(svg, [0, xmax], [1, ymax],
                             "skewness squared (beta1)",
                             "kurtosis (beta2)", true);
    const clip = ([x, y]) => [x, Math.min(y, ymax)];
    // impossible: above the line beta2 = beta1 + 1 (drawn downward)
    svg.append(el("path", { d: path([[0, 1], [xmax, 1],
      [xmax, Math.min(xmax + 1, ymax)], [0, 1]].map(clip), sx, sy) + "Z",
      fill: "#d0d0d0" }));
    const boundary = [[0, 1], [xmax, xmax + 1]].map(clip);
    const line = lognormal.map(clip);
    svg.append(el("path", { d: path([...boundary, ...line.slice().reverse()],
                                     sx, sy) + "Z", fill: "#e7f1dd" }));
    svg.append(el("path", { d: path([...line, [xmax, ymax], [0, ymax]], sx,
                                     sy) + "Z", fill: "#e5ecf7" }));
    svg.append(el("path", { d: path(line, sx, sy), fill: "none",
                            stroke: "#333", "stroke-width": 1.5 }));
    svg.append(el("path", { d: path(boundary, sx, sy), fill: "none",
                            stroke: "#666" }));
    const label = (x, y, text) => svg.append(el("text", {
      x: sx(x), y: sy(y), "text-anchor": "middle" }, text));
    label(xmax * 0.22, 1 + xmax * 0.06 + (ymax - 1) * 0.02, "impossible");
    label(xmax * 0.75, Math.min(xmax * 0.75 + 1.6, ymax - 0.5), "SB");
    label(xmax * 0.3, Math.min(ymax * 0.85, ymax - 0.5), "SU");
    const end = line.find(([, y]) => y >= 1 + (ymax - 1) * 0.6) ??
      line[Math.floor(line.length * 0.6)];
    svg.append(el("text", { x: sx(end[0]) + 6, y: sy(end[1]) },
                  "SL (lognormal line)"));
    svg.append(el("circle", { cx: sx(0), cy: sy(3), r: 3, fill: "#333" }));
    svg.append(el("text", { x: sx(0) + 6, y: sy(3) + 4 }, "normal"));
    if (Number.isFinite(b1) && Number.isFinite(own.kurt)) {
      const px = sx(Math.min(b1, xmax));
      const py = sy(Math.min(own.kurt, ymax));
      svg.append(el("circle", { cx: px, cy: py, r: 5, fill: "#b0202a",
                                stroke: "#fff", "stroke-width": 1.5 }));
      svg.append(el("title", {}, `skew² ${g(b1, 4)}, kurt ${g(own.kurt, 4)}`));
    }
  }

  // ---- downloads ----------------------------------------------------------

  function download(name, type, text) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([text], { type }));
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  function curveJSON() {
    const r = last.result;
    return JSON.stringify({
      curve: r.curve, moments: r.moments, method: r.fit.method,
      input: r.data ? { file: r.data.name, column: r.data.label,
                        count: r.data.count } : r.requested,
      sample: r.sample, warnings: r.warnings.map((w) => w.message),
      points: r.points, goodnessOfFit: r.gof ?? null,
      capability: r.capability ?? null,
    }, (k, v) => typeof v === "number" && !Number.isFinite(v) ? String(v)
                                                               : v, 2);
  }

  function pointsCSV() {
    const r = last.result;
    const lines = [r.data ? "p,curve,data" : "p,curve"];
    for (const q of r.points) {
      lines.push([q.p, q.curve, ...(r.data ? [q.data] : [])].join(","));
    }
    return lines.join("\n") + "\n";
  }

  // ---- wiring -------------------------------------------------------------

  function choose(f) {
    file = f;
    $("file-name").textContent = f ? `${f.name} (${f.size} bytes)` : "";
    $("source-data").checked = true;
    showSource();
  }

  form.addEventListener("submit", (e) => {
    e.preventDefault();
    run();
  });
  for (const radio of document.querySelectorAll("input[name=source]")) {
    radio.addEventListener("change", showSource);
  }
  $("method").addEventListener("change", showMethod);
  $("file").addEventListener("change", () => choose($("file").files[0] ?? null));
  const drop = $("drop");
  drop.addEventListener("click", () => $("file").click());
  drop.addEventListener("keydown", (e) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      $("file").click();
    }
  });
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    const f = e.dataTransfer.files[0];
    if (f) {
      choose(f);
      run();
    }
  });
  $("download-json").addEventListener("click", () =>
    download("korvath-curve.json", "application/json", curveJSON()));
  $("download-csv").addEventListener("click", () =>
    download("korvath-points.csv", "text/csv", pointsCSV()));
  $("copy-link").addEventListener("click", async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      $("stage").textContent = "link copied";
    } catch {
      $("stage").textContent = `the link: ${location.href}`;
    }
  });

  if (restore()) run();
  else showSource();
  // For the tests: the last result, and where the fits run ("worker", or
  // "page" where no worker could be made).
  window.korvathPage = { run, state: () => last,
                         mode: () => (worker ? "worker" : "page"),
                         library: async () => (await library()).korvath };
})();
