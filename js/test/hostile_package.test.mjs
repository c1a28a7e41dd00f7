// SPDX-License-Identifier: MIT
//
// The package against hostile arguments: faults are exceptions that name
// the bad argument, and a known SL threshold above every value is an upper
// threshold (the command's reading). Truth from closed forms.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";

import { loadPackage } from "./support.mjs";

let k;
before(async () => { k = await loadPackage(); });

describe("hostile arguments", () => {
  test("sample quantiles: a bad p or no values is named, not a null pointer", () => {
    for (const [x, p, word] of [[[1, 2, 3, 4], [2], /p/],
                                [[1, 2, 3, 4], [NaN], /p/],
                                [[], [0.5], /value/]]) {
      assert.throws(() => k.sampleQuantiles(x, p), (e) =>
        e instanceof k.KorvathError && !/null pointer/.test(e.message) &&
        word.test(e.message), `${JSON.stringify(x)} at ${p}`);
    }
  });

  test("a family code beyond 32 bits is refused, not wrapped", () => {
    for (const code of [2 ** 32 + 2, 2 ** 31 + 1, 1e20]) {
      assert.throws(() => new k.Curve(code, 0, 1, 1, 0), (e) =>
        (e instanceof TypeError || e instanceof k.KorvathError) &&
        e.message.includes(String(code)), String(code));
    }
  });

  test("a known SL threshold above the data: lambda -1, closed form", () => {
    // h = ln(T - x) normal: the likelihood fit is delta = 1 / sd(h)
    // (divisor n), gamma = -delta mean(h), xi = T.
    const T = 0;
    const h = Array.from({ length: 400 }, (_, i) => Math.sin(1 + i * 0.7) * 0.6 + 0.1);
    const x = Float64Array.from(h, (v) => T - Math.exp(v));
    const mean = h.reduce((a, b) => a + b) / h.length;
    const sd = Math.sqrt(h.reduce((a, b) => a + (b - mean) ** 2, 0) / h.length);
    const fit = k.fitData(x, { method: "mle", family: "SL", threshold: T });
    assert.equal(fit.curve.lambda, -1);
    assert.equal(fit.curve.xi, T);
    assert.ok(Math.abs(fit.curve.delta - 1 / sd) < 1e-9 / sd);
    assert.ok(Math.abs(fit.curve.gamma + mean / sd) < 1e-9 / sd);
  });
});
