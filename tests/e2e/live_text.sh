#!/usr/bin/env bash
# Text selection on a capture in the real tavrelo: a screenshot holding one
# e-mail address lands in the watched folder, the editor opens on it, the
# recognise-text tool is picked with its key, a mouse drag across the line and
# Ctrl+C put the recognised address on the clipboard.
# Usage: live_text.sh <build folder>
set -u
source "$(dirname "$0")/support/app_session.bash" "${1:-}"
address="jane.doe@example.com"

set_capture_action openEditor
start_tavrelo app.log
wait_for 15 logged "$work/app.log" "Intake started" || { fail "no 'Intake started'"; cat "$work/app.log"; exit 1; }
close_editor || fail "the editor opened at launch did not close"

# One large line, black on white, centred in 1600x300, written elsewhere and
# renamed into the folder.
vips text "$work/mask.v" "$address" --font "DejaVu Sans 124" --dpi 72 &&
    vips invert "$work/mask.v" "$work/ink.v" &&
    tw=$(vipsheader -f width "$work/ink.v") && th=$(vipsheader -f height "$work/ink.v") &&
    vips embed "$work/ink.v" "$work/line.v" $(((1600 - tw) / 2)) $(((300 - th) / 2)) 1600 300 \
        --extend background --background 255 &&
    vips colourspace "$work/line.v" "$work/capture.png" srgb ||
    { fail "could not draw the capture"; exit 1; }
mv "$work/capture.png" "$shots/capture.png"

# The editor opens on the record once it is in the history.
wait_for 20 logged "$XDG_DATA_HOME/Tavrelo/history.json" "capture" ||
    { fail "the capture is not in the history"; cat "$work/app.log"; exit 1; }
wait_for 20 editor_visible && pass "editor shown" || { fail "the editor is not visible"; cat "$work/app.log"; exit 1; }
win=$(editor_window)

# The tool key, the drag and the copy are tried again until the analysis has
# landed: the window may still show its empty state when it first appears (the
# key then reaches no canvas), and before the analysis there is no text to
# select and Copy puts the image on the clipboard.
# The capture is fitted and centred in the window: a tenth of the width in
# from either side is past the tool palette, inside the capture's margin
# beside the text, and the middle row crosses the line.
eval "$(xdotool getwindowgeometry --shell "$win")"
cy=$((Y + HEIGHT / 2))
# A tool key that came before the window could take it leaves the arrow tool
# picked, and the drag then draws an arrow across the line; the analysis reads
# the image with its annotations, where the arrow turns the dot into a hyphen.
# So each try first undoes what an earlier try may have drawn (with nothing
# drawn the undo does nothing), and only the address exactly as in the image passes.
copy_selection() {
    xdotool windowfocus --sync "$win" key ctrl+z key e \
        mousemove --sync "$((X + WIDTH / 10))" "$cy" mousedown 1 \
        mousemove --sync "$((X + WIDTH / 2))" "$cy" \
        mousemove --sync "$((X + WIDTH - WIDTH / 10))" "$cy" mouseup 1 \
        key ctrl+c
    sleep 0.3
    copied=$(timeout 3 xclip -o -selection clipboard 2>/dev/null)
    [[ "$copied" == *"$address"* ]]
}
copied=
if wait_for 60 copy_selection; then
    pass "the clipboard holds the address"
else
    fail "clipboard: '${copied:0:200}'"
    cat "$work/app.log"
fi

[ $failures -eq 0 ] && echo "PASS live text"
exit $failures
