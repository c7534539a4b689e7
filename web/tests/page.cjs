// The page in a headless browser (LOKRA_BROWSER: chromium or firefox; run by
// page-chromium.test.cjs and page-firefox.test.cjs), driven like a user: the
// worked examples show the desktop's texts, the notes come in the desktop's
// order with the same lists disabled, the dialog checks and stores, the user
// file survives a reload and can be dropped in and downloaded, Ctrl+C copies
// the C lines, the controls show the engine's state after a reload and
// while the page loads.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync, spawnSync } = require("child_process");
const { startBrowser, openPage, waitReady, PAGE_DIR } = require("./browser.cjs");
const T = require("./texts.cjs");

const NATIVE = process.env.LOKRA_NATIVE_CLI || path.join(T.TOP, "build", "cli", "lokracalc-cli");
const FIELDS = ["SynEdit", "RefEdit", "PostEdit", "FvcoEdit", "FrefEdit", "LockTimeEdit", "FdivEdit"];
const WHITE = "rgb(255, 255, 255)";
const RED = "rgb(255, 0, 0)";
const BROWSER = process.env.LOKRA_BROWSER || "chromium";

// In every page: each message box is recorded with what the window shows
// behind it, then answered (OK, or the answer set for a question), unless
// the test answers it itself (__answerByHand).
function installBoxRecorder() {
  window.__boxes = [];
  window.__answer = true;
  const snapshot = () => ({
    text: document.getElementById("BoxText").textContent,
    error: getComputedStyle(document.getElementById("BoxErrorIcon")).display !== "none",
    disabled: ["CBoxCrystals", "CBoxBus"].filter((id) => document.getElementById(id).disabled),
    fdiv: document.getElementById("FdivEdit").value,
    fdivColour: getComputedStyle(document.getElementById("FdivEdit")).backgroundColor,
    // The box's role and its name and description as a screen reader takes them.
    aria: (() => {
      const box = document.getElementById("MessageBox");
      const text = (attribute) => (box.getAttribute(attribute) || "").split(" ").filter(Boolean)
        .map((id) => document.getElementById(id).textContent).join(" ");
      return [box.getAttribute("role"), text("aria-labelledby"), text("aria-describedby")];
    })(),
  });
  // What each copy event leaves on the clipboard: the page's data when it
  // took the event, else the selection, as the browser copies it.
  window.__copied = [];
  window.addEventListener("copy", (e) => {
    window.__copied.push(e.defaultPrevented ? e.clipboardData.getData("text/plain") : String(document.getSelection()));
  });
  document.addEventListener("DOMContentLoaded", () => {
    const layer = document.getElementById("BoxLayer");
    new MutationObserver(() => {
      if (layer.hidden) return;
      window.__boxes.push(snapshot());
      if (window.__answerByHand) return;
      const cancel = document.getElementById("BoxCancel");
      setTimeout(() => (!cancel.hidden && !window.__answer ? cancel : document.getElementById("BoxOk")).click(), 0);
    }).observe(layer, { attributes: true, attributeFilter: ["hidden"] });
  });
}

async function newTab(env, options = {}) {
  // Each tab in its own context: its own storage, nothing left by another test.
  const context = options.context || (await env.browser.createBrowserContext(options.contextOptions));
  const page = await openPageIn(context, env, options);
  page.context = context;
  return page;
}
async function openPageIn(context, env, options) {
  const shim = { browser: { newPage: async () => {
    const p = await context.newPage(options.pageOptions);
    await p.evaluateOnNewDocument(installBoxRecorder);
    if (options.init) await p.evaluateOnNewDocument(options.init);
    return p;
  } }, url: options.url || env.url };
  return openPage(shim, options);
}

const idle = (page) => page.evaluate(() => window.lokraIdle());
// A key pressed with a modifier held.
async function chord(page, modifier, key, options) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key, options);
  await page.keyboard.up(modifier);
}
async function boxes(page) {
  await idle(page);
  return page.evaluate(() => window.__boxes.splice(0));
}
// A list's pick, which a click on an entry or a key runs (the clicks and
// keys themselves have a test of their own).
async function pick(page, id, text) {
  return pickIndex(page, id, (await entries(page, id)).indexOf(text));
}
async function pickIndex(page, id, index) {
  assert.ok(index >= 0);
  await page.$eval(`#${id}`, (s, i) => s.pick(i), index);
  return boxes(page);
}
const fields = (page) => page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), FIELDS);
const fdivColour = (page) => page.$eval("#FdivEdit", (e) => getComputedStyle(e).backgroundColor);
const entries = (page, id) => page.$eval(`#${id}`, (s) => [...s.items]);
const native = (...args) => execFileSync(NATIVE, args, { encoding: "utf8", cwd: os.tmpdir() });
const nativeList = (...args) => native(...args).split("\n").filter(Boolean);
const floatHex = (...values) => Buffer.from(new Float32Array(values).buffer).toString("hex");

let env;
test.before(async () => { env = await startBrowser(BROWSER); });
test.after(async () => { if (env) await env.close(); });

test("start: Corvane, whole MHz, the desktop's list with nothing picked, every control where the desktop has it", async () => {
  const page = await newTab(env);
  assert.equal(await page.title(), "Corvane Lokra Calc Beta");
  assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane"));
  assert.equal(await page.$eval("#CBoxCrystals", (s) => s.selectedIndex), -1);
  assert.equal(await page.$eval("#CBoxCrystals .dd-text", (e) => e.textContent), "");
  assert.deepEqual(await entries(page, "CBoxBus"), []);
  assert.deepEqual(await fields(page), Array(7).fill(""));
  assert.equal(await fdivColour(page), WHITE);
  assert.equal(await page.$eval('#RadioButtonCorvane input', (e) => e.checked), true);
  assert.equal(await page.$eval('#IntegerCheckBox input', (e) => e.checked), true);
  assert.equal(await page.$eval("#ImageCorvane", (e) => e.hidden), false);
  assert.equal(await page.$eval("#ImageHalden", (e) => e.hidden), true);
  assert.equal(await page.$eval("#MainForm .client", (e) => getComputedStyle(e.parentElement).backgroundColor),
               "rgb(166, 202, 240)");
  // Left, top, width, height in the window's client area, and the caption.
  const layout = [
    ["GroupBox2", 8, 8, 188, 135, "Select Frequency"], ["GroupBox1", 202, 8, 132, 135, "Register settings"],
    ["GroupBox3", 165, 149, 169, 190, "Statistics"], ["GroupBox4", 8, 149, 151, 190, "Select MCU Family"],
    ["CBoxCrystals", 77, 24, 82, 21], ["CBoxBus", 75, 110, 84, 21],
    ["SynEdit", 261, 29, 41, 21], ["RefEdit", 261, 68, 41, 21], ["PostEdit", 261, 110, 41, 21],
    ["FvcoEdit", 261, 165, 41, 21], ["FrefEdit", 261, 206, 41, 21], ["LockTimeEdit", 261, 249, 41, 21],
    ["FdivEdit", 261, 289, 41, 21], ["NewOscButton", 77, 71, 82, 25, "Add New Osc"],
    ["BitBtn1", 259, 342, 75, 25, "About"], ["ImageCorvane", 11, 208, 130, 120],
    ["RadioButtonCorvane", 20, 162, 113, 27, "Corvane (Brisa, Tessel)"],
    ["RadioButtonHalden", 20, 185, 113, 17, "Halden (Ormund)"],
    ["IntegerCheckBox", 27, 51, 113, 17, " Integer osc. only"],
  ];
  const seen = await page.evaluate((rows) => {
    const client = document.querySelector("#MainForm .client").getBoundingClientRect();
    return rows.map(([id]) => {
      const e = document.getElementById(id);
      const r = e.getBoundingClientRect();
      const caption = e.querySelector(".title, span") || e;
      return [id, r.left - client.left, r.top - client.top, r.width, r.height, caption.textContent];
    });
  }, layout);
  for (let i = 0; i < layout.length; ++i) {
    const [id, ...want] = layout[i];
    assert.deepEqual(seen[i].slice(1, 5), want.slice(0, 4), id);
    if (want[4] !== undefined) assert.equal(seen[i][5], want[4], id);
  }
  for (const [id, text] of [["Label1", "Oscillator"], ["Label2", "Bus Freq."], ["Label3", "SYNR"], ["Label5", "POSTDIV"],
                            ["Label12", "Max Lock time"], ["Label20", "REFCLK Freq."], ["Label13", "FDIV"], ["Label14", "us"],
                            ["Label17", "Corvane (Brisa, Tessel, Halden, Ormund) Lokra calculator "]])
    assert.equal(await page.$eval(`#${id}`, (e) => e.textContent), text, id);
  assert.deepEqual(page.errors, []);
});

// What the family buttons, the check box and the pictures show, and whether
// "Loading" shows and which of the window's controls take input.
const controlState = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  const input = (id) => $(id).querySelector("input");
  const controls = ["CBoxCrystals", "CBoxBus", "NewOscButton", "BitBtn1", "RadioButtonCorvane", "RadioButtonHalden",
                    "IntegerCheckBox"];
  return {
    corvane: input("RadioButtonCorvane").checked, halden: input("RadioButtonHalden").checked,
    integer: input("IntegerCheckBox").checked,
    pictures: [$("ImageCorvane").hidden, $("ImageHalden").hidden],
    loading: !!$("Loading") && !$("Loading").hidden && getComputedStyle($("Loading")).display !== "none",
    enabled: controls.filter((id) => !(input(id) || $(id)).disabled &&
                                     ($(id).getAttribute("aria-disabled") || "false") === "false"),
  };
});
const START_STATE = {
  corvane: true, halden: false, integer: true, pictures: [false, true], loading: false,
  enabled: ["CBoxCrystals", "CBoxBus", "NewOscButton", "BitBtn1", "RadioButtonCorvane", "RadioButtonHalden",
            "IntegerCheckBox"],
};
// Corvane at 8 MHz, 32 MHz: the figures the command line gives (FDIV 0x07;
// Halden's would be 0x1F).
async function assertCorvaneAt8And32(page) {
  assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane"));
  await pick(page, "CBoxCrystals", "8.0000");
  await pick(page, "CBoxBus", "32.00000");
  const row = native("settings", "--family", "corvane", "--osc", "8", "--format", "csv").split("\n")
    .find((r) => r.split(",")[1] === "32.00000").split(",");
  assert.deepEqual(await fields(page), row.slice(2, 9));
  assert.equal((await fields(page))[6], "0x07");
}

test("a reload starts again as Corvane with whole MHz, and the controls say so, whatever the browser restored", async () => {
  // Served (with no-store) and opened from the folder, where Firefox restores
  // the checked states of the last showing.
  for (const url of [env.url, "file://" + path.join(PAGE_DIR, "index.html")]) await reloadedAfterHalden(url);
});
async function reloadedAfterHalden(url) {
  const page = await newTab(env, { url });
  await page.click("#RadioButtonHalden input");
  await page.click("#IntegerCheckBox input");
  await idle(page);
  await page.click("#NewOscButton");
  await page.keyboard.type("7.5");
  await page.keyboard.press("Escape");
  await idle(page);
  assert.equal((await controlState(page)).halden, true);
  for (let i = 0; i < 2; ++i) {
    await page.reload();
    await waitReady(page);
    assert.deepEqual(await controlState(page), START_STATE);
    await page.click("#NewOscButton");
    assert.deepEqual(await editState(page), ["0", 0, 1, "NewOscEdit"]);
    await page.keyboard.press("Escape");
    await idle(page);
    await assertCorvaneAt8And32(page);
    await page.click("#RadioButtonHalden input");
    await idle(page);
  }
  assert.deepEqual(page.errors, []);
}

test("on a slow link: until the engine runs, the controls are disabled and \"Loading\" shows; clicks change nothing", async () => {
  const { serve } = require("../serve.cjs");
  const server = await serve(PAGE_DIR, 0, { delays: { "/lokra.js": 2500 } });
  try {
    const url = `http://127.0.0.1:${server.address().port}/index.html`;
    const page = await newTab(env, { url, ready: false });
    const loaded = page.goto(url);
    await page.waitForSelector("#IntegerCheckBox input");
    const loading = await controlState(page);
    assert.equal(loading.loading, true);
    assert.deepEqual(loading.enabled, []);
    assert.match(await page.$eval("#Loading", (e) => e.textContent), /^Loading/);
    // The user clicks meanwhile: nothing changes.
    await page.click("#RadioButtonHalden input");
    await page.click("#IntegerCheckBox input");
    await page.click("#NewOscButton");
    const clicked = await controlState(page);
    assert.deepEqual([clicked.halden, clicked.integer, clicked.enabled], [false, loading.integer, []]);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), undefined, "ready too early");
    await loaded;
    await waitReady(page);
    assert.deepEqual(await controlState(page), START_STATE);
    assert.equal(await page.$eval("#DialogLayer", (e) => e.hidden), true);
    await assertCorvaneAt8And32(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await new Promise((r) => server.close(r));
  }
});

test("the browser's zoom enlarges the window, step by step", async () => {
  const page = await newTab(env);
  // A zoom of z shows the page in a viewport z times narrower, at z device
  // pixels per CSS pixel: measured in device pixels, the window must grow.
  const sizes = [];
  for (const z of [1, 1.1, 1.25, 1.5, 1.75, 2, 3]) {
    await page.setViewport({ width: Math.round(1280 / z), height: Math.round(800 / z), deviceScaleFactor: z });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    sizes.push(await page.$eval("#MainForm", (e) => [e.getBoundingClientRect().width * devicePixelRatio,
                                                     e.getBoundingClientRect().height * devicePixelRatio]));
  }
  for (let i = 1; i < sizes.length; ++i)
    assert.ok(sizes[i][0] > sizes[i - 1][0] && sizes[i][1] > sizes[i - 1][1], JSON.stringify(sizes));
  // 96 dpi pixels at 100 %: the client area and the frame.
  assert.deepEqual(sizes[0].map(Math.round), [344, 393]);
});

test("screen readers: the boxes are named by caption and text; the open list is a listbox of options", async () => {
  const page = await newTab(env);
  await page.click("#BitBtn1");
  const [about] = await boxes(page);
  assert.deepEqual(about.aria, ["alertdialog", "Corvane_Lokra_Calc", T.kAboutText]);
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  const list = await entries(page, "CBoxBus");
  const at = list.indexOf("40.00000");
  const aria = () => page.evaluate(() => {
    const box = document.getElementById("CBoxBus");
    const popup = document.getElementById(box.getAttribute("aria-controls"));
    const active = box.getAttribute("aria-activedescendant");
    const option = active && document.getElementById(active);
    return {
      box: [box.getAttribute("role"), box.getAttribute("aria-expanded"), box.getAttribute("aria-haspopup")],
      popup: popup && [popup.getAttribute("role"), popup.getAttribute("aria-label"), popup.hidden],
      active: option && [option.getAttribute("role"), option.textContent, option.getAttribute("aria-selected"),
                         option.getAttribute("aria-posinset"), option.getAttribute("aria-setsize")],
      selected: [...popup.querySelectorAll('[role="option"][aria-selected="true"]')].map((o) => o.textContent),
      options: popup.querySelectorAll('[role="option"]').length,
    };
  });
  const closed = await aria();
  assert.deepEqual([closed.box, closed.popup, closed.active], [["combobox", "false", "listbox"], ["listbox", "Bus Freq.", true], null]);
  await page.click("#CBoxBus");
  const open = await aria();
  assert.deepEqual(open.box, ["combobox", "true", "listbox"]);
  assert.deepEqual(open.popup, ["listbox", "Bus Freq.", false]);
  assert.deepEqual(open.active, ["option", "40.00000", "true", String(at + 1), String(list.length)]);
  assert.deepEqual(open.selected, ["40.00000"]);
  assert.ok(open.options >= 16);
  await page.keyboard.press("ArrowDown");
  const moved = await aria();
  assert.deepEqual(moved.active, ["option", list[at + 1], "true", String(at + 2), String(list.length)]);
  assert.deepEqual(moved.selected, [list[at + 1]]);
  await page.keyboard.press("Escape");
  assert.equal((await aria()).active, null);
});

// Where each of `count` presses of Tab (Shift+Tab with `back`) leaves the
// focus: the focused control's id, or its label's (the family buttons, the
// check box).
async function tabs(page, count, { back = false } = {}) {
  const seen = [];
  for (let i = 0; i < count; ++i) {
    if (back) await chord(page, "Shift", "Tab");
    else await page.keyboard.press("Tab");
    seen.push(await page.evaluate(() => {
      const e = document.activeElement;
      return e === document.body ? "body" : e.id || e.closest("[id]").id;
    }));
  }
  return seen;
}

test("Tab goes round every control of the window, both ways, and round an open box's buttons only", async () => {
  const page = await newTab(env);
  // The window's controls in the desktop's order, then the page's menu button.
  const ring = ["CBoxCrystals", "CBoxBus", "NewOscButton", "RadioButtonCorvane", "BitBtn1", "IntegerCheckBox",
                "PageMenuButton"];
  // From the page's start, twice round and on.
  assert.deepEqual(await tabs(page, 15), [...ring, ...ring, ring[0]]);
  assert.deepEqual(await tabs(page, 15, { back: true }), [...ring].reverse().concat([...ring].reverse(), ring[6]));
  // The checked family button stands for both.
  await page.click("#RadioButtonHalden input");
  await idle(page);
  assert.deepEqual(await tabs(page, 7), ["BitBtn1", "IntegerCheckBox", "PageMenuButton", "CBoxCrystals", "CBoxBus",
                                         "NewOscButton", "RadioButtonHalden"]);
  // A box keeps the keyboard: About's one button, a question's two.
  await page.evaluate(() => { window.__answerByHand = true; });
  await page.keyboard.press("Tab");
  await page.keyboard.press("Enter");  // About, from the keyboard
  await page.waitForSelector("#BoxLayer:not([hidden])");
  assert.deepEqual(await tabs(page, 3), ["BoxOk", "BoxOk", "BoxOk"]);
  await page.keyboard.press("Enter");
  await setStored(page, floatHex(3));
  await drop(page, floatHex(6), { restarts: false });
  await page.waitForSelector("#BoxLayer:not([hidden])");
  assert.deepEqual(await tabs(page, 3), ["BoxCancel", "BoxOk", "BoxCancel"]);
  assert.deepEqual(await tabs(page, 2, { back: true }), ["BoxOk", "BoxCancel"]);
  await page.keyboard.press("Escape");
  assert.equal(await stored(page), floatHex(3));
  // So do the dialog and Ctrl+F's box.
  await pick(page, "CBoxCrystals", "16.0000");
  await ctrlF(page);
  assert.deepEqual(await tabs(page, 4), ["FindOk", "FindCancel", "BusEdit", "FindOk"]);
  assert.deepEqual(await tabs(page, 2, { back: true }), ["BusEdit", "FindCancel"]);
  await page.keyboard.press("Escape");
  await idle(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), "CBoxBus");
  assert.deepEqual(page.errors, []);
});

test("the bus list's tooltip names the keys that work on the page; its menu by keyboard alone", async () => {
  const page = await newTab(env);
  // The tooltip, which is the list's accessible description too.
  const title = await page.$eval("#CBoxBus", (e) => e.title);
  assert.equal(title, T.kPageBusListToolTip);
  for (const key of [/Ctrl\+F/, /Ctrl\+C/, /Alt\+T/, /Alt\+L/, /menu/, /Shift\+F10/]) assert.match(title, key);
  assert.doesNotMatch(title, /Ctrl\+[TP]/);
  const menu = () => page.evaluate(() => {
    const m = document.getElementById("PageMenu"), b = document.getElementById("PageMenuButton");
    return { open: !m.hidden, expanded: b.getAttribute("aria-expanded"), focus: document.activeElement.id ||
             document.activeElement.dataset.command || document.activeElement.tagName };
  });
  const roles = await page.evaluate(() => {
    const b = document.getElementById("PageMenuButton"), m = document.getElementById(b.getAttribute("aria-controls"));
    return [b.getAttribute("aria-haspopup"), m.getAttribute("role"), document.getElementById(m.getAttribute("aria-labelledby")) === b,
            [...m.children].map((i) => [i.getAttribute("role"), i.tabIndex])];
  });
  assert.deepEqual(roles, ["menu", "menu", true, Array(9).fill(["menuitem", -1])]);
  // The menu button is the last stop of Tab's round: Shift+Tab from the start.
  assert.deepEqual(await tabs(page, 1, { back: true }), ["PageMenuButton"]);
  await page.keyboard.press("Enter");
  assert.deepEqual(await menu(), { open: true, expanded: "true", focus: "download" });
  // The arrow keys go round, Home and End to the ends, a letter to its item.
  const keys = [["ArrowDown", "open"], ["ArrowUp", "download"], ["ArrowUp", "planOpen"], ["ArrowDown", "download"],
                ["End", "planOpen"], ["Home", "download"], ["f", "find"], ["c", "tree"], ["c", "report"], ["c", "copy"],
                ["p", "planner"], ["p", "planSave"], ["p", "planOpen"], ["p", "planner"]];
  for (const [key, focus] of keys) {
    await page.keyboard.press(key);
    assert.equal((await menu()).focus, focus, key);
  }
  await page.keyboard.press("Escape");
  assert.deepEqual(await menu(), { open: false, expanded: "false", focus: "PageMenuButton" });
  // ArrowUp on the button opens it at its last item.
  await page.keyboard.press("ArrowUp");
  assert.deepEqual(await menu(), { open: true, expanded: "true", focus: "planOpen" });
  await page.keyboard.press("Escape");
  // From a list, Shift+F10 or the menu key: its items act on the shown
  // setting, and the focus comes back to the list.
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  await page.focus("#CBoxBus");
  await chord(page, "Shift", "F10");
  assert.deepEqual(await menu(), { open: true, expanded: "true", focus: "download" });
  for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"]) await page.keyboard.press(key);
  await idle(page);
  assert.deepEqual(await menu(), { open: false, expanded: "false", focus: "CBoxBus" });
  assert.equal(await page.$eval("#ClockTreePanel", (e) => e.hidden), false);
  assert.match(await page.$eval("#ClockTreeBody svg", (e) => e.getAttribute("aria-label")), /bus 40.00000 MHz/);
  // The menu key (WebDriver BiDi has none to press: Shift+F10 in Firefox).
  const menuKey = async () => {
    if (BROWSER === "chromium") return page.keyboard.press("ContextMenu");
    await chord(page, "Shift", "F10");
  };
  await menuKey();
  assert.deepEqual(await menu(), { open: true, expanded: "true", focus: "download" });
  await page.keyboard.press("f");
  await page.keyboard.press(" ");
  await idle(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), "BusEdit");
  await page.keyboard.press("Escape");
  await idle(page);
  // Tab leaves the menu closed, on from where it was opened.
  await menuKey();
  assert.deepEqual(await tabs(page, 1), ["NewOscButton"]);
  assert.equal((await menu()).open, false);
  // By mouse, the window's icon opens it too.
  await page.click("#PageMenuButton");
  assert.deepEqual(await menu(), { open: true, expanded: "true", focus: "download" });
  await page.click("#PageMenuButton");
  assert.equal((await menu()).open, false);
  assert.deepEqual(await boxes(page), []);
  assert.deepEqual(page.errors, []);
});

test("worked examples: the desktop's texts, notes in order with the same lists disabled", async () => {
  const page = await newTab(env);
  // Corvane 16 MHz, 40 MHz.
  assert.deepEqual(await pick(page, "CBoxCrystals", "16.0000"), []);
  assert.equal((await entries(page, "CBoxBus")).length, Number(native("settings", "--family", "corvane", "--osc", "16",
                                                                      "--format", "csv").trim().split("\n").length - 1));
  assert.deepEqual(await pick(page, "CBoxBus", "40.00000"), []);
  assert.deepEqual(await fields(page), ["0x44", "0x81", "0x00", "80.00", "8.00", "182.00", "0x0F"]);
  assert.deepEqual(await pick(page, "CBoxBus", "1.02000"), []);
  // 33 MHz: 48 settings reach 0.515625 MHz, a tie at the sixth decimal; entry 67.
  const range = await pick(page, "CBoxCrystals", "33.0000");
  assert.deepEqual(await fields(page), Array(7).fill(""));
  assert.deepEqual(range.map((b) => [b.text, b.disabled]), [[T.kOscRangeNote, ["CBoxCrystals"]]]);
  assert.equal((await entries(page, "CBoxBus"))[67], "0.51563");
  const nvm = await pickIndex(page, "CBoxBus", 67);
  assert.deepEqual(nvm.map((b) => [b.text, b.disabled, b.fdiv]), [[T.kNvmNote, ["CBoxCrystals", "CBoxBus"], "N/A"]]);
  assert.deepEqual(await fields(page), ["0x00", "0xC1", "0x10", "33.00", "16.50", "165.52", "N/A"]);
  assert.equal(await page.$eval("#CBoxBus", (s) => s.disabled), false);

  // Halden at 1 MHz: the internal reference, its note, 449 entries.
  await page.click("#RadioButtonHalden input");
  await idle(page);
  assert.equal(await page.$eval("#ImageHalden", (e) => e.hidden), false);
  assert.equal(await page.$eval("#ImageCorvane", (e) => e.hidden), true);
  assert.deepEqual(await fields(page), Array(7).fill(""));
  assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "halden"));
  const one = await pick(page, "CBoxCrystals", "1.0000");
  assert.deepEqual(one.map((b) => [b.text, b.disabled]), [[T.kOneMHzNote, ["CBoxCrystals"]]]);
  assert.equal((await entries(page, "CBoxBus")).length, 449);
  assert.deepEqual(await pick(page, "CBoxBus", "1.00000"), []);
  assert.deepEqual(await fields(page), ["0x0F", "0x00", "0x0F", "32.00", "1.00", "406.00", "0x00"]);
  assert.deepEqual(page.errors, []);
});

test("flash warning: read while the field still shows the last divider, then red; N/A keeps the red", async () => {
  const page = await newTab(env);
  await page.click("#IntegerCheckBox input");
  await idle(page);
  assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane", "--catalogue"));
  await pick(page, "CBoxCrystals", "2.2000");
  const warning = T.kFlashWarningPrefix + "0.73MHz";
  const first = await pick(page, "CBoxBus", "1.10000");
  const second = await pick(page, "CBoxBus", "2.20000");
  assert.deepEqual(first.map((b) => [b.text, b.fdiv, b.fdivColour, b.disabled]), [[warning, "", WHITE, []]]);
  assert.deepEqual(second.map((b) => [b.text, b.fdiv, b.fdivColour]), [[warning, "0x02", WHITE]]);
  assert.equal(await fdivColour(page), RED);
  assert.deepEqual(await fields(page), ["0x07", "0x40", "0x04", "35.20", "2.20", "266.36", "0x02"]);
  const nvm = await pick(page, "CBoxBus", "0.50000");
  assert.deepEqual(nvm.map((b) => [b.text, b.fdiv, b.fdivColour, b.disabled]),
                   [[T.kNvmNote, "N/A", RED, ["CBoxCrystals", "CBoxBus"]]]);
  assert.equal(await fdivColour(page), RED);
  // A family switch takes the red away and empties everything.
  await page.click("#RadioButtonHalden input");
  await idle(page);
  assert.equal(await fdivColour(page), WHITE);
  assert.deepEqual(await fields(page), Array(7).fill(""));
  assert.deepEqual(await entries(page, "CBoxBus"), []);
});

test("the browser's decimal separator in the lists and fields", async () => {
  const page = await newTab(env, { locale: "de-DE" });
  assert.equal((await entries(page, "CBoxCrystals"))[14], "16,0000");
  await pick(page, "CBoxCrystals", "16,0000");
  await pick(page, "CBoxBus", "40,00000");
  assert.deepEqual(await fields(page), ["0x44", "0x81", "0x00", "80,00", "8,00", "182,00", "0x0F"]);
});

test("About box: the nine lines under the application title; the window unchanged", async () => {
  const page = await newTab(env);
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  await page.click("#BitBtn1");
  const shown = await boxes(page);
  assert.deepEqual(shown.map((b) => [b.text, b.error]), [[T.kAboutText, false]]);
  assert.equal(T.kAboutText.split("\n").length, 9);
  assert.equal(await page.$eval("#MessageBox .caption", (e) => e.textContent), "Corvane_Lokra_Calc");
  assert.deepEqual(await fields(page), ["0x44", "0x81", "0x00", "80.00", "8.00", "182.00", "0x0F"]);
});

// The dialog, opened and typed into as a user does, with keys and clicks
// only: each showing selects the edit's whole text, so typing replaces it.
async function selectEdit(page) {
  await page.click("#NewOscEdit");
  await page.keyboard.press("End");
  await chord(page, "Shift", "Home");
}
async function addOscillator(page, typed, { via = "click" } = {}) {
  await page.click("#NewOscButton");
  await page.waitForSelector("#DialogLayer:not([hidden])");
  if (typed) await page.keyboard.type(typed);
  else await page.keyboard.press("Backspace");
  if (via === "enter") await page.keyboard.press("Enter");
  else await page.click("#NewOscOk");
  const shown = await boxes(page);
  return { shown: shown.map((b) => b.text), open: await page.$eval("#DialogLayer", (e) => !e.hidden),
           edit: await page.$eval("#NewOscEdit", (e) => e.value) };
}
// The page's record in the browser's IndexedDB: the user file as hex text.
function storedRecord(text) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open("lokracalc", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("files");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const t = db.transaction("files", text === undefined ? "readonly" : "readwrite");
      const request = text === undefined ? t.objectStore("files").get("myosc.cfg") : t.objectStore("files").put(text, "myosc.cfg");
      t.oncomplete = () => { db.close(); resolve(text === undefined ? request.result || "" : undefined); };
      t.onabort = () => { db.close(); reject(t.error); };
    };
  });
}
const stored = (page) => page.evaluate(storedRecord);
const setStored = (page, text) => page.evaluate(storedRecord, text);
// The dialog edit's text, its selection and where the focus is.
const editState = (page) => page.$eval("#NewOscEdit", (e) => [e.value, e.selectionStart, e.selectionEnd,
                                                               document.activeElement.id]);

test("dialog: good, bad and duplicate frequencies, stored in the browser and offered after a reload", async () => {
  const page = await newTab(env);
  const cases = [
    ["3", T.kAdded, floatHex(3)],
    ["14.3182", T.kAdded, floatHex(3, 14.3182)],
    ["14.31818", T.kInTable, floatHex(3, 14.3182)],
    ["2", T.kInTable, floatHex(3, 14.3182)],
    ["50", T.kInTable, floatHex(3, 14.3182)],
    ["1.99", T.kRange, floatHex(3, 14.3182)],
    ["50.01", T.kRange, floatHex(3, 14.3182)],
    [".", T.kRange, floatHex(3, 14.3182)],
    ["", T.kRange, floatHex(3, 14.3182)],
    // Added since the start: found in the file, so it goes in once only.
    ["3", T.kDefined, floatHex(3, 14.3182)],
  ];
  for (const [typed, message, bytes] of cases) {
    const r = await addOscillator(page, typed, { via: typed === "50" ? "enter" : "click" });
    assert.deepEqual(r.shown, [message], `typed ${JSON.stringify(typed)}`);
    assert.equal(r.open, false);
    assert.equal(await stored(page), bytes, `typed ${JSON.stringify(typed)}`);
  }
  // The running list does not change before the next start.
  await page.click("#IntegerCheckBox input");
  await idle(page);
  const before = await entries(page, "CBoxCrystals");
  assert.deepEqual(before, nativeList("oscillators", "--family", "corvane", "--catalogue"));

  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  await page.click("#IntegerCheckBox input");
  await idle(page);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-"));
  fs.writeFileSync(path.join(dir, "myosc.cfg"), Buffer.from(await stored(page), "hex"));
  assert.deepEqual(await entries(page, "CBoxCrystals"),
                   nativeList("oscillators", "--family", "corvane", "--catalogue", "--user-file", path.join(dir, "myosc.cfg")));
  assert.deepEqual((await entries(page, "CBoxCrystals")).slice(-2), ["3.0000", "14.3182"]);
  assert.deepEqual((await addOscillator(page, "3")).shown, [T.kDefined]);
  fs.rmSync(dir, { recursive: true });
  assert.deepEqual(page.errors, []);
});

test("dialog: what the keys let through, an emptied edit, a text that is no number", async () => {
  const page = await newTab(env, { locale: "de-DE" });
  await page.click("#NewOscButton");
  // "0" at first, selected: what is typed replaces it.
  assert.deepEqual(await editState(page), ["0", 0, 1, "NewOscEdit"]);
  await page.keyboard.type("a-1 2+e5x.7");
  assert.equal(await page.$eval("#NewOscEdit", (e) => e.value), "125,7");
  // Emptied, then left with Tab: "0" again.
  await selectEdit(page);
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Tab");
  assert.deepEqual(await boxes(page), []);
  assert.equal(await page.$eval("#NewOscEdit", (e) => e.value), "0");
  // Tab goes round the dialog's controls, never into the window behind it.
  const round = [];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press("Tab");
    round.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(round, ["NewOscCancel", "NewOscEdit", "NewOscOk", "NewOscCancel"]);
  assert.deepEqual(await boxes(page), []);
  // Two separators: the conversion error when the edit is left, once for
  // each click, and the dialog stays open with the focus back in the edit;
  // Escape then cancels without a word.
  await selectEdit(page);
  await page.keyboard.type("1,2,3");
  for (let click = 0; click < 2; ++click) {
    await page.click("#NewOscOk");
    const shown = await boxes(page);
    assert.deepEqual(shown.map((b) => [b.text, b.error]), [["'1,2,3' is not a valid floating point value", true]]);
    assert.equal(await page.$eval("#DialogLayer", (e) => !e.hidden), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), "NewOscEdit");
  }
  await page.keyboard.press("Escape");
  await idle(page);
  assert.equal(await page.$eval("#DialogLayer", (e) => e.hidden), true);
  assert.equal(await stored(page), "");
  // Opened again: the same text, all of it selected.
  await page.click("#NewOscButton");
  assert.deepEqual(await editState(page), ["1,2,3", 0, 5, "NewOscEdit"]);
});

test("dialog: every showing has the focus in the edit with its whole text selected, whatever ended the last", async () => {
  const page = await newTab(env);
  const open = async () => {
    await page.click("#NewOscButton");
    await page.waitForSelector("#DialogLayer:not([hidden])");
  };
  const ok = { click: () => page.click("#NewOscOk"), enter: () => page.keyboard.press("Enter"),
               // Tab to OK, then Enter on it (the button's own).
               tabEnter: async () => { await page.keyboard.press("Tab"); await page.keyboard.press("Enter"); } };
  // [typed, how OK is given, message, text at the next showing]
  const rows = [
    ["3", "click", T.kAdded, "3"],
    ["12.25", "enter", T.kAdded, "12.25"],
    ["2", "click", T.kInTable, "2"],
    ["6.75", "tabEnter", T.kAdded, "6.75"],
    ["1.5", "tabEnter", T.kRange, "1.5"],
    ["7.25", "click", T.kAdded, "7.25"],
  ];
  await open();
  assert.deepEqual(await editState(page), ["0", 0, 1, "NewOscEdit"]);
  for (const [typed, via, message, next] of rows) {
    await page.keyboard.type(typed);
    await ok[via]();
    assert.deepEqual((await boxes(page)).map((b) => b.text), [message], typed);
    await open();
    assert.deepEqual(await editState(page), [next, 0, next.length, "NewOscEdit"], typed);
  }
  // Cancel and Escape end a showing too.
  await page.click("#NewOscCancel");
  await open();
  assert.deepEqual(await editState(page), ["7.25", 0, 4, "NewOscEdit"]);
  await page.keyboard.press("Escape");
  await open();
  assert.deepEqual(await editState(page), ["7.25", 0, 4, "NewOscEdit"]);
  assert.equal(await stored(page), floatHex(3, 12.25, 6.75, 7.25));
});

test("dialog: after the conversion error of Tab the focus is back in the edit, so Enter and Escape work", async () => {
  const page = await newTab(env);
  await page.click("#NewOscButton");
  await page.keyboard.type("1..5");
  await page.keyboard.press("Tab");
  assert.deepEqual((await boxes(page)).map((b) => [b.text, b.error]), [["'1..5' is not a valid floating point value", true]]);
  assert.equal(await page.evaluate(() => document.activeElement.id), "NewOscEdit");
  // Enter takes the text afresh: the same error, the dialog stays open.
  await page.keyboard.press("Enter");
  assert.deepEqual((await boxes(page)).map((b) => b.text), ["'1..5' is not a valid floating point value"]);
  assert.equal(await page.evaluate(() => document.activeElement.id), "NewOscEdit");
  // Corrected, the edit is left without a word; Escape from the edit cancels.
  await selectEdit(page);
  await page.keyboard.type("1.5");
  await page.keyboard.press("Tab");
  assert.deepEqual(await boxes(page), []);
  await chord(page, "Shift", "Tab");
  await page.keyboard.press("Escape");
  await idle(page);
  assert.equal(await page.$eval("#DialogLayer", (e) => e.hidden), true);
  assert.equal(await stored(page), "");
});

test("dialog: one click on OK or Cancel from an edit holding no number shows its error once; Cancel still cancels", async () => {
  const page = await newTab(env);
  const error = [["'1.2.3' is not a valid floating point value", true]];
  const dialogShown = () => page.$eval("#DialogLayer", (e) => !e.hidden);
  await page.click("#NewOscButton");
  await page.keyboard.type("1.2.3");
  for (let click = 0; click < 2; ++click) {
    await page.click("#NewOscOk");
    assert.deepEqual((await boxes(page)).map((b) => [b.text, b.error]), error);
    assert.equal(await dialogShown(), true);
  }
  // A click on the dialog's caption, which leaves the focus in the edit as a
  // title bar does: OK then reads the text afresh and says so again.
  await page.click("#NewOscForm .caption span");
  await page.click("#NewOscOk");
  assert.deepEqual((await boxes(page)).map((b) => [b.text, b.error]), error);
  await page.click("#NewOscEdit");
  await page.click("#NewOscCancel");
  assert.deepEqual((await boxes(page)).map((b) => [b.text, b.error]), error);
  assert.equal(await dialogShown(), false);
  assert.equal(await stored(page), "");
  // Shown again with the same text, the box closed by a click on its OK: the
  // same, one box for one click.
  await page.evaluate(() => { window.__answerByHand = true; });
  await page.click("#NewOscButton");
  await page.click("#NewOscCancel");
  await page.waitForSelector("#BoxLayer:not([hidden])");
  await page.click("#BoxOk");
  assert.deepEqual((await boxes(page)).map((b) => [b.text, b.error]), error);
  assert.equal(await dialogShown(), false);
  assert.deepEqual(page.errors, []);
});

test("dialog: a press that leaves a bad text clicks its button only with the first mouse button, wherever it is released", async () => {
  const page = await newTab(env);
  await page.evaluate(() => { window.__answerByHand = true; });
  const error = ["'1..2' is not a valid floating point value"];
  const dialogShown = () => page.$eval("#DialogLayer", (e) => !e.hidden);
  const centre = (selector) => page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  });
  const boxShown = (shown) => page.waitForSelector(shown ? "#BoxLayer:not([hidden])" : "#BoxLayer[hidden]");
  // The box that what was done raises, closed by a click on its OK; none
  // once the page is idle without one (then the next check says so).
  const closeBoxByClick = async () => {
    const shown = await page.evaluate(() => new Promise((resolve) => {
      const layer = document.getElementById("BoxLayer");
      const poll = setInterval(() => { if (!layer.hidden) { clearInterval(poll); resolve(true); } }, 10);
      window.lokraIdle().then(() => { clearInterval(poll); resolve(!layer.hidden); });
    }));
    if (shown) await page.click("#BoxOk");
  };
  // A right or middle press takes the focus from the edit as any press does,
  // so the text is reported; but it clicks nothing: Cancel does not cancel,
  // and the next OK, by Enter, reports the text again. A press of the first
  // button clicks its button once the box is closed, as the box took its
  // release: dragged off while the box is open, or released on the button
  // after the box was closed by Enter, it clicks once, no more.
  for (const [on, button, release] of [["#NewOscCancel", "right", "there"], ["#NewOscCancel", "middle", "there"],
                                       ["#NewOscOk", "right", "there"], ["#NewOscOk", "middle", "there"],
                                       ["#NewOscCancel", "left", "elsewhere"], ["#NewOscOk", "left", "elsewhere"],
                                       ["#NewOscCancel", "left", "after"], ["#NewOscOk", "left", "after"]]) {
    const row = `${button} on ${on}, released ${release}`;
    await page.click("#NewOscButton");
    await page.keyboard.type("1..2");
    // Whether the browser's own menu would open: the last listener's view.
    await page.evaluate(() => {
      if (!window.__menus) window.addEventListener("contextmenu", (e) => window.__menus.push(!e.defaultPrevented));
      window.__menus = [];
    });
    const [x, y] = await centre(on);
    await page.mouse.move(x, y);
    await page.mouse.down({ button });
    await boxShown(true);
    if (release === "elsewhere") await page.mouse.move(...(await centre("#NewOscEdit")), { steps: 4 });
    if (release === "after") {
      await page.keyboard.press("Enter");
      await boxShown(false);
    }
    await page.mouse.up({ button });
    if (release !== "after") await closeBoxByClick();
    assert.deepEqual((await boxes(page)).map((b) => b.text), error, row);
    // A right press opens no browser menu over the box either.
    assert.deepEqual(await page.evaluate(() => window.__menus), button === "right" ? [false] : [], row);
    const cancelled = button === "left" && on === "#NewOscCancel";
    assert.equal(await dialogShown(), !cancelled, row);
    if (cancelled) continue;
    // Enter reaches OK without leaving the edit: only a text not reported
    // just before is reported.
    assert.equal(await page.evaluate(() => document.activeElement.id), "NewOscEdit", row);
    await page.keyboard.press("Enter");
    await closeBoxByClick();
    assert.deepEqual((await boxes(page)).map((b) => b.text), error, row);
    assert.equal(await dialogShown(), true, row);
    await page.keyboard.press("Escape");
    await idle(page);
    assert.equal(await dialogShown(), false, row);
  }
  assert.equal(await stored(page), "");
  assert.deepEqual(page.errors, []);
});

// What a test opens over the window, each with a text that is no frequency:
// the dialog, Ctrl+F's box, and the error box of the dialog's text (for a
// test that answers boxes by hand).
function openers(page) {
  const open = {
    dialog: async () => {
      await page.click("#NewOscButton");
      await page.keyboard.type("1..2");
    },
    find: async () => {
      await ctrlF(page);
      await page.keyboard.type("-3");
    },
    box: async () => {
      await open.dialog();
      await page.keyboard.press("Tab");
      await page.waitForSelector("#BoxLayer:not([hidden])");
    },
  };
  return open;
}

test("a press beside the controls of a box, the dialog, Ctrl+F's box or the menu leaves the focus where it was", async () => {
  const page = await newTab(env);
  await pick(page, "CBoxCrystals", "33.0000");
  await page.evaluate(() => { window.__answerByHand = true; });
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.dataset.command || "");
  const shown = (id) => page.$eval(`#${id}`, (e) => !e.hidden);
  const open = { ...openers(page), menu: () => page.click("#PageMenuButton") };
  // Where a press lands: a caption, a text or label, the menu's margin, or
  // the window an open box blocks; and the key that must still work there.
  for (const [what, where, button, key, closes] of [
    ["box", "#BoxText", "left", "Enter", "BoxLayer"], ["box", "#BoxCaption", "left", "Enter", "BoxLayer"],
    ["box", "behind", "right", "Enter", "BoxLayer"], ["dialog", "#NewOscForm .caption span", "left", "Escape", "DialogLayer"],
    ["dialog", "#NewOscLabel1", "middle", "Escape", "DialogLayer"], ["find", "#FindBusBox .caption span", "left", "Escape", "FindLayer"],
    ["find", "behind", "left", "Escape", "FindLayer"], ["menu", "#PageMenu", "left", "Escape", "PageMenu"]]) {
    const row = `${button} press on ${where} of the ${what}`;
    await open[what]();
    const before = await focused();
    const [x, y] = where === "behind" ? [4, 380] : await page.$eval(where, (e) => {
      const r = e.getBoundingClientRect();
      return [r.x + 1, r.y + 2];
    });
    await page.mouse.move(x, y);
    await page.mouse.down({ button });
    await page.mouse.up({ button });
    assert.equal(await focused(), before, row);
    await page.keyboard.press(key);
    if (what === "box") assert.deepEqual((await boxes(page)).map((b) => b.text), ["'1..2' is not a valid floating point value"]);
    else await idle(page);
    assert.equal(await shown(closes), false, row);
    // The dialog under the box is closed as a user would.
    if (what === "box") await page.keyboard.press("Escape");
    await idle(page);
    assert.equal(await shown("DialogLayer"), false, row);
  }
  assert.deepEqual(page.errors, []);
});

test("Ctrl+C in an open message box copies the box's text, not the window's setting behind it", async () => {
  const page = await newTab(env);
  // With a bus entry picked, the window behind would copy its C lines.
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  await page.evaluate(() => { window.__answerByHand = true; });
  const boxOpen = () => page.waitForSelector("#BoxLayer:not([hidden])");
  for (const [what, open, text] of [
    ["the dialog's error", async () => {
      await page.click("#NewOscButton");
      await page.keyboard.type("1..2");
      await page.keyboard.press("Tab");
    }, "'1..2' is not a valid floating point value"],
    ["Ctrl+F's error", async () => {
      await ctrlF(page);
      await page.keyboard.type("-3");
      await page.keyboard.press("Enter");
    }, null],
    ["the About box", () => page.click("#BitBtn1"), T.kAboutText]]) {
    await open();
    await boxOpen();
    // A press on the text first, as a user who wants it would try.
    await page.click("#BoxText");
    await chord(page, "Control", "KeyC", { commands: ["Copy"] });
    const shown = await page.$eval("#BoxText", (e) => e.textContent);
    if (text !== null) assert.equal(shown, text, what);
    assert.deepEqual(await page.evaluate(() => window.__copied.splice(0)), [shown], what);
    // The box still takes its keys; the dialog or Ctrl+F's box behind it is
    // closed as a user would.
    await page.keyboard.press("Enter");
    await idle(page);
    await page.keyboard.press("Escape");
    await idle(page);
    assert.deepEqual(await page.evaluate(() => ["BoxLayer", "DialogLayer", "FindLayer"].filter((id) => !document.getElementById(id).hidden)), [], what);
  }
  // With no box open, Ctrl+C copies the setting again.
  await page.focus("#CBoxBus");
  await chord(page, "Control", "KeyC", { commands: ["Copy"] });
  assert.match((await page.evaluate(() => window.__copied.splice(0)))[0], /^#define LOKRA_SYNR +0x44U /m);
  await idle(page);
  assert.deepEqual(page.errors, []);
});

test("text dragged onto the dialog's or Ctrl+F's edit is the edit's; a file or text anywhere else is taken by the page", async () => {
  const page = await newTab(env);
  // Whether the page takes a drag over a place (then the browser drops
  // nothing there itself).
  const dragOver = (selector, kind) => page.evaluate((selector, kind) => {
    const data = new DataTransfer();
    if (kind === "file") data.items.add(new File([new Uint8Array([0, 0, 64, 64])], "myosc.cfg"));
    else data.setData("text/plain", "12.5");
    const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
    document.querySelector(selector).dispatchEvent(over);
    return over.defaultPrevented ? "the page's" : "the edit's";
  }, selector, kind);
  const open = openers(page);
  await pick(page, "CBoxCrystals", "16.0000");
  await page.evaluate(() => { window.__answerByHand = true; });
  for (const [what, rows] of [
    ["dialog", [["#NewOscEdit", "text", "the edit's"], ["#NewOscEdit", "file", "the page's"], ["#NewOscLabel1", "text", "the page's"]]],
    ["find", [["#BusEdit", "text", "the edit's"], ["#BusEdit", "file", "the page's"]]],
    // The edit behind an error box is no place to drop on.
    ["box", [["#NewOscEdit", "text", "the page's"]]]]) {
    await open[what]();
    for (const [selector, kind, taken] of rows) assert.equal(await dragOver(selector, kind), taken, `${kind} on ${selector} of the ${what}`);
    if (what === "box") {
      await page.click("#BoxOk");
      await idle(page);
      await page.evaluate(() => { window.__boxes = []; });
    }
    await page.keyboard.press("Escape");
    await idle(page);
  }
  // Chromium can drop for real: the text lands in the edit.
  if (BROWSER === "chromium") {
    await page.click("#NewOscButton");
    const devtools = await page.createCDPSession();
    const [x, y] = await page.$eval("#NewOscEdit", (e) => {
      const r = e.getBoundingClientRect();
      return [r.x + r.width - 4, r.y + r.height / 2];
    });
    const data = { items: [{ mimeType: "text/plain", data: "12.5" }], dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"]) await devtools.send("Input.dispatchDragEvent", { type, x, y, data });
    await idle(page);
    assert.match(await page.$eval("#NewOscEdit", (e) => e.value), /12\.5$/);
    await page.keyboard.press("Escape");
  }
  await idle(page);
  assert.deepEqual(page.errors, []);
});

test("over the dialog, Ctrl+F's box or a box, the menu keys open an edit's own menu, none on a button, never the page's", async () => {
  const page = await newTab(env);
  await pick(page, "CBoxCrystals", "16.0000");
  await page.evaluate(() => {
    window.__answerByHand = true;
    // Whether the browser's own menu would open: the last listener's view.
    window.__menus = [];
    window.addEventListener("contextmenu", (e) => window.__menus.push([e.target.id, !e.defaultPrevented]));
  });
  const open = openers(page);
  const keys = { "menu key": () => page.keyboard.press("ContextMenu"), "Shift+F10": () => chord(page, "Shift", "F10") };
  for (const [what, focus, layer] of [["dialog", "NewOscEdit", "DialogLayer"], ["dialog", "NewOscCancel", "DialogLayer"],
                                      ["find", "BusEdit", "FindLayer"], ["find", "FindOk", "FindLayer"], ["box", "BoxOk", "BoxLayer"]]) {
    // WebDriver BiDi has no menu key to press.
    for (const key of BROWSER === "chromium" ? ["menu key", "Shift+F10"] : ["Shift+F10"]) {
      const row = `${key} on ${focus} of the ${what}`;
      await open[what]();
      // A valid text, so that leaving the edit for a button shows no box.
      if (what !== "box" && focus !== "NewOscEdit" && focus !== "BusEdit") {
        await page.$eval(what === "dialog" ? "#NewOscEdit" : "#BusEdit", (e) => { e.value = "12"; });
        await page.focus(`#${focus}`);
      }
      await keys[key]();
      // (An open box holds the page busy until it is answered.)
      if (what !== "box") await idle(page);
      assert.equal(await page.$eval("#PageMenu", (e) => e.hidden), true, row);
      assert.equal(await page.evaluate(() => document.activeElement.id), focus, row);
      assert.equal(await page.$eval(`#${layer}`, (e) => e.hidden), false, row);
      // Headless Firefox raises no menu from a key (under X it opens the
      // edit's and none on a button, as Chromium does).
      const edit = focus.endsWith("Edit");
      assert.deepEqual(await page.evaluate(() => window.__menus.splice(0)), BROWSER === "chromium" ? [[focus, edit]] : [], row);
      // Closed as a user would: the box, then what it is over.
      if (what === "box") {
        await page.keyboard.press("Enter");
        await idle(page);
        await page.evaluate(() => { window.__boxes = []; });
      }
      await page.keyboard.press("Escape");
      await idle(page);
      assert.deepEqual(await page.evaluate(() => ["BoxLayer", "DialogLayer", "FindLayer"].filter((id) => !document.getElementById(id).hidden)), [], row);
    }
  }
  assert.deepEqual(page.errors, []);
});

const ctrlS = async (page) => {
  await chord(page, "Control", "KeyS");
};

test("a stored user file that is not whole hex bytes: nothing loaded, every add and Ctrl+S refused, the text kept", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-dl-"));
  const page = await newTab(env, { contextOptions: { downloadBehavior: { policy: "allow", downloadPath: dir } } });
  for (const foreign of ["00004040 ", "0000404", "zz004040", "zz00a040q", "3.0"]) {
    await setStored(page, foreign);
    await page.reload();
    await waitReady(page);
    await page.click("#IntegerCheckBox input");
    await idle(page);
    assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane", "--catalogue"));
    const refused = (await addOscillator(page, "9.5")).shown;
    assert.equal(refused.length, 1, foreign);
    assert.match(refused[0], new RegExp(`^Frequency not added: the user oscillator file kept in this browser's storage is ` +
                                        `${foreign.length} characters of text that are no whole number of hex bytes`), foreign);
    // Saved, it would be some other file: refused in the same words.
    await ctrlS(page);
    assert.deepEqual((await boxes(page)).map((b) => b.text),
                     [`myosc.cfg not saved: the user oscillator file kept in this browser's storage is ${foreign.length} ` +
                      "characters of text that are no whole number of hex bytes, so it is not a file of frequencies this " +
                      "page wrote. Nothing was downloaded."], foreign);
    assert.equal(await stored(page), foreign);
  }
  // A download would have begun before the box.
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(fs.readdirSync(dir), []);
  fs.rmSync(dir, { recursive: true });
  assert.deepEqual(page.errors, []);
});

// A file dropped on the page, as a file manager hands it over.
async function drop(page, hex, { name = "myosc.cfg", restarts = true } = {}) {
  const reloaded = restarts ? page.waitForNavigation() : null;
  await page.evaluate((hex, name) => {
    const bytes = new Uint8Array(hex.match(/../g)?.map((h) => parseInt(h, 16)) || []);
    const data = new DataTransfer();
    data.items.add(new File([bytes], name));
    const target = document.getElementById("MainForm");
    target.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, hex, name);
  return reloaded;
}

test("a stored record that is no text, or text that is no bytes: OK, Ctrl+S and a drop say so, and store nothing over it", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-dl-"));
  const page = await newTab(env, { contextOptions: { downloadBehavior: { policy: "allow", downloadPath: dir } } });
  // The record as another program or a hand edit may leave it, made in the
  // page; read back as its kind and contents.
  const record = (make) => page.evaluate((make) => new Promise((resolve, reject) => {
    const open = indexedDB.open("lokracalc", 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const t = db.transaction("files", make ? "readwrite" : "readonly");
      const request = make ? t.objectStore("files").put({ number: 42, bytes: new Uint8Array([0, 0, 64, 64]), list: [3] }[make], "myosc.cfg") : t.objectStore("files").get("myosc.cfg");
      t.oncomplete = () => {
        db.close();
        resolve(make ? null : [Object.prototype.toString.call(request.result), String(request.result)]);
      };
    };
  }), make);
  const noText = (kind) => `the user oscillator file it keeps is no text (${kind}), so it is no file this page wrote`;
  for (const [make, kind] of [["number", "Number"], ["bytes", "Uint8Array"], ["list", "Array"]]) {
    await record(make);
    const kept = await record();
    await page.reload();
    await waitReady(page);
    await page.click("#IntegerCheckBox input");
    await idle(page);
    assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane", "--catalogue"));
    assert.deepEqual((await addOscillator(page, "9.5")).shown, [`Cannot add the frequency to this browser's storage: ${noText(kind)}`]);
    await ctrlS(page);
    assert.deepEqual((await boxes(page)).map((b) => b.text),
                     [`myosc.cfg not saved (nothing was downloaded): this browser's storage cannot be read: ${noText(kind)}`]);
    await drop(page, floatHex(6), { restarts: false });
    assert.deepEqual((await boxes(page)).map((b) => b.text), [`Cannot keep myosc.cfg in this browser's storage: ${noText(kind)}`]);
    assert.deepEqual(await record(), kept, kind);
  }
  // A text that is no bytes is asked about as what it is before a drop replaces it.
  await setStored(page, "zz00a040q");
  await page.evaluate(() => { window.__answer = false; });
  await drop(page, floatHex(6), { restarts: false });
  assert.deepEqual((await boxes(page)).map((b) => b.text),
                   ["Replace the user oscillator file kept in this browser (9 characters of text that are no whole number of " +
                    "hex bytes) with myosc.cfg (4 bytes)?"]);
  assert.equal(await stored(page), "zz00a040q");
  await new Promise((r) => setTimeout(r, 300));  // a download would have begun by now
  assert.deepEqual(fs.readdirSync(dir), []);
  fs.rmSync(dir, { recursive: true });
  assert.deepEqual(page.errors, []);
});

test("a dropped myosc.cfg: loaded by the file's rules after the restart; replacing asks first", async () => {
  const page = await newTab(env);
  // Three values and two stray bytes: the stray bytes are no value.
  const file = floatHex(4.5, 20.25, 7.3728) + "abcd";
  await drop(page, file);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  assert.equal(await stored(page), file);
  await page.click("#IntegerCheckBox input");
  await idle(page);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-"));
  fs.writeFileSync(path.join(dir, "myosc.cfg"), Buffer.from(file, "hex"));
  const want = nativeList("oscillators", "--family", "corvane", "--catalogue", "--user-file", path.join(dir, "myosc.cfg"));
  assert.deepEqual(await entries(page, "CBoxCrystals"), want);
  assert.deepEqual(want.slice(-3), ["4.5000", "20.2500", "7.3728"]);
  // An append refuses a file with stray bytes and leaves it as it is, as on the desktop.
  const refused = (await addOscillator(page, "9.5")).shown;
  assert.equal(refused.length, 1);
  assert.match(refused[0], /^Frequency not added: the user oscillator file kept in this browser's storage ends in 2 stray bytes \(14 bytes/);
  assert.equal(await stored(page), file);

  // Another file over a stored one: Cancel keeps what is stored.
  await page.evaluate(() => { window.__answer = false; });
  await drop(page, floatHex(6), { restarts: false });
  const asked = await boxes(page);
  assert.equal(asked.length, 1);
  assert.match(asked[0].text, /^Replace the user oscillator file kept in this browser/);
  assert.equal(await stored(page), file);
  // OK replaces it. A value this program never writes (1 MHz) is loaded as
  // the desktop loads it, and refuses every add, naming the storage too.
  await page.evaluate(() => { window.__answer = true; });
  const foreign = floatHex(4.5, 1);
  await drop(page, foreign);
  await waitReady(page);
  assert.equal(await stored(page), foreign);
  assert.deepEqual((await addOscillator(page, "9.5")).shown,
                   ["Frequency not added: the user oscillator file kept in this browser's storage holds 1 as value 2 (bytes " +
                    "00 00 80 3F), and this program writes only frequencies from 2 to 50 MHz, so it may not be a file of " +
                    "frequencies at all. Nothing was written to it."]);
  assert.equal(await stored(page), foreign);
  fs.rmSync(dir, { recursive: true });
});

test("a dropped file of 100 values takes no more, as on the desktop", async () => {
  const page = await newTab(env);
  const full = floatHex(...Array.from({ length: 100 }, (_, i) => 20.5 + i / 64));
  await drop(page, full);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  assert.deepEqual((await addOscillator(page, "7.77")).shown, [T.kFull]);
  assert.equal(await stored(page), full);
});

test("the stored file as a download (Ctrl+S and the page's menu), byte for byte", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-dl-"));
  const page = await newTab(env, { contextOptions: { downloadBehavior: { policy: "allow", downloadPath: dir } } });
  await ctrlS(page);
  assert.deepEqual((await boxes(page)).map((b) => b.text), ["No oscillator frequencies have been added in this browser yet."]);
  assert.deepEqual((await addOscillator(page, "3")).shown, [T.kAdded]);
  const saved = async () => {
    const file = path.join(dir, "myosc.cfg");
    // Complete once no partial file is left beside it (Firefox writes one).
    const done = () => fs.existsSync(file) && fs.statSync(file).size > 0 && fs.readdirSync(dir).length === 1;
    for (let i = 0; i < 100 && !done(); ++i) await new Promise((r) => setTimeout(r, 50));
    const bytes = fs.readFileSync(file).toString("hex");
    fs.rmSync(file);
    return bytes;
  };
  await ctrlS(page);
  assert.equal(await saved(), floatHex(3));
  await page.click("#MainForm .client", { button: "right", offset: { x: 100, y: 250 } });
  await page.click('#PageMenu button[data-command="download"]');
  assert.equal(await saved(), floatHex(3));
  fs.rmSync(dir, { recursive: true });
});

test("Ctrl+C copies the shown setting as C lines, a selection on the page as it is, nothing with no bus entry", async () => {
  const page = await newTab(env);
  // What each copy put on the clipboard; Chromium's clipboard is read back too.
  const readBack = BROWSER === "chromium";
  if (readBack) await page.context.overridePermissions(env.url, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  if (readBack) await page.evaluate(() => navigator.clipboard.writeText("untouched"));
  const copy = async () => {
    await chord(page, "Control", "KeyC", { commands: ["Copy"] });
    const copied = await page.evaluate(() => window.__copied.splice(0));
    assert.equal(copied.length, 1);
    if (readBack && copied[0] !== "") assert.equal(await clipboard(), copied[0]);
    return copied[0];
  };
  await page.focus("#CBoxCrystals");
  assert.equal(await copy(), "");
  if (readBack) assert.equal(await clipboard(), "untouched");
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  const text = await copy();
  assert.match(text, /^\/\* Lokra Calc: PLL register values, a fragment for a C header\./);
  for (const line of [/^#define LOKRA_SYNR +0x44U /m, /^#define LOKRA_REFDV +0x81U /m, /^#define LOKRA_POSTDIV +0x00U$/m,
                      /^#define LOKRA_FDIV +0x0FU$/m, /^ \* Oscillator: +16 MHz$/m])
    assert.match(text, line);
  // Signed as the web edition where the window signs as the window, with the
  // command that gives the same values.
  assert.match(text, /\n \* Made by: +Lokra Calc web edition \d[^,\n]*, Ctrl\+C\n/);
  assert.match(text, /\n \* Regenerate: +lokracalc-cli find --family corvane --osc 16 --bus 40 --export c\n/);
  // Text the user selected (a triple click on the caption at the foot) is
  // what Ctrl+C copies then.
  await page.click("#Label17", { count: 3 });
  assert.match(await copy(), /^Corvane \(Brisa, Tessel, Halden, Ormund\) Lokra calculator\s*$/);
  // The page's menu copies the C lines, selection or not.
  await page.click("#MainForm .client", { button: "right", offset: { x: 100, y: 250 } });
  await page.click('#PageMenu button[data-command="copy"]');
  assert.deepEqual(await page.evaluate(() => window.__copied.splice(0)), [text]);
  if (readBack) assert.equal(await clipboard(), text);
});

test("Ctrl+C's note: below the bus list for a moment, over the controls", async () => {
  const page = await newTab(env);
  const ctrlC = async () => {
    await chord(page, "Control", "KeyC", { commands: ["Copy"] });
    await idle(page);
  };
  const note = () => page.evaluate(() => {
    const e = document.getElementById("CopyNote");
    const r = e.getBoundingClientRect(), bus = document.getElementById("CBoxBus").getBoundingClientRect();
    return { text: e.hidden ? null : e.textContent, left: r.left - bus.left, gap: r.top - bus.bottom };
  });
  const layout = () => page.evaluate(() => [...document.querySelectorAll("#MainForm .client > *")]
    .filter((e) => e.id !== "CopyNote").map((e) => [e.id, JSON.stringify(e.getBoundingClientRect())]));
  await page.focus("#CBoxCrystals");
  await ctrlC();
  assert.equal((await note()).text, T.kNothingCopiedNote);
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  await page.focus("#CBoxBus");
  const before = await layout();
  await ctrlC();
  const shown = await note();
  assert.equal(shown.text, T.kCopiedNotePrefix + "40.00000 MHz");
  assert.equal(shown.left, 0);
  assert.ok(shown.gap > 0 && shown.gap <= 4, JSON.stringify(shown));
  assert.deepEqual(await layout(), before);
  assert.equal(await page.evaluate(() => document.activeElement.id), "CBoxBus");
  assert.deepEqual(await boxes(page), []);
  // Gone after a moment, and back at the next copy.
  await page.waitForFunction(() => document.getElementById("CopyNote").hidden, { timeout: 5000 });
  await ctrlC();
  assert.equal((await note()).text, T.kCopiedNotePrefix + "40.00000 MHz");
});

test("Ctrl+T and the page's menu: the clock tree beside the window, following every pick; Escape closes it", async () => {
  const page = await newTab(env, { width: 1400, height: 520 });
  const ctrlT = async () => {
    await chord(page, "Control", "KeyT");
    await idle(page);
  };
  const tree = () => page.evaluate(() => {
    const panel = document.getElementById("ClockTreePanel"), svg = panel.querySelector("svg");
    const r = panel.getBoundingClientRect(), main = document.getElementById("MainForm").getBoundingClientRect();
    const box = svg ? svg.getBBox() : null;
    return {
      shown: !panel.hidden && r.width > 0, width: r.width, text: panel.querySelector(".treebody").textContent,
      caption: document.getElementById("ClockTreeCaption").textContent,
      beside: r.left > main.right && r.top === main.top,
      drawn: box ? box.width > 400 && box.height > 100 : false,
      label: svg ? svg.getAttribute("aria-label") : null,
      focus: document.activeElement.id,
    };
  });
  const layout = () => page.evaluate(() => [...document.querySelectorAll("#MainForm .client > *")]
    .map((e) => [e.id, JSON.stringify(e.getBoundingClientRect())]));
  const before = await layout();
  await page.focus("#CBoxCrystals");
  await ctrlT();
  let shown = await tree();
  assert.deepEqual([shown.shown, shown.text, shown.caption, shown.beside, shown.focus],
                   [true, T.kNoClockTreeText, T.kClockTreeTitle, true, "CBoxCrystals"]);
  assert.ok(shown.width >= 200, `the text in a column ${shown.width} px wide`);
  // Every pick redraws it; the window's layout stays.
  await pick(page, "CBoxCrystals", "16.0000");
  assert.equal((await tree()).text, T.kNoClockTreeText);
  await pick(page, "CBoxBus", "40.00000");
  shown = await tree();
  assert.ok(shown.drawn, JSON.stringify(shown));
  assert.match(shown.text, /Oscillator\s*16\.0000 MHz/);
  assert.match(shown.text, /REFDV 0x81/);
  assert.match(shown.label, /^Corvane clock tree: oscillator 16.0000 MHz, bus 40.00000 MHz, every check passes$/);
  await pick(page, "CBoxBus", "24.00000");
  assert.match((await tree()).label, /bus 24.00000 MHz/);
  assert.deepEqual(await layout(), before);
  // Escape closes an open list first, then the clock tree; the focus stays.
  await page.click("#CBoxBus");
  await page.keyboard.press("Escape");
  await idle(page);
  assert.equal((await tree()).shown, true);
  await page.keyboard.press("Escape");
  await idle(page);
  shown = await tree();
  assert.deepEqual([shown.shown, shown.focus], [false, "CBoxBus"]);
  await pick(page, "CBoxBus", "40.00000");
  assert.match((await tree()).label, /bus 24.00000 MHz/);  // closed: not redrawn
  // The page's menu opens it with the setting shown now; its close box closes it.
  await page.click("#MainForm .client", { button: "right", offset: { x: 100, y: 250 } });
  await page.click('#PageMenu button[data-command="tree"]');
  await idle(page);
  shown = await tree();
  assert.deepEqual([shown.shown, shown.drawn], [true, true]);
  assert.match(shown.label, /bus 40.00000 MHz/);
  await page.click("#RadioButtonHalden");
  await idle(page);
  assert.equal((await tree()).text, T.kNoClockTreeText);
  await page.click("#ClockTreeClose");
  await idle(page);
  assert.equal((await tree()).shown, false);
  assert.deepEqual(await boxes(page), []);
  assert.deepEqual(page.errors, []);
});

test("the clock tree fits the browser's window: beside the window, below it, or scrolled in its panel, never too small", async () => {
  // [width, height, where, whether the picture scrolls sideways in the panel]
  for (const [width, height, beside, scrolls] of [[1700, 700, true, false], [1280, 720, false, false],
                                                  [390, 844, false, true]]) {
    const page = await newTab(env, { width, height });
    await pick(page, "CBoxCrystals", "16.0000");
    await pick(page, "CBoxBus", "40.00000");
    await page.focus("#CBoxBus");
    await chord(page, "Alt", "KeyT");
    await idle(page);
    const inView = (id) => page.evaluate((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return r.left >= 0 && r.right <= document.documentElement.clientWidth && r.top >= 0 && r.bottom <= innerHeight;
    }, id);
    const seen = await page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      const view = document.documentElement.clientWidth, svg = $("ClockTreeBody").querySelector("svg");
      const panel = $("ClockTreePanel").getBoundingClientRect(), main = $("MainForm").getBoundingClientRect();
      return {
        beside: panel.left >= main.right && panel.top === main.top,
        pageScrollsSideways: document.scrollingElement.scrollWidth > view,
        // The picture's text (12 units) against the window's (11 px).
        textPx: (svg.getBoundingClientRect().width / svg.viewBox.baseVal.width) * 12,
      };
    });
    Object.assign(seen, { panelInView: await inView("ClockTreePanel"), busInView: await inView("bus") });
    await page.$eval("#ClockTreeBody", (body) => { body.scrollLeft = 1e6; });
    seen.busInViewScrolled = await inView("bus");
    const want = { beside, panelInView: true, pageScrollsSideways: false, busInView: !scrolls, busInViewScrolled: true };
    assert.deepEqual({ ...seen, textPx: undefined }, { ...want, textPx: undefined }, `${width}x${height}`);
    assert.ok(seen.textPx >= 11, `${width}x${height}: ${seen.textPx} px`);
    // By keyboard alone: Tab's round reaches the picture while it scrolls,
    // and the arrow keys scroll it.
    await page.$eval("#ClockTreeBody", (body) => { body.scrollLeft = 0; });
    await page.focus("#PageMenuButton");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), scrolls ? "ClockTreeBody" : "CBoxCrystals");
    if (scrolls) {
      await page.keyboard.press("ArrowRight");
      await page.waitForFunction(() => document.getElementById("ClockTreeBody").scrollLeft > 0);
    }
    // Escape on the picture closes the panel and gives the focus to the bus list.
    await page.keyboard.press("Escape");
    await idle(page);
    assert.deepEqual(await page.evaluate(() => [document.getElementById("ClockTreePanel").hidden, document.activeElement.id]),
                     [true, scrolls ? "CBoxBus" : "CBoxCrystals"], `${width}x${height}`);
    await page.context.close();
  }
});

// Alt+T, since a browser keeps Ctrl+T for a new tab.
test("the clock tree under a decimal comma draws its figures with a comma; Alt+T opens it too", async () => {
  const page = await newTab(env, { locale: "de-DE", width: 1400, height: 520 });
  await pick(page, "CBoxCrystals", "16,0000");
  await pick(page, "CBoxBus", "40,00000");
  await page.focus("#CBoxBus");
  await chord(page, "Alt", "KeyT");
  await idle(page);
  assert.equal(await page.$eval("#ClockTreePanel", (e) => e.hidden), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), "CBoxBus");
  const text = await page.$eval("#ClockTreeBody", (e) => e.textContent);
  assert.match(text, /40,00000 MHz/);
  assert.match(text, /16,0000 MHz/);
  assert.doesNotMatch(text, /40\.00000/);
});

test("the page's menu downloads the configuration report of the shown setting, the one lokracalc-cli report writes", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-report-"));
  const page = await newTab(env, { contextOptions: { downloadBehavior: { policy: "allow", downloadPath: dir } } });
  const report = async () => {
    await page.click("#MainForm .client", { button: "right", offset: { x: 100, y: 250 } });
    await page.click('#PageMenu button[data-command="report"]');
    await idle(page);
  };
  await report();
  assert.equal(await page.$eval("#CopyNote", (e) => (e.hidden ? null : e.textContent)), T.kNothingReportedNote);
  await pick(page, "CBoxCrystals", "16.0000");
  await pick(page, "CBoxBus", "40.00000");
  await report();
  const file = path.join(dir, "lokracalc-report-corvane-16-40.html");
  const done = () => fs.existsSync(file) && fs.statSync(file).size > 0 && fs.readdirSync(dir).length === 1;
  for (let i = 0; i < 100 && !done(); ++i) await new Promise((r) => setTimeout(r, 50));
  const html = fs.readFileSync(file, "utf8");
  const version = native("--version").trim().split(" ").pop();
  // The command's report, but for who wrote it, how the setting was chosen,
  // and that the entry was picked, not requested: no request and no error,
  // in the page and in its C fragment.
  const expected = native("report", "--family", "corvane", "--osc", "16", "--bus", "40")
    .split(`lokracalc-cli ${version}`).join(`Lokra Calc web edition ${version}`)
    .split("window, the one the window shows: smallest SYNR, then REFDV").join(T.kReportChoice)
    .replace("Requested 40 MHz, reached 40.00000 MHz (0.000 ppm). ", "The 40.00000 MHz entry picked from the bus list. ")
    .replace(/<tr><td>Requested bus<\/td>.*?<\/tr>\n/, "")
    .replace(/<tr><td>Error<\/td>.*?<\/tr>\n/, "")
    .replace(" * Requested:   40 MHz bus clock\n", " * Picked:      the 40.00000 MHz entry of the bus list\n")
    .replace(" * Error:       0.000 ppm\n", "");
  assert.equal(html, expected);
  assert.doesNotMatch(html, /Requested/);
  assert.deepEqual(await boxes(page), []);
  fs.rmSync(dir, { recursive: true });
});

test("the page's files stay under 1 MiB in all", () => {
  let total = 0;
  for (const name of fs.readdirSync(PAGE_DIR)) total += fs.statSync(path.join(PAGE_DIR, name)).size;
  assert.ok(total < 1 << 20, `${total} bytes`);
});

test("the bus list with the mouse and the keyboard: open, pick, move, type to find", async () => {
  const page = await newTab(env);
  await pick(page, "CBoxCrystals", "16.0000");
  const list = await entries(page, "CBoxBus");
  const shown = () => page.$eval("#CBoxBus", (e) => [e.selectedIndex, e.querySelector(".dd-text").textContent]);
  await page.click("#CBoxBus");
  assert.equal(await page.$eval("#CBoxBus + .dd-popup", (e) => !e.hidden), true);
  // Sixteen rows in view, the first entries at the top.
  assert.deepEqual(await page.$$eval("#CBoxBus + .dd-popup .dd-row", (r) => r.slice(0, 16).map((e) => e.textContent)), list.slice(0, 16));
  await page.click("#CBoxBus + .dd-popup .dd-row:nth-child(3)");
  await idle(page);
  assert.deepEqual(await shown(), [2, list[2]]);
  assert.equal(await page.$eval("#CBoxBus + .dd-popup", (e) => e.hidden), true);
  assert.notEqual((await fields(page))[0], "");
  // Closed: each arrow key picks, with all the pick's effects.
  await page.keyboard.press("ArrowDown");
  await idle(page);
  assert.deepEqual(await shown(), [3, list[3]]);
  await page.keyboard.press("End");
  await idle(page);
  assert.deepEqual(await shown(), [list.length - 1, list[list.length - 1]]);
  // Typing picks the next entry beginning with the typed text.
  await page.keyboard.type("40.0");
  await idle(page);
  assert.deepEqual(await shown(), [list.indexOf("40.00000"), "40.00000"]);
  assert.deepEqual(await fields(page), ["0x44", "0x81", "0x00", "80.00", "8.00", "182.00", "0x0F"]);
  // Open, move, Enter.
  await chord(page, "Alt", "ArrowDown");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  await idle(page);
  assert.deepEqual(await shown(), [list.indexOf("40.00000") - 1, list[list.indexOf("40.00000") - 1]]);
  // The entries below 1 MHz picked on the way raised their notes, no error.
  assert.ok((await boxes(page)).every((b) => b.text === T.kNvmNote));
});

test("the oscillator list by mouse: a pick of the shown entry runs the pick again, notes and all", async () => {
  const page = await newTab(env);
  for (let i = 0; i < 2; ++i) {
    await page.click("#CBoxCrystals");
    await page.click("#CBoxCrystals + .dd-popup .dd-row:nth-child(2)");
    const shown = await boxes(page);
    assert.deepEqual(shown.map((b) => [b.text, b.disabled]), [[T.kOscRangeNote, ["CBoxCrystals"]]]);
    assert.equal(await page.$eval("#CBoxCrystals .dd-text", (e) => e.textContent), "3.0000");
    assert.equal((await entries(page, "CBoxBus")).length,
                 native("settings", "--family", "corvane", "--osc", "3", "--format", "csv").trim().split("\n").length - 1);
  }
});

test("opened straight from the folder (file://), without a server", async () => {
  const context = await env.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto("file://" + path.join(PAGE_DIR, "index.html"));
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 10000 });
  assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane"));
  await context.close();
});

const ctrlF = async (page) => {
  await chord(page, "Control", "KeyF");
};
const findOpen = (page) => page.$eval("#FindLayer", (e) => !e.hidden);
// What the command line says of a --bus text it refuses, after "--bus: ".
const cliRefusal = (text) => {
  const r = spawnSync(NATIVE, ["find", "--family", "corvane", "--osc", "16", "--bus", text], { encoding: "utf8" });
  assert.equal(r.status, 2, text);
  // The reason is the first line; the second points to the command's help.
  return r.stderr.split("\n")[0].replace(/^lokracalc-cli: --bus: /, "");
};

test("Ctrl+F picks the bus entry nearest to a typed frequency, as find does; errors keep the box open", async () => {
  const page = await newTab(env);
  // Nothing to find while the bus list is empty.
  await ctrlF(page);
  assert.equal(await findOpen(page), false);
  // 0.50149596 lies exactly between the 16 MHz entries 0.50142 and 0.50157:
  // the lower is taken. 1e30 cannot be typed (the key rule drops the e) but
  // can be pasted.
  for (const [osc, typed, pasted] of [["33", "40"], ["33", "24.1"], ["33", "0.5156"], ["33", "0.515625"], ["33", "1000"],
                                      ["33", "1e30", true], ["33", "7.999999"], ["16", "0.50149596"]]) {
    await pick(page, "CBoxCrystals", `${osc}.0000`);
    await ctrlF(page);
    assert.equal(await findOpen(page), true);
    if (pasted) await page.$eval("#BusEdit", (e, t) => { e.value = t; }, typed);
    else await page.keyboard.type(typed);
    await page.keyboard.press("Enter");
    const shown = await boxes(page);
    assert.equal(await findOpen(page), false);
    const [text, focused] = await page.$eval("#CBoxBus", (e) => [e.querySelector(".dd-text").textContent,
                                                                  document.activeElement === e]);
    // The entry that the command line's find reaches from the same request;
    // the box picks the nearest entry even beyond the list's ends, which find
    // only answers when asked to.
    const achieved = native("find", "--family", "corvane", "--osc", osc, "--bus", typed, "--allow-out-of-range")
      .match(/^achieved: +(\S+)/m)[1];
    assert.equal(text, achieved, typed);
    assert.ok(focused);
    // The pick's own effects: its fields, and its notes below 1 MHz.
    const index = (await entries(page, "CBoxBus")).indexOf(achieved);
    const row = native("settings", "--family", "corvane", "--osc", osc, "--format", "csv").split("\n")[index + 1].split(",");
    assert.deepEqual(await fields(page), row.slice(2, 9), typed);
    assert.deepEqual(shown.map((b) => b.text), row[8] === "N/A" ? [T.kNvmNote] : [], typed);
    if (typed === "0.50149596") assert.equal(text, "0.50142");
  }
  const before = await fields(page);
  // What is typed is what the box holds and what OK reads, never less (a
  // dropped "-" would find 3 MHz for a typed -3). No number: the conversion
  // error; no frequency (the command line's rule, in its words): refused too.
  // The box stays open with the text; Escape cancels.
  for (const [typed, message, press] of [["4..0", "'4..0' is not a valid floating point value", "Enter"],
                                         ["4 MHz", "'4 MHz' is not a valid floating point value", "click"],
                                         ["0", cliRefusal("0"), "Enter"], ["-3", cliRefusal("-3"), "click"],
                                         ["-3", cliRefusal("-3"), "Enter"], ["-0", cliRefusal("-0"), "Enter"],
                                         ["1e39", cliRefusal("1e39"), "Enter"]]) {
    await ctrlF(page);
    await page.keyboard.type(typed);
    if (press === "click") await page.click("#FindOk");
    else await page.keyboard.press("Enter");
    assert.deepEqual((await boxes(page)).map((b) => [b.text, b.error]), [[message, true]], typed);
    assert.equal(await findOpen(page), true);
    assert.equal(await page.$eval("#BusEdit", (e) => e.value), typed);
    // Back where the box found it.
    assert.equal(await page.evaluate(() => document.activeElement.id), press === "click" ? "FindOk" : "BusEdit");
    await page.keyboard.press("Escape");
    await idle(page);
    assert.equal(await findOpen(page), false);
    assert.deepEqual(await fields(page), before, typed);
  }
  assert.equal(cliRefusal("-3"), "'-3' is not a frequency (a finite number of MHz above 0)");
});

test("Ctrl+F under a decimal comma: either key types the comma", async () => {
  const page = await newTab(env, { locale: "de-DE" });
  await pick(page, "CBoxCrystals", "16,0000");
  await ctrlF(page);
  await page.keyboard.type("39.5");
  assert.equal(await page.$eval("#BusEdit", (e) => e.value), "39,5");
  await page.keyboard.press("Enter");
  assert.deepEqual(await boxes(page), []);
  const achieved = native("find", "--family", "corvane", "--osc", "16", "--bus", "39.5").match(/^achieved: +(\S+)/m)[1];
  assert.equal(await page.$eval("#CBoxBus .dd-text", (e) => e.textContent), achieved.replace(".", ","));
});

test("the browser's storage: two tabs append to the one file; a refused write is reported, nothing changes", async () => {
  const first = await newTab(env);
  // A second tab of the same browser, started before the first one adds.
  const second = await newTab(env, { context: first.context });
  // A tab in the background runs its timers late: each is brought forward.
  await first.bringToFront();
  assert.deepEqual((await addOscillator(first, "3")).shown, [T.kAdded]);
  await second.bringToFront();
  assert.deepEqual((await addOscillator(second, "7.77")).shown, [T.kAdded]);
  assert.equal(await stored(first), floatHex(3, 7.77));
  // Storage full or switched off: the add fails, and says why.
  await second.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };
  });
  const refused = await addOscillator(second, "8.88");
  assert.deepEqual(refused.shown, ["Cannot add the frequency to this browser's storage: The quota has been exceeded."]);
  assert.equal(await stored(first), floatHex(3, 7.77));
  // The user clears the site's data while the page is open (the browser
  // closes the page's connection; Chromium's DevTools protocol can do it):
  // the next add starts a new file.
  if (BROWSER === "chromium") {
    await first.bringToFront();
    const devtools = await first.createCDPSession();
    await devtools.send("Storage.clearDataForOrigin", { origin: env.origin, storageTypes: "all" });
    assert.deepEqual((await addOscillator(first, "9.25")).shown, [T.kAdded]);
    assert.equal(await stored(first), floatHex(9.25));
  }
});

test("a user file that an earlier version of the page kept in localStorage is taken over at the start", async () => {
  const page = await newTab(env);
  await page.evaluate((hex) => localStorage.setItem("lokracalc:myosc.cfg", hex), floatHex(4.5, 20.25));
  await page.reload();
  await waitReady(page);
  await page.click("#IntegerCheckBox input");
  await idle(page);
  assert.deepEqual((await entries(page, "CBoxCrystals")).slice(-2), ["4.5000", "20.2500"]);
  assert.equal(await stored(page), floatHex(4.5, 20.25));
  assert.equal(await page.evaluate(() => localStorage.getItem("lokracalc:myosc.cfg")), null);
  assert.deepEqual((await addOscillator(page, "20.25")).shown, [T.kDefined]);
});

test("the browser's storage switched off: the page starts without a user file, and OK says why it adds none", async () => {
  const page = await newTab(env, { init: () => {
    const denied = () => new DOMException("The operation is insecure.", "SecurityError");
    LockManager.prototype.request = () => Promise.reject(denied());
    IDBFactory.prototype.open = () => { throw denied(); };
    Storage.prototype.getItem = () => { throw denied(); };
  } });
  await page.click("#IntegerCheckBox input");
  await idle(page);
  assert.deepEqual(await entries(page, "CBoxCrystals"), nativeList("oscillators", "--family", "corvane", "--catalogue"));
  assert.deepEqual((await addOscillator(page, "9.5")).shown,
                   ["Cannot add the frequency to this browser's storage: The operation is insecure."]);
  await ctrlS(page);
  assert.deepEqual((await boxes(page)).map((b) => b.text),
                   ["myosc.cfg not saved (nothing was downloaded): this browser's storage cannot be read: The operation is insecure."]);
  assert.deepEqual(page.errors, []);
});

// In the page: the dialog opened by its button with `typed` in its edit, then
// its OK button clicked at the time `at` (Date.now()), to the millisecond;
// resolves with the texts of the boxes that OK showed.
async function pressOkAt(typed, at) {
  document.getElementById("NewOscButton").click();
  await window.lokraIdle();
  document.getElementById("NewOscEdit").value = typed;
  await new Promise((r) => setTimeout(r, Math.max(0, at - Date.now() - 3)));
  while (Date.now() < at);
  document.getElementById("NewOscOk").click();
  await window.lokraIdle();
  return window.__boxes.splice(0).map((b) => b.text);
}

test("two windows pressing OK at the same instant: no value lost, every \"added\" true, a shared value added once", async () => {
  // Two windows of one browser (both in view, so neither runs its timers late).
  const pages = [await newTab(env, { pageOptions: { type: "window" } })];
  pages.push(await newTab(env, { context: pages[0].context, pageOptions: { type: "window" } }));
  // Odd 64ths: exact floats, none in the crystal table, each fits the edit.
  const value = (base, round) => String(base + (2 * round + 1) / 64);
  const typed = [], added = [], refused = [];
  for (let round = 0; round < 50; ++round) {
    // Every fifth round both type the same value, which one of them must
    // then be told is "allready defined".
    const pair = [value(20, round), round % 5 === 4 ? value(20, round) : value(30, round)];
    const at = Date.now() + 40;
    const shown = await Promise.all(pages.map((page, k) => page.evaluate(pressOkAt, pair[k], at)));
    pair.forEach((text, k) => {
      typed.push(Math.fround(Number(text)));
      if (shown[k].join() === T.kAdded) added.push(Math.fround(Number(text)));
      else refused.push({ round, text, shown: shown[k] });
    });
  }
  const bytes = Buffer.from(await stored(pages[0]), "hex");
  const kept = Array.from({ length: bytes.length / 4 }, (_, i) => bytes.readFloatLE(4 * i));
  const without = (list, taken) => {
    const rest = [...list];
    for (const v of taken) if (rest.includes(v)) rest.splice(rest.indexOf(v), 1);
    return rest;
  };
  const distinct = [...new Set(typed)];
  assert.deepEqual({ lost: without(distinct, kept), keptTwice: without(kept, distinct), falselyAdded: without(added, kept) },
                   { lost: [], keptTwice: [], falselyAdded: [] });
  // The ten shared values: each added once, and "allready defined" for the other.
  assert.deepEqual(refused.map((r) => [r.round % 5, r.shown]), Array(10).fill([4, [T.kDefined]]));
  for (const page of pages) assert.deepEqual(page.errors, []);
});

// ---- the planner ---------------------------------------------------------
const planner = (page) => page.evaluate(() => {
  const panel = document.getElementById("PlannerPanel"), r = panel.getBoundingClientRect();
  const main = document.getElementById("MainForm").getBoundingClientRect();
  const rows = [...panel.querySelectorAll("#PlannerSettings tbody tr")];
  const svg = panel.querySelector("#PlannerTreeBody svg");
  return {
    shown: !panel.hidden && r.width > 0,
    beside: r.left > main.right && r.top === main.top, below: r.top > main.bottom,
    answer: document.getElementById("PlannerAnswer").textContent.split("\n"),
    rows: rows.map((tr) => [...tr.cells].map((td) => td.textContent)),
    red: rows.map((tr) => tr.cells[6].classList.contains("warn")),
    chosen: rows.findIndex((tr) => tr.classList.contains("on")),
    tree: svg ? svg.getAttribute("aria-label") : document.getElementById("PlannerTreeBody").textContent,
    status: document.getElementById("PlannerStatus").textContent,
    focus: document.activeElement.id,
  };
});
// A planner field emptied, then typed into as a user types.
async function typeInto(page, id, text) {
  await page.$eval(`#${id}`, (e) => { e.value = ""; });
  await page.focus(`#${id}`);
  await page.keyboard.type(text);
}
async function openPlanner(page, how) {
  if (how === "menu") {
    await page.click("#MainForm .client", { button: "right", offset: { x: 100, y: 250 } });
    await page.click('#PageMenu button[data-command="planner"]');
  } else await chord(page, how, "KeyL");
  await idle(page);
}
async function ask(page, family, osc, bus) {
  await page.select("#PlannerFamily", family);
  await typeInto(page, "PlannerOsc", osc);
  await typeInto(page, "PlannerBus", bus);
  await page.keyboard.press("Enter");
  await idle(page);
  return planner(page);
}
// What find says of a question: its lines as "name: value", its standard
// error's lines and its exit status.
function nativeFind(...args) {
  const r = spawnSync(NATIVE, ["find", ...args], { encoding: "utf8", cwd: os.tmpdir() });
  const said = Object.fromEntries(r.stdout.split("\n").filter(Boolean).map((l) => l.split(/: +/)));
  return { said, errors: r.stderr.split("\n").filter(Boolean), status: r.status };
}
// The settings at a bus frequency, as settings --all lists them, in the
// planner's first seven columns.
const nativeAtBus = (family, osc, bus) => native("settings", "--family", family, "--osc", osc, "--all", "--format", "csv")
  .split("\n").slice(1).map((l) => l.split(",")).filter((r) => r[1] === bus).map((r) => r.slice(2, 9));
const mainWindow = async (page) => [await fields(page), await entries(page, "CBoxCrystals"), await entries(page, "CBoxBus"),
  await page.$eval("#CBoxCrystals .dd-text", (e) => e.textContent), await page.$eval("#CBoxBus .dd-text", (e) => e.textContent)];

test("the planner: the worked examples in find's words and rows, by Ctrl+L, Alt+L and the menu; the window unchanged", async () => {
  const page = await newTab(env, { width: 1400, height: 700 });
  await pick(page, "CBoxCrystals", "8.0000");
  await pick(page, "CBoxBus", "32.00000");
  const before = await mainWindow(page);
  // [how it opens, family, oscillator, bus, what the issue's worked example shows]
  for (const [how, family, osc, bus, first] of [["Control", "corvane", "16", "40", ["0x44", "0x81", "0x00"]],
                                                  ["Alt", "corvane", "2.2", "2.2", ["0x07", "0x40", "0x04"]],
                                                  ["menu", "halden", "12", "48", null],
                                                  ["Alt", "corvane", "16", "39.5", null],
                                                  // 1 MHz on Halden, an oscillator in no list, out of reach above and below
                                                  ["Control", "halden", "1", "1", null],
                                                  ["Control", "corvane", "13.5", "27.3", null],
                                                  ["Control", "halden", "3.6864", "1000", null],
                                                  ["Control", "corvane", "16", "0.001", null]]) {
    await openPlanner(page, how);
    assert.equal((await planner(page)).focus, "PlannerBus", how);
    const shown = await ask(page, family, osc, bus);
    assert.ok(shown.shown && shown.beside, JSON.stringify(shown));
    const found = nativeFind("--family", family, "--osc", osc, "--bus", bus);
    // find's notes: the oscillator's as the window words them, the reach note as it is.
    const notes = found.errors.filter((l) => l.startsWith("note: ")).map((l) => l.slice(6))
      .map((l) => (l.startsWith("NOTE: ") ? "Note: " + l : l));
    if (found.status !== 0) {
      // Refused: find's reason, no list, no picture.
      assert.deepEqual(shown.answer, [T.kNotPlannedPrefix + found.errors.at(-1).replace(/^lokracalc-cli: find: /, ""), ...notes]);
      assert.deepEqual([shown.rows, shown.tree], [[], T.kNoPlannedTreeText]);
      continue;
    }
    const { said } = found;
    assert.match(shown.answer[0], new RegExp(`^Nearest: ${said.achieved.replace(".", "\\.")} MHz, error ${said.error_ppm} ppm \\(`));
    assert.equal(shown.rows.length, Number(said.settings_at_bus), bus);
    assert.deepEqual(shown.rows.map((r) => r.slice(0, 7)), nativeAtBus(family, osc, said.achieved));
    assert.deepEqual(shown.rows[shown.chosen].slice(0, 3), [said.synr, said.refdv, said.postdiv]);
    if (first) assert.deepEqual([shown.chosen, shown.rows[0].slice(0, 3)], [0, first]);
    assert.ok(shown.answer.includes(shown.rows.length === 1 ? "1 setting reaches this bus frequency"
                                                            : `${shown.rows.length} settings reach this bus frequency`),
              shown.answer.join("\n"));
    // An oscillator's note the answer heads with "Note: " whatever its own start.
    for (const note of notes)
      assert.ok(shown.answer.includes(note) || shown.answer.includes("Note: " + note), JSON.stringify([note, shown.answer]));
    // The flash warning: its FDIV red, and the warning for the chosen row in the window's words.
    const red = native("settings", "--family", family, "--osc", osc, "--all", "--format", "csv").split("\n").slice(1)
      .map((l) => l.split(",")).filter((r) => r[1] === said.achieved).map((r) => r[9] !== "");
    assert.deepEqual(shown.red, red);
    const warning = shown.answer.find((l) => l.startsWith("Chosen: "));
    // On one line, as the answer shows each.
    assert.equal(warning, said.fdiv_warning ? "Chosen: " + `${T.kFlashWarningPrefix}${said.fdiv_warning}MHz`.replace(/\n/g, " ")
                                            : undefined);
    assert.match(shown.tree, new RegExp(`clock tree: oscillator ${osc.replace(".", "\\.")}`));
    assert.deepEqual(await mainWindow(page), before, bus);
  }
  assert.deepEqual(await boxes(page), []);
  assert.deepEqual(page.errors, []);
});

// The file the page downloads into `dir` as `name`, once it is whole.
async function downloaded(dir, name) {
  const file = path.join(dir, name);
  const done = () => fs.existsSync(file) && fs.statSync(file).size > 0;
  for (let i = 0; i < 100 && !done(); ++i) await new Promise((r) => setTimeout(r, 50));
  return fs.readFileSync(file, "utf8");
}
const focusName = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.name);

test("the planner by keyboard: Tab round every part with visible focus, Enter, Up/Down, Escape; copy and report its row", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-planner-"));
  const page = await newTab(env, { width: 1400, height: 700,
                                   contextOptions: { downloadBehavior: { policy: "allow", downloadPath: dir } } });
  await pick(page, "CBoxCrystals", "8.0000");
  await pick(page, "CBoxBus", "32.00000");
  const mainBefore = await mainWindow(page);
  await openPlanner(page, "Control");
  // Started with the window's family and oscillator, nothing asked yet.
  assert.deepEqual(await page.evaluate(() => ["PlannerFamily", "PlannerOsc", "PlannerBus", "PlannerPrefer"]
    .map((id) => document.getElementById(id).value)), ["corvane", "8.0000", "", "window"]);
  await page.keyboard.type("32");
  await page.keyboard.press("Enter");
  await idle(page);
  assert.equal((await planner(page)).answer[0].startsWith("Nearest: 32.00000 MHz"), true);
  // Tab walks the planner in order after the window's own controls, and comes round.
  const order = ["PlannerTolerance", "PlannerPrefer", "PlannerSynr", "PlannerRefdv", "PlannerPostdiv", "PlannerVcoMin",
    "PlannerVcoMax", "PlannerPlan", "PlannerCopy", "PlannerReport", "PlannerSave", "PlannerOpen", "PlannerSettings",
    "CBoxCrystals", "CBoxBus", "NewOscButton", "family", "BitBtn1", "", "PageMenuButton", "PlannerFamily", "PlannerOsc",
    "PlannerBus"];
  const walked = [];
  for (let i = 0; i < order.length; ++i) {
    await page.keyboard.press("Tab");
    walked.push(await focusName(page));
    if (walked.at(-1).startsWith("Planner")) {
      const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.notEqual(outline, "none", walked.at(-1));
    }
  }
  assert.deepEqual(walked, order);
  await chord(page, "Shift", "Tab");
  assert.equal(await focusName(page), "PlannerOsc");
  // Enter on a field plans what the fields hold; on a button it presses it.
  await typeInto(page, "PlannerOsc", "16");
  await typeInto(page, "PlannerBus", "40");
  await page.focus("#PlannerPlan");
  await page.keyboard.press("Enter");
  await idle(page);
  let shown = await planner(page);
  assert.deepEqual([shown.rows.length, shown.chosen], [8, 0]);
  // Up and Down choose a row and draw its clock tree; the list ends hold.
  await page.focus("#PlannerSettings");
  for (const [key, row, refdv] of [["ArrowDown", 1, "0x43"], ["ArrowDown", 2, "0x45"], ["ArrowUp", 1, "0x43"],
                                   ["End", 7, "0x0F"], ["ArrowDown", 7, "0x0F"], ["Home", 0, "0x81"]]) {
    await page.keyboard.press(key);
    await idle(page);
    shown = await planner(page);
    assert.equal(shown.chosen, row, key);
    assert.match(await page.$eval("#PlannerTreeBody", (e) => e.textContent), new RegExp(`REFDV ${refdv}`), key);
  }
  // A click chooses too; Enter on the list keeps the row chosen.
  await page.click("#PlannerSettings tbody tr:nth-child(2) td");
  await idle(page);
  assert.equal((await planner(page)).chosen, 1);
  await page.keyboard.press("Enter");
  await idle(page);
  assert.equal((await planner(page)).chosen, 1);
  // Ctrl+C in the planner copies the chosen row as C: the setting that the
  // command it names makes; the window's Ctrl+C keeps the window's setting.
  await chord(page, "Control", "KeyC");
  await idle(page);
  const copied = (await page.evaluate(() => window.__copied.splice(0))).at(-1);
  const command = copied.match(/^ \* Regenerate: +lokracalc-cli (.*)$/m)[1].split(" ");
  const defines = (text) => text.split("\n").filter((l) => l.startsWith("#define"));
  assert.deepEqual(defines(copied), defines(native(...command, "--export", "c")));
  assert.match(copied, /LOKRA_SYNR +0x49U/);
  assert.equal((await planner(page)).status, T.kCopiedNotePrefix + "40.00000 MHz");
  await page.focus("#CBoxBus");
  await chord(page, "Control", "KeyC");
  await idle(page);
  const windowCopy = (await page.evaluate(() => window.__copied.splice(0))).at(-1);
  assert.deepEqual(defines(windowCopy), defines(native("find", "--family", "corvane", "--osc", "8", "--bus", "32", "--export", "c")));
  // Alt+P: the report of the chosen row, the one report writes for the same command.
  await page.focus("#PlannerSettings");
  await chord(page, "Alt", "KeyP");
  await idle(page);
  const version = native("--version").trim().split(" ").pop();
  const expected = native("report", ...command.slice(1))
    .split(`lokracalc-cli ${version}`).join(`Lokra Calc web edition ${version}`)
    .replace(/(Choice: +)window, smallest SYNR, then REFDV, among the settings the constraints allow; .*? entry/g,
             `$1${T.kPlannerChoice}`);
  assert.equal(await downloaded(dir, "lokracalc-report-corvane-16-40.html"), expected);
  // Escape closes it, the focus back on the bus list; opened again it keeps its question.
  await page.keyboard.press("Escape");
  await idle(page);
  assert.deepEqual([(await planner(page)).shown, await focusName(page)], [false, "CBoxBus"]);
  await chord(page, "Alt", "KeyL");
  await idle(page);
  shown = await planner(page);
  assert.deepEqual([shown.shown, shown.focus, shown.chosen], [true, "PlannerBus", 1]);
  assert.equal(await page.$eval("#PlannerOsc", (e) => e.value), "16");
  assert.deepEqual(await mainWindow(page), mainBefore);
  assert.deepEqual(await boxes(page), []);
  assert.deepEqual(page.errors, []);
  fs.rmSync(dir, { recursive: true });
});

test("the planner under a decimal comma: refusals in find's words; its question saved, read by find, opened again", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-question-"));
  // A browser's window too narrow for it beside the window: below.
  const options = { locale: "de-DE", width: 800, height: 700,
                    contextOptions: { downloadBehavior: { policy: "allow", downloadPath: dir } } };
  const page = await newTab(env, options);
  await openPlanner(page, "Alt");
  // What is no frequency stays as typed, and is refused as find refuses it,
  // naming the field where find names its option.
  for (const typed of ["-3", "0"]) {
    const shown = await ask(page, "corvane", "16", typed);
    assert.equal(await page.$eval("#PlannerBus", (e) => e.value), typed);
    assert.deepEqual([shown.answer[0], shown.rows], [`${T.kNotPlannedPrefix}bus: ${cliRefusal(typed)}`, []], typed);
  }
  // Either separator key types the comma; the answer is find's with a comma.
  await page.select("#PlannerPrefer", "low-vco");
  const shown = await ask(page, "corvane", "16", "39.5");
  assert.equal(await page.$eval("#PlannerBus", (e) => e.value), "39,5");
  assert.deepEqual([shown.beside, shown.below], [false, true]);
  const { said } = nativeFind("--family", "corvane", "--osc", "16", "--bus", "39.5", "--prefer", "low-vco");
  assert.match(shown.answer[0], new RegExp(`^Nearest: ${said.achieved.replace(".", ",")} MHz, error ${said.error_ppm.replace(".", ",")} ppm`));
  assert.deepEqual(shown.rows[shown.chosen].slice(0, 4), [said.synr, said.refdv, said.postdiv, said.vco.replace(".", ",")]);
  // Alt+S: the question as its file, with '.', which find --question answers alike.
  await chord(page, "Alt", "KeyS");
  await idle(page);
  const name = "lokracalc-plan-corvane-16-39.5.csv";
  const text = await downloaded(dir, name);
  assert.equal(text, "family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\ncorvane,16,39.5,,low-vco,,,,,\n");
  assert.deepEqual(nativeFind("--question", path.join(dir, name)).said, said);
  // Opened in a new tab by Alt+O's file picker: the fields and the answer again.
  const other = await newTab(env, { ...options, init: () => {
    document.addEventListener("DOMContentLoaded", () => {
      document.getElementById("QuestionPicker").click = () => { window.__pickerOpened = true; };
    });
  } });
  await chord(other, "Alt", "KeyO");
  await idle(other);
  assert.equal(await other.evaluate(() => window.__pickerOpened), true);
  const choose = (content) => other.evaluate((content) => {
    const data = new DataTransfer();
    data.items.add(new File([content], "question.csv", { type: "text/csv" }));
    const picker = document.getElementById("QuestionPicker");
    picker.files = data.files;
    picker.dispatchEvent(new Event("change"));
  }, content);
  await choose(text);
  await idle(other);
  const opened = await planner(other);
  assert.deepEqual([opened.answer, opened.rows, opened.chosen], [shown.answer, shown.rows, shown.chosen]);
  assert.deepEqual(await other.evaluate(() => ["PlannerBus", "PlannerPrefer"].map((id) => document.getElementById(id).value)),
                   ["39,5", "low-vco"]);
  assert.deepEqual(await boxes(other), []);
  // A file that holds no question: the reader's words in an error box, the fields kept.
  await choose("family,osc\ncorvane,16\n");
  const refused = await boxes(other);
  assert.equal(refused.length, 1);
  assert.match(refused[0].text, /^No question in this file: /);
  assert.equal(refused[0].error, true);
  assert.equal(await other.$eval("#PlannerBus", (e) => e.value), "39,5");
  assert.deepEqual(page.errors, []);
  assert.deepEqual(other.errors, []);
  fs.rmSync(dir, { recursive: true });
});

test("the planner in a narrow window (a phone, or 200 % zoom): every part inside the panel, no sideways scroll", async () => {
  for (const width of [390, 440]) {
    const page = await newTab(env, { width, height: 800 });
    await openPlanner(page, "Alt");
    await ask(page, "corvane", "16", "40");
    const out = await page.evaluate(() => {
      const panel = document.getElementById("PlannerPanel").getBoundingClientRect();
      const parts = [...document.querySelectorAll("#PlannerPanel input, #PlannerPanel select, #PlannerPanel button")];
      const root = document.documentElement;
      return { sideways: root.scrollWidth - root.clientWidth,
               outside: parts.filter((e) => { const r = e.getBoundingClientRect(); return r.left < panel.left || r.right > panel.right; })
                 .map((e) => e.id) };
    });
    assert.deepEqual(out, { sideways: 0, outside: [] }, String(width));
    assert.deepEqual(page.errors, []);
  }
});

test("a damaged or hostile question file is refused in find's words, its bytes as they are", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-hostile-"));
  const page = await newTab(env, { width: 1400, height: 700 });
  await openPlanner(page, "Control");
  await ask(page, "corvane", "16", "40");
  const before = await planner(page);
  const file = path.join(dir, "question.csv");
  // The file opened by the picker, and what find says of it.
  async function openQuestion(bytes) {
    fs.writeFileSync(file, bytes);
    const found = nativeFind("--question", file);
    await page.evaluate((b64) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], "question.csv"));
      const picker = document.getElementById("QuestionPicker");
      picker.files = data.files;
      picker.dispatchEvent(new Event("change"));
    }, bytes.toString("base64"));
    assert.notEqual(found.status, 0);
    return { reason: found.errors[0].replace(/^lokracalc-cli: (find: )?--question: '[^']*': /, ""), errors: found.errors };
  }
  const header = "family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\n";
  const row = "halden,8,20,,,,,,,\n";
  // Files as a spreadsheet, a damaged disk or an attacker leave them.
  for (const [what, bytes] of [
    ["UTF-16 with its mark", Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(header + row, "utf16le")])],
    ["a stray byte and ESC in a name", Buffer.from([...Buffer.from("family,o"), 0xff, ...Buffer.from("sc\x1b]2;owned\x07,bus\nhalden,8,20\n")])],
    ["cut inside a character", Buffer.concat([Buffer.from("family,osc,bus,b"), Buffer.from("\u00e9", "utf8").subarray(0, 1), Buffer.from("\nhalden,8,20,1\n")])],
    ["';' between the cells", Buffer.from("family;osc;bus\nhalden;8;20\n")],
    ["over 64 KiB", Buffer.from(header + row + " \n".repeat(40000))],
  ]) {
    const { reason } = await openQuestion(bytes);
    const refused = await boxes(page);
    assert.deepEqual(refused.map((b) => [b.text, b.error]), [[`No question in this file: ${reason}`, true]], what);
    assert.doesNotMatch(refused[0].text, /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069\ufffd]/, what);
    // The question and its answer stay what they were.
    assert.deepEqual(await planner(page), before, what);
  }
  // A question the reader takes, its oscillator hiding a direction override:
  // refused as find refuses it, the override escaped, never shown raw.
  const { errors } = await openQuestion(Buffer.from("family,osc,bus\nhalden,8\u202e02,20\n"));
  const shown = await planner(page);
  assert.deepEqual(await boxes(page), []);
  assert.deepEqual([shown.answer, shown.rows],
                   [[T.kNotPlannedPrefix + "oscillator: " + errors[0].replace(/^lokracalc-cli: --osc: /, "")], []]);
  assert.match(shown.answer[0], /'8\\u202E02'/);
  assert.deepEqual(page.errors, []);
  fs.rmSync(dir, { recursive: true });
});

test("the planner's constraints, preference and ties narrow and answer as find's options of those names do", async () => {
  const page = await newTab(env, { width: 1400, height: 700 });
  await openPlanner(page, "Control");
  // [family, oscillator, bus, the planner's fields beside them, find's options for the same]
  for (const [family, osc, bus, cells, options] of [
    ["corvane", "16", "24", { PlannerRefdv: "3", PlannerVcoMax: "100" }, ["--refdv", "3", "--vco-max", "100"]],
    ["corvane", "16", "40", { PlannerSynr: "1", PlannerPostdiv: "0" }, ["--synr", "1", "--postdiv", "0"]],
    ["corvane", "16", "40", { PlannerVcoMin: "90" }, ["--vco-min", "90"]],
    ["halden", "4", "16.5", {}, []],
    ["corvane", "2.2", "2.2", { PlannerPrefer: "high-vco" }, ["--prefer", "high-vco"]],
    // A tolerance missed, by an oscillator in no list.
    ["corvane", "13.5", "27.3", { PlannerTolerance: "0.5" }, ["--tolerance-ppm", "0.5"]],
  ]) {
    for (const id of ["PlannerTolerance", "PlannerSynr", "PlannerRefdv", "PlannerPostdiv", "PlannerVcoMin", "PlannerVcoMax"])
      await typeInto(page, id, cells[id] || "");
    await page.select("#PlannerPrefer", cells.PlannerPrefer || "window");
    const shown = await ask(page, family, osc, bus);
    const found = nativeFind("--family", family, "--osc", osc, "--bus", bus, ...options);
    const what = options.join(" ") || bus;
    const reason = found.errors.at(-1)?.replace(/^lokracalc-cli: find: /, "");
    // A tolerance missed: find prints the nearest and fails, the planner
    // lists it under find's reason.
    const missed = found.status === 1 && found.said.achieved !== undefined;
    if (missed) assert.ok(shown.answer.includes("Missed: " + reason), shown.answer.join("\n"));
    else if (found.status !== 0) {
      assert.equal(shown.answer[0], T.kNotPlannedPrefix + reason, what);
      assert.deepEqual(shown.rows, [], what);
      continue;
    }
    const { said } = found;
    assert.match(shown.answer[0], new RegExp(`^Nearest: ${said.achieved.replace(".", "\\.")} MHz, error ${said.error_ppm} ppm`), what);
    assert.equal(shown.rows.length, Number(said.settings_at_bus), what);
    assert.deepEqual(shown.rows[shown.chosen].slice(0, 7),
                     [said.synr, said.refdv, said.postdiv, said.vco, said.refclk, said.lock_time, said.fdiv], what);
    if (said.constraints) assert.ok(shown.answer.some((l) => l.includes(said.constraints)), shown.answer.join("\n"));
    if (said.tie) assert.ok(shown.answer.some((l) => l.includes(said.tie.split(" ")[0])), shown.answer.join("\n"));
  }
  assert.deepEqual(await boxes(page), []);
  assert.deepEqual(page.errors, []);
});
