// The one-file page (offline.cjs) in Debian's Firefox ESR.
"use strict";
process.env.LOKRA_BROWSER = "firefox";
require("./offline.cjs");
