# Shared by the tavui scripts: shoots targets in both appearances. Each target
# must be listed, write a PNG of the size it reports, show no text naming the
# Mac (tavui exits 3 then) and differ between light and dark. Source it after
# setting tavui and work; the size of each last PNG is left in $size.
fail() { echo "FAIL: $*" >&2; exit 1; }

# shoot_both TARGET...: every check above, for each target.
shoot_both() {
  local list target appearance png out
  list=$("$tavui" list)
  for target in "$@"; do
    grep -q "^$target " <<<"$list" || fail "tavui list does not name $target"
    for appearance in light dark; do
      png="$work/$target-$appearance.png"
      out=$("$tavui" shot "$target" --appearance $appearance --out "$png" 2>"$work/err") ||
        fail "$target $appearance: exit $? $(cat "$work/err")"
      [[ $out =~ \(([0-9]+)\ ×\ ([0-9]+)\)$ ]] || fail "unexpected output: $out"
      size=$(vipsheader -f width "$png")x$(vipsheader -f height "$png")
      [ "$size" = "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" ] || fail "$target $appearance: the PNG is $size"
      [ -z "${expected_size:-}" ] || [ "$size" = "$expected_size" ] ||
        fail "$target $appearance: $size, not $expected_size"
    done
    cmp -s "$work/$target-light.png" "$work/$target-dark.png" && fail "$target: light and dark are the same picture"
  done
  return 0
}
