#!/usr/bin/env bash
# tavctl intake on a real folder: the real watcher, validator and timings (0.35 s
# stability interval, 20 s maximum wait), so this takes a little over 20 s.
set -euo pipefail
build=$1
tavctl=$build/tools/tavctl
work=$(mktemp -d)
source "$(dirname "$0")/support/background.bash"

# start_intake FOLDER [SINCE]: starts tavctl intake and waits until it has listed the folder.
start_intake() {
  if [ $# -gt 1 ]; then
    start_background "Intake started" "$tavctl" intake --folder "$1" --catch-up-since "$2" --json
  else
    start_background "Intake started" "$tavctl" intake --folder "$1" --json
  fi
}

stop_intake() { stop_background INT; }

# line_for NAME: the event line for the file NAME.
line_for() { grep -F "\"path\":\"$shots/$1\"" "$work/out.jsonl" || true; }

vips gaussnoise "$work/noise.v" 400 300
vips cast "$work/noise.v" "$work/noise8.v" uchar
vips pngsave "$work/noise8.v" "$work/shot.png"
size=$(stat -c %s "$work/shot.png")
half=$((size / 2))

# Live intake.
shots=$work/shots
mkdir -p "$shots"
start_intake "$shots"
cp "$work/shot.png" "$shots/complete.png"
head -c "$half" "$work/shot.png" >"$shots/halves.png"
echo "not a picture" >"$shots/notes.png"
: >"$shots/empty.png"
mkdir "$shots/sub"
cp "$work/shot.png" "$shots/sub/inside.png"
cp "$work/shot.png" "$shots/.hidden.png"
sleep 1
tail -c +"$((half + 1))" "$work/shot.png" >>"$shots/halves.png"

wait_for "$work/out.jsonl" 3 10
line_for complete.png | grep -q '"event":"accepted"' || fail "complete.png not accepted"
line_for complete.png | grep -q '"isCatchUp":false' || fail "complete.png caught up"
line_for complete.png | grep -q '"typeIdentifier":"public.png"' || fail "complete.png type"
line_for halves.png | grep -q '"event":"accepted"' || fail "halves.png not accepted"
line_for notes.png | grep -q '"reason":"notAnImage"' || fail "notes.png not rejected as notAnImage"
wait_for "$work/out.jsonl" 4 30
line_for empty.png | grep -q '"reason":"incompleteOrCorrupt"' || fail "empty.png not rejected as incomplete"
[ "$(wc -l <"$work/out.jsonl")" -eq 4 ] || fail "more than the four events"
grep -q 'inside.png\|hidden.png' "$work/out.jsonl" && fail "a subfolder file or dot-file was reported"

rm -rf "$shots"
wait_for "$work/out.jsonl" 5 10
sed -n 5p "$work/out.jsonl" | grep -qx '{"event":"folderUnavailable"}' || fail "no folderUnavailable"
stop_intake

# A 29-byte GIF whose header declares 65535 x 65535 pixels: one rejection,
# and the intake goes on in bounded memory.
shots=$work/bomb
mkdir -p "$shots"
start_intake "$shots"
printf 'GIF89a\xff\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00;' >"$work/bomb.gif"
[ "$(stat -c %s "$work/bomb.gif")" -eq 29 ] || fail "the GIF is not 29 bytes"
cp "$work/bomb.gif" "$shots/bomb.gif"
wait_for "$work/out.jsonl" 1 10
line_for bomb.gif | grep -q '"reason":"notAnImage"' || fail "bomb.gif not rejected as notAnImage"
sleep 0.5
kill -0 "$pid" || fail "the intake ended"
peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
[ "$peak" -lt 204800 ] || fail "resident memory peaked at $peak kB"
[ "$(wc -l <"$work/out.jsonl")" -eq 1 ] || fail "more than one event for bomb.gif"
stop_intake

# Catch-up: of 25 files created after the date, the 20 newest.
shots=$work/catchup
mkdir -p "$shots"
for i in 1 2 3; do cp "$work/shot.png" "$shots/old$i.png"; sleep 0.02; done
sleep 0.1
since=$(awk -v now="$(date +%s.%N)" 'BEGIN { printf "%.3f", now - 978307200 }')
sleep 0.1
for i in $(seq -w 1 25); do cp "$work/shot.png" "$shots/new$i.png"; sleep 0.02; done
start_intake "$shots" "$since"
grep -q "Intake started; 8 existing files ignored, 20 to catch up" "$work/err.log" ||
  fail "start line: $(cat "$work/err.log")"
wait_for "$work/out.jsonl" 20 20
sleep 1.5
[ "$(wc -l <"$work/out.jsonl")" -eq 20 ] || fail "not exactly 20 catch-up events"
[ "$(grep -c '"event":"accepted".*"isCatchUp":true' "$work/out.jsonl")" -eq 20 ] || fail "not 20 accepted catch-ups"
for i in $(seq -w 6 25); do
  [ -n "$(line_for "new$i.png")" ] || fail "new$i.png not caught up"
done
stop_intake
echo "intake e2e: ok"
