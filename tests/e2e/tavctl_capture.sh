#!/usr/bin/env bash
# tavctl capture on real folders, with the real watcher, intake, router and
# history file.
#  1. move: ten screenshots land in the destination and leave the source; a
#     shot.png already in the destination is never touched (the incoming one
#     becomes shot-1.png); the history holds ten records.
#  2. copy into a destination the process may not write, with privileges
#     dropped: every capture reports copyFailed and its record names the source.
# Usage: tavctl_capture.sh <build folder>
set -euo pipefail
tavctl=$1/tools/tavctl
work=$(mktemp -d)
chmod 0755 "$work" # the unprivileged phase must reach its folders
source "$(dirname "$0")/support/background.bash"

# start_capture [RUNNER...] -- ARGS: starts tavctl capture (through RUNNER, when
# given) and waits until the intake has listed the folder.
start_capture() {
  local runner=()
  while [ "$1" != "--" ]; do runner+=("$1"); shift; done
  shift
  start_background "Intake started" "${runner[@]}" "$tavctl" capture "$@" --json
}

names="shot shot-a shot-b shot-c shot-d shot-e shot-f shot-g shot-h shot-i"

# drop FOLDER: ten PNGs, each appearing whole under its name (shot.png among them).
drop() {
  local name
  for name in $names; do
    cp "$work/picture.png" "$1/.$name.tmp"
    mv "$1/.$name.tmp" "$1/$name.png"
  done
}

# escaped PATH: the path as the history file writes it ("/" as "\/").
escaped() { printf '%s' "$1" | sed 's|/|\\/|g'; }

vips gaussnoise "$work/noise.v" 64 48
vips cast "$work/noise.v" "$work/noise8.v" uchar
vips pngsave "$work/noise8.v" "$work/picture.png"

# ---- 1. move -----------------------------------------------------------------
src=$work/move/source dest=$work/move/dest data=$work/move/data
mkdir -p "$src" "$dest"
echo "a screenshot someone kept here" >"$dest/shot.png"
cp "$dest/shot.png" "$work/kept-shot.png"
kept_inode=$(stat -c %i "$dest/shot.png")

start_capture -- --folder "$src" --dest "$dest" --handling move --data "$data"
drop "$src"
wait_for "$work/out.jsonl" 10 30
stop_background TERM

[ "$(wc -l <"$work/out.jsonl")" -eq 10 ] || fail "move: not exactly ten events"
[ "$(grep -c '^{"event":"captured"' "$work/out.jsonl")" -eq 10 ] || fail "move: not ten captured events"
grep -q '"warning"' "$work/out.jsonl" && fail "move: a capture carries a warning"
[ -z "$(ls -A "$src")" ] || fail "move: files left in the source: $(ls -A "$src")"
[ "$(ls -A "$dest" | wc -l)" -eq 11 ] || fail "move: destination holds $(ls -A "$dest")"
cmp -s "$dest/shot.png" "$work/kept-shot.png" || fail "move: the existing shot.png changed"
[ "$(stat -c %i "$dest/shot.png")" = "$kept_inode" ] || fail "move: the existing shot.png was replaced"
grep -q "\"original\":{[^}]*\"path\":\"$dest/shot-1.png\"" "$work/out.jsonl" ||
  fail "move: the incoming shot.png is not recorded as shot-1.png"
for name in shot-1 ${names#shot }; do
  cmp -s "$dest/$name.png" "$work/picture.png" || fail "move: $name.png is not the incoming picture"
done
records=$(grep -o '"id":' "$data/history.json" | wc -l)
[ "$records" -eq 10 ] || fail "move: history.json holds $records records"

# ---- 2. copy into a folder the process may not write -----------------------------
src=$work/copy/source dest=$work/copy/dest data=$work/copy/data
mkdir -p "$src" "$dest" "$data"
runner=()
if [ "$(id -u)" -eq 0 ]; then
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$src" "$data"
  [ "$("${runner[@]}" id -u 2>/dev/null)" = 65534 ] || fail "copy: cannot drop privileges"
else
  chmod 0555 "$dest"
fi
"${runner[@]}" touch "$dest/probe" 2>/dev/null && fail "copy: the destination is writable; privileges were not dropped"

start_capture "${runner[@]}" -- --folder "$src" --dest "$dest" --handling copy --data "$data"
drop "$src"
wait_for "$work/out.jsonl" 10 30
stop_background TERM

[ "$(wc -l <"$work/out.jsonl")" -eq 10 ] || fail "copy: not exactly ten events"
[ "$(grep -c '^{"event":"captured".*"warning":"copyFailed"' "$work/out.jsonl")" -eq 10 ] ||
  fail "copy: not every event reports copyFailed"
grep -q '"managedCopy"' "$work/out.jsonl" && fail "copy: a record names a managed copy"
[ -z "$(ls -A "$dest")" ] || fail "copy: something was created in the destination: $(ls -A "$dest")"
[ "$(ls -A "$src" | wc -l)" -eq 10 ] || fail "copy: source files missing"
for name in $names; do
  grep -qF "\"path\":\"$(escaped "$src/$name.png")\"" "$data/history.json" ||
    fail "copy: no record names $src/$name.png"
done
echo "capture e2e: ok"
