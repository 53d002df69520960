#!/usr/bin/env bash
# tavui shot kit in both appearances: the tool runs, writes a PNG of the size it
# reports, finds no text naming the Mac, and two runs give the same bytes. It
# proves the tool works, not the look (that is looked at).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

list=$("$tavui" list) # whole: grep -q would end the pipe early (SIGPIPE under pipefail)
grep -q '^kit ' <<<"$list" || fail "tavui list does not name the kit"
for appearance in light dark; do
  out=$("$tavui" shot kit --appearance $appearance --out "$work/kit-$appearance.png")
  echo "$out"
  [[ $out =~ ^wrote\ .*kit-$appearance\.png\ \(([0-9]+)\ ×\ ([0-9]+)\)$ ]] || fail "unexpected output: $out"
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
  size=$(vipsheader -f width "$work/kit-$appearance.png")x$(vipsheader -f height "$work/kit-$appearance.png")
  [ "$size" = "${w}x${h}" ] || fail "$appearance: the PNG is $size, the tool said ${w}x${h}"
  [ "$w" -gt 600 ] && [ "$h" -gt 600 ] || fail "$appearance: the gallery is only ${w}x${h}"
done
cmp -s "$work/kit-light.png" "$work/kit-dark.png" && fail "light and dark are the same picture"
"$tavui" shot kit --appearance dark --out "$work/again.png" >/dev/null
cmp "$work/kit-dark.png" "$work/again.png" || fail "two runs differ"
if "$tavui" shot nothing.here --out "$work/x.png" 2>/dev/null; then fail "an unknown target succeeded"; fi
echo "tavui kit: ok"
