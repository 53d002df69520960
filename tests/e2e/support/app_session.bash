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
# Services the private bus starts on demand (the accessibility bus among them)
# get the private folders too, not the caller's home shared with other runs.
dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
shots="$work/shots"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
# Every wait is given as what an idle machine needs at most; a machine whose
# every core is busy may take several times as long, so a wait gives up only
# after `slack` times that.
slack=6
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit * slack))
    while [ $SECONDS -le "$end" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# wait_exit SECONDS PID: waits for PID, a child of this shell, to end; rc is
# then its exit status, and empty if it still runs after the wait.
wait_exit() {
    local end=$((SECONDS + $1 * slack))
    rc=
    while [ $SECONDS -le "$end" ]; do
        if ! kill -0 "$2" 2>/dev/null; then wait "$2"; rc=$?; return 0; fi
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
start_tavrelo() { # log name
    "$tavrelo" >"$work/$1" 2>&1 &
    app=$!
    pids+=("$app")
}
stop_tavrelo() { kill -TERM "$app" 2>/dev/null; wait "$app" 2>/dev/null; }
# The tray item and its menu: tray_sender, menu_layout, menu_id, click_tray_item, quit_through_tray.
source "$support/tray_menu.bash"

"$desktop" >"$work/desktop.log" 2>"$work/desktop.err" &
pids+=("$!")
wait_for 10 logged "$work/desktop.log" '"ready"' || { echo "FAIL the fake desktop did not start"; cat "$work/desktop.err"; exit 1; }

# set_capture_action ACTION: onboarded, watching $shots, ACTION on each capture.
set_capture_action() {
    "$tavctl" prefs set hasCompletedOnboarding=true watchingEnabled=true \
        "sourceFolder={\"path\":\"$shots\"}" "captureAction=\"$1\"" >/dev/null || { echo "FAIL prefs"; exit 1; }
}
