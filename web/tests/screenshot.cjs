// The page after the picks of the desktop's screenshot (Corvane, 16.0000,
// 40.00000), made with clicks and keys, written to docs/screenshot-web.png
// (or OUT_DIR) to stand beside docs/screenshot-after.png. scripts/web --screenshot
"use strict";
const path = require("path");
const { startBrowser, openPage } = require("./browser.cjs");
const { TOP } = require("./texts.cjs");

(async () => {
  const env = await startBrowser();
  try {
    const page = await openPage(env, { width: 344, height: 394 });
    await page.click("#RadioButtonCorvane input");
    await page.click("#CBoxCrystals");
    await page.keyboard.type("16.0");
    await page.keyboard.press("Enter");
    await page.evaluate(() => window.lokraIdle());
    await page.click("#CBoxBus");
    await page.keyboard.type("40.0");
    await page.keyboard.press("Enter");
    await page.evaluate(() => window.lokraIdle());
    const out = path.join(process.env.OUT_DIR || path.join(TOP, "docs"), "screenshot-web.png");
    const form = await page.$("#MainForm");
    await form.screenshot({ path: out });
    console.log(`wrote ${out}`);
  } finally {
    await env.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
