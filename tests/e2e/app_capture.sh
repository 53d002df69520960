#!/usr/bin/env bash
# The real tavrelo on a private X server and session bus, with the fake
# desktop (notification service and tray host): the tray menu, a capture into
# the history, drafts written at SIGTERM, a second launch bringing the first
# forward, the floating preview, a notification's click, and Quit; SIGTERM,
# SIGINT and SIGHUP each end a run through the termination steps.
# Usage: app_capture.sh <build folder>
set -u
source "$(dirname "$0")/support/app_session.bash" "${1:-}"
source "$support/tray_menu.bash"
history="$XDG_DATA_HOME/Tavrelo/history.json"

# A PNG of the given size, written elsewhere and renamed into the folder.
new_png() {
    python3 "$support/make_png.py" "$work/$1" "$2" "$3"
    mv "$work/$1" "$shots/$1"
}
has_records() { [ "$(records)" -ge "$1" ]; }
records() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["records"]))' "$history" 2>/dev/null || echo 0; }
first_record_id() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["records"][0]["id"])' "$history"; }
mapped() { grep -q "$2" "/proc/$1/maps"; }
# The checkpoint's date (seconds since 2001), empty when there is none.
checkpoint_date() { "$tavctl" defaults dump | python3 -c '
import json, sys
c = json.load(sys.stdin).get("tavrelo.watch.checkpoint", {}).get("v", {})
print(c.get("date", {}).get("v", ""))'; }
# stop_with SIGNAL NUMBER STEP LOG: the signal ends tavrelo with 0 (within 5 s
# on an idle machine: wait_exit), it is logged, and the termination steps wrote the checkpoint anew.
stop_with() {
    local before after rc=
    before=$(checkpoint_date)
    [ -n "$before" ] || fail "$3: no checkpoint while watching"
    sleep 1.1 # a later checkpoint has a later date
    kill -"$1" "$app"
    wait_exit 5 "$app"
    [ "$rc" = 0 ] && pass "$3: exit 0 at SIG$1" || { fail "$3: exit at SIG$1: '${rc:-still running}'"; stop_tavrelo; }
    logged "$work/$4" "Signal $2 received; quitting" && pass "$3: SIG$1 logged" || fail "$3: SIG$1 not logged"
    after=$(checkpoint_date)
    python3 -c 'import sys; sys.exit(0 if float(sys.argv[2]) > float(sys.argv[1]) else 1)' "${before:-0}" "${after:-0}" &&
        pass "$3: checkpoint written at SIG$1" || fail "$3: checkpoint not written at SIG$1 ($before, $after)"
}

set_capture_action openEditor

# 1. Launch: the tray menu, the libraries, a capture.
start_tavrelo app1.log
wait_for 15 logged "$work/app1.log" "Intake started" || fail "1: no 'Intake started'"
wait_for 10 has_tray_item || fail "1: no tray item registered"
bus=$(tray_sender)
menu=$(menu_layout "$bus" | head -1)
[ "$menu" = "Open Editor|Convert Images…|Settings…|-|Quit Tavrelo" ] && pass "1: tray menu" || fail "1: tray menu: $menu"
for lib in libvips libtesseract libphonenumber; do
    mapped "$app" "$lib" && echo "note 1: $lib mapped at idle (linked, not started)"
done
mapped "$app" vips-heif.so && fail "1: libvips started before any capture" || pass "1: libvips not started at idle"
close_editor || fail "1: the editor opened at launch did not close"
new_png one.png 640 400
wait_for 10 has_records 1 && pass "1: capture in the history" || fail "1: no record in the history"
wait_for 10 editor_visible && pass "1: editor shown" || fail "1: the editor is not visible"
mapped "$app" vips-heif.so && pass "1: libvips started by the capture" || fail "1: libvips not started after a capture"

# 2. An arrow drawn inside the draft delay, then SIGTERM at once.
id=$(first_record_id)
win=$(xdotool search --onlyvisible --name "^Tavrelo Editor\$" | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool windowfocus --sync "$win"
sleep 1
xdotool key a
cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
xdotool mousemove "$((cx - 80))" "$((cy - 40))" mousedown 1 mousemove "$((cx - 20))" "$((cy))" mousemove "$((cx + 60))" "$((cy + 40))" mouseup 1
kill -TERM "$app"
wait_exit 5 "$app"
[ "$rc" = 0 ] && pass "2: exit 0 at SIGTERM" || fail "2: exit at SIGTERM: '${rc:-still running}'"
draft="$XDG_DATA_HOME/Tavrelo/Drafts/$id.json"
grep -q '"arrow"' "$draft" 2>/dev/null && pass "2: draft holds the arrow" || fail "2: no arrow in $draft"
"$tavctl" defaults dump | python3 -c '
import json, sys
d = json.load(sys.stdin)
c = d.get("tavrelo.watch.checkpoint", {}).get("v", {})
sys.exit(0 if c.get("path", {}).get("v") == sys.argv[1] else 1)' "$shots" && pass "2: checkpoint written" ||
    fail "2: no checkpoint for $shots"

# 3. A second launch brings the first forward.
start_tavrelo app3.log
wait_for 15 logged "$work/app3.log" "Intake started" || fail "3: no 'Intake started'"
close_editor || fail "3: the editor did not close"
timeout $((5 * slack)) "$tavrelo" >"$work/second.log" 2>&1; rc=$?
[ $rc = 0 ] && pass "3: second launch exits 0" || fail "3: second launch: $rc"
wait_for 5 logged "$work/app3.log" "Reopen requested" && pass "3: Reopen requested" || fail "3: no 'Reopen requested'"
wait_for 5 editor_visible && pass "3: editor visible again" || fail "3: editor not visible after reopen"
stop_with INT 2 3 app3.log

# 4. Floating preview.
"$tavctl" prefs set 'captureAction="floatingPreview"' >/dev/null
start_tavrelo app4.log
wait_for 15 logged "$work/app4.log" "Intake started" || fail "4: no 'Intake started'"
close_editor || fail "4: the editor did not close"
new_png two.png 800 500
preview_shown() { xdotool search --onlyvisible --name "^New screenshot\$" >/dev/null 2>&1; }
if wait_for 10 preview_shown; then
    pw=$(xdotool search --onlyvisible --name "^New screenshot\$" | head -1)
    # The panel slides in from the right: judge where it comes to rest.
    in_corner() {
        eval "$(xdotool getwindowgeometry --shell "$pw")"
        [ $((X + WIDTH)) = 1900 ] && [ $((Y + HEIGHT)) = 1060 ]
    }
    wait_for 2 in_corner && pass "4: preview in the corner" || fail "4: preview at $X,$Y ${WIDTH}x$HEIGHT"
    preview_gone() { ! preview_shown; }
    wait_for 10 preview_gone && pass "4: preview gone" || fail "4: preview still there"
else
    fail "4: no preview window"
fi
stop_with HUP 1 4 app4.log

# 5. Notification.
"$tavctl" prefs set 'captureAction="notification"' >/dev/null
start_tavrelo app5.log
wait_for 15 logged "$work/app5.log" "Intake started" || fail "5: no 'Intake started'"
close_editor || fail "5: the editor did not close"
new_png three.png 800 500
if wait_for 10 logged "$work/desktop.log" '"New screenshot"'; then
    line=$(grep '"New screenshot"' "$work/desktop.log" | tail -1)
    nid=$(printf '%s' "$line" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')
    # The hint is a file URI (the notification protocol takes a URI or an icon name): its local path.
    image=$(printf '%s' "$line" | python3 -c '
import json, sys, urllib.parse
uri = json.load(sys.stdin)["hints"].get("image-path", "")
parts = urllib.parse.urlsplit(uri)
print(urllib.parse.unquote(parts.path) if parts.scheme == "file" and parts.netloc in ("", "localhost") else uri)')
    case "$image" in "$XDG_RUNTIME_DIR/Tavrelo/Temporary/"*) ;; *) fail "5: image-path $image" ;; esac
    [ -f "$image" ] && [ "$(stat -c %a "$image")" = 600 ] && pass "5: thumbnail file 0600" || fail "5: thumbnail $image"
    gdbus call --session --dest org.tavrelo.Test.Desktop --object-path /org/tavrelo/Test/Desktop \
        --method org.tavrelo.Test.Desktop.InvokeNotificationAction "$nid" default >/dev/null
    wait_for 5 editor_visible && pass "5: click opens the editor" || fail "5: editor not visible after the click"
    thumbnail_gone() { [ ! -e "$image" ]; }
    wait_for 5 thumbnail_gone && pass "5: thumbnail removed" || fail "5: thumbnail still there"
else
    fail "5: no notification"
fi

# 6. Quit through the tray menu.
wait_for 10 has_tray_item
bus=$(tray_sender)
quit_through_tray "$bus"
[ "$rc" = 0 ] && pass "6: Quit Tavrelo exits 0" || fail "6: exit after Quit: '${rc:-still running}'"
"$tavctl" defaults dump | grep -q "tavrelo.watch.checkpoint" && pass "6: checkpoint written" || fail "6: no checkpoint"

[ $failures -eq 0 ] && echo "PASS app capture"
exit $failures
