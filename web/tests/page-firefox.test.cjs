// The page's tests (page.cjs) in Debian's Firefox ESR, over WebDriver BiDi.
"use strict";
process.env.LOKRA_BROWSER = "firefox";
require("./page.cjs");
