#!/usr/bin/env bash
# The real tavrelo's converter window on a private X server and session bus:
# Ctrl+Alt+C in the editor opens it, a folder dragged in from another program
# converts with Return next to its originals, Ctrl+W hides it and the tray
# item brings it back, and "Quit Tavrelo" during a long run ends the process
# at once without leaving a temporary file.
# Usage: converter_window.sh <build folder>
set -u
source "$(dirname "$0")/support/app_session.bash" "${1:-}"
tavui="$build/tools/tavui"

# 1. The fixture.
in="$work/in"
mkdir -p "$in/sub" "$work/many"
python3 "$support/make_png.py" "$in/wide.png" 2400 1600
python3 "$support/make_png.py" "$work/photo.png" 1200 900
vips copy "$work/photo.png" "$in/photo.jpg" >/dev/null
exiftool -q -overwrite_original -n -Orientation=6 "$in/photo.jpg"
python3 "$support/make_png.py" "$work/small.png" 300 200
vips copy "$work/small.png" "$in/sub/small.webp" >/dev/null
echo "not an image" >"$in/notimage.png"
python3 "$support/make_png.py" "$in/.hidden.png" 10 10
echo "notes" >"$in/notes.txt"
vips gaussnoise "$work/noise.v" 4000 3000 >/dev/null && vips cast "$work/noise.v" "$work/big.png" uchar >/dev/null
for i in $(seq 1 40); do cp "$work/big.png" "$work/many/$i.png"; done
sums() { (cd "$1" && find . -type f ! -name '*.webp' -print0 | sort -z | xargs -0 sha256sum); }
before=$(sums "$in")

set_capture_action openEditor
start_tavrelo tavrelo.log
wait_for 15 editor_visible || { fail "the editor window did not show"; exit 1; }

# 2. Ctrl+Alt+C in the editor window.
converter_window() { xdotool search --onlyvisible --name "^Convert Images\$" 2>/dev/null | head -1; }
converter_visible() { [ -n "$(converter_window)" ]; }
converter_hidden() { ! converter_visible; }
xdotool windowfocus --sync "$(editor_window)" key ctrl+alt+c
if wait_for 10 converter_visible; then pass "2: Ctrl+Alt+C shows \"Convert Images\""; else fail "2: no converter window"; fi
logged "$work/tavrelo.log" "is not available yet" && fail "2: the log says a window is not available"

# Drags FOLDER from tavui's drag source onto the converter's file list, once:
# succeeds when the list accepted the drop.
drag_once() {
    local source_log="$work/drag-$RANDOM.log" centre sx sy win X Y WIDTH HEIGHT tx ty i
    "$tavui" drag-source "$1" >"$source_log" 2>&1 &
    local source=$!
    pids+=("$source")
    wait_for 10 logged "$source_log" '"ready"' || { echo "drag source did not start"; return 1; }
    centre=$(python3 -c 'import json,sys; c=json.loads(open(sys.argv[1]).readline())["centre"]; print(c[0], c[1])' "$source_log")
    read -r sx sy <<<"$centre"
    win=$(converter_window)
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # The list panel's middle: the window less the 330-wide options column.
    tx=$((X + 16 + (WIDTH - 16 * 3 - 330) / 2))
    ty=$((Y + 48 + (HEIGHT - 48) / 2))
    xdotool mousemove "$sx" "$sy" mousedown 1 mousemove $((sx + 10)) $((sy + 10))
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((sx + (tx - sx) * i / 10)) $((sy + (ty - sy) * i / 10))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    wait_for 10 logged "$source_log" '"dragged"'
    kill "$source" 2>/dev/null
    wait "$source" 2>/dev/null
    logged "$source_log" '"accepted":true'
}
# A busy machine can drop the drag's handshake (the target answers after the
# pointer has moved on); a drag the list did not accept is tried again.
drag_in() {
    local attempt
    for attempt in 1 2 3; do
        drag_once "$1" && return 0
        echo "the drag of $1 was not accepted (attempt $attempt)"
    done
    fail "the list never accepted $1"
    return 1
}
# convert_dropped FOLDER CHECK: drags FOLDER in and presses Return, again
# each second, until CHECK holds (Return does nothing during a run). Between
# two X clients the dropped links can come back empty though the drop was
# answered as taken, so a drag that brought nothing to convert is made again;
# one that did adds nothing the second time (the list holds each file once).
convert_dropped() {
    local attempt
    for attempt in 1 2 3; do
        drag_in "$1" || return 1
        for _ in 1 2 3 4 5; do
            xdotool windowfocus --sync "$(converter_window)" key Return
            wait_for 1 "$2" && return 0
        done
        echo "nothing converted after the drag of $1 (attempt $attempt)"
    done
    return 1
}
outputs() { (cd "$in" && find . -name '*.webp' ! -path ./sub/small.webp | sort | tr '\n' ' '); }
has_output() { [ -n "$(outputs)" ]; }

# 3. in/ dragged in; Return until the first output appears.
convert_dropped "$in" has_output

# 4. The three outputs within 30 s.
all_done() { [ "$(outputs)" = "./photo.webp ./sub/small-1.webp ./wide.webp " ]; }
if wait_for 30 all_done; then pass "4: wide.webp, photo.webp and sub/small-1.webp written"; else fail "4: outputs: $(outputs)"; fi
size() { echo "$(vipsheader -f width "$1")x$(vipsheader -f height "$1")"; }
[ "$(size "$in/wide.webp" 2>/dev/null)" = 2400x1600 ] && pass "4: wide 2400 × 1600" || fail "4: wide is $(size "$in/wide.webp")"
[ "$(size "$in/photo.webp" 2>/dev/null)" = 900x1200 ] && pass "4: photo upright 900 × 1200" || fail "4: photo is $(size "$in/photo.webp")"
[ "$(size "$in/sub/small-1.webp" 2>/dev/null)" = 300x200 ] && pass "4: small 300 × 200" || fail "4: small is $(size "$in/sub/small-1.webp")"
[ "$(sums "$in")" = "$before" ] && pass "4: originals unchanged" || fail "4: an original changed"
find "$in" -name '*.tavrelo-*' | grep -q . && fail "4: a temporary file was left"
"$tavui" grab --out "$build/converter_window.png" >/dev/null && echo "whole screen: $build/converter_window.png"

# 5. Ctrl+W hides it; the tray's "Convert Images…" shows it again.
xdotool windowfocus --sync "$(converter_window)" key ctrl+w
wait_for 5 converter_hidden && pass "5: Ctrl+W hides the window" || fail "5: still shown after Ctrl+W"
bus=$(tray_sender)
click_tray_item "$bus" "Convert Images…"
wait_for 5 converter_visible && pass "5: the tray item shows it again" || fail "5: not shown by the tray item"
[ "$(xdotool search --name "^Convert Images\$" | wc -l)" = 1 ] && pass "5: one window" || fail "5: more than one window"

# 6. many/ dragged in, Return until the run has written its first file (the
# quit then meets a run), then at once "Quit Tavrelo".
many_output() { find "$work/many" -name '*.webp' | grep -q .; }
convert_dropped "$work/many" many_output || fail "6: the run of many/ did not start"
quit_through_tray "$bus"
[ "$rc" = 0 ] && pass "6: Quit during a run exits 0" || fail "6: exit after Quit: '${rc:-still running}'"
find "$work/many" -name '*.tavrelo-*' | grep -q . && fail "6: a temporary file was left in many/"
[ "$(find "$work/many" -name '*.webp' | wc -l)" -lt 40 ] && pass "6: the quit stopped the run" || fail "6: the run was not stopped"

[ $failures -eq 0 ] && echo "PASS converter window"
exit $failures
