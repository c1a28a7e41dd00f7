// SPDX-License-Identifier: MIT
//
// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core, on the page opened from the file system as a user opens
// it. Moments typed in give the C library's curve; data/rivers.csv dropped
// on the page gives the C library's fit; the pictures are drawn; bad input
// gives a message and leaves the page working; a million values are fitted
// in the worker while the page answers. Screenshots go to
// KORVATH_JS_SCREENSHOTS (default: screenshots/ beside the package).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

import { chromium } from "playwright-core";

import { near, packageDir, repo, table } from "./support.mjs";

const pageURL = pathToFileURL(join(packageDir, "page", "index.html")).href;
const shots = process.env.KORVATH_JS_SCREENSHOTS ??
  join(packageDir, "..", "screenshots");
const PARAMETERS = ["gamma", "delta", "lambda", "xi"];

let browser;
let page;
const errors = [];

before(async () => {
  // The chromium named by KORVATH_CHROMIUM, else the one on the PATH;
  // without background networking (this machine has no network to reach).
  const executablePath = process.env.KORVATH_CHROMIUM ||
    execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync"];
  // (Chromium's sandbox cannot start as root.)
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args });
  mkdirSync(shots, { recursive: true });
  page = await browser.newPage({ viewport: { width: 1360, height: 1000 },
                                 acceptDownloads: true });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(pageURL);
});

after(async () => {
  await browser?.close();
});

// Waits for the fit to end: the result shown, or a message.
async function settled() {
  await page.waitForFunction(() => {
    const stage = document.getElementById("stage").textContent;
    const error = document.getElementById("error").textContent;
    return !document.getElementById("fit").disabled &&
           (stage === "done" || error !== "");
  }, null, { timeout: 60000 });
  return page.textContent("#error");
}

async function parameters() {
  return page.$$eval("#parameters tbody tr", (rows) =>
    Object.fromEntries(rows.map((r) => [r.cells[0].textContent,
                                        r.cells[1].textContent])));
}

async function fitMoments(mean, sd, skew, kurt, extra = {}) {
  await page.check("#source-moments");
  for (const [id, v] of Object.entries({ mean, sd, skew, kurt, lsl: "",
                                         usl: "", target: "", ...extra })) {
    await page.fill(`#${id}`, String(v));
  }
  await page.selectOption("#method", "exact");
  // by the keyboard: Enter in a field submits the form
  await page.focus("#kurt");
  await page.keyboard.press("Enter");
  return settled();
}

async function dropFile(name, text) {
  await page.evaluate(([n, t]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([t], n, { type: "text/csv" }));
    document.getElementById("drop").dispatchEvent(
      new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
  }, [name, text]);
  return settled();
}

describe("the page in headless Chromium", () => {
  test("moments in: the C library's exact fits", async () => {
    const rows = table("agreement", "host_fits.csv")
      .filter((r) => r.fit === "exact");
    assert.ok(rows.length >= 4);
    for (const r of rows) {
      const error = await fitMoments(r.mean, r.sd, r.skew, r.kurt);
      assert.equal(error, "", `${r.mean} ${r.sd} ${r.skew} ${r.kurt}`);
      const shown = await parameters();
      assert.equal(shown.family, r.family);
      for (const p of PARAMETERS) {
        assert.ok(near(Number(shown[p]), Number(r[p]), 1e-9, 1e-12),
                  `${p}: the page ${shown[p]}, the C library ${r[p]}`);
      }
    }
  });

  test("the module in the page: one thread, the scalar loop", async () => {
    const [simd, threads] = await page.evaluate(async () => {
      const k = await window.korvathPage.library();
      return [k.simd, k.threads];
    });
    assert.deepEqual([simd, threads], ["scalar", 1]);
  });

  test("without a Web Worker the page fits on its own thread", async () => {
    const other = await browser.newPage();
    await other.addInitScript(() => {
      window.Worker = function Worker() {
        throw new Error("no workers here");
      };
    });
    await other.goto(pageURL + "#mean=0&sd=1&skew=0.5&kurt=4");
    await other.waitForFunction(() =>
      document.getElementById("stage").textContent === "done");
    assert.equal(await other.evaluate(() => window.korvathPage.mode()),
                 "page");
    const family = await other.textContent("#parameters tbody tr td");
    assert.equal(family, "SU");
    await other.close();
  });

  test("the address holds the result; a copy of it gives it again",
       async () => {
    await fitMoments(10, 2, 0.5, 4, { lsl: 4, usl: 16, target: 10 });
    const address = page.url();
    assert.match(address, /mean=10&sd=2&skew=0.5&kurt=4/);
    assert.match(address, /lsl=4&usl=16&target=10/);
    const before = await parameters();
    const other = await browser.newPage();
    await other.goto(address);
    await other.waitForFunction(() =>
      document.getElementById("stage").textContent === "done");
    const again = await other.$$eval("#parameters tbody tr", (rows) =>
      Object.fromEntries(rows.map((r) => [r.cells[0].textContent,
                                          r.cells[1].textContent])));
    assert.deepEqual(again, before);
    assert.equal(await other.isVisible("#capability-block"), true);
    await other.close();
  });

  test("the downloads: the curve as JSON, the percentage points as CSV",
       async () => {
    await fitMoments(10, 2, 0.5, 4);
    const [json] = await Promise.all([page.waitForEvent("download"),
                                      page.click("#download-json")]);
    const curve = JSON.parse(readFileSync(await json.path(), "utf8")).curve;
    const shown = await parameters();
    for (const p of PARAMETERS) assert.equal(String(curve[p]), shown[p]);
    const [csv] = await Promise.all([page.waitForEvent("download"),
                                     page.click("#download-csv")]);
    const lines = readFileSync(await csv.path(), "utf8").trim().split("\n");
    assert.equal(lines[0], "p,curve");
    assert.equal(lines.length, 14);
  });

  test("rivers.csv dropped: the C library's fit, beside the data",
       async () => {
    const text = readFileSync(join(repo, "data", "rivers.csv"), "utf8");
    const expected = table("agreement", "data_fits.csv")
      .find((r) => r.file === "rivers.csv" && r.method === "moments");
    await page.fill("#lsl", "");
    await page.fill("#usl", "");
    await page.fill("#target", "");
    const error = await dropFile("rivers.csv", text);
    assert.equal(error, "");
    const shown = await parameters();
    assert.equal(shown.family, expected.family);
    for (const p of PARAMETERS) {
      assert.ok(near(Number(shown[p]), Number(expected[p]), 1e-9),
                `${p}: the page ${shown[p]}, the C library ${expected[p]}`);
    }
    assert.match(await page.textContent("#summary"),
                 /141 values of miles in rivers\.csv/);
    assert.match(await page.textContent("#warnings"), /lower bound/);
    assert.equal(await page.isVisible("#gof-block"), true);
    const head = await page.$$eval("#points thead th",
                                   (th) => th.map((t) => t.textContent));
    assert.deepEqual(head, ["p", "curve", "data"]);
  });

  test("the pictures are drawn", async () => {
    await page.selectOption("#method", "auto");
    await page.fill("#lsl", "100");
    await page.fill("#usl", "3000");
    await page.click("#fit");
    assert.equal(await settled(), "");
    const counts = await page.evaluate(() => ({
      bars: document.querySelectorAll("#density-plot rect").length,
      density: document.querySelectorAll("#density-plot path").length,
      points: document.querySelectorAll("#probability-plot circle").length,
      plane: document.querySelectorAll("#plane-plot path").length,
      point: document.querySelectorAll("#plane-plot circle").length,
    }));
    assert.ok(counts.bars > 5, JSON.stringify(counts));
    assert.ok(counts.density >= 1 && counts.plane >= 4 && counts.point >= 2);
    assert.ok(counts.points >= 100);
    assert.equal(await page.isVisible("#table-block"), true);
    assert.equal(await page.isVisible("#capability-block"), true);
    await page.screenshot({ path: join(shots, "page-rivers.png"),
                            fullPage: true });
  });

  test("bad input: a clear message, no hang, the page still works",
       async () => {
    const cases = [
      [() => fitMoments("abc", 1, 0, 3), /Mean: 'abc' is not a number/],
      [() => fitMoments(0, 1, 2, 3),
       /kurt = 3 is below skew\^2 \+ 1 = 5: no distribution/],
      [() => fitMoments(0, -1, 0, 3), /sd = -1: the standard deviation/],
      [() => fitMoments(0, 1, 0, ""), /Kurtosis: enter a number/],
      [() => dropFile("empty.csv", ""), /empty\.csv holds no values: it is empty/],
      // (a PNG's first line reads as a header, its second is no number)
      [() => dropFile("picture.png", "\u0089PNG\r\n\u001a\n\u0000\u0000"),
       /picture\.png, line 2: '\\x1a' is not a number/],
      [() => dropFile("archive.zip", "PK\u0003\u0004\u0000\u0000\u0008"),
       /archive\.zip, line 1: the line holds a NUL byte/],
      [() => dropFile("words.csv", "x\n1\n2\nthree\n"),
       /words\.csv, line 4: 'three' is not a number/],
    ];
    await page.selectOption("#method", "exact");
    for (const [act, message] of cases) {
      const error = await act();
      assert.match(error, message);
      assert.equal(await page.isHidden("#result"), true);
    }
    assert.equal(await fitMoments(0, 1, 0, 3), "");
    assert.equal((await parameters()).family, "normal");
    assert.deepEqual(errors, []);
  });

  test("every control has a label; the drop zone opens the file chooser " +
       "from the keyboard", async () => {
    const unlabelled = await page.$$eval("input, select, button", (all) =>
      all.filter((e) => !(e.labels && e.labels.length) &&
                        !e.getAttribute("aria-label") &&
                        !e.textContent.trim() &&
                        !e.closest("label")).map((e) => e.id || e.outerHTML));
    assert.deepEqual(unlabelled, []);
    await page.check("#source-data");
    await page.evaluate(() => {
      window.chooserOpened = 0;
      document.getElementById("file").addEventListener("click", () => {
        window.chooserOpened += 1;
      });
    });
    await page.focus("#drop");
    await page.keyboard.press("Enter");
    await page.keyboard.press(" ");
    assert.equal(await page.evaluate(() => window.chooserOpened), 2);
  });

  test("a million values: fitted in the worker, the page answering",
       async () => {
    // values of a lognormal-like shape, written as the command would read
    // them
    const lines = ["value"];
    for (let i = 0; i < 1e6; ++i) {
      lines.push(Math.exp(Math.sin(i * 12.9898) * 0.8 +
                          Math.cos(i * 78.233) * 0.4).toFixed(6));
    }
    await page.selectOption("#method", "exact");
    await page.fill("#lsl", "");
    await page.fill("#usl", "");
    await page.setInputFiles("#file", { name: "million.csv",
                                        mimeType: "text/csv",
                                        buffer: Buffer.from(lines.join("\n")) });
    await page.click("#fit");
    await page.waitForSelector("#progress:not([hidden])");
    // While the worker fits, the page answers: its event loop runs (what
    // it answers is the state of the fit). How fast is the benchmark's to
    // say, not a test's; the slowest answer is printed.
    let answers = 0;
    let slowest = 0;
    let sawStage = false;
    for (;;) {
      const [delay, busy, stage] = await page.evaluate(() => new Promise(
        (resolve) => {
          const t = performance.now();
          setTimeout(() => resolve([performance.now() - t,
                                    document.getElementById("fit").disabled,
                                    document.getElementById("stage")
                                      .textContent]), 0);
        }));
      if (!busy) break;
      answers += 1;
      slowest = Math.max(slowest, delay);
      sawStage = sawStage || /reading|fitting 1000000 values/.test(stage);
      await new Promise((r) => setTimeout(r, 20));
    }
    assert.equal(await settled(), "");
    assert.equal(await page.evaluate(() => window.korvathPage.mode()),
                 "worker");
    assert.ok(answers >= 2, `the page answered ${answers} times during the fit`);
    assert.ok(sawStage, "the stage of the fit was shown");
    console.log(`# the page answered ${answers} times while the worker ` +
                `fitted a million values, the slowest in ${slowest.toFixed(1)} ms`);
    assert.match(await page.textContent("#summary"), /1000000 values/);
    await page.screenshot({ path: join(shots, "page-million.png"),
                            fullPage: true });
  });
});
