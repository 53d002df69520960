# Shared set-up for end-to-end scripts that run the real tavrelo: a private X
# server and session bus (the script re-runs itself under them), temporary
# HOME and XDG folders, the fake desktop (notification service and tray host),
# onboarded settings watching $shots, and the helpers the scripts wait with.
# Source it as the script's first step: `source support/app_session.bash "$1"`
# (the build folder). It sets build, tavrelo, tavctl, support, work, shots,
# pids, failures, and app once start_tavrelo ran.
build=$(cd "${1:?build folder}" && pwd)
if [ -z "${TAVRELO_E2E_INNER:-}" ] && { [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; }; then
    export TAVRELO_E2E_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
tavrelo="$build/app/tavrelo"
support="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tavctl="$build/tools/tavctl"
desktop="$build/tests/fake-desktop"

source "$support/private_home.bash"
shots="$work/shots"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
# wait_for SECONDS COMMAND...: true once the command succeeds within the time.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    while [ $SECONDS -le "$end" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
logged() { grep -q -- "$2" "$1" 2>/dev/null; }
editor_visible() { xdotool search --onlyvisible --name "^Tavrelo Editor\$" >/dev/null 2>&1; }
editor_hidden() { ! editor_visible; }
editor_window() { xdotool search --onlyvisible --name "^Tavrelo Editor\$" | head -1; }
close_editor() {
    local w
    w=$(editor_window)
    [ -n "$w" ] && xdotool windowfocus --sync "$w" key ctrl+w
    wait_for 5 editor_hidden
}
# The tray item's bus name, from the fake desktop's registration lines.
tray_sender() { python3 -c '
import json,sys
s = [json.loads(l)["sender"] for l in open(sys.argv[1]) if "\"trayItem\"" in l]
print(s[-1] if s else "")' "$work/desktop.log"; }
# The menu as "label|label|-|label" and "label=id" pairs, through dbusmenu.
menu_layout() {
    gdbus call --session --dest "$1" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
        python3 -c '
import re, sys
text = sys.stdin.read()
items = []
for m in re.finditer(r"<\((\d+), \{([^}]*)\}", text):
    props = m.group(2)
    if "\x27visible\x27: <false>" in props: continue
    if "\x27type\x27: <\x27separator\x27>" in props:
        items.append(("-", m.group(1))); continue
    label = re.search(r"\x27label\x27: <\x27((?:[^\x27\\\\]|\\\\.)*)\x27>", props)
    items.append((label.group(1) if label else "?", m.group(1)))
print("|".join(i[0] for i in items))
for label, ident in items: print(label + "=" + ident)'
}
menu_id() { menu_layout "$1" | grep -F "$2=" | head -1 | cut -d= -f2; }
# click_tray_item BUS LABEL: the tray menu's item clicked, through dbusmenu.
click_tray_item() {
    gdbus call --session --dest "$1" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
        "$(menu_id "$1" "$2")" clicked '<0>' 0 >/dev/null
}
# quit_through_tray BUS: "Quit Tavrelo" clicked; sets rc to the exit code
# within 5 s, empty while it still runs.
quit_through_tray() {
    click_tray_item "$1" "Quit Tavrelo"
    local end=$((SECONDS + 5))
    rc=
    while [ $SECONDS -le $end ]; do
        if ! kill -0 "$app" 2>/dev/null; then wait "$app"; rc=$?; break; fi
        sleep 0.1
    done
}
start_tavrelo() { # log name
    "$tavrelo" >"$work/$1" 2>&1 &
    app=$!
    pids+=("$app")
}

"$desktop" >"$work/desktop.log" 2>"$work/desktop.err" &
pids+=("$!")
wait_for 10 logged "$work/desktop.log" '"ready"' || { echo "FAIL the fake desktop did not start"; cat "$work/desktop.err"; exit 1; }

# set_capture_action ACTION: onboarded, watching $shots, ACTION on each capture.
set_capture_action() {
    "$tavctl" prefs set hasCompletedOnboarding=true watchingEnabled=true \
        "sourceFolder={\"path\":\"$shots\"}" "captureAction=\"$1\"" >/dev/null || { echo "FAIL prefs"; exit 1; }
}
