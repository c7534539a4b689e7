#!/usr/bin/env bash
# clock_tree_render_test.sh CLI: the clock-tree pictures of lokracalc-cli
# (find --export svg, decode --format svg) in headless Chromium: each opens
# as a document without a parse error, and drawn into a canvas it leaves
# ink of its size, with nothing on the console.
set -euo pipefail
# shellcheck source=tests/render/chromium.sh
source "$(dirname "$0")/chromium.sh"
cli=$(realpath "$1")
chromium_test_start

# name|arguments
while IFS='|' read -r name args; do
  svg="$work/$name.svg"
  # A decode of an illegal triple exits 1 and still draws.
  "$cli" $args >"$svg" 2>/dev/null || [ $? -eq 1 ] || { fail "$name: lokracalc-cli $args failed"; continue; }

  # As a document: an XML error would replace it with Chromium's parsererror.
  dom=$(chromium_run "$work/profile-$name" --dump-dom "file://$svg" 2>"$work/$name.doc.log")
  [[ $dom == *"<svg"* && $dom != *parsererror* ]] || fail "$name: Chromium does not read it as SVG: ${dom:0:300}"

  # As a picture: loaded, drawn into a canvas and its dark pixels counted.
  cat >"$work/$name.html" <<HTML
<!doctype html><html><head><title>pending</title></head><body><script>
const img = new Image();
img.onload = () => {
  const c = document.createElement("canvas");
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  const g = c.getContext("2d");
  g.drawImage(img, 0, 0);
  const d = g.getImageData(0, 0, c.width, c.height).data;
  let ink = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] < 160 || d[i + 1] < 160 || d[i + 2] < 160) ink++;
  document.title = "drawn " + c.width + " " + c.height + " " + ink;
};
img.onerror = () => { console.error("the picture did not load"); document.title = "failed"; };
img.src = "data:image/svg+xml;base64,$(base64 -w0 "$svg")";
</script></body></html>
HTML
  dom=$(chromium_run "$work/profile-$name" --virtual-time-budget=10000 --dump-dom "file://$work/$name.html" \
    2>"$work/$name.log")
  if grep -q "CONSOLE" "$work/$name.log" "$work/$name.doc.log"; then
    fail "$name: console messages: $(grep -h CONSOLE "$work/$name.log" "$work/$name.doc.log")"
  fi
  read -r w h ink < <(sed -n 's/.*<title>drawn \([0-9]*\) \([0-9]*\) \([0-9]*\)<\/title>.*/\1 \2 \3/p' <<<"$dom") ||
    { fail "$name: not drawn: $(grep -o '<title>[^<]*' <<<"$dom")"; continue; }
  # The size the document says, and text and lines on at least 2% of it
  # (the pictures have some 5%).
  want_w=$(sed -n 's/.*<svg [^>]*width="\([0-9]*\)".*/\1/p' "$svg")
  want_h=$(sed -n 's/.*<svg [^>]*height="\([0-9]*\)".*/\1/p' "$svg")
  [ "$w $h" = "$want_w $want_h" ] || fail "$name: drawn $w x $h, the document says $want_w x $want_h"
  [ "$ink" -gt $((w * h / 50)) ] || fail "$name: $ink dark pixels of $((w * h)): nearly empty"
done <<'CASES'
corvane_16_bus_40|find --family corvane --osc 16 --bus 40 --export svg
corvane_2_2_flash_warning|find --family corvane --osc 2.2 --bus 20 --export svg
halden_1_internal|find --family halden --osc 1 --bus 20 --export svg
bus_below_1|find --family corvane --osc 16 --bus 0.5 --export svg
illegal_triple|decode --family halden --osc 8 --synr 0x47 --refdv 0x20 --postdiv 40 --format svg
CASES

chromium_test_end
echo "clock_tree_render: every picture renders"
