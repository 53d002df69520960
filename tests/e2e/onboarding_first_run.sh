#!/usr/bin/env bash
# A new user's first launch of the real tavrelo, driven with the keyboard:
# the onboarding window opens centred, Return through Welcome and "Yes" makes
# ~/Pictures/Screenshots and stores it, the capture step turns watching on,
# a screenshot moved in is recorded, Done opens the editor, and the next
# launch opens the editor without onboarding.
set -uo pipefail
source "$(dirname "$0")/support/app_session.bash" "$1"

onboarding_window() { xdotool search --onlyvisible --name "^Welcome to Tavrelo\$" | head -1; }
onboarding_visible() { [ -n "$(onboarding_window)" ]; }
onboarding_gone() { ! onboarding_visible; }
key_to_onboarding() {
    local w
    w=$(onboarding_window)
    [ -n "$w" ] || return 1
    # Without a window manager focus follows the pointer: give it the keyboard.
    xdotool windowfocus --sync "$w" key "$@"
}

start_tavrelo first.log
wait_for 20 onboarding_visible && pass "the onboarding window opens" || { fail "no onboarding window"; cat "$work/first.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$(onboarding_window)")"
[ "$WIDTH" = 820 ] && [ "$HEIGHT" = 620 ] && pass "820 × 620" || fail "size ${WIDTH}x${HEIGHT}"
[ "$X" = 550 ] && [ "$Y" = 230 ] && pass "centred at (550, 230)" || fail "placed at ($X, $Y)"
editor_hidden && pass "no editor yet" || fail "the editor opened before onboarding"
grep -q "vips-heif" "/proc/$app/maps" && fail "the HEIF module is loaded at first launch" || pass "no image module loaded"
logged "$work/first.log" "not available yet" && fail "a window was not available" || pass "no window missing"

folder="$HOME/Pictures/Screenshots"
key_to_onboarding Return
key_to_onboarding Return
made() { [ -d "$folder" ]; }
wait_for 10 made && pass "Yes makes $folder" || fail "no $folder"
"$tavctl" prefs dump | grep -q "Pictures.*Screenshots" && pass "the folder is the watched one" || fail "prefs: $("$tavctl" prefs dump)"
"$tavctl" screencap dump >"$work/screencap" 2>&1
grep -q "Pictures.*Screenshots" "$work/screencap" && pass "the screenshot settings name it" || fail "screencap: $(cat "$work/screencap")"

key_to_onboarding Return # On capture: the default action, open the editor
wait_for 20 logged "$work/first.log" "Intake started" && pass "watching" || fail "the intake did not start"
python3 "$support/make_png.py" "$work/shot.png" 320 200
mv "$work/shot.png" "$folder/Screenshot 1.png"
recorded() { [ "$("$tavctl" history -f "$XDG_DATA_HOME/Tavrelo/history.json" count 2>/dev/null)" = 1 ]; }
wait_for 20 recorded && pass "the screenshot is recorded" || fail "history: $("$tavctl" history -f "$XDG_DATA_HOME/Tavrelo/history.json" count 2>&1)"
wait_for 10 editor_visible && pass "the capture opens the editor" || fail "no editor after the capture"
close_editor

key_to_onboarding Return # First screenshot → Ready
key_to_onboarding Return # Done
wait_for 10 onboarding_gone && pass "Done closes the window" || fail "the window stays"
wait_for 10 editor_visible && pass "Done opens the editor" || fail "no editor after Done"
"$tavctl" prefs dump | grep -q '"hasCompletedOnboarding":true' && pass "completed" || fail "prefs: $("$tavctl" prefs dump)"

kill -TERM "$app"; wait "$app"; rc=$?
[ "$rc" = 0 ] && pass "SIGTERM exits 0" || fail "exit $rc"
start_tavrelo second.log
wait_for 20 logged "$work/second.log" "Tavrelo launched" && pass "relaunched" || fail "no second launch"
wait_for 10 editor_visible && pass "the editor opens" || fail "no editor on relaunch"
# The launch shows either the welcome window or the editor, in one step: with
# the editor up, the choice is made and there is nothing left to wait for.
onboarding_visible && fail "onboarding opened again" || pass "no onboarding again"

[ $failures -eq 0 ] && echo "PASS onboarding first run"
exit $failures
