# Helpers for end-to-end scripts that run a long-lived tavctl command in the
# background and read the JSON lines it prints. Source it after setting
# $work (a temporary folder of the script's own); the command's standard
# output goes to $work/out.jsonl, its standard error to $work/err.log.

pid=
background_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap background_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out.jsonl" ] && cat "$work/out.jsonl" >&2
  [ -f "$work/err.log" ] && cat "$work/err.log" >&2
  exit 1
}

# Every wait is given as what an idle machine needs at most; a busy one gets
# `slack` times that.
slack=6
# wait_for FILE COUNT SECONDS: until FILE has COUNT lines.
wait_for() {
  local deadline=$((SECONDS + $3 * slack))
  while [ "$(wc -l <"$1")" -lt "$2" ]; do
    [ $SECONDS -ge $deadline ] && fail "waited $3 s for $2 lines in $1"
    sleep 0.05
  done
}

# start_background READY COMMAND...: starts COMMAND and waits until its
# standard error holds the text READY.
start_background() {
  local ready=$1
  shift
  : >"$work/out.jsonl"
  : >"$work/err.log"
  "$@" >"$work/out.jsonl" 2>"$work/err.log" &
  pid=$!
  local deadline=$((SECONDS + 10 * slack))
  until grep -q "$ready" "$work/err.log"; do
    [ $SECONDS -ge $deadline ] && fail "$1 did not start"
    sleep 0.05
  done
}

# stop_background SIGNAL: sends SIGNAL and waits for a clean end.
stop_background() {
  kill "-$1" "$pid"
  wait "$pid" || fail "the command did not end cleanly on SIG$1"
  pid=
}
