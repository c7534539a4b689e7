// lokracalc-cli compiled to WebAssembly (build-web/run) prints exactly what
// the native one prints: scripts/compare-output, the comparison every other
// platform passes too (the lists and the settings of every oscillator entry
// of both families and both lists, find's exports, the user file), byte for
// byte, standard error, exit code and the files written too. The page runs
// the same engine, so its digits cannot drift either.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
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

// What the comparison's cases cannot lay out: another user's link on the way
// to the user file (making one takes root). Under Node the links are read by
// name, as no descriptor of a link opens there, and judged as natively: both
// refuse, with the same words, and leave the file as it was.
test("another user's link on the way to the user file is refused as natively", { skip: process.getuid() !== 0 && "making a link owned by another user takes root" }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lokra-web-link-"));
  try {
    const mine = path.join(dir, "system.cfg");
    const bytes = Buffer.from([0x00, 0x00, 0xa4, 0x41]);
    fs.writeFileSync(mine, bytes);
    fs.symlinkSync(mine, path.join(dir, "theirs.lnk"));
    fs.lchownSync(path.join(dir, "theirs.lnk"), 4242, 4242);
    fs.symlinkSync("theirs.lnk", path.join(dir, "myosc.cfg"));
    const runs = [NATIVE, path.join(BUILD, "run")].map((program) =>
      spawnSync(program, ["add", "--osc", "12.345"], { cwd: dir, encoding: "utf8" }));
    for (const r of runs) {
      assert.equal(r.status, 2, r.stdout + r.stderr);
      assert.match(r.stderr, /it leads through .*theirs\.lnk, a symbolic link of another user/);
    }
    assert.equal(runs[1].stderr, runs[0].stderr);
    assert.deepEqual(fs.readFileSync(mine), bytes);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
