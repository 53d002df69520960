#!/usr/bin/env bash
# The real editor window under an X server (1440 × 900, no window manager), on
# a fixture of three captures with a draft for the second:
#  1. a whole-screen shot in light and dark shows three tabs (the second
#     selected and modified), the canvas with its panels in the second
#     bottom-bar arrangement, the zoom at the fit of 1920 × 1080 in the content
#     area, and the bar colour at the top bar's left end;
#  2. the Drag pill dragged onto another program's window drops one PNG file of
#     the crop's size, offered as a file URL and PNG bytes for copying, in a
#     private folder of its own, and a second drag gets another folder;
#  3. a rectangle drawn with the pointer lands in the draft at the size the
#     zoom says, after Escape has cleared the selection and closed the window.
set -euo pipefail
build=$1
if [ -z "${TAVRELO_E2E_ON_X:-}" ]; then
  exec env TAVRELO_E2E_ON_X=1 xvfb-run -a -s "-screen 0 1440x900x24" bash "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
tavui=$build/tools/tavui
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits (up to 20 s) for a JSON line with "ready" in a program's output file.
ready_line() {
  for _ in $(seq 200); do
    line=$(grep -m1 '"ready":true' "$1" || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  fail "no ready line in $1: $(cat "$1")"
}

"$tavui" fixture editor-3tabs --out "$work/fixture" >/dev/null
selected=$(jq -r .selected "$work/fixture/fixture.json")

# 1. The screenshot.
declare -A bar=([light]="247 247 248" [dark]="40 35 33")
for appearance in light dark; do
  out=$("$tavui" shot editor.window --screen --describe --appearance $appearance --fixture "$work/fixture" \
    --out "$work/screen-$appearance.png" 2>"$work/shot-$appearance.err") || fail "$appearance: $(cat "$work/shot-$appearance.err")"
  json=$(echo "$out" | tail -n1)
  [ "$(vipsheader -f width "$work/screen-$appearance.png")" = 1440 ] || fail "$appearance: not the whole screen"
  check() { [ "$(echo "$json" | jq -r "$1")" = "$2" ] || fail "$appearance: $1 is $(echo "$json" | jq -c "$1"), not $2"; }
  check '.tabs | length' 3
  check '[.tabs[].selected] | map(tostring) | join(",")' false,true,false
  check '[.tabs[].modified] | map(tostring) | join(",")' false,true,false
  check .state canvas
  check .panels true
  check .arrangement 2
  check '.image | map(tostring) | join("x")' 1920x1080
  expected=$(echo "$json" | jq '[1, (.contentArea[0] - 190) / 1920, (.contentArea[1] - 170) / 1080] | min * 100 | round')
  check .zoomPercent "$expected"
  read -r x y < <(echo "$json" | jq -r '.topBarLeft | map(tostring) | join(" ")')
  pixel=$(vips getpoint "$work/screen-$appearance.png" "$x" "$y" | awk '{print $1, $2, $3}')
  [ "$pixel" = "${bar[$appearance]}" ] || fail "$appearance: the top bar's left end is ($pixel), not (${bar[$appearance]})"
done
cmp -s "$work/screen-light.png" "$work/screen-dark.png" && fail "light and dark are the same picture"

# 2. Dragging the edited image out.
"$tavui" drop-target >"$work/drops.out" 2>"$work/drops.err" &
pids+=($!)
drop=$(ready_line "$work/drops.out")
read -r dx dy < <(echo "$drop" | jq -r '.centre | map(tostring) | join(" ")')

cp -r "$work/fixture" "$work/edit"
# The editor's private temp root lives in its runtime folder: give it one here.
mkdir -m 700 "$work/runtime"
temporary=$work/runtime/Tavrelo/Temporary
XDG_RUNTIME_DIR=$work/runtime "$tavui" show editor.window --fixture "$work/edit" >"$work/show.out" 2>"$work/show.err" &
show=$!
pids+=($show)
ready=$(ready_line "$work/show.out")
window=$(echo "$ready" | jq -r .window)
m=$(echo "$ready" | jq -r .magnification)
xdotool windowfocus --sync "$window"

drag_out() { # from x y, to x y
  xdotool mousemove --sync "$1" "$2" mousedown 1
  for i in $(seq 1 20); do
    xdotool mousemove --sync $(( $1 + ($3 - $1) * i / 20 )) $(( $2 + ($4 - $2) * i / 20 ))
    sleep 0.02
  done
  xdotool mouseup 1
}

# Drag files written so far.
drag_files() { find "$temporary" -mindepth 2 -maxdepth 2 -path '*/TavreloDrag-*/*.png' 2>/dev/null | wc -l; }

# A drag out of the pill: past the start distance first, then held while the
# pill writes its file n (the drag itself starts only once the file is ready,
# and a button let go before then starts none), then 20 moves 20 ms apart onto
# the drop window, where a few more moves let the target answer before the
# button comes up.
drag_pill() { # from x y, to x y, n
  xdotool mousemove --sync "$1" "$2" mousedown 1
  for i in 1 2 3 4; do xdotool mousemove --sync $(( $1 + 4 * i )) "$2"; sleep 0.02; done
  for _ in $(seq 200); do [ "$(drag_files)" -ge "$5" ] && break; sleep 0.1; done
  [ "$(drag_files)" -ge "$5" ] || { xdotool mouseup 1; fail "drag $5: the pill wrote no file in $temporary"; }
  sleep 0.3
  local x0=$(( $1 + 16 ))
  for i in $(seq 1 20); do
    xdotool mousemove --sync $(( x0 + ($3 - x0) * i / 20 )) $(( $2 + ($4 - $2) * i / 20 ))
    sleep 0.02
  done
  for i in 1 2 3; do xdotool mousemove --sync $(( $3 + i )) "$4"; sleep 0.1; done
  sleep 0.3
  xdotool mouseup 1
}

if [ "$(echo "$ready" | jq -r '.drag')" != null ]; then
  read -r px py < <(echo "$ready" | jq -r '.drag | map(tostring) | join(" ")')
  crop=$(jq -r '.crop | "\(.width|round)x\(.height|round)"' "$work/fixture/fixture.json")
  folders=()
  for n in 1 2; do
    drag_pill "$px" "$py" "$dx" "$dy" $n
    for _ in $(seq 100); do [ "$(grep -c '"drop":true' "$work/drops.out" || true)" -ge $n ] && break; sleep 0.1; done
    [ "$(grep -c '"drop":true' "$work/drops.out" || true)" = $n ] || fail "drag $n: $(grep -c '"drop":true' "$work/drops.out" || true) drops"
    line=$(grep '"drop":true' "$work/drops.out" | tail -n1)
    [ "$(echo "$line" | jq '.urls | length')" = 1 ] || fail "drag $n: not one URL: $line"
    [ "$(echo "$line" | jq -r .action)" = copy ] || fail "drag $n: not a copy: $line"
    [ "$(echo "$line" | jq -r .offeredMove)" = false ] || fail "drag $n: a move was offered: $line"
    echo "$line" | jq -e '.formats | index("image/png")' >/dev/null || fail "drag $n: no image/png: $line"
    file=$(echo "$line" | jq -r '.urls[0]' | sed 's|^file://||')
    folder=$(dirname "$file")
    [ "$(dirname "$folder")" = "$temporary" ] || fail "drag $n: $folder is not in the private temp root $temporary"
    [[ $(basename "$folder") =~ ^TavreloDrag-[0-9A-F-]{36}$ ]] || fail "drag $n: folder $(basename "$folder")"
    [ "$(basename "$file")" = "$(jq -r '.captures[1].name' "$work/fixture/fixture.json").png" ] || fail "drag $n: named $(basename "$file")"
    [ "$(stat -c %a "$folder")" = 700 ] || fail "drag $n: folder mode $(stat -c %a "$folder")"
    [ "$(stat -c %a "$file")" = 600 ] || fail "drag $n: file mode $(stat -c %a "$file")"
    size=$(vipsheader -f width "$file")x$(vipsheader -f height "$file")
    [ "$size" = "$crop" ] || fail "drag $n: the file is $size, not the crop's $crop"
    folders+=("$folder")
  done
  [ "${folders[0]}" != "${folders[1]}" ] || fail "two drags share a folder"
else
  fail "the window has no Drag pill"
fi

# 3. Drawing a rectangle with the pointer.
read -r rx ry < <(echo "$ready" | jq -r '.rail.rectangle | map(tostring) | join(" ")')
read -r cx cy < <(echo "$ready" | jq -r '.canvas | map(tostring) | join(" ")')
xdotool mousemove --sync "$rx" "$ry" click 1
sleep 0.2
drag_out $(( cx - 100 )) $(( cy - 60 )) $(( cx + 100 )) $(( cy + 60 ))
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key Escape
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
kill -0 "$show" 2>/dev/null && fail "the second Escape did not close the window (and quit)"
wait "$show" || fail "tavui show failed: $(cat "$work/show.err")"
draft="$work/edit/Drafts/$selected.json"
[ "$(jq '[.document.annotations[].shape | keys[0]] | sort | join(",")' -r "$draft")" = arrow,rectangle,text ] ||
  fail "the draft holds $(jq -c '[.document.annotations[].shape | keys[0]]' "$draft")"
jq -e --argjson m "$m" '.document.annotations[].shape.rectangle // empty | ._0[1] as $s |
  (($s[0] - 200 / $m) | fabs) <= 1 and (($s[1] - 120 / $m) | fabs) <= 1' "$draft" >/dev/null ||
  fail "the rectangle is $(jq -c '.document.annotations[].shape.rectangle // empty' "$draft"), not 200/$m × 120/$m"
echo "editor window: ok"
