#!/usr/bin/env bash
# report_print_test.sh CLI: lokracalc-cli report printed to PDF by headless
# Chromium, as a reviewer prints it from the browser: one A4 page, whatever
# the setting (a flash warning, the internal reference, a bus below 1 MHz,
# constraints, more settings at one bus than the page lists), and nothing on
# the console.
set -euo pipefail
# shellcheck source=tests/render/chromium.sh
source "$(dirname "$0")/chromium.sh"
cli=$(realpath "$1")
chromium_test_start

# name|arguments after "report"
while IFS='|' read -r name args; do
  html="$work/$name.html" pdf="$work/$name.pdf"
  "$cli" report $args >"$html" 2>/dev/null || { fail "$name: lokracalc-cli report $args failed"; continue; }
  chromium_run "$work/profile-$name" --no-pdf-header-footer --print-to-pdf="$pdf" "file://$html" \
    >/dev/null 2>"$work/$name.log" || { fail "$name: Chromium could not print it"; continue; }
  if grep -q CONSOLE "$work/$name.log"; then fail "$name: console messages: $(grep CONSOLE "$work/$name.log")"; fi
  # The page objects of the PDF (Chromium writes its page tree uncompressed).
  pages=$(grep -a -o -E '/Type ?/Page([^s]|$)' "$pdf" | wc -l)
  [ "$pages" -eq 1 ] || fail "$name: printed on $pages pages"
  # A4: 595 x 842 points.
  grep -a -q '/MediaBox \[0 0 594.95996 841.91998\]\|/MediaBox \[0 0 595' "$pdf" ||
    fail "$name: not an A4 page: $(grep -a -o '/MediaBox \[[^]]*\]' "$pdf" | head -1)"
done <<'CASES'
corvane_16_bus_40|--family corvane --osc 16 --bus 40
corvane_2_2_flash_warning|--family corvane --osc 2.2 --bus 20
halden_1_internal|--family halden --osc 1 --bus 20
bus_below_1_constrained|--family corvane --osc 16 --bus 0.5 --prefer high-vco --vco-max 100 --postdiv 16
many_settings|--family corvane --osc 50 --bus 25 --prefer low-vco
halden_tie|--family halden --osc 12 --bus 24.5
CASES

chromium_test_end
echo "report_print: every report prints on one A4 page"
