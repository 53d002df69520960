#!/usr/bin/env bash
# How long SIGTERM takes to end Tavrelo while the editor opens a 17000 × 17000
# capture (289 megapixels, inside the pixel limit), and the program's peak
# memory. The capture is renamed into the watched folder, the editor starts
# decoding it, and SIGTERM comes QUIT_DELAY seconds (default 11) after the
# capture is in the history. Reports the seconds from SIGTERM to the end, the
# exit status, VmHWM, and whether the drafts folder and the checkpoint were
# written.
# Usage: bench/quit_huge_capture.sh <build folder>   (run by hand, never in CI)
#   HUGE_PNG=file.png reuses a capture made earlier (making one takes minutes).
#   THREADS=file writes every thread's name, state and CPU time STACKS_AT seconds (1.5) after SIGTERM, to see what still runs.
set -u
source "$(dirname "$0")/../tests/e2e/support/app_session.bash" "${1:-}"
delay=${QUIT_DELAY:-11}

capture="${HUGE_PNG:-}"
if [ -z "$capture" ]; then
    # A repeating ramp: a few megabytes of PNG that inflate to 867 MB of RGB.
    capture="$work/huge.png"
    vips xyz "$work/xy.v" 17000 17000 && vips extract_band "$work/xy.v" "$work/x.v" 0 &&
        vips boolean_const "$work/x.v" "$work/xa.v" and 255 && vips cast "$work/xa.v" "$work/xc.v" uchar &&
        vips bandjoin "$work/xc.v $work/xc.v $work/xc.v" "$work/rgb.v" &&
        vips copy "$work/rgb.v" "$work/srgb.v" --interpretation srgb &&
        vips pngsave "$work/srgb.v" "$capture" || { fail "could not make the capture"; exit 1; }
    rm -f "$work"/*.v
fi

set_capture_action openEditor
start_tavrelo app.log
wait_for 15 logged "$work/app.log" "Intake started" || { fail "no 'Intake started'"; cat "$work/app.log"; exit 1; }
close_editor || fail "the editor opened at launch did not close"

cp "$capture" "$work/staged.png" && mv "$work/staged.png" "$shots/huge.png"
wait_for 60 logged "$XDG_DATA_HOME/Tavrelo/history.json" "huge" ||
    { fail "the capture is not in the history"; cat "$work/app.log"; exit 1; }
sleep "$delay"

peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$app/status" 2>/dev/null; }
peak=$(peak_kb)
start=$(date +%s%N)
kill -TERM "$app"
if [ -n "${THREADS:-}" ]; then
    sleep "${STACKS_AT:-1.5}"
    for t in /proc/"$app"/task/*; do
        printf '%s %s\n' "$(cat "$t/comm" 2>/dev/null)" "$(cut -d' ' -f3,14,15 "$t/stat" 2>/dev/null) $(cat "$t/wchan" 2>/dev/null)"
    done >"$THREADS"
fi
while kill -0 "$app" 2>/dev/null; do
    now=$(peak_kb)
    [ -n "$now" ] && peak=$now
    [ $(( ($(date +%s%N) - start) / 1000000000 )) -ge 120 ] && { fail "still running 120 s after SIGTERM"; kill -KILL "$app"; break; }
    sleep 0.02
done
wait "$app"
status=$?
end=$(date +%s%N)
printf 'SIGTERM to end: %d ms, exit status %d, peak RSS %d MB\n' $(( (end - start) / 1000000 )) "$status" $(( ${peak:-0} / 1024 ))
grep -E "Signal 15|deadline|Quit steps" "$work/app.log"
[ -n "${VERBOSE:-}" ] && cat "$work/app.log"
ls "$XDG_DATA_HOME/Tavrelo" 2>/dev/null | tr '\n' ' '; echo
exit "$failures"
