// SPDX-License-Identifier: MIT
//
// The JavaScript package in Node: the C library's fits on the shared table,
// the distribution functions against closed forms, the errors in the
// library's words, the fits from data against their closed forms, and the
// command's reader of data files as compiled into the module.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, describe, test } from "node:test";

import { loadPackage, near, repo, table } from "./support.mjs";

let k;
before(async () => { k = await loadPackage(); });

const PARAMETERS = ["gamma", "delta", "lambda", "xi"];

describe("the C library's fits (tests/data/agreement/host_fits.csv)", () => {
  // The table is the native library's output. The module is the same
  // sources built by another compiler with another libm, so a parameter
  // may differ in its last digits where the fit is ill-conditioned (an SU
  // curve next to the lognormal line, lambda 5e5); the curve's quantiles,
  // which are well-conditioned, agree to the rounding of double.
  const rows = table("agreement", "host_fits.csv");
  const P = Float64Array.from([0.001, 0.05, 0.25, 0.5, 0.75, 0.95, 0.999]);
  test(`every row of ${rows.length}`, () => {
    for (const r of rows) {
      const [mean, sd, skew] = [r.mean, r.sd, r.skew].map(Number);
      const kurt = r.kurt === "" ? undefined : Number(r.kurt);
      const where = `${r.fit} fit of ${mean}, ${sd}, ${skew}, ${r.kurt}`;
      const curve = r.fit === "exact" ? k.fitExact(mean, sd, skew, kurt).curve
                  : r.fit === "three" ? k.fit(mean, sd, skew)
                  : k.fit(mean, sd, skew, kurt, { exact: false });
      assert.equal(curve.familyName, r.family, where);
      for (const p of PARAMETERS) {
        assert.ok(near(curve[p], Number(r[p]), 1e-9, 1e-12),
                  `${where}: ${p} ${curve[p]}, the C library ${r[p]}`);
      }
      const native = new k.Curve(r.family, ...PARAMETERS.map((p) =>
        Number(r[p])));
      const a = curve.ppf(P);
      const b = native.ppf(P);
      for (let i = 0; i < P.length; ++i) {
        assert.ok(Math.abs(a[i] - b[i]) <= 1e-12 * sd,
                  `${where}: ppf(${P[i]}) ${a[i]}, the C library's ${b[i]}`);
      }
    }
  });
});

describe("the C library's fits of data files " +
         "(tests/data/agreement/data_fits.csv)", () => {
  // The korvath command's fits of the files of data/ by every method: the
  // module's fit of the same file is the same curve, its quantiles to
  // within 1e-9 of the data's sd (the searches of the likelihood fits end
  // where their steps stop changing the likelihood, which another libm's
  // last bits can move by far more than the rounding of a closed form);
  // the core's fit, whose shape is found in single precision with the
  // float functions of another libm (musl's, not glibc's), to within 1e-6.
  const P = Float64Array.from([0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99]);
  for (const r of table("agreement", "data_fits.csv")) {
    test(`${r.file} by ${r.method}`, () => {
      const x = k.readColumn(readFileSync(join(repo, "data", r.file)),
                             { name: r.file }).values;
      const [method, choice] = r.method.split(":");
      const options = method === "core" ? { exact: false }
                    : method === "mle" ? { method, family: choice }
                    : method === "auto" ? { method, criterion: choice }
                    : { method };
      const curve = k.fitData(x, options).curve;
      assert.equal(curve.familyName, r.family);
      const native = new k.Curve(r.family, ...PARAMETERS.map((p) =>
        Number(r[p])));
      const sd = k.sampleMoments(x).sd;
      const a = curve.ppf(P);
      const b = native.ppf(P);
      const tolerance = (method === "core" ? 1e-6 : 1e-9) * sd;
      for (let i = 0; i < P.length; ++i) {
        assert.ok(Math.abs(a[i] - b[i]) <= tolerance,
                  `ppf(${P[i]}) ${a[i]}, the C library's ${b[i]}`);
      }
    });
  }
});

describe("distribution functions against closed forms", () => {
  // z and Phi(z) to 17 digits (mpmath, 40 digits).
  const Z = [[-2, 0.022750131948179207], [0, 0.5],
             [1, 0.84134474606854293], [1.959963984540054, 0.975]];
  const PHI0 = 0.3989422804014327; // 1 / sqrt(2 pi)
  // x(z) and dz/dx of each family, written from the definitions of
  // korvath.h and korvath_curves.h.
  const forms = {
    normal: { c: ["normal", 0.5, 2, 0, 3], x: (z) => 3 + (z - 0.5) / 2,
              dz: () => 2 },
    SL: { c: ["SL", -1, 2, 1, 5], x: (z) => 5 + Math.exp((z + 1) / 2),
          dz: (x) => 2 / (x - 5) },
    // lambda -1, the mirror image: X = xi - exp((-Z - gamma) / delta)
    SLminus: { c: ["SL", 0.3, 1.5, -1, 2],
               x: (z) => 2 - Math.exp((-z - 0.3) / 1.5),
               dz: (x) => 1.5 / (2 - x) },
    SU: { c: ["SU", -1.2, 2.7, 4.6, 7.8],
          x: (z) => 7.8 + 4.6 * Math.sinh((z + 1.2) / 2.7),
          dz: (x) => { const y = (x - 7.8) / 4.6;
                       return 2.7 / (4.6 * Math.sqrt(1 + y * y)); } },
    SB: { c: ["SB", 0.8, 1.1, 5.6, -2],
          x: (z) => -2 + 5.6 / (1 + Math.exp(-(z - 0.8) / 1.1)),
          dz: (x) => { const y = (x + 2) / 5.6;
                       return 1.1 / (5.6 * y * (1 - y)); } },
  };
  for (const [name, f] of Object.entries(forms)) {
    test(name, () => {
      const curve = new k.Curve(...f.c);
      for (const [z, p] of Z) {
        const x = f.x(z);
        assert.ok(near(curve.ppf(p), x, 1e-13), `${name} ppf(${p})`);
        assert.ok(near(curve.isf(1 - p), x, 1e-13), `${name} isf(${1 - p})`);
        assert.ok(near(curve.cdf(x), p, 1e-13), `${name} cdf(${x})`);
        assert.ok(near(curve.sf(x), 1 - p, 1e-13), `${name} sf(${x})`);
        const pdf = PHI0 * Math.exp(-z * z / 2) * f.dz(x);
        assert.ok(near(curve.pdf(x), pdf, 1e-13), `${name} pdf(${x})`);
        assert.ok(near(curve.logpdf(x), Math.log(pdf), 1e-13, 1e-13),
                  `${name} logpdf(${x})`);
        assert.ok(near(curve.normalScore(x), z, 1e-13, 1e-13),
                  `${name} normalScore(${x})`);
      }
    });
  }

  test("numbers give numbers; arrays and Float64Arrays give Float64Arrays",
       () => {
    const curve = new k.Curve("normal", 0, 1, 0, 0);
    assert.equal(typeof curve.cdf(0), "number");
    const a = curve.ppf([0.5, NaN, 2, -1, 0, 1]);
    assert.ok(a instanceof Float64Array);
    assert.deepEqual(Array.from(a), [0, NaN, NaN, NaN, -Infinity, Infinity]);
    const input = Float64Array.from([0.1, 0.9]);
    const out = curve.ppf(input);
    assert.notEqual(out, input); // the argument is not written
    assert.deepEqual(Array.from(input), [0.1, 0.9]);
    assert.equal(curve.ppf(new Float64Array(0)).length, 0);
    const big = new Float64Array(200000).fill(0.5);
    assert.ok(curve.ppf(big).every((v) => v === 0));
  });

  test("one thread, the scalar loop: a long array gives each value's own " +
       "result", () => {
    assert.equal(k.simd, "scalar");
    assert.equal(k.threads, 1);
    const curve = new k.Curve("SU", -1.2, 2.7, 4.6, 7.8);
    // beyond the 16384 values that the native library splits into blocks
    const p = Float64Array.from({ length: 50000 }, (_, i) => (i + 0.5) / 50000);
    const all = curve.ppf(p);
    for (const i of [0, 16383, 16384, 32768, 49999]) {
      assert.equal(all[i], curve.ppf(p[i]));
    }
  });

  test("moments of a curve", () => {
    // SL with gamma 0, delta 1, lambda 1, xi 0 is the standard lognormal:
    // mean e^(1/2), sd sqrt((e - 1) e), skew (e + 2) sqrt(e - 1).
    const m = new k.Curve("SL", 0, 1, 1, 0).moments();
    assert.ok(near(m.mean, Math.exp(0.5), 1e-14));
    assert.ok(near(m.sd, Math.sqrt((Math.E - 1) * Math.E), 1e-14));
    assert.ok(near(m.skew, (Math.E + 2) * Math.sqrt(Math.E - 1), 1e-13));
    assert.ok(near(k.lognormalKurt(m.skew), m.kurt, 1e-13));
  });
});

describe("errors in the library's words", () => {
  const cases = [
    // [mean, sd, skew, kurt], the argument named, the status, a word of
    // the message
    [[0, -1, 0, 3], "sd", k0 => k0.Status.E_NEGATIVE_SD, "sd"],
    [[0, 1, 2, 3], "kurt", k0 => k0.Status.E_IMPOSSIBLE, "below"],
    [[NaN, 1, 0, 3], "mean", k0 => k0.Status.E_NOT_FINITE, "mean"],
    [[0, 1, 0, -3], "kurt", k0 => k0.Status.E_NEGATIVE_KURT, "kurt"],
    [[0, 1, Infinity, 3], "skew", k0 => k0.Status.E_NOT_FINITE, "skew"],
  ];
  for (const [moments, argument, code, word] of cases) {
    test(`fit(${moments.join(", ")})`, () => {
      for (const fit of [(...a) => k.fit(...a),
                         (...a) => k.fit(...a, { exact: false }),
                         (...a) => k.fitExact(...a)]) {
        assert.throws(() => fit(...moments), (e) => {
          assert.ok(e instanceof k.KorvathError, String(e));
          assert.equal(e.argument, argument);
          assert.equal(e.code, code(k));
          assert.match(e.message, new RegExp(word));
          return true;
        });
      }
    });
  }

  test("arguments that are not numbers, options that do not exist", () => {
    assert.throws(() => k.fit("1", 1, 0, 3), /mean must be a number/);
    assert.throws(() => k.fit(0, 1, 0, 3, { exactly: true }),
                  /no option 'exactly'/);
    assert.throws(() => k.fitData([1, 2, "x", 4, 5]), /x\[2\] must be a number/);
    assert.throws(() => k.fitData([1, 2, 3, 4, 5], { method: "best" }),
                  /method must be/);
    assert.throws(() => k.fitData([1, 2, 3, 4, 5], { method: "percentiles",
                                                     family: "SU" }),
                  /family does not apply/);
    assert.throws(() => k.goodnessOfFit(new k.Curve("normal", 0, 1, 0, 0),
                                        [1, 2]), /fitted must be true or false/);
  });

  test("an invalid curve is refused where it is made", () => {
    assert.throws(() => new k.Curve("SU", 0, -1, 1, 0), (e) =>
      e.code === k.Status.E_CURVE && /delta/.test(e.message));
    assert.throws(() => new k.Curve("SX", 0, 1, 1, 0), /family 'SX'/);
  });
});

describe("fits from data", () => {
  const rivers = k0 => k0.readColumn(
    readFileSync(join(repo, "data", "rivers.csv")), { name: "rivers.csv" });

  test("every method fits rivers.csv", () => {
    const column = rivers(k);
    assert.equal(column.label, "miles");
    assert.equal(column.values.length, 141);
    const x = column.values;
    const sample = k.sampleMoments(x);
    for (const options of [{}, { method: "exact" }, { exact: false },
                           { method: "percentiles" },
                           { method: "mle", family: "SU" },
                           { method: "mle", family: "SB" },
                           { method: "mle", family: "SL" },
                           { method: "mle", family: "normal" },
                           { method: "auto" }, { method: "auto",
                                                 criterion: "bic" }]) {
      const fit = k.fitData(x, options);
      assert.ok(fit.curve instanceof k.Curve, JSON.stringify(options));
      if (options.method === "exact" || options.method === undefined &&
          options.exact !== false) {
        const m = fit.curve.moments();
        for (const key of ["mean", "sd", "skew", "kurt"]) {
          assert.ok(near(m[key], sample[key], 1e-9), `${key} of the exact fit`);
        }
      }
    }
    const auto = k.fitData(x, { method: "auto" });
    assert.equal(auto.table.length, 7);
    assert.equal(auto.table[auto.chosen].curve.familyName,
                 auto.curve.familyName);
  });

  test("the normal and known-threshold likelihood fits in closed form", () => {
    const x = Float64Array.from([2.1, 3.7, 1.4, 5.9, 2.8, 4.4, 3.1, 7.2]);
    const mean = x.reduce((a, b) => a + b) / x.length;
    const sd = Math.sqrt(x.reduce((a, b) => a + (b - mean) ** 2, 0) / x.length);
    const normal = k.fitData(x, { method: "mle", family: "normal" }).curve;
    assert.ok(near(normal.xi - normal.gamma / normal.delta, mean, 1e-14));
    assert.ok(near(1 / normal.delta, sd, 1e-14));
    // SL with the lower threshold 1: h = ln(x - 1) is normal.
    const h = Array.from(x, (v) => Math.log(v - 1));
    const hm = h.reduce((a, b) => a + b) / h.length;
    const hs = Math.sqrt(h.reduce((a, b) => a + (b - hm) ** 2, 0) / h.length);
    const sl = k.fitData(x, { method: "mle", threshold: 1, family: "SL" });
    assert.ok(near(sl.curve.delta, 1 / hs, 1e-13));
    assert.ok(near(sl.curve.gamma, -hm / hs, 1e-13));
    assert.equal(sl.curve.xi, 1);
    assert.equal(sl.parameters, 2);
  });

  test("the percentile fit passes through its four points", () => {
    const x = Float64Array.from({ length: 400 }, (_, i) =>
      Math.exp(Math.sin(i * 1.3) + 0.5 * Math.cos(i * 0.7)));
    const fit = k.fitData(x, { method: "percentiles" });
    const z = fit.z;
    const normal = new k.Curve("normal", 0, 1, 0, 0);
    const points = fit.curve.ppf(normal.cdf([-3 * z, -z, z, 3 * z]));
    fit.quantiles.forEach((q, i) => assert.ok(near(points[i], q, 1e-12)));
    const few = k.fitData(x.slice(0, 50), { method: "percentiles" });
    assert.ok(few.warnings.some((w) => w.kind === "small-sample" ||
                                       w.kind === "bound"));
  });

  test("goodness of fit and capability of a normal curve", () => {
    const curve = new k.Curve("normal", 0, 0.5, 0, 10); // mean 10, sd 2
    const x = Float64Array.from([8, 9, 10, 11, 12, 9.5, 10.5, 13]);
    const gof = k.goodnessOfFit(curve, x, { fitted: false });
    assert.ok(gof.ks > 0 && gof.ks < 1 && gof.ksPvalue > 0);
    assert.ok(Number.isNaN(k.goodnessOfFit(curve, x, { fitted: true })
      .adPvalue));
    // Limits at mean -/+ 3 sd: Pp = 1, 2 Phi(-3) = 2699.796 ppm outside.
    const c = k.capability(curve, x, { lsl: 4, usl: 16 });
    assert.ok(near(c.pp, 1, 1e-14));
    assert.ok(near(c.ppmOutside, 2699.7960632601866, 1e-12));
    assert.ok(Number.isNaN(c.ppm)); // no target
    assert.throws(() => k.capability(curve, x, {}), /lsl and usl are both missing/);
  });
});

describe("the command's reader of data files", () => {
  const read = (text, options = {}) =>
    k.readColumn(text, { name: "t.csv", ...options });
  const values = [
    // text, options, the values read
    ["x\n1\n2.5\n-3e2\n", {}, [1, 2.5, -300]],
    ["a;b\n1,5;2\n3,25;4\n", { column: "a" }, [1.5, 3.25]],
    ["a\tb\n1\t2\n3\t4\n", { column: 2 }, [2, 4]],
    ['"v"\n"1.5"\n+2\n', {}, [1.5, 2]],
    ["1\nNA\n\n# a comment\n3\n", { skipMissing: true }, [1, 3]],
    ["\ufeff5\r\n6\r\n", {}, [5, 6]],
    ["1e-310\n2\n", {}, [1e-310, 2]],
  ];
  for (const [text, options, expected] of values) {
    test(`reads ${JSON.stringify(text)}`, () => {
      assert.deepEqual(Array.from(read(text, options).values), expected);
    });
  }
  test("numbers read to the bit: as JavaScript's own Number() reads them",
       () => {
    // Number() rounds correctly (ECMA-262), an independent reader: short
    // decimals, long ones (beyond 17 digits), exponents to the ends of the
    // double range, subnormals, leading zeros, signs.
    let seed = 12345;
    const next = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const digits = (n) => Array.from({ length: n }, () => next(10)).join("");
    const texts = [];
    for (let i = 0; i < 20000; ++i) {
      const sign = next(3) === 0 ? "-" : "";
      const whole = digits(next(12));
      const fraction = digits(next(24));
      const exponent = next(2) ? "" : `e${next(2) ? "-" : ""}${next(330)}`;
      const text = sign + (whole || "0") + (fraction ? "." + fraction : "") +
                   exponent;
      const v = Number(text);
      if (Number.isFinite(v) && (v !== 0 || !/[1-9]/.test(text))) {
        texts.push(text);
      }
    }
    texts.push("0.1", "2.2250738585072014e-308", "4.9e-324",
               "1.7976931348623157e308", "9007199254740993",
               "0.30000000000000004", "-0");
    const read = k.readColumn(texts.join("\n"), { name: "n.csv" }).values;
    assert.equal(read.length, texts.length);
    texts.forEach((t, i) => assert.ok(Object.is(read[i], Number(t)),
                                      `${t}: ${read[i]}, not ${Number(t)}`));
  });

  const faults = [
    // text, options, the message (a part of it)
    ["", {}, /t\.csv holds no values: it is empty/],
    ["1\n\u0000\u0001\n", {}, /line 2: the line holds a NUL byte/],
    ["x\n1\nabc\n", {}, /line 3: 'abc' is not a number/],
    ["1\n0x10\n", {}, /'0x10' is not a number/],
    ["1\n1.5e\n", {}, /'1.5e' is not a number/],
    ["1\n1e400\n", {}, /1e400 is beyond the range of double precision/],
    ["1\n1e-400\n", {}, /1e-400 is so small that double precision rounds it/],
    ["1\ninf\n", {}, /inf is not a finite number/],
    ["1\nNA\n", {}, /missing value \(skipMissing skips them\)/],
    ["a,b\n1,2\n", {}, /2 columns .*choose one with column/],
    ["a,b\n1,2\n", { column: "c" }, /no column of that name/],
  ];
  for (const [text, options, message] of faults) {
    test(`refuses ${JSON.stringify(text)}`, () => {
      assert.throws(() => read(text, options), message);
    });
  }
});
