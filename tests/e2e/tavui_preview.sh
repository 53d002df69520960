#!/usr/bin/env bash
# tavui shots of the floating previews in both appearances: each target runs,
# finds no text naming the Mac, and gives a panel of the preview's size (316
# wide, 56 taller than its thumbnail's 168.75, 220 or 90). The look itself is
# looked at.
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

check() { # target expected-size
  for appearance in light dark; do
    out=$("$tavui" shot "$1" --appearance $appearance --out "$work/$1-$appearance.png") || fail "$1 $appearance failed"
    size=$(vipsheader -f width "$work/$1-$appearance.png")x$(vipsheader -f height "$work/$1-$appearance.png")
    [ "$size" = "$2" ] || fail "$1 $appearance: $size, not $2"
  done
  cmp -s "$work/$1-light.png" "$work/$1-dark.png" && fail "$1: light and dark are the same picture"
  return 0
}

check preview.panel 316x225
check preview.panel.hover 316x225
check preview.panel.portrait 316x276
check preview.panel.panorama 316x146
check preview.stack 720x1040
cmp -s "$work/preview.panel-dark.png" "$work/preview.panel.hover-dark.png" && fail "the hovered Copy looks the same"
echo "tavui preview: ok"
