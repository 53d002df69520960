#!/usr/bin/env bash
# The Screenshots page of the real tavrelo, driven only from the keyboard on a
# private X server and session bus: the settings window opened from the tray's
# "Settings…", Ctrl+Tab to Screenshots, then Tab and Space in the order the
# page's tab-order test pins. The folder suggestion, choosing a folder, the
# test capture and the restore of the screenshot settings; SIGTERM ends it
# with 0. Usage: screenshots_page.sh <build folder>
set -u
source "$(dirname "$0")/support/app_session.bash" "${1:-}"
source "$support/tray_menu.bash"
history="$XDG_DATA_HOME/Tavrelo/history.json"
store="$XDG_CONFIG_HOME/tavrelo/com.apple.screencapture.json"

has_tray_item() { [ -n "$(tray_sender)" ]; }
tabs() { local i; for ((i = 0; i < $1; i++)); do xdotool key --clearmodifiers Tab; sleep 0.15; done; }
press() { xdotool key --clearmodifiers space; sleep 0.5; }
pref() { "$tavctl" prefs dump | python3 -c 'import json,sys; v=json.load(sys.stdin).get(sys.argv[1]); print(json.dumps(v.get("path") if isinstance(v, dict) else v))' "$1"; }
# The dump's first line names the screenshot tool; the settings are the last.
screencap() { "$tavctl" screencap dump | tail -1 | python3 -c 'import json,sys; d=json.load(sys.stdin); print(" ".join(str((d.get(k) or {}).get("v")) for k in sys.argv[1:]))' "$@"; }
count_is() { [ "$("$tavctl" history -f "$history" count 2>/dev/null)" = "$1" ]; }
exists() { [ -d "$1" ]; }
pref_is() { [ "$(pref "$1")" = "$2" ]; }

# Onboarded, watching off, no action, the desktop watched; screenshots sent to the clipboard.
mkdir -p "$HOME/Desktop" "$shots" "$(dirname "$store")"
"$tavctl" prefs set hasCompletedOnboarding=true watchingEnabled=false 'captureAction="none"' \
    "sourceFolder={\"path\":\"$HOME/Desktop\"}" >/dev/null || { echo "FAIL prefs"; exit 1; }
printf '{"target":{"t":"string","v":"clipboard"}}' >"$store"
start_dump=$("$tavctl" screencap dump)

start_tavrelo app.log
wait_for 20 has_tray_item || { echo "FAIL no tray item"; cat "$work/app.log"; exit 1; }
bus=$(tray_sender)
settings_id=$(menu_id "$bus" "Settings…")
gdbus call --session --dest "$bus" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- "$settings_id" clicked '<0>' 0 >/dev/null
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Settings$' | head -1)
[ -n "$win" ] || { echo "FAIL no settings window"; exit 1; }
xdotool windowfocus --sync "$win"
sleep 0.5
xdotool key --clearmodifiers ctrl+Tab
sleep 0.5

# 1. Watch switch, thumbnail switch, Save Here, then Use “Screenshots”.
tabs 4; press
dedicated="$HOME/Pictures/Screenshots"
wait_for 5 exists "$dedicated" && pass "1: $dedicated made" || fail "1: no dedicated folder"
wait_for 5 pref_is sourceFolder "\"$dedicated\"" && pass "1: watched" || fail "1: sourceFolder $(pref sourceFolder)"
[ "$(screencap location location-screenshot target target-screenshot)" = "$dedicated $dedicated file file" ] &&
    pass "1: the screenshot settings point there" || fail "1: screencap $(screencap location location-screenshot target target-screenshot)"

# 2. The hidden suggestion left the focus on "Use screenshot location": one Tab to Choose Folder….
tabs 1; press
title="Choose the folder where your screenshot tool saves your screenshots."
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
if [ -n "$dialog" ]; then
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$shots"
    xdotool key Return
    wait_for 10 pref_is sourceFolder "\"$shots\"" && pass "2: chosen folder stored" || fail "2: sourceFolder $(pref sourceFolder)"
else
    fail "2: no folder dialog"
fi
xdotool windowfocus --sync "$win"; sleep 0.5

# 3. Refresh, then Test Capture: the folder is watched for the test.
tabs 2; press
wait_for 20 logged "$work/app.log" "Intake started" && pass "3: watching for the test" || fail "3: no intake start"
python3 "$support/make_png.py" "$work/test.png" 64 48
mv "$work/test.png" "$shots/test.png"
wait_for 20 count_is 1 && pass "3: the test capture is in the history" || fail "3: history count $("$tavctl" history -f "$history" count)"

# 4. The disabled Test Capture passed the focus to the first action card: five
# Shift+Tabs back (Test Capture, Refresh, Choose Folder…, Use screenshot
# location) reach Restore Screenshot Settings.
sleep 1
for _ in 1 2 3 4 5; do xdotool key --clearmodifiers shift+Tab; sleep 0.15; done
press
restored() { [ "$("$tavctl" screencap dump)" = "$start_dump" ]; }
wait_for 5 restored && pass "4: the settings are restored" || fail "4: the dump is $("$tavctl" screencap dump)"

# 5. SIGTERM ends it with 0.
kill -TERM "$app"; wait "$app"; rc=$?
[ "$rc" = 0 ] && pass "5: SIGTERM exits 0" || fail "5: exit $rc"

[ $failures -eq 0 ] && echo "PASS screenshots page"
exit $failures
