// The page's tests (page.cjs) in Debian's Chromium, over the DevTools protocol.
"use strict";
process.env.LOKRA_BROWSER = "chromium";
require("./page.cjs");
