#!/usr/bin/env bash
# Memory of Tavrelo sitting in the tray, beside a bare Qt tray program
# (bench/tray_peer) and CopyQ when installed, all under the same private X
# server and session bus with the fake desktop's tray host; plus the launch
# timings. For each: PSS, RSS and Private_Dirty from /proc/PID/smaps_rollup,
# and which of libvips, libtesseract and libphonenumber are mapped (and
# whether libvips was started: its HEIF module is loaded then).
# Usage: bench/idle_memory.sh <build folder>   (run by hand, never in CI)
set -u
build=$(cd "${1:?build folder}" && pwd)
if [ -z "${TAVRELO_BENCH_INNER:-}" ]; then
    export TAVRELO_BENCH_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
settle=${SETTLE_SECONDS:-10}
source "$(dirname "$0")/tray_session.bash"

report() { # name pid
    python3 - "$1" "$2" <<'PY'
import sys
name, pid = sys.argv[1], sys.argv[2]
values = {}
for line in open(f"/proc/{pid}/smaps_rollup"):
    parts = line.split()
    if len(parts) >= 2 and parts[0].rstrip(":") in ("Pss", "Rss", "Private_Dirty"):
        values[parts[0].rstrip(":")] = int(parts[1]) / 1024
maps = open(f"/proc/{pid}/maps").read()
import collections, glob, os
threads = collections.Counter()
for comm in glob.glob(f"/proc/{pid}/task/*/comm"):
    try: threads[open(comm).read().strip()] += 1
    except OSError: pass
libs = [l for l in ("libvips", "libtesseract", "libphonenumber") if l in maps]
started = "vips-heif.so" in maps
print(f"{name:<34} PSS {values['Pss']:6.1f} MB  RSS {values['Rss']:6.1f} MB  Private_Dirty {values['Private_Dirty']:6.1f} MB"
      f"  mapped: {', '.join(libs) or 'none'}{'; libvips started' if started else ''}")
print(f"{'':<34} threads {sum(threads.values())}, of them libvips workers {threads['libvips worker']}")
# With DUMP_REGIONS=1: the largest private dirty mappings, to see what stays.
if os.environ.get("DUMP_REGIONS"):
    regions, head = [], None
    for line in open(f"/proc/{pid}/smaps"):
        parts = line.split()
        if parts and "-" in parts[0] and not parts[0].endswith(":"):
            head = (parts[0], parts[5] if len(parts) > 5 else "[anon]")
        elif parts and parts[0] == "Private_Dirty:" and head:
            regions.append((int(parts[1]), *head))
    for kb, addresses, name in sorted(regions, reverse=True)[:12]:
        print(f"{'':<38}{kb / 1024:6.1f} MB  {addresses}  {name}")
PY
}
png() { # name width height: written elsewhere, renamed into the folder
    python3 "$support/make_png.py" "$work/$1" "$2" "$3"
    mv "$work/$1" "$work/shots/$1"
}
editor_visible() { xdotool search --onlyvisible --name "^Tavrelo Editor\$" >/dev/null 2>&1; }
editor_hidden() { ! editor_visible; }
close_editor() {
    local w
    w=$(xdotool search --onlyvisible --name "^Tavrelo Editor\$" | head -1)
    [ -n "$w" ] && xdotool windowfocus --sync "$w" key ctrl+w
    wait_for 5 editor_hidden
}

# The peer first.
before=$(tray_items)
"$build/bench/tray_peer" &
peer=$!
pids+=("$peer")
wait_for 10 tray_registered_after "$before" || echo "tray_peer: no tray item registered"
sleep "$settle"
report "tray_peer (bare Qt tray)" "$peer"
kill "$peer"

if command -v copyq >/dev/null; then
    before=$(tray_items)
    copyq >/dev/null 2>&1 &
    copy=$!
    pids+=("$copy")
    wait_for 20 tray_registered_after "$before" || echo "CopyQ: no tray item registered"
    sleep "$settle"
    report "CopyQ (Qt 5 tray program)" "$copy"
    copyq exit >/dev/null 2>&1
else
    echo "CopyQ is not installed (scripts/install-deps.sh --bench installs it)"
fi

"$build/tools/tavctl" prefs set hasCompletedOnboarding=true watchingEnabled=true \
    "sourceFolder={\"path\":\"$work/shots\"}" 'captureAction="none"' >/dev/null
before=$(tray_items)
start=$(now_ms)
"$build/app/tavrelo" >"$work/tavrelo.log" 2>&1 &
app=$!
pids+=("$app")
wait_for 20 grep -q "Intake started" "$work/tavrelo.log"
intake=$(now_ms)
wait_for 20 tray_registered_after "$before"
tray=$(last_tray_ms)
echo "launch to 'Intake started': $((intake - start)) ms; to the tray item's registration: $((tray - start)) ms"
wait_for 10 editor_visible
close_editor
sleep "$settle"
report "Tavrelo, tray idle" "$app"

png first.png 1280 800
wait_for 20 grep -qs '"id"' "$XDG_DATA_HOME/Tavrelo/history.json"
sleep "$settle"
report "Tavrelo, after the first capture" "$app"

"$build/tools/tavctl" prefs set 'captureAction="openEditor"' >/dev/null
kill -TERM "$app"; wait "$app" 2>/dev/null
"$build/app/tavrelo" >"$work/tavrelo2.log" 2>&1 &
app=$!
pids+=("$app")
wait_for 20 grep -q "Intake started" "$work/tavrelo2.log"
wait_for 10 editor_visible
close_editor
png large.png 5120 2880
wait_for 20 editor_visible
sleep 3
close_editor
sleep "$settle"
report "Tavrelo, after a 5K capture" "$app"
kill -TERM "$app"; wait "$app" 2>/dev/null
