// Starts the page's static server and Debian's Chromium, headless, for the
// browser tests and the timings. No browser is downloaded: puppeteer-core
// drives the chromium found on PATH (or LOKRA_CHROMIUM).
"use strict";
const path = require("path");
const fs = require("fs");
const os = require("os");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");
const { serve } = require("../serve.cjs");

const BUILD = path.resolve(process.env.LOKRA_WEB_BUILD || path.join(__dirname, "..", "..", "build-web"));
const PAGE_DIR = path.join(BUILD, "page");

function findChromium() {
  if (process.env.LOKRA_CHROMIUM) return process.env.LOKRA_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (scripts/web installs Debian's)");
}

async function startBrowser() {
  const server = await serve(PAGE_DIR, 0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-chromium-"));
  const args = [
    "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-extensions", `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox will not start as root; a user's run keeps it.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), args, headless: true, protocolTimeout: 60000,
                                           defaultViewport: null, userDataDir: profile });
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  return {
    browser, url,
    async close() {
      await browser.close();
      await new Promise((r) => server.close(r));
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new tab on the page at the given size, once the engine has started.
async function openPage(env, { width = 344, height = 394, locale } = {}) {
  const page = await env.browser.newPage();
  await page.setViewport({ width, height });
  if (locale) {
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setLocaleOverride", { locale });
  }
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(env.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  return page;
}

module.exports = { startBrowser, openPage, BUILD, PAGE_DIR };
