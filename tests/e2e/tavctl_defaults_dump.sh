#!/usr/bin/env bash
# tavctl defaults dump: every key of a domain with its kind and value, keys
# sorted, on one line; the application's domain by default.
# Usage: tavctl_defaults_dump.sh <build folder>
set -u
tavctl="$1/tools/tavctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/tavrelo"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Nothing stored: an empty object.
out=$("$tavctl" defaults dump 2>/dev/null) || fail "dump of a missing domain"
[ "$out" = "{}" ] || fail "missing domain: $out"

# Keys written out of order, of every kind; a real stays a real even when integral.
cat >"$XDG_CONFIG_HOME/tavrelo/app.tavrelo.Tavrelo.json" <<'JSON'
{"z":{"t":"int","v":3},"tavrelo.watch.checkpoint":{"t":"dict","v":{"path":{"t":"string","v":"/s"},"date":{"t":"double","v":2.0}}},
 "a":{"t":"bool","v":false}}
JSON
out=$("$tavctl" defaults dump 2>/dev/null) || fail "dump of the application's domain"
want='{"a":{"t":"bool","v":false},"tavrelo.watch.checkpoint":{"t":"dict","v":{"date":{"t":"double","v":2.0},"path":{"t":"string","v":"\/s"}}},"z":{"t":"int","v":3}}'
[ "$out" = "$want" ] || fail "application's domain: $out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "not one line"

# Another domain by name; names that are not plain file names are refused.
echo '{"k":{"t":"string","v":"v"}}' >"$XDG_CONFIG_HOME/tavrelo/other.json"
out=$("$tavctl" defaults dump other 2>/dev/null) || fail "dump of a named domain"
[ "$out" = '{"k":{"t":"string","v":"v"}}' ] || fail "named domain: $out"
"$tavctl" defaults dump ../other >/dev/null 2>&1 && fail "a path accepted as a domain name"
"$tavctl" defaults list >/dev/null 2>&1; [ $? -eq 2 ] || fail "an unknown verb is not a usage error"

[ $failures -eq 0 ] && echo "PASS tavctl defaults dump"
exit $failures
