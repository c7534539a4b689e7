// The page's glue: it hands each user action to the application's handler
// (lokra.js, built from web/binding.cpp over app/, the handlers the desktop
// window calls too) and carries out the actions the handler returns, one
// after the other. It decides nothing the handlers decide; what is its own is
// the browser's side: the storage of the user file, dropping and downloading
// it, the clipboard, the presses on the dialog's buttons, and keeping the
// controls disabled until the engine has started.
"use strict";

(function () {
  const FILE_NAME = "myosc.cfg";
  // A user file is a few hundred bytes; the browser's storage holds a few MiB.
  const MAX_DROPPED_BYTES = 1 << 20;

  const $ = (id) => document.getElementById(id);
  let engine = null;
  // Set once the engine has started and the controls show its state.
  let ready = false;

  // ---- the handlers run one at a time, each to completion ----------------
  let queue = Promise.resolve();
  function run(handler) {
    queue = queue.then(handler).catch((e) => {
      console.error(e);
      return showBox(String(e && e.message ? e.message : e), { error: true });
    });
    return queue;
  }
  // For the tests: resolves once every action handed in so far has run.
  window.lokraIdle = () => queue;

  // ---- storage ----------------------------------------------------------
  // The user file is one record of hex text in the browser's IndexedDB,
  // which every tab and window reads and writes through the browser itself.
  // (localStorage, where earlier versions of the page kept it, is cached per
  // process: a tab could read it without another's last write.)
  const DB_NAME = "lokracalc", DB_STORE = "files";
  const LEGACY_KEY = "lokracalc:myosc.cfg";
  let database = null;
  function openDatabase() {
    if (!database) {
      database = new Promise((resolve, reject) => {
        const request = indexedDB.open(DB_NAME, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(DB_STORE);
        request.onsuccess = () => {
          const db = request.result;
          // A later version of the page in another tab wants to upgrade: let it.
          db.onversionchange = () => { db.close(); database = null; };
          resolve(db);
        };
        request.onerror = () => reject(request.error);
      });
      database.catch(() => { database = null; });
    }
    return database;
  }
  // One request in a transaction of its own: resolves with its result once
  // the transaction is complete (a write is stored then), rejects with the
  // browser's reason.
  async function storeRequest(mode, call) {
    const begin = (db) => db.transaction(DB_STORE, mode, { durability: "strict" });
    let t;
    try {
      t = begin(await openDatabase());
    } catch (e) {
      // The browser closes the connection when the user clears the site's
      // data: once more, on a new one.
      if (e.name !== "InvalidStateError") throw e;
      database = null;
      t = begin(await openDatabase());
    }
    return new Promise((resolve, reject) => {
      const request = call(t.objectStore(DB_STORE));
      t.oncomplete = () => resolve(request.result);
      t.onabort = () => reject(t.error || request.error || new Error("the browser gave up the write"));
    });
  }
  const reasonOf = (e) => (e && e.message) || String(e);
  // The stored text, "" when nothing is stored; rejects when the storage
  // cannot be read, and when its record is no text (another program's, or
  // edited by hand): taken for no file, OK would store over it.
  async function readStored() {
    const kept = await storeRequest("readonly", (store) => store.get(FILE_NAME));
    if (kept === undefined) return "";
    if (typeof kept !== "string")
      throw new Error(`the user oscillator file it keeps is no text (${Object.prototype.toString.call(kept).slice(8, -1)}), ` +
                      "so it is no file this page wrote");
    return kept;
  }
  // { hex: the stored text, refusal: "" }, or { hex: "", refusal: why it
  // cannot be read }.
  async function readStoredOrWhy() {
    try {
      return { hex: await readStored(), refusal: "" };
    } catch (e) {
      return { hex: "", refusal: reasonOf(e) };
    }
  }
  // For the start: storage switched off is no user file, as without myosc.cfg.
  const storedHex = async () => (await readStoredOrWhy()).hex;
  // "" once the text is stored, else the browser's reason.
  async function storeHex(hex) {
    try {
      await storeRequest("readwrite", (store) => store.put(hex, FILE_NAME));
      return "";
    } catch (e) {
      return reasonOf(e);
    }
  }
  // The file an earlier version kept in localStorage, taken over while
  // nothing is stored here yet; left where it is if it cannot be.
  async function takeOverLegacyFile() {
    let legacy = null;
    try {
      legacy = localStorage.getItem(LEGACY_KEY);
    } catch (e) {
      return;
    }
    if (legacy === null) return;
    try {
      if ((await storeRequest("readonly", (store) => store.count(FILE_NAME))) !== 0) return;
    } catch (e) {
      return;
    }
    if ((await storeHex(legacy)) === "") localStorage.removeItem(LEGACY_KEY);
  }
  // Runs `step` (which reads the stored file and may store it again) as one
  // step across every tab and window of the page: two that press OK at the
  // same instant would otherwise both read the same file, and each store it
  // back without the other's value, and both say "added". Resolves with
  // what `step` returns. Browsers give the lock in every secure context (the
  // page from the folder, localhost, https); a page served over plain http
  // from another machine has none, and its tabs are on their own; so has a
  // browser whose storage is switched off, where nothing is stored anyway.
  async function withStoredFile(step) {
    if (navigator.locks) {
      let ran = false;
      try {
        return await navigator.locks.request(`${DB_NAME}:${FILE_NAME}`, { mode: "exclusive" }, () => {
          ran = true;
          return step();
        });
      } catch (e) {
        if (ran) throw e;
      }
    }
    return step();
  }
  function toHex(bytes) {
    let hex = "";
    for (const b of bytes) hex += (b < 16 ? "0" : "") + b.toString(16);
    return hex;
  }

  // ---- message boxes ----------------------------------------------------
  let boxOpen = false;
  let boxFromExit = false;  // while the boxes of the dialog edit's exit show
  // Resolves true for OK, false for Cancel (Escape, where Cancel is offered).
  function showBox(text, { error = false, cancel = false } = {}) {
    return new Promise((resolve) => {
      boxOpen = true;
      const layer = $("BoxLayer");
      $("BoxText").textContent = text;
      $("BoxErrorIcon").hidden = !error;
      $("BoxCancel").hidden = !cancel;
      $("MessageBox").classList.toggle("error", error);
      const before = document.activeElement;
      layer.hidden = false;
      $("BoxOk").focus();
      const done = (result) => {
        $("BoxOk").onclick = $("BoxCancel").onclick = layer.onkeydown = null;
        layer.hidden = true;
        boxOpen = false;
        // Back where the focus was; a box raised by the dialog's edit losing
        // the focus, or while the focus was on its way, gives it back to the
        // open dialog's edit, so that Enter and Escape reach the dialog again
        // and the text can be corrected.
        const back = !boxFromExit && before && before !== document.body && before.isConnected ? before : openDialogEdit();
        if (back && back.focus) back.focus();
        resolve(result);
      };
      $("BoxOk").onclick = () => done(true);
      $("BoxCancel").onclick = () => done(false);
      layer.onkeydown = (e) => {
        if (e.key === "Escape") { e.preventDefault(); done(!cancel); }
        else if (e.key === "Enter" && document.activeElement !== $("BoxCancel")) { e.preventDefault(); done(true); }
        e.stopPropagation();
      };
    });
  }

  // ---- the lists: drop-down lists that draw only the rows in view ---------
  // A native <select> of 11607 entries takes about a third of a second to
  // fill and lay out in Chromium; this one takes the entries as one array
  // and draws the 16 rows its drop-down shows. A pick of the entry already
  // shown raises "change" too, as the desktop's lists run their handler again. It behaves like the desktop's
  // list: a click opens it, a click on an entry picks it, the arrow keys,
  // Page Up/Down, Home and End pick on a closed list and move on an open one
  // (Enter picks), typing picks the next entry that begins with the typed
  // text, Escape closes. Each pick raises "change", as a select does.
  function makeDropDownList(el, { rowHeight = 13, visibleRows = 16 } = {}) {
    let items = [], index = -1, highlight = -1, disabled = false, typed = "", typedAt = 0;
    // For a screen reader: a combobox whose listbox of options has the
    // highlighted row selected and as the active descendant, and tells each
    // row's place (only the rows in view exist).
    const optionId = (i) => `${el.id}-option-${i}`;
    el.setAttribute("role", "combobox");
    el.setAttribute("aria-haspopup", "listbox");
    el.setAttribute("aria-controls", `${el.id}-listbox`);
    el.setAttribute("aria-expanded", "false");
    el.innerHTML = '<span class="dd-text"></span><span class="dd-arrow" aria-hidden="true"></span>';
    const text = el.querySelector(".dd-text");
    const popup = document.createElement("div");
    popup.className = "dd-popup";
    popup.id = `${el.id}-listbox`;
    popup.setAttribute("role", "listbox");
    popup.setAttribute("aria-label", el.getAttribute("aria-label") || "");
    popup.hidden = true;
    popup.innerHTML = '<div class="dd-spacer"></div><div class="dd-rows"></div>';
    el.after(popup);
    const spacer = popup.firstChild, rows = popup.lastChild;
    const isOpen = () => !popup.hidden;

    function draw() {
      const first = Math.floor(popup.scrollTop / rowHeight);
      const last = Math.min(items.length, first + visibleRows + 1);
      let html = "";
      for (let i = first; i < last; ++i)
        html += `<div class="dd-row${i === highlight ? " on" : ""}" data-i="${i}" id="${optionId(i)}" role="option" ` +
                `aria-selected="${i === highlight}" aria-posinset="${i + 1}" aria-setsize="${items.length}">${items[i]}</div>`;
      rows.style.top = first * rowHeight + "px";
      rows.innerHTML = html;
      if (isOpen() && highlight >= first && highlight < last) el.setAttribute("aria-activedescendant", optionId(highlight));
      else el.removeAttribute("aria-activedescendant");
    }
    function show(i) {
      // Keeps entry i in view.
      if (i < 0) return;
      const y = i * rowHeight, h = popup.clientHeight;
      if (y < popup.scrollTop) popup.scrollTop = y;
      else if (y + rowHeight > popup.scrollTop + h) popup.scrollTop = y + rowHeight - h;
    }
    function openList() {
      if (disabled || isOpen() || !items.length) return;
      popup.style.left = el.offsetLeft + "px";
      popup.style.top = el.offsetTop + el.offsetHeight + "px";
      popup.style.minWidth = el.offsetWidth + "px";
      popup.style.height = Math.min(items.length, visibleRows) * rowHeight + 2 + "px";
      spacer.style.height = items.length * rowHeight + "px";
      popup.hidden = false;
      el.setAttribute("aria-expanded", "true");
      highlight = index;
      popup.scrollTop = Math.max(0, index - (visibleRows >> 1)) * rowHeight;
      draw();
    }
    function closeList() {
      if (!isOpen()) return;
      popup.hidden = true;
      el.setAttribute("aria-expanded", "false");
      el.removeAttribute("aria-activedescendant");
    }
    function pick(i) {
      if (disabled || i < 0 || i >= items.length) return;
      index = i;
      text.textContent = items[i];
      el.dispatchEvent(new Event("change"));
    }
    function move(i) {
      i = Math.max(0, Math.min(items.length - 1, i));
      // On a closed list a key picks, unless it leaves the entry where it is.
      if (isOpen()) { highlight = i; show(i); draw(); } else if (i !== index) pick(i);
    }
    const at = () => (isOpen() ? highlight : index);

    el.addEventListener("mousedown", (e) => {
      e.preventDefault();
      if (disabled) return;
      el.focus();
      if (isOpen()) closeList(); else openList();
    });
    popup.addEventListener("mousedown", (e) => e.preventDefault());  // the focus stays on the list
    popup.addEventListener("click", (e) => {
      const row = e.target.closest(".dd-row");
      if (!row) return;
      closeList();
      pick(Number(row.dataset.i));
    });
    popup.addEventListener("mousemove", (e) => {
      const row = e.target.closest(".dd-row");
      if (row && Number(row.dataset.i) !== highlight) { highlight = Number(row.dataset.i); draw(); }
    });
    popup.addEventListener("scroll", draw);
    el.addEventListener("blur", closeList);
    el.addEventListener("keydown", (e) => {
      if (disabled || !items.length || e.ctrlKey || e.metaKey) return;
      const page = visibleRows - 1;
      const keys = {
        ArrowDown: () => (e.altKey ? openList() : move(at() + 1)),
        ArrowUp: () => (e.altKey ? closeList() : move(at() - 1)),
        PageDown: () => move(at() + page), PageUp: () => move(Math.max(0, at()) - page),
        Home: () => move(0), End: () => move(items.length - 1),
        F4: () => (isOpen() ? closeList() : openList()),
        Enter: () => { if (isOpen()) { closeList(); if (highlight >= 0) pick(highlight); } },
        Escape: () => closeList(),
      };
      if (keys[e.key] && (e.key !== "Escape" || isOpen())) {
        e.preventDefault();
        e.stopPropagation();
        keys[e.key]();
        return;
      }
      if (e.key.length === 1 && !e.altKey) {
        // Typing picks: the next entry that begins with what was typed.
        const now = performance.now();
        typed = now - typedAt < 1000 ? typed + e.key : e.key;
        typedAt = now;
        const from = typed.length > 1 ? Math.max(0, at()) : at() + 1;
        for (let k = 0; k < items.length; ++k) {
          const i = (from + k) % items.length;
          if (items[i].startsWith(typed)) { move(i); break; }
        }
        e.preventDefault();
      }
    });

    Object.defineProperties(el, {
      items: { get: () => items },
      selectedIndex: { get: () => index },
      disabled: {
        get: () => disabled,
        set: (on) => {
          disabled = !!on;
          el.classList.toggle("disabled", disabled);
          el.setAttribute("aria-disabled", String(disabled));
          el.tabIndex = disabled ? -1 : Number(el.dataset.tab);
          if (disabled) closeList();
        },
      },
    });
    // The tab order a page's list has once enabled (the page starts with it disabled).
    if (el.dataset.tab === undefined) el.dataset.tab = el.tabIndex;
    el.disabled = true;
    el.setSelected = (i) => {
      index = i;
      text.textContent = items[i];
    };
    el.setItems = (entries) => {
      closeList();
      items = entries;
      index = highlight = -1;
      text.textContent = "";
    };
    el.pick = pick;
  }

  // ---- carrying out the engine's actions --------------------------------
  function fillList(list, entries) {
    list.setItems(entries === "" ? [] : entries.split("\n"));
  }

  async function perform(actions) {
    for (const a of actions) {
      switch (a.op) {
        case "set": $(a.id).value = a.text; break;
        case "paint":
          $(a.id).style.backgroundColor = a.colour;
          $(a.id).classList.toggle("warn", a.colour === "#FF0000");
          break;
        case "list": fillList($(a.id), a.entries); break;
        case "show": $(a.id).hidden = false; break;
        case "hide": $(a.id).hidden = true; break;
        case "check": ($(a.id).querySelector("input") || $(a.id)).checked = a.checked; break;
        case "title": $(a.id).title = a.text; break;
        case "note": {
          const lists = a.disable.map($);
          for (const l of lists) l.disabled = true;
          await showBox(a.text);
          for (const l of lists) l.disabled = false;
          break;
        }
        case "error": await showBox(a.text, { error: true }); break;
        case "openDialog": openDialog(); break;
        case "close": closeDialog(); break;
        case "clickPressed": answeredPress.click(); break;
        case "openFind": openFind(); break;
        case "closeFind": closeFind(); break;
        case "select": $(a.id).setSelected(a.index); $(a.id).focus(); break;
        case "copyNote": showCopyNote(a.text, a.ms); break;
        case "tree": showClockTree($("ClockTreeBody"), a.svg, a.text); break;
        case "openTree": openPanel($("ClockTreePanel")); break;
        case "planFields": showPlannerFields(a.fields); break;
        case "plan": showPlan(a); break;
        case "planAnswer": $("PlannerAnswer").textContent = a.text; break;
        case "planRow": markPlanRow(a.index); break;
        case "planTree": showClockTree($("PlannerTreeBody"), a.svg, a.text); break;
        case "planStatus": $("PlannerStatus").textContent = a.text; break;
        case "openPlanner":
          openPanel($("PlannerPanel"));
          $("PlannerBus").focus();
          break;
        case "closeTree":
          // The focus on its picture goes back to the bus list, not to nowhere.
          if ($("ClockTreePanel").contains(document.activeElement)) $("CBoxBus").focus();
          $("ClockTreePanel").hidden = true;
          break;
        case "download":
          download(new Blob([a.bytes || a.text], { type: a.bytes ? a.type : a.type + ";charset=utf-8" }), a.name);
          break;
        default: throw new Error("unknown action " + a.op);
      }
    }
  }
  const handle = (call) => run(() => perform(call()));

  // A panel beside the window (the clock tree, the planner) opens where the
  // stage lays it: beside the window where there is room, else below, where
  // it may open out of view.
  function openPanel(panel) {
    panel.hidden = false;
    panel.scrollIntoView({ block: "nearest", inline: "nearest" });
  }

  // ---- the planner: its handlers' answers in its panel ------------------
  const plannerOpen = () => !$("PlannerPanel").hidden;
  const plannerFields = () => [...$("PlannerPanel").querySelectorAll("[data-cell]")];
  // The question as the fields hold it, keyed by the question file's columns.
  function plannerQuestion() {
    const q = {};
    for (const f of plannerFields()) q[f.dataset.cell] = f.value;
    return q;
  }
  function showPlannerFields(fields) {
    for (const f of plannerFields()) {
      f.value = fields[f.dataset.cell] || "";
      if (f.tagName === "SELECT" && f.selectedIndex < 0) f.selectedIndex = 0;
    }
  }
  const planRows = () => [...$("PlannerSettings").querySelectorAll("tbody tr")];
  let planChosen = -1;
  function showPlan(a) {
    const table = $("PlannerSettings").querySelector("table");
    if (!table.tHead.rows.length) {
      const head = table.tHead.insertRow();
      for (const title of engine.PlannerColumns().split("\n")) {
        const th = document.createElement("th");
        th.textContent = title;
        head.appendChild(th);
      }
    }
    const body = table.tBodies[0];
    body.replaceChildren();
    a.rows.forEach((cells, i) => {
      const tr = body.insertRow();
      tr.setAttribute("role", "row");
      cells.forEach((text, c) => {
        const td = tr.insertCell();
        td.textContent = text;
        // FDIV, red as the window paints it when the flash clock is out of range.
        if (c === 6 && a.red[i]) { td.className = "warn"; td.title = a.warnings[i]; }
      });
    });
    markPlanRow(a.chosen);
  }
  function markPlanRow(index) {
    planChosen = index;
    planRows().forEach((tr, i) => {
      tr.classList.toggle("on", i === index);
      tr.setAttribute("aria-selected", String(i === index));
    });
    const row = planRows()[index];
    if (row) row.scrollIntoView({ block: "nearest" });
  }
  const planAsk = () => handle(() => engine.PlannerAsk(plannerQuestion()));
  const planChoose = (row) => handle(() => engine.PlannerChoose(row));
  function closePlanner() {
    // The focus in it goes back to the bus list, not to nowhere.
    if ($("PlannerPanel").contains(document.activeElement)) $("CBoxBus").focus();
    $("PlannerPanel").hidden = true;
  }
  // The chosen row's C lines on the copy event (Ctrl+C in the planner, or
  // its button), as Ctrl+C does for the window's setting.
  let planCopyAsked = false;
  const copyPlanned = (event) => copyActions(event, engine.PlannerCopy());
  // Text selected in a field or on the page is copied as usual.
  function textSelected() {
    const f = document.activeElement;
    if (f && f.tagName === "INPUT" && f.selectionStart !== f.selectionEnd) return true;
    const selection = document.getSelection();
    return !!selection && !selection.isCollapsed && selection.toString() !== "";
  }
  const copyGoesToPlanner = () =>
    planCopyAsked || (plannerOpen() && $("PlannerPanel").contains(document.activeElement) && !textSelected());
  function bindPlanner(busy) {
    const panel = $("PlannerPanel");
    for (const f of plannerFields()) if (f.dataset.number !== undefined) filterTyping(f, { keepRefused: true });
    for (const select of panel.querySelectorAll("select")) select.addEventListener("change", planAsk);
    panel.addEventListener("keydown", (e) => {
      if (busy()) return;
      if (e.key === "Escape" && !e.ctrlKey && !e.altKey) {
        e.preventDefault();
        run(closePlanner);
      } else if (e.key === "Enter" && e.target.tagName !== "BUTTON" && e.target.id !== "PlannerSettings" &&
                 !e.ctrlKey && !e.altKey) {
        // Enter in a field plans; a button takes it for itself, and on the
        // list it would throw the chosen row away.
        e.preventDefault();
        planAsk();
      }
    });
    const list = $("PlannerSettings");
    list.addEventListener("keydown", (e) => {
      const rows = planRows().length;
      const to = { ArrowDown: planChosen + 1, ArrowUp: planChosen - 1, Home: 0, End: rows - 1 }[e.key];
      if (to === undefined || e.ctrlKey || e.altKey || busy()) return;
      e.preventDefault();
      if (to >= 0 && to < rows && to !== planChosen) planChoose(to);
    });
    list.addEventListener("click", (e) => {
      const tr = e.target.closest("tbody tr");
      if (!tr || busy()) return;
      list.focus();
      const row = planRows().indexOf(tr);
      if (row !== planChosen) planChoose(row);
    });
    $("PlannerPlan").addEventListener("click", planAsk);
    $("PlannerCopy").addEventListener("click", () => {
      planCopyAsked = true;
      try { document.execCommand("copy"); } finally { planCopyAsked = false; }
    });
    $("PlannerClose").addEventListener("mousedown", (e) => e.preventDefault());
    $("PlannerClose").addEventListener("click", () => { if (!busy()) run(closePlanner); });
    $("QuestionPicker").addEventListener("change", () => {
      const file = $("QuestionPicker").files[0];
      $("QuestionPicker").value = "";
      // As much as a question file may hold, and one byte more for the
      // reader to refuse. Its bytes as they are: decoded as UTF-8 first, a
      // UTF-16 mark or a stray byte would reach the reader as U+FFFD, and be
      // refused in other words than find's.
      if (!file) return;
      run(async () => perform(engine.PlannerOpenFile(new Uint8Array(await file.slice(0, engine.MaxQuestionFileBytes() + 1).arrayBuffer()))));
    });
  }

  // ---- the main window --------------------------------------------------
  const crystalsText = () => {
    const crystals = $("CBoxCrystals");
    return crystals.selectedIndex < 0 ? "" : crystals.items[crystals.selectedIndex];
  };
  function bindMainWindow() {
    const crystals = $("CBoxCrystals");
    const bus = $("CBoxBus");
    crystals.addEventListener("change", () => {
      const text = crystalsText();
      handle(() => engine.CBoxCrystalsChange(text));
    });
    bus.addEventListener("change", () => {
      const index = bus.selectedIndex;
      if (index >= 0) handle(() => engine.CBoxBusChange(index));
    });
    for (const radio of document.querySelectorAll('input[name="family"]')) {
      // "change" fires for the button that became checked only.
      radio.addEventListener("change", () => {
        if (radio.checked) handle(() => engine.RadioButtonClick(Number(radio.value)));
      });
    }
    const integer = $("IntegerCheckBox").querySelector("input");
    integer.addEventListener("change", () => handle(() => engine.IntegerCheckBoxClick(integer.checked)));
    $("BitBtn1").addEventListener("click", () => handle(() => engine.BitBtn1Click()));
    $("NewOscButton").addEventListener("click", () => handle(() => engine.NewOscButtonClick()));
  }

  // ---- the add-oscillator dialog ----------------------------------------
  const dialogOpen = () => !$("DialogLayer").hidden;

  const openDialogEdit = () => (dialogOpen() ? $("NewOscEdit") : findOpen() ? $("BusEdit") : null);

  // Every showing: the edit has the focus with its whole text selected, so
  // that typing replaces whatever the last showing left in it.
  function openDialog() {
    engine.NewOscFormShow();
    $("DialogLayer").hidden = false;
    $("NewOscEdit").focus();
    $("NewOscEdit").select();
  }
  function closeDialog() {
    $("DialogLayer").hidden = true;
    $("NewOscButton").focus();
  }

  // What typing puts into a frequency's edit: the dialog's key rule (digits,
  // and either separator key as the locale's). Deleting and pasting are as
  // they are. With `keepRefused` a character the rule refuses is typed as it
  // is, so that the edit holds what the user typed (Ctrl+F's box, whose OK
  // then says why such a text is no frequency, where dropping the character
  // turned a typed "-3" into 3 MHz).
  function filterTyping(edit, { keepRefused = false } = {}) {
    edit.addEventListener("beforeinput", (e) => {
      if (e.inputType !== "insertText" || e.data == null) return;
      let typed = "";
      for (const ch of e.data) typed += engine.NewOscEditKeyPress(ch) || (keepRefused ? ch : "");
      if (typed === e.data) return;
      e.preventDefault();
      if (typed === "") return;
      const max = edit.maxLength >= 0 ? edit.maxLength : Infinity;
      const room = max - edit.value.length + (edit.selectionEnd - edit.selectionStart);
      edit.setRangeText(typed.slice(0, Math.max(0, room)), edit.selectionStart, edit.selectionEnd, "end");
    });
  }

  // A press on OK or Cancel takes the focus from the edit before the button
  // is clicked. When the edit's exit reports its text for that press, the
  // button is clicked at once (clickPressed), and the press's own click,
  // which Firefox still delivers after the box and Chromium loses to it, is
  // dropped: one click, one box, and Cancel still cancels. A press of any
  // other mouse button takes the focus as well, but clicks nothing.
  let pressedButton = null;  // the dialog's button a mouse press is on, while the press is handled
  let pressClicks = false;   // that press is of the first mouse button, the one that clicks
  let takenPress = null;     // a button whose pressed click is not delivered, until the next press
  let answeredPress = null;  // the button the last exit took the press of
  function bindDialog() {
    const edit = $("NewOscEdit");
    const form = $("NewOscForm");
    const buttons = [$("NewOscOk"), $("NewOscCancel")];
    filterTyping(edit);
    document.addEventListener("mousedown", (e) => {
      takenPress = null;
      pressedButton = buttons.find((b) => b.contains(e.target)) || null;
      pressClicks = e.button === 0;
      // The focus moves within this press's task; a later Tab is no press.
      setTimeout(() => { pressedButton = null; }, 0);
    }, true);
    for (const button of buttons) {
      button.addEventListener("click", (e) => {
        if (e.detail > 0 && takenPress === button) e.stopImmediatePropagation();
      });
    }
    // Leaving the edit for another control of the dialog (not the page losing
    // the focus, nor the dialog closing) is the edit's exit.
    edit.addEventListener("blur", (e) => {
      if (!dialogOpen() || !e.relatedTarget || !form.contains(e.relatedTarget) || e.relatedTarget === $("NewOscClose")) return;
      const press = pressedButton !== null && e.relatedTarget === pressedButton ? pressedButton : null;
      const clicks = pressClicks;
      takenPress = press;  // until the exit says whether it takes the press
      run(async () => {
        let actions = engine.NewOscEditExit(edit.value, press !== null);
        const asked = actions.some((a) => a.op === "clickPressed");
        if (asked && !clicks) {
          // A right or middle press: no click, so the next OK reports the text again.
          engine.PressClickedNothing();
          actions = actions.filter((a) => a.op !== "clickPressed");
        }
        if (asked && clicks) answeredPress = press;
        else if (takenPress === press) takenPress = null;
        boxFromExit = true;
        try {
          await perform(actions);
        } finally {
          boxFromExit = false;
        }
      });
    });
    // The stored file is read, appended to and stored again as one step
    // across tabs; the boxes come after, so another tab waits for the append
    // only, never for this user's box. What OK says of an append holds once
    // the browser has stored it.
    const add = async () => {
      const text = edit.value;
      const { hex, refusal } = await readStoredOrWhy();
      const actions = engine.NewOscOk(text, hex, refusal);
      const store = actions.find((a) => a.op === "store");
      if (!store) return actions;
      const reason = await storeHex(store.hex);
      return reason ? engine.NewOscOk(text, hex, reason) : actions.filter((a) => a !== store);
    };
    const ok = () => run(async () => perform(await withStoredFile(add)));
    const cancel = () => handle(() => engine.NewOscCancel());
    $("NewOscOk").addEventListener("click", ok);
    $("NewOscCancel").addEventListener("click", cancel);
    $("NewOscClose").addEventListener("click", () => run(closeDialog));  // no handler runs
    form.addEventListener("keydown", (e) => {
      if (boxOpen) return;
      if (e.key === "Escape") { e.preventDefault(); cancel(); }
      // Enter is OK's, except on a button, which takes it for itself.
      else if (e.key === "Enter" && e.target.tagName !== "BUTTON") { e.preventDefault(); ok(); }
    });
  }

  // ---- Ctrl+F: the nearest bus entry to a typed frequency ----------------
  const findOpen = () => !$("FindLayer").hidden;
  function openFind() {
    $("BusEdit").value = "";
    $("FindLayer").hidden = false;
    $("BusEdit").focus();
  }
  function closeFind() {
    $("FindLayer").hidden = true;
  }
  function bindFind() {
    const box = $("FindBusBox");
    filterTyping($("BusEdit"), { keepRefused: true });
    const ok = () => handle(() => engine.FindBusOk($("BusEdit").value));
    const cancel = () => run(() => { closeFind(); $("CBoxBus").focus(); });
    $("FindOk").addEventListener("click", ok);
    $("FindCancel").addEventListener("click", cancel);
    $("FindClose").addEventListener("click", cancel);
    box.addEventListener("keydown", (e) => {
      if (boxOpen) return;
      if (e.key === "Escape") { e.preventDefault(); cancel(); }
      else if (e.key === "Enter" && e.target.tagName !== "BUTTON") { e.preventDefault(); ok(); }
    });
  }

  // ---- Tab: round the controls of what is on top ------------------------
  // The browser's own Tab leaves the page after its last control (Firefox
  // then never comes back to the two lists, whose place in the order is
  // set), and leaves an open box for the window behind it. The page takes
  // every Tab: it goes round the enabled controls of the box, the dialog or
  // the window on top, in the window's tab order; then the clock tree's
  // picture while it scrolls sideways, so that the arrow keys can scroll it.
  function tabRing() {
    if (boxOpen) return [$("BoxOk"), $("BoxCancel")].filter((b) => !b.hidden);
    if (dialogOpen()) return [$("NewOscEdit"), $("NewOscOk"), $("NewOscCancel")];
    if (findOpen()) return [$("BusEdit"), $("FindOk"), $("FindCancel")];
    // Of the family buttons, the checked one, as a group of radio buttons has it.
    const family = document.querySelector('input[name="family"]:checked');
    const picture = $("ClockTreeBody");
    const scrolls = treeOpen() && picture.scrollWidth > picture.clientWidth;
    const planner = plannerOpen() ? [...plannerFields(), ...$("PlannerPanel").querySelectorAll(".planbuttons button"),
      $("PlannerSettings")] : [];
    return [$("CBoxCrystals"), $("CBoxBus"), $("NewOscButton"), family, $("BitBtn1"),
      $("IntegerCheckBox").querySelector("input"), $("PageMenuButton"), scrolls ? picture : null, ...planner]
      .filter((c) => c && !c.disabled);
  }
  function moveTab(e) {
    e.preventDefault();
    closeMenu();  // back to where it was opened, and on from there
    const ring = tabRing(), focused = document.activeElement;
    if (!ring.length) return;
    const at = ring.findIndex((c) => c === focused || (c.name === "family" && focused.name === "family"));
    const step = e.shiftKey ? ring.length - 1 : 1;
    ring[at < 0 ? (e.shiftKey ? ring.length - 1 : 0) : (at + step) % ring.length].focus();
  }

  // ---- the user file: dropped in, picked, downloaded ---------------------
  async function takeUserFile(file) {
    if (file.size > MAX_DROPPED_BYTES) {
      await showBox(`${file.name} is not taken: ${file.size} bytes is more than a user oscillator file holds.`, { error: true });
      return;
    }
    const hex = toHex(new Uint8Array(await file.arrayBuffer()));
    // Asked about the file stored now, and stored only while it still is the
    // one the user agreed to replace (another tab may add meanwhile); never
    // over a record that cannot be read.
    let agreed = "";
    for (;;) {
      const outcome = await withStoredFile(async () => {
        const { hex: current, refusal } = await readStoredOrWhy();
        if (refusal) return { reason: refusal };
        if (current !== "" && current !== hex && current !== agreed) return { ask: current };
        return { reason: await storeHex(hex) };
      });
      if (outcome.ask === undefined) {
        if (outcome.reason) {
          await showBox(`Cannot keep ${file.name} in this browser's storage: ${outcome.reason}`, { error: true });
          return;
        }
        break;
      }
      const replace = await showBox(engine.ReplaceQuestion(outcome.ask, file.name, file.size), { cancel: true });
      if (!replace) return;
      agreed = outcome.ask;
    }
    // The file is read at start, as the desktop reads myosc.cfg: start again.
    location.reload();
  }

  // Ctrl+S: the stored file, byte for byte, or why not.
  const downloadUserFile = async () => {
    const { hex, refusal } = await readStoredOrWhy();
    return perform(engine.SaveUserFile(hex, refusal));
  };

  // The browser's download of `blob` as a file named `name`.
  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // Ctrl+C's copy event (the menu's item raises the same): the shown setting
  // as C lines, and the note that says what was copied. Text the user has
  // selected on the page is copied as usual, except by the menu's "Copy as
  // C". The clipboard takes the text during the event; the rest waits its
  // turn.
  let copyAsC = false;
  function copySettingAsC(event) {
    const selection = document.getSelection();
    if (!copyAsC && selection && !selection.isCollapsed && selection.toString() !== "") return;
    copyActions(event, engine.CopySettingAsC());
  }
  // A copy handler's actions: its clipboard text into the copy event, the
  // rest (its note) in their turn.
  function copyActions(event, actions) {
    for (const a of actions) {
      if (a.op !== "clipboard") continue;
      event.clipboardData.setData("text/plain", a.text);
      event.preventDefault();
    }
    run(() => perform(actions.filter((a) => a.op !== "clipboard")));
  }

  // Ctrl+C's note: just below the bus list for a moment, laid over the
  // window (it moves no control and takes no focus); the next one replaces it.
  let copyNoteTimer = 0;
  function showCopyNote(text, ms) {
    const note = $("CopyNote"), bus = $("CBoxBus");
    note.textContent = text;
    note.style.left = bus.offsetLeft + "px";
    note.style.top = bus.offsetTop + bus.offsetHeight + 2 + "px";
    note.hidden = false;
    clearTimeout(copyNoteTimer);
    copyNoteTimer = setTimeout(() => { note.hidden = true; }, ms);
  }

  // The clock tree panel's picture, read as the XML it is (a picture that
  // does not parse is an error, not half a picture), or the text in its place.
  function showClockTree(body, svg, text) {
    if (svg === "") {
      const note = document.createElement("div");
      note.className = "treenote";
      note.textContent = text;
      body.replaceChildren(note);
      return;
    }
    const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
    if (parsed.getElementsByTagName("parsererror").length || parsed.documentElement.localName !== "svg")
      throw new Error("the clock tree picture is no SVG document");
    const picture = document.importNode(parsed.documentElement, true);
    // Drawn at its own size where there is room, else smaller, but never with
    // its text smaller than the window's.
    const width = picture.viewBox.baseVal.width;
    const readable = parseFloat(getComputedStyle($("MainForm")).fontSize) / Number(picture.getAttribute("font-size") || 12);
    picture.style.maxWidth = width + "px";
    picture.style.minWidth = Math.ceil(width * Math.min(1, readable)) + "px";
    picture.setAttribute("role", "img");
    const title = picture.querySelector("title");
    if (title) picture.setAttribute("aria-label", title.textContent);
    body.replaceChildren(picture);
  }
  const treeOpen = () => !$("ClockTreePanel").hidden;

  // ---- the page's menu ---------------------------------------------------
  // A menu button (the window's icon, in the tab order after the window's
  // own controls), a right click on the window, Shift+F10 or the menu key
  // open it; the arrow keys, Home, End and an item's first letter move in
  // it, Enter or Space takes an item, Escape and Tab close it. The focus goes
  // back where it was before the item's command runs.
  const menuOpen = () => !$("PageMenu").hidden;
  let menuReturn = null;
  const menuItems = () => [...$("PageMenu").querySelectorAll('[role="menuitem"]')];
  function openMenu({ x, y, item = 0 } = {}) {
    const menu = $("PageMenu");
    const focused = document.activeElement;
    menuReturn = focused && focused !== document.body ? focused : $("PageMenuButton");
    if (x === undefined) {
      // Below the control it was opened from.
      const r = menuReturn.getBoundingClientRect();
      [x, y] = [r.left, r.bottom];
    }
    menu.hidden = false;
    $("PageMenuButton").setAttribute("aria-expanded", "true");
    menu.style.left = Math.max(0, Math.min(x, innerWidth - menu.offsetWidth - 2)) + "px";
    menu.style.top = Math.max(0, Math.min(y, innerHeight - menu.offsetHeight - 2)) + "px";
    menuItems().at(item).focus();
  }
  function closeMenu() {
    if (!menuOpen()) return;
    $("PageMenu").hidden = true;
    $("PageMenuButton").setAttribute("aria-expanded", "false");
    if (menuReturn && menuReturn.isConnected) menuReturn.focus();
    menuReturn = null;
  }
  function bindMenu(commands, busy) {
    const menu = $("PageMenu"), button = $("PageMenuButton");
    const toggle = () => {
      if (menuOpen()) closeMenu();
      else if (!busy()) openMenu();
    };
    // Enter and Space click the button; the arrow keys open it too.
    button.addEventListener("click", () => toggle());
    button.addEventListener("keydown", (e) => {
      if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
      e.preventDefault();
      if (!menuOpen() && !busy()) openMenu({ item: e.key === "ArrowUp" ? -1 : 0 });
    });
    document.addEventListener("keydown", (e) => {
      if (e.key !== "ContextMenu" && !(e.key === "F10" && e.shiftKey && !e.ctrlKey && !e.altKey)) return;
      // Over a box or dialog the key stays the browser's: the menu of the
      // focused edit opens (of the dialog's or Ctrl+F's, for pasting), and
      // the layers keep the browser's menu off their other controls.
      if (!menuOpen() && busy()) return;
      e.preventDefault();
      toggle();
    });
    // A right click on the window opens it where it was clicked; one that the
    // keys raise (Chromium's Shift+F10) finds it open already.
    document.addEventListener("contextmenu", (e) => {
      if (!$("MainForm").contains(e.target) && !menu.contains(e.target)) return;
      e.preventDefault();
      if (!menuOpen() && !busy()) openMenu({ x: e.clientX, y: e.clientY });
    });
    menu.addEventListener("keydown", (e) => {
      const items = menuItems(), at = items.indexOf(document.activeElement);
      const go = (i) => items[(i + items.length) % items.length].focus();
      if (e.key === "ArrowDown") go(at + 1);
      else if (e.key === "ArrowUp") go(at - 1);
      else if (e.key === "Home") go(0);
      else if (e.key === "End") go(-1);
      else if (e.key === "Escape") closeMenu();
      else if (e.key.length === 1 && /\S/.test(e.key)) {
        const next = items.findIndex((item, i) => i > at && item.textContent.toLowerCase().startsWith(e.key.toLowerCase()));
        const first = items.findIndex((item) => item.textContent.toLowerCase().startsWith(e.key.toLowerCase()));
        if (next >= 0 || first >= 0) go(next >= 0 ? next : first);
      } else return;
      e.preventDefault();
      e.stopPropagation();
    });
    menu.addEventListener("click", (e) => {
      const item = e.target.closest('[role="menuitem"]');
      if (!item) return;
      closeMenu();
      commands[item.dataset.command]();
    });
    document.addEventListener("mousedown", (e) => {
      if (!menu.contains(e.target) && !button.contains(e.target)) closeMenu();
    });
    window.addEventListener("blur", closeMenu);
  }

  function bindPage() {
    const busyElsewhere = () => !ready || boxOpen || dialogOpen() || findOpen();
    // Before any control's own keys (a box takes every key it gets).
    document.addEventListener("keydown", (e) => {
      if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) moveTab(e);
    }, true);
    // A press in an open box, the dialog, Ctrl+F's box or the menu, or on
    // the window they block, that is on none of their controls (a caption, a
    // text, a margin) leaves the focus where it is, as a window's title bar
    // or a blocked window does: Enter, Escape and the arrows still reach them.
    // Nor does a right click there open the browser's menu over them, as a
    // right click on a button opens none on the desktop (an edit keeps its
    // own, for pasting).
    for (const layer of [$("BoxLayer"), $("DialogLayer"), $("FindLayer"), $("PageMenu")]) {
      layer.addEventListener("mousedown", (e) => {
        if (!e.target.closest("button, input")) e.preventDefault();
      });
      layer.addEventListener("contextmenu", (e) => {
        if (!e.target.closest("input")) e.preventDefault();
      });
    }
    // A modal box or the dialog keeps the focus: Tab must not walk into the
    // window behind it.
    document.addEventListener("focusin", (e) => {
      if (boxOpen && !$("MessageBox").contains(e.target)) $("BoxOk").focus();
      else if (!boxOpen && dialogOpen() && !$("NewOscForm").contains(e.target)) $("NewOscEdit").focus();
      else if (!boxOpen && findOpen() && !$("FindBusBox").contains(e.target)) $("BusEdit").focus();
    });
    // Always taken, so that a file dropped while the page is busy is
    // refused rather than opened by the browser in place of the page; but
    // text dragged onto the open dialog's or Ctrl+F's edit is the edit's, as
    // a paste is.
    const textIntoEdit = (e) => e.target === openDialogEdit() && !boxOpen && !e.dataTransfer.types.includes("Files");
    document.addEventListener("dragover", (e) => {
      if (textIntoEdit(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = busyElsewhere() ? "none" : "copy";
    });
    document.addEventListener("drop", (e) => {
      if (textIntoEdit(e)) return;
      e.preventDefault();
      if (busyElsewhere() || !e.dataTransfer.files.length) return;
      const file = e.dataTransfer.files[0];
      run(() => takeUserFile(file));
    });
    $("FilePicker").addEventListener("change", () => {
      const file = $("FilePicker").files[0];
      $("FilePicker").value = "";
      if (file) run(() => takeUserFile(file));
    });
    // Ctrl+C in the main window copies the shown setting; in the dialog's
    // edit it copies the edit's text as usual. An open message box copies its
    // text, the only way to take a message along since a press on it selects
    // nothing (it leaves the focus on the box's button).
    document.addEventListener("copy", (e) => {
      if (boxOpen) {
        e.clipboardData.setData("text/plain", $("BoxText").textContent);
        e.preventDefault();
      } else if (!busyElsewhere()) {
        if (copyGoesToPlanner()) copyPlanned(e);
        else copySettingAsC(e);
      }
    });
    const commands = {
      download: () => run(downloadUserFile),
      open: () => $("FilePicker").click(),
      copy: () => {
        copyAsC = true;
        try { document.execCommand("copy"); } finally { copyAsC = false; }
      },
      find: () => handle(() => engine.FindBusEntry()),
      tree: () => handle(() => engine.ClockTree()),
      report: () => handle(() => engine.ConfigurationReport()),
      planner: () => handle(() => engine.PlannerOpen(crystalsText())),
      // The planner's question file: the planner opens first, to show it.
      planSave: () => handle(() => (plannerOpen() ? [] : engine.PlannerOpen(crystalsText())).concat(engine.PlannerSave())),
      planOpen: () => {
        if (!plannerOpen()) commands.planner();
        $("QuestionPicker").click();
      },
      planReport: () => handle(() => engine.PlannerReport()),
    };
    $("PlannerReport").addEventListener("click", commands.planReport);
    $("PlannerSave").addEventListener("click", commands.planSave);
    $("PlannerOpen").addEventListener("click", commands.planOpen);
    document.addEventListener("keydown", (e) => {
      if (busyElsewhere() || !(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey) return;
      const key = e.key.toLowerCase();
      if (key === "s") { e.preventDefault(); commands.download(); }
      else if (key === "o") { e.preventDefault(); commands.open(); }
      else if (key === "f") { e.preventDefault(); commands.find(); }
      else if (key === "t") { e.preventDefault(); commands.tree(); }
      else if (key === "l") { e.preventDefault(); commands.planner(); }
    });
    // Browsers keep Ctrl+T for a new tab and never hand it to the page: Alt+T
    // is the page's own way to the clock tree (the menu's too).
    // Alt+L opens the planner as Ctrl+L does (which a browser may keep for
    // its address bar); Alt+S, Alt+O and Alt+P save and open its question
    // and report its chosen setting, since Ctrl+S and Ctrl+O are the user
    // file's and Ctrl+P the browser's print.
    const altKeys = { KeyT: "tree", KeyL: "planner", KeyS: "planSave", KeyO: "planOpen", KeyP: "planReport" };
    document.addEventListener("keydown", (e) => {
      if (busyElsewhere() || !e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || !altKeys[e.code]) return;
      e.preventDefault();
      commands[altKeys[e.code]]();
    });
    bindPlanner(busyElsewhere);
    // Escape that nothing else took (an open list closes first, and a box or
    // dialog takes its own) closes the clock tree; so does its close box.
    document.addEventListener("keydown", (e) => {
      if (e.key !== "Escape" || e.defaultPrevented || busyElsewhere() || !treeOpen() || menuOpen()) return;
      e.preventDefault();
      handle(() => engine.CloseClockTree());
    });
    $("ClockTreeClose").addEventListener("mousedown", (e) => e.preventDefault());  // the focus stays where it is
    $("ClockTreeClose").addEventListener("click", () => {
      if (!busyElsewhere()) handle(() => engine.CloseClockTree());
    });
    bindMenu(commands, busyElsewhere);
  }

  // The window is drawn at its own size and left to the browser's zoom: a
  // scale fitted to the browser's window would undo the zoom (the page
  // cannot tell a zoomed page from a smaller window), and the zoom is the
  // user's own way to enlarge it.

  function decimalSeparator() {
    // The browser's own locale, as the desktop takes the system's.
    const part = new Intl.NumberFormat().formatToParts(1.5)
      .find((p) => p.type === "decimal");
    return part ? part.value : ".";
  }

  // The controls the page disables until the engine has started.
  const startControls = () => [$("CBoxCrystals"), $("CBoxBus"), $("NewOscButton"), $("BitBtn1"), $("PageMenuButton"),
    ...document.querySelectorAll('#RadioButtonCorvane input, #RadioButtonHalden input, #IntegerCheckBox input')];

  async function main() {
    makeDropDownList($("CBoxCrystals"));
    makeDropDownList($("CBoxBus"));
    bindPage();
    engine = await LokraModule();
    bindMainWindow();
    bindDialog();
    bindFind();
    // Start sets every control's state from the engine's, whatever the
    // browser restored or the user clicked meanwhile.
    const stored = await withStoredFile(async () => {
      await takeOverLegacyFile();
      return storedHex();
    });
    await handle(() => engine.Start(decimalSeparator(), stored));
    for (const control of startControls()) control.disabled = false;
    $("Loading").hidden = true;
    $("MainForm").removeAttribute("aria-busy");
    ready = true;
    document.documentElement.dataset.ready = "1";
  }
  main().catch((e) => {
    document.body.textContent = "Lokra Calc could not start: " + e;
  });
})();
