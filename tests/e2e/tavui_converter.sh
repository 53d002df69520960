#!/usr/bin/env bash
# tavui shots of the converter window in its states, in both appearances
# (see support/tavui_shots.bash for what is checked), and the list with every
# row status on an X server of its own with --screen.
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/tavui_shots.bash"

shoot_both converter.empty converter.adding converter.rows converter.running converter.drop \
  converter.options.webp converter.options.webp-lossless converter.options.jpeg converter.options.png \
  converter.options.fit-folder converter.preview converter.preview.no-result converter.error
# The whole window on a screen of its own: no window manager, so no decorations.
for appearance in light dark; do
  xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb \
    "$tavui" shot converter.rows --appearance $appearance --screen --out "$work/screen-$appearance.png" \
    >"$work/out" 2>"$work/err" || fail "converter.rows $appearance --screen: $(cat "$work/err")"
  [ "$(vipsheader -f width "$work/screen-$appearance.png")" = 1280 ] || fail "converter.rows --screen: not the whole screen"
done
cmp -s "$work/screen-light.png" "$work/screen-dark.png" && fail "converter.rows --screen: light and dark are the same picture"
echo "tavui converter: ok"
