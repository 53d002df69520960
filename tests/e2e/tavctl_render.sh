#!/usr/bin/env bash
# tavctl render: a document with every kind of annotation flattened onto a
# generated image; the result has the crop's size, and the redaction covers
# whole pixels with exactly opaque black.
set -euo pipefail
build=$1
tavctl=$build/tools/tavctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A 640 × 400 gradient.
vips xyz "$work/xy.v" 640 400
vips extract_band "$work/xy.v" "$work/x.v" 0
vips extract_band "$work/xy.v" "$work/y.v" 1
vips linear "$work/x.v" "$work/g.v" 0.2 110 --uchar
vips linear "$work/y.v" "$work/b.v" 0.3 120 --uchar
vips bandjoin "$work/g.v $work/g.v $work/b.v" "$work/image.png"

style() { # stroke r g b, line width, opacity, font size[, fill r g b a]
  local fill=""
  [ $# -gt 6 ] && fill=", \"fillColor\": {\"red\": $7, \"green\": $8, \"blue\": $9, \"alpha\": ${10}}"
  echo "{\"strokeColor\": {\"red\": $1, \"green\": $2, \"blue\": $3, \"alpha\": 1}, \"lineWidth\": $4, \"opacity\": $5, \"fontSize\": $6$fill}"
}
n=0
item() { n=$((n + 1)); printf '{"id": "00000000-0000-0000-0000-%012d", "shape": %s, "style": %s}' "$n" "$1" "$2"; }
{
  echo '{"schemaVersion": 1, "imagePixelSize": [640, 400], "crop": [[20.5, 10.25], [600, 380.5]], "annotations": ['
  item '{"arrow": {"start": [60, 340], "end": [220, 220]}}' "$(style 0.92 0.2 0.2 4 1 24)"; echo ,
  item '{"line": {"start": [40, 40], "end": [300, 60]}}' "$(style 0.1 0.4 0.9 6 0.6 24)"; echo ,
  item '{"rectangle": {"_0": [[330, 40], [180, 100]]}}' "$(style 0.1 0.6 0.2 3 1 24 1 1 0 0.4)"; echo ,
  item '{"ellipse": {"_0": [[420, 160], [-150, 90]]}}' "$(style 0.5 0.1 0.7 4 1 24)"; echo ,
  item '{"text": {"frame": [[40, 90], [230, 80]], "string": "Hello, Tavrelo!\nSecond line gj"}}' \
    "$(style 1 1 1 2 1 22 0.15 0.15 0.2 0.85)"; echo ,
  item '{"freehand": {"points": [[300, 300], [320, 280], [345, 290], [360, 330], [390, 320], [420, 270], [450, 300]]}}' \
    "$(style 0.95 0.5 0.05 5 1 24)"; echo ,
  item '{"freehand": {"points": [[480, 300]]}}' "$(style 0.95 0.5 0.05 12 1 24)"; echo ,
  item '{"counter": {"center": [540, 250], "number": 1}}' "$(style 0.92 0.2 0.2 4 1 16)"; echo ,
  item '{"counter": {"center": [580, 330], "number": 12}}' "$(style 1 0.85 0 4 1 24)"; echo ,
  item '{"redaction": {"_0": [[100.4, 250.6], [120.2, 30.3]]}}' "$(style 0.92 0.2 0.2 4 0.3 24)"; echo ,
  item '{"rectangle": {"_0": [[560, 20], [100, 60]]}}' "$(style 0 0 0 2 1 24 0.2 0.7 0.9 1)"
  echo ']}'
} >"$work/doc.json"

"$tavctl" render --image "$work/image.png" --doc "$work/doc.json" --out "$work/out.png" || fail "render failed"
[ "$(vipsheader -f width "$work/out.png")x$(vipsheader -f height "$work/out.png")" = 601x381 ] ||
  fail "size $(vipsheader "$work/out.png")"
[ "$(vipsheader -f bands "$work/out.png")" = 4 ] || fail "no alpha channel"

# The redaction (100.4, 250.6, 120.2 × 30.3) covers pixels 100…220 × 250…280 of
# the image, 80…200 × 240…270 of the output (the crop starts at 20, 10).
pixel() { vips getpoint "$work/out.png" "$1" "$2" | xargs; }
for p in "80 240" "200 240" "80 270" "200 270" "140 255"; do
  [ "$(pixel $p)" = "0 0 0 255" ] || fail "redaction pixel $p is $(pixel $p)"
done
for p in "79 240" "201 250" "80 239" "150 271"; do
  [ "$(pixel $p)" != "0 0 0 255" ] || fail "pixel $p outside the redaction is black"
done
# The counter "12" (yellow, radius 24, at 560,320 in the output) has a black label.
[ "$(pixel 560 300)" = "255 217 0 255" ] || fail "counter badge pixel is $(pixel 560 300)"

# Bad arguments and files.
"$tavctl" render --image "$work/image.png" --doc "$work/doc.json" 2>/dev/null && fail "missing --out accepted"
echo '{"annotations": 3}' >"$work/bad.json"
"$tavctl" render --image "$work/image.png" --doc "$work/bad.json" --out "$work/x.png" 2>/dev/null &&
  fail "a bad document rendered"
[ -e "$work/x.png" ] && fail "a failed render left a file"
echo "render e2e: ok"
