#!/usr/bin/env bash
# tavctl ocr and tavctl sensitive on images of known text, drawn here with the
# vips command-line tool in DejaVu Sans Bold (black on white).
set -euo pipefail
build=$1
tavctl=$build/tools/tavctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# text_image OUT WIDTH HEIGHT TEXT: the text at 144 dpi, 40 pixels from the top-left corner.
text_image() {
  vips text "$work/t.v" "$4" --font "DejaVu Sans Bold 18" --dpi 144
  vips invert "$work/t.v" "$work/i.v"
  vips embed "$work/i.v" "$1" 40 40 "$2" "$3" --extend white
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Three lines, read exactly.
text_image "$work/three.png" 900 260 $'Invoice for March\nTotal due: 42 euros\nThank you for your order'
"$tavctl" ocr "$work/three.png" >"$work/ocr.txt"
cut -f1 "$work/ocr.txt" >"$work/texts.txt"
printf 'Invoice for March\nTotal due: 42 euros\nThank you for your order\n' | diff - "$work/texts.txt" ||
  fail "ocr texts differ"
# Boxes are x,y,w,h inside the image, lines top to bottom.
awk -F'\t' '{ split($2, b, ","); if (b[1] < 0 || b[2] < 0 || b[1] + b[3] > 900 || b[2] + b[4] > 260 || b[2] <= last) exit 1; last = b[2] }' \
  "$work/ocr.txt" || fail "ocr boxes out of place: $(cat "$work/ocr.txt")"

# A region around the second line reads that line only, in whole-image pixels.
second=$(sed -n 2p "$work/ocr.txt" | cut -f2)
IFS=, read -r x y w h <<<"$second"
"$tavctl" ocr "$work/three.png" --region "$((x - 10)),$((y - 10)),$((w + 20)),$((h + 20))" >"$work/region.txt"
[ "$(cat "$work/region.txt")" = "Total due: 42 euros	$second" ] || fail "region read: $(cat "$work/region.txt")"

# One line of each kind: one region per kind, on its own line, never the text.
text_image "$work/kinds.png" 1200 500 $'Mail ada.lovelace@example.org\nCall +1 415 555 2671\nCard 4111 1111 1111 1111\nIBAN GB82 WEST 1234 5698 7654 32\nKey AKIAIOSFODNN7EXAMPLE\nHost 10.0.0.1 is up'
"$tavctl" sensitive "$work/kinds.png" >"$work/sensitive.txt"
[ "$(cut -f1 "$work/sensitive.txt" | tr '\n' ' ')" = "email phone card iban secret ipAddress " ] ||
  fail "kinds: $(cut -f1 "$work/sensitive.txt" | tr '\n' ' ')"
grep -qE 'ada|4111|AKIA|10\.0|415|GB82' "$work/sensitive.txt" && fail "sensitive printed the matched text"
"$tavctl" ocr "$work/kinds.png" | cut -f2 >"$work/lines.txt"
paste "$work/sensitive.txt" "$work/lines.txt" | awk -F'\t' '{
  split($2, r, ","); split($3, l, ",");
  # the region lies on its own line and right of the line start (the label is not covered)
  if (r[2] > l[2] + l[4] || r[2] + r[4] < l[2] || r[1] <= l[1]) { print "misplaced: " $0; exit 1 } }' ||
  fail "sensitive regions are not on their lines"
echo "recognition e2e: ok"
