// lokracalc-cli compiled to WebAssembly (build-web/run) prints exactly what
// the native one prints: scripts/compare-output, the comparison every other
// platform passes too (the lists and the settings of every oscillator entry
// of both families and both lists, find's exports, the user file), byte for
// byte, standard error, exit code and the files written too. The page runs
// the same engine, so its digits cannot drift either.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { BUILD } = require("./browser.cjs");
const { TOP } = require("./texts.cjs");

const NATIVE = process.env.LOKRA_NATIVE_CLI || path.join(TOP, "build", "cli", "lokracalc-cli");
const JOBS = Number(process.env.LOKRA_WEB_JOBS || Math.max(2, Math.min(8, os.cpus().length - 1)));

test("the same bytes as the native lokracalc-cli in every case of scripts/compare-output", () => {
  const r = spawnSync("bash", [path.join(TOP, "scripts", "compare-output"), "--reference", NATIVE, path.join(BUILD, "run")],
                      { encoding: "utf8", env: { ...process.env, COMPARE_JOBS: String(JOBS) }, maxBuffer: 1 << 26 });
  process.stdout.write(r.stdout);
  assert.equal(r.status, 0, r.stderr);
});
