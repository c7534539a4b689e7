// Timings of the page in headless Chromium, printed, never asserted (the
// machine is shared): from the oscillator pick to the filled bus list and a
// painted frame, for Corvane 50 MHz (11607 entries); and the page's size.
// scripts/web --bench
"use strict";
const fs = require("fs");
const path = require("path");
const { startBrowser, openPage, PAGE_DIR } = require("./browser.cjs");

const ROUNDS = Number(process.env.LOKRA_BENCH_ROUNDS || 30);

(async () => {
  const env = await startBrowser();
  try {
    const page = await openPage(env);
    const result = await page.evaluate(async (rounds) => {
      const crystals = document.getElementById("CBoxCrystals");
      const bus = document.getElementById("CBoxBus");
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const pickAt = async (text) => {
        const t0 = performance.now();
        crystals.pick(crystals.items.indexOf(text));
        await window.lokraIdle();
        const filled = performance.now();
        await frame();
        return { filled: filled - t0, painted: performance.now() - t0, entries: bus.items.length };
      };
      // 50 MHz raises the oscillator range note: closed at once, as a user
      // would who knows it, so its reading time is not counted.
      const layer = document.getElementById("BoxLayer");
      new MutationObserver(() => { if (!layer.hidden) document.getElementById("BoxOk").click(); })
        .observe(layer, { attributes: true, attributeFilter: ["hidden"] });
      const runs = [];
      for (let i = 0; i < rounds; ++i) {
        await pickAt("16.0000");  // another list in between, so each pick refills
        runs.push(await pickAt("50.0000"));
      }
      return runs;
    }, ROUNDS);
    const stats = (key) => {
      const v = result.map((r) => r[key]).sort((a, b) => a - b);
      return `median ${v[v.length >> 1].toFixed(1)} ms, min ${v[0].toFixed(1)}, max ${v[v.length - 1].toFixed(1)}`;
    };
    console.log(`Corvane 50.0000 MHz: ${result[0].entries} bus entries, ${ROUNDS} picks`);
    console.log(`  pick to filled list:           ${stats("filled")}`);
    console.log(`  pick to filled list + a frame: ${stats("painted")}`);
    let total = 0;
    for (const name of fs.readdirSync(PAGE_DIR).sort()) {
      const size = fs.statSync(path.join(PAGE_DIR, name)).size;
      total += size;
      console.log(`  ${name.padEnd(16)} ${String(size).padStart(8)} bytes`);
    }
    console.log(`  page in all      ${String(total).padStart(8)} bytes (${(total / 1048576).toFixed(3)} MiB)`);
  } finally {
    await env.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
