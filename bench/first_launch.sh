#!/usr/bin/env bash
# A first launch: Tavrelo in fresh folders, from exec to the end of the
# welcome window's first paint ("Onboarding window painted"), with the same
# launch's "Tavrelo launched" and its tray item's registration beside it;
# against the peer, a bare Qt tray program (bench/tray_peer), from exec to its
# tray item's registration. Five launches of each, alternated, under one
# private X server and session bus with the fake desktop's tray host.
# Usage: bench/first_launch.sh <build folder> [launches]   (by hand, never in CI)
set -u
build=$(cd "${1:?build folder}" && pwd)
launches=${2:-5}
if [ -z "${TAVRELO_BENCH_INNER:-}" ]; then
    export TAVRELO_BENCH_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$build" "$launches"
fi
export QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES="app.tavrelo.Tavrelo.app.debug=true"
source "$(dirname "$0")/tray_session.bash"

# The time of the first log line holding the text (milliseconds since the
# epoch; the lines start with an ISO time in milliseconds).
log_ms() { # file text
    python3 -c '
import datetime, sys
for line in open(sys.argv[1], errors="replace"):
    if sys.argv[2] in line:
        print(int(datetime.datetime.fromisoformat(line.split(" ", 1)[0]).timestamp() * 1000))
        break' "$1" "$2"
}
window_painted() { grep -q "Onboarding window painted" "$1"; }

painted=() launched=() tray=() peer=()
for i in $(seq 1 "$launches"); do
    # Tavrelo, in folders of its own: nothing stored, so the welcome shows.
    run="$work/run$i"
    mkdir -p "$run/home" "$run/config" "$run/data" "$run/cache"
    before=$(tray_items)
    start=$(now_ms)
    HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_CACHE_HOME="$run/cache" \
        "$build/app/tavrelo" >"$run/tavrelo.log" 2>&1 &
    app=$!
    pids+=("$app")
    if ! wait_for 30 window_painted "$run/tavrelo.log"; then
        echo "launch $i: no 'Onboarding window painted' within 30 s"; cat "$run/tavrelo.log"; exit 1
    fi
    wait_for 20 tray_registered_after "$before" || echo "launch $i: no tray item registered"
    painted+=($(($(log_ms "$run/tavrelo.log" "Onboarding window painted") - start)))
    launched+=($(($(log_ms "$run/tavrelo.log" "Tavrelo launched") - start)))
    tray+=($(($(last_tray_ms) - start)))
    kill -TERM "$app"; wait "$app" 2>/dev/null

    # The peer.
    before=$(tray_items)
    start=$(now_ms)
    "$build/bench/tray_peer" &
    p=$!
    pids+=("$p")
    wait_for 20 tray_registered_after "$before" || { echo "tray_peer: no tray item registered"; exit 1; }
    peer+=($(($(last_tray_ms) - start)))
    kill "$p"; wait "$p" 2>/dev/null
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
row() { # name values…
    local name=$1; shift
    printf '%-46s median %6s ms   runs: %s\n' "$name" "$(median "$@")" "$*"
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
row "Tavrelo: exec to the welcome's first paint" "${painted[@]}"
row "Tavrelo: exec to 'Tavrelo launched'" "${launched[@]}"
row "Tavrelo: exec to its tray item" "${tray[@]}"
row "peer (bare Qt tray): exec to its tray item" "${peer[@]}"
python3 -c '
import statistics, sys
a = [float(x) for x in sys.argv[1].split()]
b = [float(x) for x in sys.argv[2].split()]
print(f"first paint / peer tray item: ratio of medians {statistics.median(a) / statistics.median(b):.2f}, "
      f"median of pair ratios {statistics.median(x / y for x, y in zip(a, b)):.2f} (goal: at most 3)")
' "${painted[*]}" "${peer[*]}"
