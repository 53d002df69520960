# Shared by the launch benchmarks run by hand (idle_memory.sh, first_launch.sh):
# a private HOME (tests/e2e/support/private_home.bash), timing helpers, and the
# fake desktop's tray host, whose log ($work/desktop.log) records each tray
# item's registration with its time. Source it after re-running under
# dbus-run-session and xvfb-run, with $build set.
support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/support" && pwd)"
source "$support/private_home.bash"

now_ms() { date +%s%3N; }
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    while [ $SECONDS -le "$end" ]; do "$@" && return 0; sleep 0.01; done
    return 1
}
tray_items() { grep -c '"trayItem"' "$work/desktop.log"; }
# More tray items registered than `$1`.
tray_registered_after() { [ "$(tray_items)" -gt "$1" ]; }
# The newest tray registration's time (milliseconds since the epoch).
last_tray_ms() {
    python3 -c '
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if "\"trayItem\"" in l]
print(lines[-1]["ms"])' "$work/desktop.log"
}

"$build/tests/fake-desktop" >"$work/desktop.log" 2>/dev/null &
pids+=("$!")
wait_for 10 grep -q '"ready"' "$work/desktop.log" || { echo "the fake desktop did not start"; exit 1; }
