// Makes the page one HTML file for the Windows download, opened by a double
// click, offline: the style sheet and both scripts (lokra.js carries the
// WebAssembly, SINGLE_FILE) inlined, the pictures as data: URLs. The same
// page and the same engine as build-web/page/, so the same digits.
//   node web/inline-page.cjs PAGE_DIR OUT.html
// Fails on anything it cannot inline: a reference to another file left in
// the page would be a broken picture or a dead page on the user's machine.
"use strict";
const fs = require("fs");
const path = require("path");

const [pageDir, out] = process.argv.slice(2);
if (!pageDir || !out) {
  console.error("usage: node web/inline-page.cjs PAGE_DIR OUT.html");
  process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(pageDir, name));
const TYPES = { ".svg": "image/svg+xml", ".png": "image/png" };
const dataUrl = (name) => {
  const type = TYPES[path.extname(name)];
  if (!type) throw new Error(`${name}: no picture type known for it`);
  return `data:${type};base64,${read(name).toString("base64")}`;
};
// A script's text ends the element at "</script" and changes how the parser
// reads it after "<!--": neither may be in it.
const scriptText = (name) => {
  const text = read(name).toString("utf8");
  if (/<\/script|<!--/i.test(text)) throw new Error(`${name} holds "</script" or "<!--": it cannot be inlined`);
  return text;
};

let html = read("index.html").toString("utf8");
html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
  const css = read(name).toString("utf8");
  if (/<\/style|url\(/i.test(css)) throw new Error(`${name}: a style sheet with url() or "</style" is not inlined`);
  return `<style>\n${css}</style>`;
});
html = html.replace(/<script src="([^"]+)"><\/script>/g, (_, name) => `<script>\n${scriptText(name)}\n</script>`);
html = html.replace(/(<(?:img|link)\b[^>]*?\b(?:src|href)=")([^"]+)"/g, (_, head, name) => `${head}${dataUrl(name)}"`);
const left = html.match(/\b(?:src|href)="(?!data:)[^"]*"/g);
if (left) throw new Error(`references left in the page: ${left.join(", ")}`);
fs.writeFileSync(out, html);
