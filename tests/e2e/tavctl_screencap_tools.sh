#!/usr/bin/env bash
# tavctl screencap on a desktop's own screenshot tool: Flameshot's settings
# file gets the folder and the switches that make it save there, with every
# other line kept, and comes back byte for byte on restore; GNOME Shell's
# fixed folder is read, never written.
# Usage: tavctl_screencap_tools.sh <build folder>
set -u
tavctl="$1/tools/tavctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/etc"
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME/flameshot" "$XDG_CONFIG_HOME/autostart"
if ! command -v flameshot >/dev/null; then
    echo "FAIL flameshot is not installed (scripts/install-deps.sh installs it)"
    exit 1
fi
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
screencap() { "$tavctl" screencap "$@" 2>>"$work/stderr"; }

ini="$XDG_CONFIG_HOME/flameshot/flameshot.ini"
cat >"$ini" <<'INI'
[General]
; chosen by hand
contrastOpacity=188
savePath=/home/old/Bilder/Gr\xfc\xdf\x65
savePathFixed=false
uiColor=#740096

[Shortcuts]
TYPE_ARROW=A
INI
cp "$ini" "$work/original"
printf '[Desktop Entry]\nName=Flameshot\nExec=flameshot\n' >"$XDG_CONFIG_HOME/autostart/org.flameshot.Flameshot.desktop"

export XDG_CURRENT_DESKTOP=KDE
screencap dump >"$work/dump" || fail "dump"
grep -q '"tool":"flameshot"' "$work/dump" || fail "flameshot not detected: $(cat "$work/dump")"
shots="$HOME/Pictures/Tavrelo Grüße"
screencap apply --folder "$shots" --instant-editor >/dev/null || fail "apply: $(cat "$work/stderr")"
[[ -d $shots ]] || fail "the folder was not made for Flameshot"
# Qt 5's escapes, as Flameshot writes them itself: the "e" after "ß" too.
expected=$(sed -e "s|^savePath=.*|savePath=$HOME/Pictures/Tavrelo Gr\\\\xfc\\\\xdf\\\\x65|" \
    -e 's|^savePathFixed=false|savePathFixed=true|' \
    -e 's|^uiColor=#740096|uiColor=#740096\nsaveAfterCopy=true|' "$work/original")
[[ "$(cat "$ini")" == "$expected" ]] || fail "applied file: $(cat "$ini") expected $expected"
# Flameshot's own reading of the file: the folder must exist, the switches be Booleans.
QT_QPA_PLATFORM=offscreen timeout 60 flameshot config --check >"$work/check" 2>&1 ||
    fail "Flameshot rejects the file: $(cat "$work/check")"
grep -q "Flameshot" "$work/stderr" || fail "no word of the tool on stderr"
screencap restore || fail "restore: $(cat "$work/stderr")"
cmp -s "$ini" "$work/original" || fail "not restored byte for byte: $(cat "$ini")"

# Without its autostart entry Flameshot is not the tool; on GNOME the shell's
# own folder is read, explicit and fixed: no row of the plan is a change.
rm "$XDG_CONFIG_HOME/autostart/org.flameshot.Flameshot.desktop"
export XDG_CURRENT_DESKTOP=ubuntu:GNOME
screencap dump >"$work/dump" || fail "gnome dump"
grep -q '"tool":"gnome-shell"' "$work/dump" || fail "gnome shell not detected: $(cat "$work/dump")"
grep -q '"readOnly":true' "$work/dump" || fail "gnome shell not read-only: $(cat "$work/dump")"
changes=$(screencap plan --folder "$HOME/Elsewhere" --instant-editor | grep -c '"isChange":true')
[[ $changes -eq 0 ]] || fail "gnome plan has $changes change rows"
screencap apply --folder "$HOME/Elsewhere" >/dev/null || fail "gnome apply of no change"
cmp -s "$ini" "$work/original" || fail "gnome apply touched Flameshot's file"

exit $((failures > 0))
