#!/usr/bin/env bash
# tavui shots of the settings window, its pages, the update card and the
# update banner in both appearances: each target is listed, writes a PNG of
# the size it reports, shows no text naming the Mac (tavui exits 3 then), and
# differs between light and dark. The window targets are shot on the X server
# of xvfb-run with --screen. It proves the targets work, not the look (that is
# looked at).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

shoot() { # target appearance png [extra arguments...]
  local target=$1 appearance=$2 png=$3
  shift 3
  out=$("$tavui" shot "$target" --appearance "$appearance" "$@" --out "$png" 2>"$work/err") ||
    fail "$target $appearance $*: exit $? $(cat "$work/err")"
  [[ $out =~ \(([0-9]+)\ ×\ ([0-9]+)\)$ ]] || fail "unexpected output: $out"
  size=$(vipsheader -f width "$png")x$(vipsheader -f height "$png")
  [ "$size" = "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" ] || fail "$target $appearance: the PNG is $size"
  echo "$size"
}

targets=(settings.general settings.general.dock-hidden settings.general.login-approval
         settings.editor settings.editor.save-failed settings.about settings.about.webp-license
         settings.about.notice settings.update-card.unavailable settings.update-card.idle
         settings.update-card.checked settings.update-card.ready)
list=$("$tavui" list)
for target in "${targets[@]}" settings.update-banner settings.window.general settings.window.editor; do
  grep -q "^$target " <<<"$list" || fail "tavui list does not name $target"
done

for target in "${targets[@]}"; do
  for appearance in light dark; do
    size=$(shoot "$target" $appearance "$work/$target-$appearance.png")
    case $target in
      settings.general* | settings.editor* | settings.about | settings.update-card.*)
        [[ $size == 600x* ]] || fail "$target: $size is not 600 wide" ;;
    esac
  done
  cmp -s "$work/$target-light.png" "$work/$target-dark.png" && fail "$target: light and dark are the same picture"
done

for width in 700 300; do
  for appearance in light dark; do
    size=$(shoot settings.update-banner $appearance "$work/banner-$width-$appearance.png" --size ${width}x90)
    [ "$size" = "${width}x90" ] || fail "banner at $width: $size"
  done
  cmp -s "$work/banner-$width-light.png" "$work/banner-$width-dark.png" && fail "banner $width: light = dark"
done

# The whole window on a screen of its own: no window manager, so no decorations.
for target in settings.window.general settings.window.editor; do
  for appearance in light dark; do
    xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb \
      "$tavui" shot "$target" --appearance $appearance --screen --out "$work/$target-$appearance.png" \
      >"$work/out" 2>"$work/err" || fail "$target $appearance --screen: $(cat "$work/err")"
  done
  cmp -s "$work/$target-light.png" "$work/$target-dark.png" && fail "$target: light and dark are the same picture"
done
echo "tavui settings: ok"
