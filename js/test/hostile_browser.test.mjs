// SPDX-License-Identifier: MIT
//
// The page against hostile input: values at 1e9 with noise of a few steps
// of a double, moments near the top of the double range, a long number in
// a field or the address, and garbage choices in the address. The page
// must answer, draw what the numbers say and never freeze.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

import { chromium } from "playwright-core";

import { packageDir } from "./support.mjs";

const pageURL = pathToFileURL(join(packageDir, "page", "index.html")).href;
let browser;

before(async () => {
  const executablePath = process.env.KORVATH_CHROMIUM ||
    execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const args = ["--disable-gpu", "--no-first-run",
                "--disable-background-networking"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args });
});
after(async () => { await browser?.close(); });

// A fresh page at hash, with its page errors; settled() waits for the end
// of a fit.
async function open(hash = "") {
  const page = await browser.newPage({ viewport: { width: 1360, height: 1000 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(pageURL + hash);
  const settled = (timeout = 15000) => page.waitForFunction(() =>
    !document.getElementById("fit").disabled &&
    (document.getElementById("stage").textContent === "done" ||
     document.getElementById("error").textContent !== ""), null, { timeout });
  return { page, errors, settled };
}

// The labels of a picture's value axis (drawn at y = 279).
const xTicks = (page, id) => page.$$eval(`#${id} > text[y="279"]`, (t) =>
  t.map((e) => e.textContent));

describe("the page at the extremes", () => {
  test("moments and data at 1e9 with tiny noise: shown, ticks distinct", async () => {
    const ulp = 2 ** -23; // the step of a double at 1e9
    const data = "x\n" + Array.from({ length: 60 }, (_, i) =>
      String(1e9 + (i % 3) * ulp)).join("\n") + "\n";
    for (const how of ["moments", "data"]) {
      const { page, errors, settled } = await open(how === "moments"
        ? "#mean=1000000000&sd=2e-8&skew=0&kurt=3" : "");
      if (how === "data") {
        await page.setInputFiles("#file", { name: "ulp.csv",
          mimeType: "text/csv", buffer: Buffer.from(data) });
        await page.click("#fit");
      }
      await settled();
      assert.equal(await page.textContent("#error"), "", how);
      assert.deepEqual(errors, [], how);
      const x = await xTicks(page, "density-plot");
      assert.ok(x.length >= 2, `${how}: ${x}`);
      assert.equal(new Set(x).size, x.length, `${how}: ${x}`);
      await page.close();
    }
  });

  test("the density at 1e307 spans the curve's 0.1 % to 99.9 % points", async () => {
    // normal: mean 1e307, sd 1e307; its 0.1 and 99.9 % points are
    // 1e307 -+ 3.0902323061678132 1e307.
    const { page, settled } = await open("#mean=1e307&sd=1e307&skew=0&kurt=3");
    await settled();
    const x = (await xTicks(page, "density-plot")).map(Number);
    assert.ok(Math.min(...x) <= -1.5e307 && Math.max(...x) >= 3.5e307,
              `the value axis: ${x}`);
    await page.close();
  });

  test("a number of 100000 digits in the address is refused at once", async () => {
    const start = Date.now();
    const { page, settled } = await open("#mean=" + "1".repeat(100000) +
                                         "x&sd=1&skew=0&kurt=3");
    await settled(5000);
    assert.match(await page.textContent("#error"), /Mean/);
    assert.ok(Date.now() - start < 5000);
    assert.ok((await page.textContent("#error")).length < 1000);
    await page.close();
  });

  test("garbage choices in the address: no page error, a result", async () => {
    for (const hash of ["#method=garbage&mean=0&sd=1&skew=0.5&kurt=4",
                        "#method=mle&family=xx&mean=0&sd=1&skew=0.5&kurt=4"]) {
      const { page, errors, settled } = await open(hash);
      await settled();
      assert.deepEqual(errors, [], hash);
      assert.equal(await page.textContent("#error"), "", hash);
      assert.notEqual(await page.inputValue("#method"), "", hash);
      await page.close();
    }
  });
});
