// The one-file page (offline.cjs) in Debian's Chromium.
"use strict";
process.env.LOKRA_BROWSER = "chromium";
require("./offline.cjs");
