// SPDX-License-Identifier: MIT
//
// Korvath in JavaScript: the curve layer (libkorvath_curves) compiled to
// WebAssembly, called as every other host calls it. Each function converts
// its arguments into the module's memory, makes one call of the C library
// and wraps the result; the numbers are the library's, and so are the
// messages of its errors, which name the bad argument. Usable from Node
// and from a page:
//
//   import { load } from "./korvath.mjs";
//   const korvath = await load();
//   const curve = korvath.fit(10, 2, 0.5, 4);
//   curve.ppf(new Float64Array([0.05, 0.5, 0.95]));

import createKorvathWasm from "./korvath_wasm.mjs";

// The family codes of korvath.h.
const Family = Object.freeze({
  SL: 1,
  SU: 2,
  SB: 3,
  NORMAL: 4,
  TWO_POINT: 5,
});

// The status codes of korvath_curves.h.
const Status = Object.freeze({
  OK: 0,
  W_SUBSTITUTE: 1,
  E_NEGATIVE_SD: 2,
  E_IMPOSSIBLE: 3,
  E_NOT_FINITE: 4,
  E_RANGE: 5,
  E_NEGATIVE_KURT: 6,
  E_NO_CURVE: 7,
  E_CURVE: 8,
  E_NO_TRANSFORM: 9,
  E_ARGUMENT: 10,
});

const ARGUMENT_NAMES = ["mean", "sd", "skew", "kurt"];
const METHODS = { moments: 0, percentiles: 1, likelihood: 2 };
const ESTIMATORS = ["maximum", "spacings", "limit"];

// A fault reported by the curve library: its message in words, the status
// code, the C function that reported it and, for a fit, the name of the bad
// argument ("mean", "sd", "skew", "kurt") or null.
class KorvathError extends Error {
  constructor(message, code, routine, argument = null) {
    super(message);
    this.name = "KorvathError";
    this.code = code;
    this.routine = routine;
    this.argument = argument;
  }
}

function typeName(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "an array";
  return typeof value === "object" ? value.constructor?.name ?? "object"
                                   : typeof value;
}

// A number argument as it goes to the library (NaN and infinities too: the
// library words their fault).
function real(value, name) {
  if (typeof value !== "number") {
    throw new TypeError(`${name} must be a number, not ${typeName(value)}`);
  }
  return value;
}

function flag(value, name) {
  if (value !== true && value !== false) {
    throw new TypeError(`${name} must be true or false, not ${String(value)}`);
  }
  return value;
}

// The values of an array argument as a Float64Array (a copy only where the
// argument is not one already).
function values(x, name) {
  if (x instanceof Float64Array) return x;
  if (Array.isArray(x) || ArrayBuffer.isView(x)) {
    const out = Float64Array.from(x);
    for (let i = 0; i < x.length; ++i) {
      if (typeof x[i] !== "number" && !ArrayBuffer.isView(x)) {
        throw new TypeError(`${name}[${i}] must be a number, not ` +
                            typeName(x[i]));
      }
    }
    return out;
  }
  throw new TypeError(`${name} must be a Float64Array or an array of ` +
                      `numbers, not ${typeName(x)}`);
}

function optionNames(options, allowed, where) {
  if (options === undefined) return {};
  if (options === null || typeof options !== "object") {
    throw new TypeError(`the options of ${where} must be an object`);
  }
  for (const key of Object.keys(options)) {
    if (!allowed.includes(key)) {
      throw new TypeError(`${where} takes no option '${key}' (its options: ` +
                          `${allowed.join(", ")})`);
    }
  }
  return options;
}

// The module's memory, read and written by the layout that the module
// itself describes (korvath_js_layout).
class Memory {
  constructor(module) {
    this.m = module;
    this.layout = JSON.parse(module.UTF8ToString(module._korvath_js_layout()));
  }

  alloc(bytes) {
    const p = this.m._malloc(Math.max(bytes, 8));
    if (p === 0) {
      throw new KorvathError("out of memory", Status.E_ARGUMENT, "malloc");
    }
    return p;
  }

  // f(pointers) with a block of each size, freed afterwards.
  with(sizes, f) {
    const pointers = [];
    try {
      for (const s of sizes) pointers.push(this.alloc(s));
      return f(...pointers);
    } finally {
      for (const p of pointers) this.m._free(p);
    }
  }

  size(name) {
    return this.layout[name].size;
  }

  putDoubles(p, array) {
    this.m.HEAPF64.set(array, p / 8);
  }

  doubles(p, n) {
    return this.m.HEAPF64.slice(p / 8, p / 8 + n);
  }

  putString(text) {
    const bytes = this.m.lengthBytesUTF8(text) + 1;
    const p = this.alloc(bytes);
    this.m.stringToUTF8(text, p, bytes);
    return p;
  }

  // The structure name at p as a plain object with the C field names.
  read(p, name) {
    const out = {};
    for (const [field, offset, type, count] of this.layout[name].fields) {
      const at = p + offset;
      if (type === "char") {
        out[field] = this.m.UTF8ToString(at, count);
      } else if (count === 1) {
        out[field] = this.scalar(at, type);
      } else {
        const step = this.step(type);
        out[field] = Array.from({ length: count },
                                (_, i) => this.scalar(at + i * step, type));
      }
    }
    return out;
  }

  step(type) {
    return type === "i32" || type === "size" ? 4
         : type === "f64" ? 8 : this.layout[type].size;
  }

  scalar(at, type) {
    switch (type) {
      case "i32": return this.m.HEAP32[at >> 2];
      case "size": return this.m.HEAPU32[at >> 2];
      case "f64": return this.m.HEAPF64[at >> 3];
      default: return this.read(at, type);
    }
  }

  // The fields of the structure at p that the object gives (the rest as
  // malloc left them: the callers write whole structures).
  write(p, name, object) {
    for (const [field, offset, type] of this.layout[name].fields) {
      if (!(field in object)) continue;
      const at = p + offset;
      const v = object[field];
      if (type === "i32") this.m.HEAP32[at >> 2] = v;
      else if (type === "f64") this.m.HEAPF64[at >> 3] = v;
      else if (type === "size") this.m.HEAPU32[at >> 2] = v;
      else this.write(at, type, v);
    }
  }
}

const ARRAY_FUNCTIONS = [
  ["cdf", "x"], ["sf", "x"], ["logcdf", "x"], ["logsf", "x"], ["ppf", "p"],
  ["isf", "q"], ["pdf", "x"], ["logpdf", "x"], ["normalScore", "x"],
  ["fromNormal", "z"],
];
const C_NAMES = { normalScore: "normal_score", fromNormal: "from_normal" };

function warning(kind, message) {
  return Object.freeze({ kind, message });
}

// Korvath: the functions of one instance of the module.
class Korvath {
  constructor(module) {
    const mem = new Memory(module);
    const m = module;
    const text = (p) => m.UTF8ToString(p);
    const statusText = (s) => text(m._korvath_status_text(s));
    // KORVATH_MESSAGE_SIZE, the size of every result's message.
    const MESSAGE = mem.layout.korvath_fitted.fields
      .find(([name]) => name === "message")[3];
    this.Family = Family;
    this.Status = Status;
    this.KorvathError = KorvathError;
    // The vector kernels ("scalar": none in WebAssembly) and the threads of
    // an array call (1: the module runs on its caller's thread).
    this.simd = text(m._korvath_simd());
    this.threads = m._korvath_threads();
    const korvath = this;

    // A fault as the library words it (its message, or the status's text).
    const fault = (status, message, routine, argument = -1) =>
      new KorvathError(message || statusText(status), status, routine,
                       ARGUMENT_NAMES[argument] ?? null);

    // A curve written where the library reads one.
    const putCurve = (p, c) => mem.write(p, "korvath_curve", {
      family: c.family, gamma: c.gamma, delta: c.delta, lambda: c.lambda,
      xi: c.xi,
    });

    // A Johnson curve: a family and gamma, delta, lambda, xi, as
    // korvath_curves.h defines them (the normal curve z = gamma + delta
    // (x - xi); the two-point curve xi with weight 1 - delta and lambda
    // with weight delta). Checked where it is made; immutable.
    class Curve {
      constructor(family, gamma, delta, lambda, xi, warnings = []) {
        if (typeof family === "string") {
          const code = korvath.familyCode(family);
          family = code;
        }
        if (!Number.isInteger(family) || family < -(2 ** 31) ||
            family >= 2 ** 31) {
          throw new TypeError("family must be a family code (an integer) or " +
                              `a name, not ${typeof family === "number" ? family : typeName(family)}`);
        }
        this.family = family;
        this.gamma = real(gamma, "gamma");
        this.delta = real(delta, "delta");
        this.lambda = real(lambda, "lambda");
        this.xi = real(xi, "xi");
        mem.with([mem.size("korvath_curve"), MESSAGE], (c, message) => {
          putCurve(c, this);
          const status = m._korvath_curve_check(c, message, MESSAGE);
          if (status) {
            throw fault(status, text(message), "korvath_curve_check");
          }
        });
        this.warnings = Object.freeze([...warnings]);
        Object.freeze(this);
      }

      // The family's name ("SL", "SU", "SB", "normal", "two-point").
      get familyName() {
        return text(m._korvath_family_name(this.family));
      }

      get familyLabel() {
        return text(m._korvath_family_label(this.family));
      }

      // The mean, sd, skewness and kurtosis (beta2) of the curve.
      moments() {
        return mem.with([mem.size("korvath_curve"),
                         mem.size("korvath_moments")], (c, out) => {
          putCurve(c, this);
          const status = m._korvath_curve_moments(c, out);
          if (status) throw fault(status, "", "korvath_curve_moments");
          return mem.read(out, "korvath_moments");
        });
      }

      toJSON() {
        return { family: this.familyName, code: this.family,
                 gamma: this.gamma, delta: this.delta, lambda: this.lambda,
                 xi: this.xi };
      }

      toString() {
        return `${this.familyName} curve: gamma=${this.gamma}, ` +
               `delta=${this.delta}, lambda=${this.lambda}, xi=${this.xi}`;
      }
    }
    // The distribution functions: a number gives a number, an array or a
    // Float64Array a Float64Array; one library call over the whole array.
    for (const [name, argument] of ARRAY_FUNCTIONS) {
      const cname = "korvath_" + (C_NAMES[name] ?? name);
      const f = m["_" + cname];
      Curve.prototype[name] = function (input) {
        const scalar = typeof input === "number";
        const x = scalar ? new Float64Array([input]) : values(input, argument);
        const n = x.length;
        const result = mem.with([mem.size("korvath_curve"), 8 * n],
                                (c, buffer) => {
          putCurve(c, this);
          mem.putDoubles(buffer, x);
          const status = f(c, buffer, buffer, n);
          if (status) throw fault(status, "", cname);
          return mem.doubles(buffer, n);
        });
        return scalar ? result[0] : result;
      };
    }
    this.Curve = Curve;
    const curveOf = (raw, warnings = []) =>
      new Curve(raw.family, raw.gamma, raw.delta, raw.lambda, raw.xi,
                warnings);
    this._curveOf = curveOf;
    this._mem = mem;
    this._m = m;
    this._fault = fault;
    this._putCurve = putCurve;
    this._statusText = statusText;
  }

  // The family code of a name ("SL", "SU", "SB", "normal", "two-point", in
  // any case) or of a code.
  familyCode(family) {
    if (Number.isInteger(family)) return family;
    if (typeof family !== "string") {
      throw new TypeError(`family must be a name or a code, not ` +
                          typeName(family));
    }
    for (let code = 1; code <= 5; ++code) {
      const name = this._m.UTF8ToString(this._m._korvath_family_name(code));
      if (name.toLowerCase() === family.toLowerCase()) return code;
    }
    throw new TypeError(`family '${family}' is none of SL, SU, SB, normal, ` +
                        "two-point");
  }

  // The curve with this mean, sd, skewness and kurtosis (beta2): the exact
  // fit (korvath_fit_exact), or with {exact: false} the core's fit
  // (korvath_fit); without kurt the core's three-moment fit (korvath_fit3).
  // The curve's warnings say when it is a substitute or inexact.
  fit(mean, sd, skew, kurt, options) {
    const { exact = true } = optionNames(options, ["exact"], "fit");
    flag(exact, "exact");
    if (kurt !== undefined && kurt !== null && exact) {
      return this.fitExact(mean, sd, skew, kurt).curve;
    }
    const args = [real(mean, "mean"), real(sd, "sd"), real(skew, "skew")];
    const three = kurt === undefined || kurt === null;
    if (!three) args.push(real(kurt, "kurt"));
    return this._fitted(three ? "korvath_fit3" : "korvath_fit", args).curve;
  }

  // The core routines sufit_ and sbfit_ with the location and scale in
  // double (korvath_fit_su, korvath_fit_sb).
  fitSU(mean, sd, skew, kurt) {
    return this._fitted("korvath_fit_su", [real(mean, "mean"), real(sd, "sd"),
      real(skew, "skew"), real(kurt, "kurt")]).curve;
  }

  fitSB(mean, sd, skew, kurt) {
    return this._fitted("korvath_fit_sb", [real(mean, "mean"), real(sd, "sd"),
      real(skew, "skew"), real(kurt, "kurt")]).curve;
  }

  _fitted(routine, args) {
    const mem = this._mem;
    return mem.with([mem.size("korvath_fitted")], (out) => {
      const status = this._m["_" + routine](...args, out);
      const r = mem.read(out, "korvath_fitted");
      if (status > Status.W_SUBSTITUTE) {
        throw this._fault(status, r.message, routine, r.argument);
      }
      const warnings = status === Status.W_SUBSTITUTE
        ? [warning("substitute", r.message)] : [];
      return { curve: this._curveOf(r.curve, warnings), raw: r };
    });
  }

  // The exact fit (korvath_fit_exact): the curve, whether its moments met
  // the tolerance (converged), the Newton steps, the largest moment error,
  // whether it is a substitute, and the warnings.
  fitExact(mean, sd, skew, kurt) {
    const args = [real(mean, "mean"), real(sd, "sd"), real(skew, "skew"),
                  real(kurt, "kurt")];
    const mem = this._mem;
    return mem.with([mem.size("korvath_exact")], (out) => {
      const status = this._m._korvath_fit_exact(...args, out);
      const r = mem.read(out, "korvath_exact");
      if (status > Status.W_SUBSTITUTE) {
        throw this._fault(status, r.fit.message, "korvath_fit_exact",
                          r.fit.argument);
      }
      const warnings = [];
      if (status === Status.W_SUBSTITUTE) {
        warnings.push(warning("substitute", r.fit.message));
      }
      if (!r.converged) {
        warnings.push(warning("inexact", "the exact fit did not meet its " +
          `tolerance (1e-10): its largest moment error is ${r.max_error}`));
      }
      return Object.freeze({
        curve: this._curveOf(r.fit.curve, warnings),
        converged: r.converged !== 0, iterations: r.iterations,
        maxError: r.max_error, substitute: status === Status.W_SUBSTITUTE,
        message: r.fit.message, warnings: Object.freeze(warnings),
      });
    });
  }

  // The kurtosis of the lognormal line at this skewness.
  lognormalKurt(skew) {
    return this._m._korvath_lognormal_kurt(real(skew, "skew"));
  }

  // The standard normal quantile (korvath_normal_quantile).
  normalQuantile(p) {
    return this._m._korvath_normal_quantile(real(p, "p"));
  }

  // x placed in the module's memory for f(pointer, n); the weights too.
  _data(x, f, weights = null) {
    const v = values(x, "x");
    const w = weights === null || weights === undefined ? null
                                                        : values(weights,
                                                                 "weights");
    if (w !== null && w.length !== v.length) {
      throw new TypeError(`weights has ${w.length} values; x has ${v.length}`);
    }
    const mem = this._mem;
    return mem.with([8 * v.length, 8 * (w ? w.length : 0)], (px, pw) => {
      mem.putDoubles(px, v);
      if (w) mem.putDoubles(pw, w);
      return f(px, v.length, w ? pw : 0);
    });
  }

  // The sample's mean, sd, skewness and kurtosis (korvath_sample_moments):
  // {bias: false} for the corrected estimators.
  sampleMoments(x, options) {
    const { bias = true, weights = null } =
      optionNames(options, ["bias", "weights"], "sampleMoments");
    flag(bias, "bias");
    const mem = this._mem;
    return this._data(x, (px, n, pw) =>
      mem.with([mem.size("korvath_sample")], (out) => {
        const status = this._m._korvath_sample_moments(px, pw, n,
                                                       bias ? 0 : 1, out);
        const r = mem.read(out, "korvath_sample");
        if (status) {
          throw this._fault(status, r.message, "korvath_sample_moments");
        }
        return Object.freeze({ ...r.moments, count: r.count, min: r.min,
                               max: r.max });
      }), weights);
  }

  // The sample quantiles at the probabilities p (korvath_sample_quantiles,
  // the midpoint rule).
  sampleQuantiles(x, p) {
    const probabilities = values(p, "p");
    const bad = probabilities.findIndex((q) => !(q >= 0 && q <= 1));
    if (bad >= 0) {
      throw new KorvathError(`p[${bad}] = ${probabilities[bad]}: a ` +
        "probability must lie in [0, 1]", Status.E_ARGUMENT,
        "korvath_sample_quantiles");
    }
    if (values(x, "x").length === 0) {
      throw new KorvathError("no values: the quantiles need at least one",
                             Status.E_ARGUMENT, "korvath_sample_quantiles");
    }
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([8 * probabilities.length], (pp) => {
        mem.putDoubles(pp, probabilities);
        const status = this._m._korvath_sample_quantiles(
          px, n, pp, pp, probabilities.length, 0);
        if (status) {
          throw this._fault(status, "", "korvath_sample_quantiles");
        }
        return mem.doubles(pp, probabilities.length);
      }));
  }

  // The curve fitted to the data x. method: "moments" (the default; the
  // exact fit to the sample moments, or the core's with {exact: false}),
  // "exact" (the same as "moments" with exact true), "percentiles" (through
  // the 5.8, 30, 70 and 94.2 % points; z for other points), "mle" (maximum
  // likelihood in family, with bounds [lower, upper] or a threshold for a
  // known range) or "auto" (every fit side by side, the likelihood fit with
  // the least criterion, "aic" or "bic"). Returns the curve, what the fit
  // used and its warnings.
  fitData(x, options) {
    const o = optionNames(options, ["method", "exact", "weights", "bias",
      "family", "bounds", "threshold", "criterion", "z"], "fitData");
    const method = o.method ?? "moments";
    const exact = method === "exact" ? true : flag(o.exact ?? true, "exact");
    const allowed = {
      moments: ["exact", "weights", "bias"], exact: ["weights", "bias"],
      percentiles: ["z"], mle: ["family", "bounds", "threshold"],
      auto: ["criterion"],
    }[method];
    if (allowed === undefined) {
      throw new TypeError("method must be 'moments', 'exact', " +
                          `'percentiles', 'mle' or 'auto', not '${method}'`);
    }
    for (const key of Object.keys(o)) {
      if (key !== "method" && !allowed.includes(key)) {
        throw new TypeError(`${key} does not apply to method '${method}'`);
      }
    }
    if (method === "moments" || method === "exact") {
      const bias = flag(o.bias ?? true, "bias");
      return this._dataFit(x, "korvath_fit_data_moments", (px, n, pw, out) =>
        this._m._korvath_fit_data_moments(px, pw, n, bias ? 0 : 1,
                                          exact ? 1 : 0, out), o.weights,
                           exact ? "moments (exact fit)" : "moments (core fit)");
    }
    if (method === "percentiles") {
      const z = real(o.z ?? 0, "z");
      return this._dataFit(x, "korvath_fit_data_percentiles",
        (px, n, pw, out) => this._m._korvath_fit_data_percentiles(px, n, z, 0,
                                                                  out),
        null, "percentiles");
    }
    if (method === "mle") return this._mle(x, o);
    return this._choice(x, o.criterion ?? "aic");
  }

  _dataFit(x, routine, call, weights, words) {
    const mem = this._mem;
    return this._data(x, (px, n, pw) =>
      mem.with([mem.size("korvath_data_fit")], (out) => {
        const status = call(px, n, pw, out);
        const r = mem.read(out, "korvath_data_fit");
        if (status > Status.W_SUBSTITUTE) {
          throw this._fault(status, r.message, routine);
        }
        return this._wrapDataFit(status, r, words, n);
      }), weights);
  }

  // The warnings that a data fit's fields tell.
  _wrapDataFit(status, r, words, n, extra = {}, more = []) {
    const warnings = [];
    if (status === Status.W_SUBSTITUTE) {
      warnings.push(warning("substitute", r.message));
    }
    if (r.method === METHODS.moments && !r.converged) {
      warnings.push(warning("inexact", "the exact fit to the sample moments " +
        "did not meet its tolerance (1e-10): its largest moment error is " +
        String(r.max_error)));
    }
    if (r.below || r.above) warnings.push(warning("bound", r.message));
    if (r.method === METHODS.percentiles && n < 100 && !(r.below || r.above)) {
      warnings.push(warning("small-sample", r.message));
    }
    warnings.push(...more);
    const byMoments = r.method === METHODS.moments;
    const byPercentiles = r.method === METHODS.percentiles;
    return Object.freeze({
      curve: this._curveOf(r.curve, warnings),
      method: words,
      moments: byMoments ? Object.freeze({ ...r.sample.moments }) : null,
      count: byMoments || r.method === METHODS.likelihood ? r.sample.count : n,
      coreFault: r.core_fault, converged: r.converged !== 0,
      iterations: r.iterations, maxError: r.max_error,
      z: byPercentiles ? r.z : null,
      quantiles: byPercentiles ? Object.freeze([...r.quantiles]) : null,
      ratio: byPercentiles ? r.ratio : null,
      below: r.below, above: r.above, message: r.message,
      warnings: Object.freeze(warnings), ...extra,
    });
  }

  _likelihood(r, words, n, extra = {}) {
    const names = ["gamma", "delta", "lambda", "xi"];
    const se = {};
    names.forEach((p, i) => { if (r.estimated[i]) se[p] = r.standard_error[i]; });
    const fallback = r.estimator === 1 || r.estimator === 2
      ? [warning("fallback", r.fit.message || "the likelihood has no " +
                 `maximum: the curve is by the ${ESTIMATORS[r.estimator]}`)]
      : [];
    return this._wrapDataFit(r.fit.status, r.fit, words, n, {
      logLikelihood: r.log_likelihood, aic: r.aic, bic: r.bic,
      parameters: r.parameters, estimator: ESTIMATORS[r.estimator] ?? null,
      se: Object.freeze(se), covariance: Object.freeze([...r.covariance]),
      ...extra,
    }, fallback);
  }

  _mle(x, o) {
    if (o.family === undefined) {
      throw new TypeError("method 'mle' needs a family ('normal', 'SL', " +
                          "'SU' or 'SB'); method 'auto' chooses one");
    }
    const family = this.familyCode(o.family);
    let known = null;
    if (o.bounds !== undefined) {
      if (!Array.isArray(o.bounds) || o.bounds.length !== 2) {
        throw new TypeError("bounds must be [lower, upper]");
      }
      known = [real(o.bounds[0], "bounds[0]"), real(o.bounds[1], "bounds[1]")];
    }
    let threshold;
    if (o.threshold !== undefined) {
      if (known) throw new TypeError("give bounds or threshold, not both");
      threshold = real(o.threshold, "threshold");
      known = [threshold, Infinity];
    }
    const mem = this._mem;
    const routine = known ? "korvath_fit_mle_known" : "korvath_fit_mle";
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_likelihood_fit"), 16], (out, range) => {
        if (threshold !== undefined) {
          // below the data, or above every value (an upper threshold), as
          // the curve layer reads it
          this._m._korvath_threshold_range(px, n, threshold, range,
                                           range + 8);
          known = [this._m.HEAPF64[range >> 3],
                   this._m.HEAPF64[(range + 8) >> 3]];
        }
        const status = known
          ? this._m._korvath_fit_mle_known(px, n, family, known[0], known[1],
                                           out)
          : this._m._korvath_fit_mle(px, n, family, 0, out);
        const r = mem.read(out, "korvath_likelihood_fit");
        if (status > Status.W_SUBSTITUTE) {
          throw this._fault(status, r.fit.message, routine);
        }
        return this._likelihood(r, "maximum likelihood", n);
      }));
  }

  _choice(x, criterion) {
    if (criterion !== "aic" && criterion !== "bic") {
      throw new TypeError(`criterion must be 'aic' or 'bic', not ` +
                          `'${criterion}'`);
    }
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_choice")], (out) => {
        const status = this._m._korvath_choose_family(
          px, n, criterion === "aic" ? 0 : 1, 0, out);
        const r = mem.read(out, "korvath_choice");
        if (status) {
          throw this._fault(status, r.message, "korvath_choose_family");
        }
        const rows = r.table.slice(0, r.rows).map((row) => Object.freeze({
          method: row.method === METHODS.likelihood ? "likelihood"
                : row.method === METHODS.percentiles ? "percentiles"
                : row.exact ? "moments (exact)" : "moments (core)",
          curve: row.status <= Status.W_SUBSTITUTE
            ? this._curveOf(row.curve) : null,
          status: row.status, parameters: row.parameters,
          estimator: ESTIMATORS[row.estimator] ?? null,
          logLikelihood: row.log_likelihood, aic: row.aic, bic: row.bic,
          ks: row.ks, ad: row.ad, below: row.below, above: row.above,
        }));
        return this._likelihood(r.best, `automatic (${criterion})`, n, {
          table: Object.freeze(rows), chosen: r.chosen, criterion,
        });
      }));
  }

  // The Kolmogorov-Smirnov and Anderson-Darling statistics of the curve for
  // the data (korvath_goodness_of_fit); {fitted: true} when the curve was
  // fitted to these data (the p-values are then NaN).
  goodnessOfFit(curve, x, options) {
    const { fitted } = optionNames(options, ["fitted"], "goodnessOfFit");
    flag(fitted, "fitted");
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_curve"), mem.size("korvath_gof")],
               (c, out) => {
        this._putCurve(c, this._asCurve(curve));
        const status = this._m._korvath_goodness_of_fit(c, px, n,
                                                        fitted ? 1 : 0, 0,
                                                        out);
        const r = mem.read(out, "korvath_gof");
        if (status) {
          throw this._fault(status, r.message, "korvath_goodness_of_fit");
        }
        return Object.freeze({ count: r.count, ks: r.ks,
                               ksPvalue: r.ks_pvalue, ad: r.ad,
                               adPvalue: r.ad_pvalue, below: r.below,
                               above: r.above });
      }));
  }

  // The log-likelihood of the curve for the data (korvath_log_likelihood).
  logLikelihood(curve, x) {
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_curve"), 8], (c, out) => {
        this._putCurve(c, this._asCurve(curve));
        const status = this._m._korvath_log_likelihood(c, px, 0, n, out);
        if (status) throw this._fault(status, "", "korvath_log_likelihood");
        return mem.doubles(out, 1)[0];
      }));
  }

  // Process capability of the curve fitted to the data x
  // (korvath_process_capability): lsl, usl (either may be left out, not
  // both) and a target; every index and fraction the library gives, in
  // camel case.
  capability(curve, x, options) {
    const o = optionNames(options, ["lsl", "usl", "target"], "capability");
    const limit = (v, name) => v === undefined || v === null ? NaN
                                                             : real(v, name);
    const lsl = limit(o.lsl, "lsl");
    const usl = limit(o.usl, "usl");
    const target = limit(o.target, "target");
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_curve"), mem.size("korvath_capability")],
               (c, out) => {
        this._putCurve(c, this._asCurve(curve));
        const status = this._m._korvath_process_capability(c, px, n, lsl, usl,
                                                           target, out);
        const r = mem.read(out, "korvath_capability");
        if (status) {
          throw this._fault(status, r.message,
                            "korvath_process_capability");
        }
        const result = {};
        for (const [key, value] of Object.entries(r)) {
          if (key === "status") continue;
          result[key.replace(/_([a-z])/g, (_, c) => c.toUpperCase())] = value;
        }
        return Object.freeze(result);
      }));
  }

  // The numbers of a fit's picture (korvath_picture_numbers): the
  // histogram of x (edges, counts), the curve's density over the data's
  // range (grid, density; for a two-point curve its two values and their
  // probabilities), and the normal probability plot (expected normal
  // quantiles and the data's normal scores), with the values beyond an SL
  // or SB curve's range.
  pictureNumbers(curve, x) {
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_curve"), mem.size("korvath_picture")],
               (c, out) => {
        this._putCurve(c, this._asCurve(curve));
        const status = this._m._korvath_picture_numbers(c, px, n, 0, out);
        const r = mem.read(out, "korvath_picture");
        if (status) {
          throw this._fault(status, r.message, "korvath_picture_numbers");
        }
        const two = curve.family === Family.TWO_POINT;
        const grid = two ? 2 : r.grid.length;
        return Object.freeze({
          edges: r.edges.slice(0, r.bins + 1), counts: r.counts.slice(0, r.bins),
          grid: r.grid.slice(0, grid), density: r.density.slice(0, grid),
          expected: r.expected.slice(0, r.points),
          scores: r.scores.slice(0, r.points), below: r.below,
          above: r.above, lower: r.lower, upper: r.upper,
        });
      }));
  }

  // The Anderson-Darling test of normality (korvath_normality_test).
  normalityTest(x) {
    const mem = this._mem;
    return this._data(x, (px, n) =>
      mem.with([mem.size("korvath_normality")], (out) => {
        const status = this._m._korvath_normality_test(px, n, 0, out);
        const r = mem.read(out, "korvath_normality");
        if (status) {
          throw this._fault(status, r.message, "korvath_normality_test");
        }
        return Object.freeze({ count: r.count, mean: r.mean, sd: r.sd,
                               ad: r.ad, adModified: r.ad_modified,
                               pvalue: r.pvalue });
      }));
  }

  // A column of numbers from the text of a file (a Uint8Array or a string),
  // read as the korvath command reads a file: options column (a number from
  // 1 or a header's name), delimiter (",", ";", "\t", " "), decimal (".",
  // ","), skipMissing. name: how messages name the file. Returns the values
  // (a Float64Array), the column's label and number, the delimiter and
  // decimal mark found, and the count of missing values skipped.
  readColumn(bytes, options) {
    const o = optionNames(options, ["name", "column", "delimiter", "decimal",
                                    "skipMissing"], "readColumn");
    const data = typeof bytes === "string" ? new TextEncoder().encode(bytes)
                                           : bytes;
    if (!(data instanceof Uint8Array)) {
      throw new TypeError("the file must be a Uint8Array or a string, not " +
                          typeName(bytes));
    }
    const column = o.column ?? null;
    if (column !== null && typeof column !== "number" &&
        typeof column !== "string") {
      throw new TypeError("column must be a number (from 1) or a name");
    }
    if (typeof column === "number" &&
        !(Number.isInteger(column) && column >= 1 && column <= 1e6)) {
      throw new KorvathError(`column ${column}: columns are numbered from 1`,
                             Status.E_ARGUMENT, "korvath_js_read_column");
    }
    const mark = (v, name, allowed) => {
      if (v === undefined || v === null || v === "") return 0;
      if (!allowed.includes(v)) {
        throw new TypeError(`${name} must be one of ` +
                            allowed.map((a) => JSON.stringify(a)).join(", "));
      }
      return v.charCodeAt(0);
    };
    const delimiter = mark(o.delimiter, "delimiter", [",", ";", "\t", " "]);
    const decimal = mark(o.decimal, "decimal", [".", ","]);
    // The file goes into the module's memory file system under its own name
    // (without folders), so that the reader's messages name it.
    let name = String(o.name ?? "data").replace(/[/\\]/g, "_");
    if (name === "" || name === "-" || name === "." || name === "..") {
      name = "data";
    }
    const FS = this._m.FS;
    const folder = "/korvath-input";
    try { FS.mkdir(folder); } catch { /* it exists */ }
    FS.chdir(folder);
    FS.writeFile(name, data);
    const mem = this._mem;
    const pName = mem.putString(name);
    const pColumn = mem.putString(typeof column === "string" ? column : "");
    try {
      const p = this._m._korvath_js_read_column(
        pName, typeof column === "number" ? column : 1, pColumn,
        column !== null ? 1 : 0, delimiter, decimal, o.skipMissing ? 1 : 0);
      if (p === 0) {
        throw new KorvathError("out of memory", Status.E_ARGUMENT,
                               "korvath_js_read_column");
      }
      try {
        const r = mem.read(p, "korvath_js_column");
        if (r.fault) {
          // The command's option names, as this function calls them.
          const message = this._m.UTF8ToString(r.error)
            .replace(/--skip-missing/g, "skipMissing")
            .replace(/--column/g, "column").replace(/--decimal/g, "decimal")
            .replace(/--delimiter/g, "delimiter");
          throw new KorvathError(message, Status.E_ARGUMENT,
                                 "korvath_js_read_column");
        }
        return Object.freeze({
          values: mem.doubles(r.values, r.count),
          label: this._m.UTF8ToString(r.label), number: r.number,
          delimiter: String.fromCharCode(r.delimiter),
          decimal: String.fromCharCode(r.decimal), missing: r.missing,
        });
      } finally {
        this._m._korvath_js_column_free(p);
      }
    } finally {
      this._m._free(pName);
      this._m._free(pColumn);
      FS.unlink(name);
    }
  }

  _asCurve(curve) {
    if (curve instanceof this.Curve) return curve;
    throw new TypeError(`curve must be a Curve, not ${typeName(curve)}`);
  }
}

// A loaded instance of the module, with the functions above (one module's
// memory; load() again for another).
async function load(moduleOptions = {}) {
  return new Korvath(await createKorvathWasm(moduleOptions));
}

export { load, Family, Status, KorvathError };
