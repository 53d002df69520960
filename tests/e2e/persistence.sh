#!/usr/bin/env bash
# End-to-end checks of the preferences, history and login-item commands of
# tavctl, each in fresh temporary configuration and data folders.
# Usage: persistence.sh BUILD_DIR
set -euo pipefail
tavctl="$1/tools/tavctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Preferences: the defaults, then a change that would hide both icons.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
default='{"autoOpenEditor":true,"autoSaveEditedImage":false,"captureAction":"openEditor","copyOriginalToClipboard":false,"hasCompletedOnboarding":false,"openAtLogin":false,"originalHandling":"keepInPlace","recentTabLimit":3,"returnKeyAction":"copyAndHide","schemaVersion":2,"showInDock":true,"showMenuBarIcon":true,"watchingEnabled":false}'
[ "$("$tavctl" prefs dump)" = "$default" ] || fail "default preferences"
[ ! -e "$XDG_CONFIG_HOME/tavrelo" ] || fail "dump wrote something"
"$tavctl" prefs set showInDock=false showMenuBarIcon=false
dump=$("$tavctl" prefs dump)
[[ "$dump" == *'"showInDock":false'* && "$dump" == *'"showMenuBarIcon":true'* ]] || fail "normalised dump: $dump"
"$tavctl" prefs set captureAction=notification recentTabLimit=10
dump=$("$tavctl" prefs dump)
[[ "$dump" == *'"captureAction":"notification"'* && "$dump" == *'"recentTabLimit":10'* ]] || fail "set: $dump"
if "$tavctl" prefs set recentTabLimit=4 2>/dev/null; then fail "an invalid value was accepted"; fi
if "$tavctl" prefs set noSuchKey=1 2>/dev/null; then fail "an unknown key was accepted"; fi

# History: retention, then an unreadable index moved aside.
D="$work/data/Tavrelo"
"$tavctl" history -f "$D/history.json" add-random 150
[ "$("$tavctl" history -f "$D/history.json" count)" = 100 ] || fail "retention"
[ "$("$tavctl" history -f "$D/history.json" list | wc -l)" = 100 ] || fail "list"
echo '[]' > "$D/history.json"
[ "$("$tavctl" history -f "$D/history.json" count 2>/dev/null)" = 0 ] || fail "unreadable index not empty"
ls "$D" | grep -Eq '^history\.corrupt-[0-9]+\.json$' || fail "no history.corrupt-N.json in $(ls "$D")"
[ "$(cat "$D"/history.corrupt-*.json)" = "[]" ] || fail "moved-aside copy differs"

# Login item: the autostart entry exists only while enabled.
entry="$XDG_CONFIG_HOME/autostart/app.tavrelo.Tavrelo.desktop"
statuses=$("$tavctl" login-item status; "$tavctl" login-item enable; "$tavctl" login-item status
           [ -f "$entry" ] || echo "missing entry"
           "$tavctl" login-item disable; "$tavctl" login-item status)
[ "$statuses" = $'disabled\nenabled\ndisabled' ] || fail "login item: $statuses"
[ ! -e "$entry" ] || fail "entry left after disable"
echo "persistence e2e: ok"
