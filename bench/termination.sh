#!/usr/bin/env bash
# How long SIGTERM takes to end the real Tavrelo, and its peak memory, in the
# three heavy states a quit must not wait for:
#   arrows  a tab whose draft holds 100,000 arrows (about 24 MB of JSON)
#   text    a tab whose draft holds one text of 50,000,000 characters
#   huge    the editor opening a 17000 × 17000 capture (289 megapixels)
# Each scenario launches tavrelo, waits until it has settled (the editor shown
# with the tab, or the huge capture in the history and being decoded), waits
# QUIT_DELAY seconds more, sends SIGTERM and reports the milliseconds from the
# signal to the end, the exit status and the peak RSS (VmHWM, read until the
# process is gone). The goals: exit 0 within 3 s in each, under 800 MB peak for
# the two drafts. Prints one "RESULT" line per scenario.
# Usage: bench/termination.sh <build folder>   (run by hand, never in CI, pinned
#   off the timing cores: taskset -c 2-7)
#   SCENARIOS="arrows text huge"   the scenarios to run (all three by default); "plain", the
#                    small capture with no draft, gives the quit's time with nothing heavy
#   QUIT_DELAY=s     seconds between the settled state and SIGTERM (default 3; 11 for huge)
#   HUGE_PNG=file    reuses a 17000 × 17000 capture made earlier (making one takes minutes)
#   THREADS=file     writes every thread's name, state, wait channel and CPU time to
#                    file.SCENARIO STACKS_AT seconds (1.5) after SIGTERM and each second
#                    after, to see what still runs
#   VERBOSE=1        prints each run's log
set -u
source "$(dirname "$0")/../tests/e2e/support/app_session.bash" "${1:-}"
read -r -a scenarios <<<"${SCENARIOS:-arrows text huge}"
history="$XDG_DATA_HOME/Tavrelo/history.json"
drafts="$XDG_DATA_HOME/Tavrelo/Drafts"

records() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["records"]))' "$history" 2>/dev/null || echo 0; }
has_records() { [ "$(records)" -ge "$1" ]; }
first_record_id() {
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["records"][0]["id"])' "$history"
}
peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$app/status" 2>/dev/null; }

# quit_and_measure NAME: SIGTERM to the running tavrelo, then one RESULT line.
quit_and_measure() {
    local peak now start end status
    peak=$(peak_kb)
    start=$(date +%s%N)
    kill -TERM "$app"
    local next_dump=$(( start + $(awk -v s="${STACKS_AT:-1.5}" 'BEGIN { printf "%d", s * 1e9 }') ))
    while kill -0 "$app" 2>/dev/null; do
        now=$(peak_kb)
        [ -n "$now" ] && peak=$now
        if [ -n "${THREADS:-}" ] && [ "$(date +%s%N)" -ge "$next_dump" ]; then
            { echo "--- $(( ($(date +%s%N) - start) / 1000000 )) ms"
              ps -L -o tid=,comm=,stat=,wchan:32=,time= -p "$app"; } >>"$THREADS.$1"
            next_dump=$(( next_dump + 1000000000 ))
        fi
        [ $(( ($(date +%s%N) - start) / 1000000000 )) -ge 120 ] && { fail "$1: still running 120 s after SIGTERM"; kill -KILL "$app"; break; }
        sleep 0.02
    done
    wait "$app"
    status=$?
    end=$(date +%s%N)
    printf 'RESULT %-6s SIGTERM to end: %5d ms, exit status %d, peak RSS %4d MB\n' "$1" \
        $(( (end - start) / 1000000 )) "$status" $(( ${peak:-0} / 1024 ))
    grep -E "Signal 15|deadline|Quit steps|Draft unreadable" "$work/$1.log"
    [ -n "${VERBOSE:-}" ] && cat "$work/$1.log"
    return 0
}

# One small capture in the history for the drafts to belong to.
set_capture_action openEditor
start_tavrelo setup.log
wait_for 15 logged "$work/setup.log" "Intake started" || { fail "no 'Intake started'"; cat "$work/setup.log"; exit 1; }
close_editor || fail "the editor opened at launch did not close"
python3 "$support/make_png.py" "$work/small.png" 1600 1000 && mv "$work/small.png" "$shots/small.png"
wait_for 20 has_records 1 || { fail "the capture is not in the history"; cat "$work/setup.log"; exit 1; }
id=$(first_record_id)
wait_for 10 editor_visible || fail "the editor did not show the capture"
stop_tavrelo

# write_draft KIND: the draft of the small capture, made here.
write_draft() {
    mkdir -p "$drafts"
    python3 - "$1" "$drafts/$id.json" <<'EOF'
import json, sys, uuid
kind, path = sys.argv[1], sys.argv[2]
style = {"fontSize": 24.0, "lineWidth": 4.0, "opacity": 1.0,
         "strokeColor": {"alpha": 1.0, "blue": 0.2, "green": 0.2, "red": 0.92}}
def annotation(shape):
    return {"id": str(uuid.uuid4()).upper(), "shape": shape, "style": style}
if kind == "arrows":
    annotations = [annotation({"arrow": {"start": [float(i % 1500), float(i % 900)],
                                          "end": [float(i % 1500 + 60), float(i % 900 + 40)]}})
                   for i in range(100_000)]
else:
    annotations = [annotation({"text": {"frame": [[100.0, 100.0], [600.0, 200.0]], "string": "x" * 50_000_000}})]
document = {"annotations": annotations, "imagePixelSize": [1600.0, 1000.0], "schemaVersion": 1}
with open(path, "w") as out:
    json.dump({"document": document}, out, separators=(",", ":"))
EOF
}

for scenario in "${scenarios[@]}"; do
    case "$scenario" in
    plain | arrows | text)
        rm -f "$drafts/$id.json"
        if [ "$scenario" != plain ]; then
            write_draft "$scenario" || { fail "could not write the $scenario draft"; continue; }
            echo "draft: $(du -h "$drafts/$id.json" | cut -f1)"
        fi
        start_tavrelo "$scenario.log"
        wait_for 15 logged "$work/$scenario.log" "Intake started" || fail "$scenario: no 'Intake started'"
        wait_for 20 editor_visible || fail "$scenario: the editor is not visible"
        sleep "${QUIT_DELAY:-3}"
        quit_and_measure "$scenario"
        ;;
    huge)
        capture="${HUGE_PNG:-}"
        if [ -z "$capture" ]; then
            # A repeating ramp: a few megabytes of PNG that inflate to 867 MB of RGB.
            capture="$work/huge.png"
            vips xyz "$work/xy.v" 17000 17000 && vips extract_band "$work/xy.v" "$work/x.v" 0 &&
                vips boolean_const "$work/x.v" "$work/xa.v" and 255 && vips cast "$work/xa.v" "$work/xc.v" uchar &&
                vips bandjoin "$work/xc.v $work/xc.v $work/xc.v" "$work/rgb.v" &&
                vips copy "$work/rgb.v" "$work/srgb.v" --interpretation srgb &&
                vips pngsave "$work/srgb.v" "$capture" || { fail "could not make the capture"; continue; }
            rm -f "$work"/*.v
        fi
        rm -f "$drafts/$id.json"
        start_tavrelo huge.log
        wait_for 15 logged "$work/huge.log" "Intake started" || fail "huge: no 'Intake started'"
        close_editor || fail "huge: the editor opened at launch did not close"
        cp "$capture" "$work/staged.png" && mv "$work/staged.png" "$shots/huge.png"
        wait_for 60 logged "$history" "huge" || { fail "huge: the capture is not in the history"; stop_tavrelo; continue; }
        sleep "${QUIT_DELAY:-11}"
        quit_and_measure huge
        ;;
    *) fail "unknown scenario $scenario" ;;
    esac
done
uptime
exit "$failures"
