// Starts the page's static server and a headless browser for the browser
// tests and the timings: Debian's Chromium (over the DevTools protocol) or
// Debian's Firefox ESR (over WebDriver BiDi). No browser is downloaded:
// puppeteer-core drives the one found on PATH (or LOKRA_CHROMIUM,
// LOKRA_FIREFOX).
"use strict";
const path = require("path");
const fs = require("fs");
const os = require("os");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");
const { serve } = require("../serve.cjs");

const BUILD = path.resolve(process.env.LOKRA_WEB_BUILD || path.join(__dirname, "..", "..", "build-web"));
const PAGE_DIR = path.join(BUILD, "page");

const BROWSERS = {
  chromium: { variable: "LOKRA_CHROMIUM", names: ["chromium", "chromium-browser", "google-chrome"] },
  firefox: { variable: "LOKRA_FIREFOX", names: ["firefox-esr", "firefox"] },
};

function findBrowser(name) {
  const { variable, names } = BROWSERS[name];
  if (process.env[variable]) return process.env[variable];
  for (const program of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${program}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error(`no ${name} on PATH (scripts/web installs Debian's)`);
}

// `name`: "chromium" or "firefox". `serverOptions` go to serve() (a delay,
// to see the page while it loads).
async function startBrowser(name = "chromium", serverOptions = {}) {
  const server = await serve(PAGE_DIR, 0, serverOptions);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `lokra-${name}-`));
  const common = { executablePath: findBrowser(name), headless: true, protocolTimeout: 60000, defaultViewport: null,
                   userDataDir: profile };
  let launch;
  if (name === "firefox") {
    // Firefox opens its downloads panel after the session's first download,
    // most of a second later, and the panel takes the focus from the page:
    // the page's menu (which closes when its window loses the focus, as a
    // desktop menu does) then closed under whatever test came next.
    // A page opened from a folder is its own origin, as in a user's Firefox
    // (puppeteer's profile relaxes that): its storage and locks are tested
    // as users get them.
    const prefs = { "browser.download.alwaysOpenPanel": false, "security.fileuri.strict_origin_policy": true };
    launch = { ...common, browser: "firefox", extraPrefsFirefox: prefs };
  } else {
    const args = [
      "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-extensions", `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox will not start as root; a user's run keeps it.
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    launch = { ...common, args };
  }
  const browser = await puppeteer.launch(launch);
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    name, browser, origin, url: `${origin}/index.html`,
    async close() {
      await browser.close();
      await new Promise((r) => server.close(r));
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new tab on the page at the given size; once the engine has started,
// unless `ready` is false.
async function openPage(env, { width = 344, height = 394, locale, ready = true } = {}) {
  const page = await env.browser.newPage();
  await page.setViewport({ width, height });
  if (locale) await page.emulateLocale(locale);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  if (!ready) return page;
  await page.goto(env.url);
  await waitReady(page);
  return page;
}

const waitReady = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === "1");

module.exports = { startBrowser, openPage, waitReady, BUILD, PAGE_DIR };
