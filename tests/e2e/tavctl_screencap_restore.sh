#!/usr/bin/env bash
# tavctl screencap: apply then restore puts every screenshot setting back with
# its type and value (absent keys absent), through the real settings files.
# Usage: tavctl_screencap_restore.sh <build folder>
set -u
tavctl="$1/tools/tavctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
# No desktop: the settings stay in Tavrelo's own store, whatever tools this machine has.
export XDG_CURRENT_DESKTOP=
mkdir -p "$HOME/Pictures/Shots" "$HOME/Desktop"
domain="$XDG_CONFIG_HOME/tavrelo/com.apple.screencapture.json"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

screencap() { "$tavctl" screencap "$@" 2>>"$work/stderr"; }

round_trip() { # round_trip <name>: dump, apply, restore, dump, compare
    local name=$1
    screencap dump >"$work/a" || fail "$name: dump"
    screencap apply --folder "$HOME/Pictures/Shots" --instant-editor >/dev/null || fail "$name: apply"
    screencap dump >"$work/applied"
    grep -q '"show-thumbnail":{"t":"bool","v":false}' "$work/applied" || fail "$name: thumbnail not switched off"
    local shots
    shots=$(printf '%s' "$HOME/Pictures/Shots" | sed 's|/|\\/|g') # JSON writes "/" as "\/"
    grep -qF "\"location\":{\"t\":\"string\",\"v\":\"$shots\"}" "$work/applied" ||
        fail "$name: location not written: $(cat "$work/applied")"
    screencap restore || fail "$name: restore"
    screencap dump >"$work/b"
    cmp -s "$work/a" "$work/b" || fail "$name: not restored: $(cat "$work/a") vs $(cat "$work/b")"
}

# Nothing stored at all.
round_trip "empty domain"

# A mix of kinds: text that reads as true stays text, a Boolean stays a Boolean,
# a key Tavrelo does not manage is left alone, absent keys stay absent.
mkdir -p "$(dirname "$domain")"
cat >"$domain" <<'JSON'
{"location":{"t":"string","v":"~/Desktop/Old"},"show-thumbnail":{"t":"string","v":"yes"},
 "target":{"t":"bool","v":true},"other":{"t":"int","v":3}}
JSON
round_trip "mixed values"

# A second apply keeps the first backup, so restore goes back to the very start.
screencap dump >"$work/start"
screencap apply --folder "$HOME/Pictures/Shots" >/dev/null || fail "first apply"
screencap apply --folder "$HOME/Desktop" --instant-editor >/dev/null || fail "second apply"
screencap restore || fail "restore after two applies"
screencap dump >"$work/end"
cmp -s "$work/start" "$work/end" || fail "two applies: $(cat "$work/start") vs $(cat "$work/end")"

# The plan shows three rows and writes nothing.
lines=$(screencap plan --folder "$HOME/Pictures/Shots" --instant-editor | wc -l)
[[ $lines -eq 3 ]] || fail "plan printed $lines lines"
screencap dump >"$work/after-plan"
cmp -s "$work/start" "$work/after-plan" || fail "plan wrote something"

# Without a stored backup there is nothing to restore: an error, not a silent success.
if screencap restore; then fail "restore without a backup succeeded"; fi
"$tavctl" screencap apply 2>/dev/null && fail "apply without --folder succeeded"

exit $((failures > 0))
