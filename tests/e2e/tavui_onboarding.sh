#!/usr/bin/env bash
# tavui shots of the first-run window's steps and building blocks in both
# appearances: each target is listed, writes a PNG of the size it reports,
# shows no text naming the Mac (tavui exits 3 then), and differs between light
# and dark. It proves the targets work, not the look (that is looked at).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

targets=(onboarding.welcome onboarding.screenshots.yes onboarding.screenshots.no onboarding.screenshots.no-clipboard
         onboarding.screenshots.no-other-folder onboarding.screenshots.error onboarding.on-capture
         onboarding.first-screenshot.waiting onboarding.first-screenshot.timed-out onboarding.first-screenshot.succeeded
         onboarding.ready onboarding.ready.dock-hidden onboarding.ready.updates onboarding.blocks onboarding.window)
list=$("$tavui" list)
for target in "${targets[@]}"; do
  grep -q "^$target " <<<"$list" || fail "tavui list does not name $target"
  for appearance in light dark; do
    png="$work/$target-$appearance.png"
    out=$("$tavui" shot "$target" --appearance $appearance --out "$png" 2>"$work/err") ||
      fail "$target $appearance: exit $? $(cat "$work/err")"
    [[ $out =~ \(([0-9]+)\ ×\ ([0-9]+)\)$ ]] || fail "unexpected output: $out"
    size=$(vipsheader -f width "$png")x$(vipsheader -f height "$png")
    [ "$size" = "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" ] || fail "$target $appearance: the PNG is $size"
  done
  cmp -s "$work/$target-light.png" "$work/$target-dark.png" && fail "$target: light and dark are the same picture"
done
echo "tavui onboarding: ok"
