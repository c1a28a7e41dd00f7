// SPDX-License-Identifier: MIT
//
// What the page shows of a fit, gathered from the library in one place (it
// runs in the Web Worker, and on the page itself where no worker can be
// made): the curve, the percentage points beside the data's own, the
// goodness of fit, the capability and the points of the pictures. Every
// number is the library's; this file only chooses where to evaluate it.
/* exported korvathAnalyse, KORVATH_POINTS */

const KORVATH_POINTS = [0.00135, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9,
                        0.95, 0.975, 0.99, 0.99865];

// request: {kind: "moments", moments: [mean, sd, skew, kurt]} or {kind:
// "data", bytes, name, read: {column, delimiter, decimal, skipMissing}};
// with method ({method, exact, family, criterion}) and limits ({lsl, usl,
// target}, each a number or null). progress(stage, fraction) is told the
// stages. Returns a plain object (it crosses to the page by postMessage).
function korvathAnalyse(k, request, progress) {
  const out = { kind: request.kind, warnings: [], notes: [] };
  let x = null;
  let fit;
  const method = request.method || { method: "moments", exact: true };
  if (request.kind === "data") {
    progress("reading the values", 0.35);
    const column = k.readColumn(request.bytes, { name: request.name,
                                                 ...request.read });
    x = column.values;
    out.data = { name: request.name, label: column.label,
                 number: column.number, count: x.length,
                 missing: column.missing, delimiter: column.delimiter,
                 decimal: column.decimal };
    progress(`fitting ${x.length} values`, 0.5);
    const options = { method: method.method };
    if (method.method === "moments") options.exact = method.exact !== false;
    if (method.method === "mle") options.family = method.family;
    if (method.method === "auto") options.criterion = method.criterion;
    fit = k.fitData(x, options);
    out.sample = k.sampleMoments(x);
    out.fit = { method: fit.method, message: fit.message,
                below: fit.below, above: fit.above,
                logLikelihood: fit.logLikelihood ?? null,
                aic: fit.aic ?? null, bic: fit.bic ?? null,
                estimator: fit.estimator ?? null,
                table: fit.table ? fit.table.map((r) => ({
                  method: r.method, family: r.curve ? r.curve.familyName : null,
                  parameters: r.parameters, aic: r.aic, bic: r.bic,
                  ks: r.ks, ad: r.ad, status: r.status })) : null,
                chosen: fit.chosen ?? null };
  } else {
    progress("fitting the moments", 0.5);
    const [mean, sd, skew, kurt] = request.moments;
    const exact = method.method !== "core";
    out.sample = null;
    out.requested = { mean, sd, skew, kurt };
    fit = exact ? k.fitExact(mean, sd, skew, kurt)
                : { curve: k.fit(mean, sd, skew, kurt, { exact: false }) };
    out.fit = { method: exact ? "exact moment fit" : "core moment fit (jnsn_)",
                converged: fit.converged ?? null,
                iterations: fit.iterations ?? null,
                maxError: fit.maxError ?? null };
  }
  const curve = fit.curve;
  out.warnings = curve.warnings.map((w) => ({ ...w }));
  out.curve = curve.toJSON();
  out.curve.label = curve.familyLabel;
  out.moments = curve.moments();

  progress("percentage points", 0.7);
  const p = Float64Array.from(KORVATH_POINTS);
  const fitted = curve.ppf(p);
  const quantiles = x ? k.sampleQuantiles(x, p) : null;
  out.points = KORVATH_POINTS.map((q, i) => ({
    p: q, curve: fitted[i], data: quantiles ? quantiles[i] : null }));

  if (x) {
    progress("goodness of fit", 0.8);
    if (curve.family !== k.Family.TWO_POINT) {
      out.gof = k.goodnessOfFit(curve, x, { fitted: true });
    }
  }

  const limits = request.limits || {};
  if (limits.lsl !== null && limits.lsl !== undefined ||
      limits.usl !== null && limits.usl !== undefined) {
    progress("capability", 0.85);
    // Without data, the indices of the curve alone: the data-side figures
    // are left out (the call needs values; the quartiles of the curve serve).
    const values = x || curve.ppf(Float64Array.from([0.25, 0.75]));
    // A curve that cannot be rated (a two-point curve has no percentage
    // points) keeps its fit: the reason stands among the warnings.
    try {
      const c = k.capability(curve, values, limits);
      out.capability = { ...c, fromCurveOnly: !x };
    } catch (e) {
      out.warnings.push({ message: `no capability: ${e.message}` });
    }
  }

  progress("pictures", 0.9);
  const own = out.sample || out.requested;
  const b1 = own.skew * own.skew;
  out.pictures = korvathPictures(k, curve, x,
                                 Number.isFinite(b1) ? Math.max(4, 1.25 * b1)
                                                     : 4);
  return out;
}

// The points of the three pictures. With data, the library's numbers of a
// fit's picture: the histogram with the density over the data's range, and
// the normal probability plot of the data's normal scores against the
// expected normal quantiles. With moments alone, the density over the
// curve's 0.1 to 99.9 % points and the curve's own quantiles against the
// normal quantiles. And the lognormal line of the moment plane up to skew^2
// = b1max.
function korvathPictures(k, curve, x, b1max) {
  const two = curve.family === k.Family.TWO_POINT;
  const pictures = { two };
  if (x) {
    const n = k.pictureNumbers(curve, x);
    pictures.histogram = { edges: Array.from(n.edges),
                           counts: Array.from(n.counts), n: x.length };
    pictures.density = { x: Array.from(n.grid), y: Array.from(n.density) };
    pictures.probability = { x: Array.from(n.expected),
                             y: Array.from(n.scores), axis: "scores" };
    pictures.below = n.below;
    pictures.above = n.above;
  } else if (two) {
    pictures.density = { x: [curve.xi, curve.lambda],
                         y: [1 - curve.delta, curve.delta] };
  } else {
    const ends = curve.ppf(Float64Array.from([0.001, 0.999]));
    const grid = Float64Array.from({ length: 241 }, (_, i) =>
      ends[0] * (1 - i / 240) + ends[1] * (i / 240));
    pictures.density = { x: Array.from(grid), y: Array.from(curve.pdf(grid)) };
    // The curve's quantiles at the normal points z (Phi(z) from the
    // standard normal curve's cdf).
    const z = Float64Array.from({ length: 71 }, (_, i) => -3.5 + 0.1 * i);
    const xs = curve.ppf(new k.Curve(k.Family.NORMAL, 0, 1, 0, 0).cdf(z));
    pictures.probability = { x: Array.from(z), y: Array.from(xs),
                             axis: "quantiles" };
  }
  const lognormal = [];
  for (let i = 0; i <= 100; ++i) {
    const b1 = b1max * i / 100;
    lognormal.push([b1, k.lognormalKurt(Math.sqrt(b1))]);
  }
  pictures.lognormal = lognormal;
  return pictures;
}
