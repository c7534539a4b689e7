// lokracalc-cli compiled to WebAssembly (build-web/run) prints exactly what
// the native one prints: the settings rows of every oscillator entry of both
// families and both lists, byte for byte, standard error and exit code too.
// The page runs the same engine, so its digits cannot drift either.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFile, execFileSync } = require("child_process");
const { BUILD } = require("./browser.cjs");
const { TOP } = require("./texts.cjs");

const NATIVE = process.env.LOKRA_NATIVE_CLI || path.join(TOP, "build", "cli", "lokracalc-cli");
const WEB = path.join(BUILD, "run");
const JOBS = Number(process.env.LOKRA_WEB_JOBS || Math.max(2, Math.min(8, os.cpus().length - 1)));

// A folder without a myosc.cfg, so the catalogue lists hold the table only.
const cwd = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-cli-"));
test.after(() => fs.rmSync(cwd, { recursive: true, force: true }));

function runOne(program, args) {
  return new Promise((resolve) => {
    execFile(program, args, { cwd, encoding: "buffer", maxBuffer: 1 << 28 }, (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, stdout: stdout.toString("latin1"), stderr: stderr.toString("latin1") });
    });
  });
}

// Both tools on each argument list, JOBS at a time; the lists that differ.
async function compare(argLists) {
  const differ = [];
  let next = 0;
  async function worker() {
    while (next < argLists.length) {
      const args = argLists[next++];
      const [a, b] = await Promise.all([runOne(NATIVE, args), runOne(WEB, args)]);
      if (a.code !== b.code || a.stdout !== b.stdout || a.stderr !== b.stderr) differ.push({ args, native: a, web: b });
    }
  }
  await Promise.all(Array.from({ length: JOBS }, worker));
  return differ;
}

function describe(differ) {
  return differ.slice(0, 3).map(({ args, native, web }) => {
    const n = native.stdout.split("\n"), w = web.stdout.split("\n");
    const line = n.findIndex((l, i) => l !== w[i]);
    return `${args.join(" ")}: exit ${native.code}/${web.code}; first differing row ${line}: ` +
           `${JSON.stringify(n[line])} / ${JSON.stringify(w[line])}; stderr same: ${native.stderr === web.stderr}`;
  }).join("\n");
}

const oscillators = (family, catalogue) =>
  execFileSync(NATIVE, ["oscillators", "--family", family, ...(catalogue ? ["--catalogue"] : [])], { cwd, encoding: "utf8" })
    .split("\n").filter(Boolean);

for (const family of ["corvane", "halden"]) {
  for (const catalogue of [false, true]) {
    test(`settings rows of every ${family} ${catalogue ? "catalogue" : "whole-MHz"} entry`, async () => {
      const listArgs = ["oscillators", "--family", family, ...(catalogue ? ["--catalogue"] : [])];
      assert.deepEqual(await compare([listArgs]), [], "the oscillator list itself");
      const entries = oscillators(family, catalogue);
      assert.ok(entries.length > 10);
      const differ = await compare(entries.map((osc) => ["settings", "--family", family, "--osc", osc, "--format", "csv"]));
      assert.equal(differ.length, 0, `${differ.length} of ${entries.length} entries differ\n${describe(differ)}`);
    });
  }
}

test("the other outputs: table, JSON, --all, find with its exports, the pictures, the report, the user file", async () => {
  const file = path.join(cwd, "user.cfg");
  const cases = [
    ["settings", "--family", "corvane", "--osc", "16"],
    ["settings", "--family", "halden", "--osc", "1", "--format", "json"],
    ["settings", "--family", "corvane", "--osc", "33", "--all", "--format", "csv"],
    ["settings", "--family", "corvane", "--osc", "2.2", "--format", "json"],
    ["find", "--family", "corvane", "--osc", "16", "--bus", "24.1"],
    ["find", "--family", "corvane", "--osc", "33", "--bus", "0.5156", "--format", "json"],
    ["find", "--family", "halden", "--osc", "8", "--bus", "25", "--tolerance-ppm", "100", "--export", "c"],
    ["find", "--family", "corvane", "--osc", "14.31818", "--bus", "33.3", "--prefer", "high-vco", "--format", "csv"],
    ["find", "--family", "corvane", "--osc", "50", "--bus", "1e-3", "--tolerance-ppm", "1"],
    ["find", "--family", "corvane", "--osc", "2.2", "--bus", "20", "--export", "svg"],
    ["decode", "--family", "halden", "--osc", "8", "--synr", "0x47", "--refdv", "0x20", "--postdiv", "40", "--format", "svg"],
    ["report", "--family", "corvane", "--osc", "14.31818", "--bus", "33.3", "--prefer", "high-vco"],
    ["settings", "--family", "corvane", "--osc", "abc"],
    ["--help"],
  ];
  assert.deepEqual((await compare(cases)).map((d) => d.args), []);
  // Appends one after the other on the same file: the same messages, the same bytes.
  for (const osc of ["3", "3", "14.3182", "1.99", "14.31818"]) {
    fs.rmSync(file, { force: true });
    const a = await runOne(NATIVE, ["add", "--osc", osc, "--user-file", file]);
    const nativeBytes = fs.existsSync(file) ? fs.readFileSync(file).toString("hex") : "";
    fs.rmSync(file, { force: true });
    const b = await runOne(WEB, ["add", "--osc", osc, "--user-file", file]);
    const webBytes = fs.existsSync(file) ? fs.readFileSync(file).toString("hex") : "";
    assert.deepEqual([b.code, b.stdout, b.stderr, webBytes], [a.code, a.stdout, a.stderr, nativeBytes], osc);
  }
  fs.writeFileSync(file, Buffer.from("0000404078176541abcd", "hex"));
  assert.deepEqual(await compare([["oscillators", "--family", "corvane", "--catalogue", "--user-file", file]]), []);
});
