// The page as one file (build-web/lokracalc.html, the web edition of the
// Windows download), opened from a folder by file:// as a double click opens
// it, in the browser LOKRA_BROWSER names (offline-chromium.test.cjs,
// offline-firefox.test.cjs). LOKRA_OFFLINE_PAGE names another copy of it (an
// unpacked zip: scripts/install_check). It loads nothing but itself, shows
// the served page's pixels after the same picks, the native lokracalc-cli's
// lists and the worked example's digits, and keeps an added oscillator over
// a reload.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { startBrowser, BUILD } = require("./browser.cjs");
const T = require("./texts.cjs");

const BROWSER = process.env.LOKRA_BROWSER || "chromium";
const FILE = path.resolve(process.env.LOKRA_OFFLINE_PAGE || path.join(BUILD, "lokracalc.html"));
const NATIVE = process.env.LOKRA_NATIVE_CLI || path.join(T.TOP, "build", "cli", "lokracalc-cli");
const FIELDS = ["SynEdit", "RefEdit", "PostEdit", "FvcoEdit", "FrefEdit", "LockTimeEdit", "FdivEdit"];
const nativeList = (...args) =>
  execFileSync(NATIVE, args, { encoding: "utf8", cwd: os.tmpdir() }).split("\n").filter(Boolean);

let env;
test.before(async () => { env = await startBrowser(BROWSER); });
test.after(async () => { if (env) await env.close(); });

// A new tab on `url` in a context of its own, every request it makes noted;
// message boxes are answered with OK as they come.
async function open(url) {
  const context = await env.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 344, height: 394 });
  page.requested = [];
  page.on("request", (r) => page.requested.push(r.url()));
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("DOMContentLoaded", () => {
      const layer = document.getElementById("BoxLayer");
      new MutationObserver(() => {
        if (!layer.hidden) setTimeout(() => document.getElementById("BoxOk").click(), 0);
      }).observe(layer, { attributes: true, attributeFilter: ["hidden"] });
    });
  });
  await page.goto(url);
  await ready(page);
  page.context = context;
  return page;
}
const ready = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20000 });
const idle = (page) => page.evaluate(() => window.lokraIdle());
const entries = (page, id) => page.$eval(`#${id}`, (s) => [...s.items]);
async function pick(page, id, text) {
  const index = (await entries(page, id)).indexOf(text);
  assert.ok(index >= 0, text);
  await page.$eval(`#${id}`, (s, i) => s.pick(i), index);
  await idle(page);
}
const fields = (page) => page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), FIELDS);

test("loads nothing but itself, and shows what the served page shows, pixel for pixel", async () => {
  const url = "file://" + FILE;
  const single = await open(url);
  const served = await open(env.url);
  assert.deepEqual(await entries(single, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane"));
  for (const page of [single, served]) {
    await pick(page, "CBoxCrystals", "16.0000");
    await pick(page, "CBoxBus", "40.00000");
  }
  assert.deepEqual(await fields(single), ["0x44", "0x81", "0x00", "80.00", "8.00", "182.00", "0x0F"]);
  assert.deepEqual(await entries(single, "CBoxBus"), await entries(served, "CBoxBus"));
  assert.ok((await single.screenshot()).equals(await served.screenshot()), "the two pages' pixels differ");
  // Halden: the other picture, also inlined.
  for (const page of [single, served]) {
    await page.click("#RadioButtonHalden input");
    await idle(page);
  }
  assert.deepEqual(await entries(single, "CBoxCrystals"), nativeList("oscillators", "--family", "halden"));
  assert.ok((await single.screenshot()).equals(await served.screenshot()), "the two pages' pixels differ (Halden)");
  assert.deepEqual(single.requested.filter((u) => u !== url && !u.startsWith("data:")), []);
  assert.deepEqual([single.errors, served.errors], [[], []]);
  await single.context.close();
  await served.context.close();
});

test("an oscillator added in the dialog is offered again after a reload", async () => {
  const page = await open("file://" + FILE);
  await page.click("#IntegerCheckBox input");
  await idle(page);
  await page.click("#NewOscButton");
  await page.waitForSelector("#DialogLayer:not([hidden])");
  await page.keyboard.type("14.3182");
  await page.click("#NewOscOk");
  await idle(page);
  await page.reload();
  await ready(page);
  await page.click("#IntegerCheckBox input");
  await idle(page);
  assert.ok((await entries(page, "CBoxCrystals")).includes("14.3182"));
  assert.deepEqual(page.errors, []);
  await page.context.close();
});
