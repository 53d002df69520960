#!/usr/bin/env bash
# The real tavrelo's settings window on a private X server and session bus,
# with the fake desktop's tray host: "Settings…" in the tray menu opens one
# window; its switches, worked with the keyboard, write the autostart entry and
# the preferences; Ctrl+, raises the same window and Ctrl+W hides it; after a
# restart without the tray icon, Ctrl+, from the editor opens it showing the
# stored values.
# Usage: settings_window.sh <build folder>
set -u
source "$(dirname "$0")/support/app_session.bash" "${1:-}"
source "$support/tray_menu.bash"

settings_windows() { xdotool search --onlyvisible --name '^Settings$' 2>/dev/null; }
settings_count() { settings_windows | wc -l; }
settings_shown() { [ "$(settings_count)" -eq 1 ]; }
settings_hidden() { [ "$(settings_count)" -eq 0 ]; }
pref() { "$tavctl" prefs dump | python3 -c 'import json,sys; print(str(json.load(sys.stdin)[sys.argv[1]]).lower())' "$1"; }
login_status() { "$tavctl" login-item status; }
# press KEYS...: the keys in the settings window, which has the focus.
press() { xdotool windowfocus --sync "$(settings_windows | head -1)" key --delay 80 "$@"; sleep 0.3; }
# The switches in the order Tab reaches them from the tab bar, which has the
# focus when the window first shows: login (0), task bar (1), tray (2).
focused=-1
press_switch() { # n
    local keys=()
    for ((i = focused; i < $1; i++)); do keys+=(Tab); done
    press "${keys[@]}" space
    focused=$1
}
registrations() { grep -c '"trayItem"' "$work/desktop.log"; }
not_available_logged() { grep -q "not available yet" "$work/$1"; }

"$tavctl" prefs set hasCompletedOnboarding=true >/dev/null || { echo "FAIL prefs"; exit 1; }

# 1. "Settings…" from the tray menu.
start_tavrelo run1.log
wait_for 15 has_tray_item || fail "1: no tray item"
wait_for 10 editor_visible || fail "1: the editor did not open"
bus=$(tray_sender)
id=$(menu_id "$bus" "Settings…")
gdbus call --session --dest "$bus" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
    "$id" clicked '<0>' 0 >/dev/null
wait_for 10 settings_shown && pass "1: one Settings window from the tray menu" || fail "1: $(settings_count) Settings windows"
not_available_logged run1.log && fail "1: 'not available yet' logged" || pass "1: nothing logged as unavailable"

# 2. Open at login on, tray icon off, with the keyboard.
[ "$(login_status)" = disabled ] || fail "2: login item not disabled at first: $(login_status)"
press_switch 0
wait_for 5 bash -c "[ \"\$('$tavctl' login-item status)\" = enabled ]" &&
    pass "2: login item enabled" || fail "2: login item: $(login_status)"
[ -f "$XDG_CONFIG_HOME/autostart/app.tavrelo.Tavrelo.desktop" ] && pass "2: autostart entry written" ||
    fail "2: no autostart entry"
press_switch 2
wait_for 5 bash -c "[ \"\$('$tavctl' prefs dump | python3 -c 'import json,sys; print(json.load(sys.stdin)[\"showMenuBarIcon\"])')\" = False ]" &&
    pass "2: tray icon off stored" || fail "2: showMenuBarIcon is $(pref showMenuBarIcon)"

# 3. Ctrl+, from the editor raises the same window; Ctrl+W hides it.
w=$(editor_window)
[ -n "$w" ] && xdotool windowfocus --sync "$w" key ctrl+comma
sleep 0.5
[ "$(settings_count)" -eq 1 ] && pass "3: still one Settings window" || fail "3: $(settings_count) Settings windows"
press ctrl+w
wait_for 5 settings_hidden && pass "3: Ctrl+W hides Settings" || fail "3: Settings still shown"

# 4. Again after a restart: no tray icon, Settings from the editor.
stop_tavrelo
at_stop=$(registrations)
start_tavrelo run2.log
focused=-1
wait_for 10 editor_visible || fail "4: the editor did not open"
[ "$(registrations)" -eq "$at_stop" ] && pass "4: no tray icon at the start" || fail "4: a tray item registered at the start"
w=$(editor_window)
[ -n "$w" ] && xdotool windowfocus --sync "$w" key ctrl+comma
wait_for 10 settings_shown && pass "4: Ctrl+, opens Settings" || fail "4: no Settings window"
press_switch 0
wait_for 5 bash -c "[ \"\$('$tavctl' login-item status)\" = disabled ]" &&
    pass "4: one press turns the login item off" || fail "4: login item: $(login_status)"
before=$(registrations)
press_switch 2
wait_for 5 bash -c "[ \"\$('$tavctl' prefs dump | python3 -c 'import json,sys; print(json.load(sys.stdin)[\"showMenuBarIcon\"])')\" = True ]" &&
    pass "4: one press turns the tray icon on" || fail "4: showMenuBarIcon is $(pref showMenuBarIcon)"
more_registrations() { [ "$(registrations)" -gt "$before" ]; }
wait_for 10 more_registrations && pass "4: the tray item registers again" || fail "4: no new tray item"
not_available_logged run2.log && fail "4: 'not available yet' logged" || pass "4: nothing logged as unavailable"

[ $failures -eq 0 ] && echo "PASS settings window"
exit $failures
