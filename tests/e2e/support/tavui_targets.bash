# Checks tavui targets in both appearances: each is listed, writes a PNG of
# the size it reports, shows no text naming the Mac (tavui exits 3 then), and
# differs between light and dark. It proves the targets work, not the look
# (that is looked at). Usage: check_tavui_targets BUILD TARGET...
check_tavui_targets() {
  local build=$1; shift
  local tavui=$build/tools/tavui work target appearance png out size list
  work=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" RETURN
  list=$("$tavui" list)
  for target in "$@"; do
    grep -q "^$target " <<<"$list" || { echo "FAIL: tavui list does not name $target" >&2; return 1; }
    for appearance in light dark; do
      png="$work/$target-$appearance.png"
      out=$("$tavui" shot "$target" --appearance $appearance --out "$png" 2>"$work/err") ||
        { echo "FAIL: $target $appearance: exit $? $(cat "$work/err")" >&2; return 1; }
      [[ $out =~ \(([0-9]+)\ ×\ ([0-9]+)\)$ ]] || { echo "FAIL: unexpected output: $out" >&2; return 1; }
      size=$(vipsheader -f width "$png")x$(vipsheader -f height "$png")
      [ "$size" = "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" ] ||
        { echo "FAIL: $target $appearance: the PNG is $size" >&2; return 1; }
    done
    if cmp -s "$work/$target-light.png" "$work/$target-dark.png"; then
      echo "FAIL: $target: light and dark are the same picture" >&2
      return 1
    fi
  done
}
