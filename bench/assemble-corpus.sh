#!/usr/bin/env bash
# Assembles the batch-conversion benchmark corpus in DIR (default
# bench-corpus): real photographs and artwork from Debian's wallpaper packages
# (JPEG, PNG and WebP, up to 5120 × 2880), generated UI-like screenshots of
# 2880 × 1800 (text and flat colours), and JPEGs that carry EXIF orientation 6.
# Installs the wallpaper packages it reads (as root, or through sudo).
set -euo pipefail
out=${1:-bench-corpus}
mkdir -p "$out"
sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
for p in gnome-backgrounds plasma-workspace-wallpapers libvips-tools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done

# Wallpapers: the largest landscape rendition of each, at most 14, in name order.
n=0
for dir in /usr/share/wallpapers/*/contents/images; do
  best=$(ls "$dir" | grep -E '^[0-9]+x[0-9]+\.(jpg|png)$' | awk -Fx '{ split($2, h, "."); if ($1 + 0 > h[1] + 0) print $1 * h[1], $0 }' |
    sort -n | tail -1 | cut -d' ' -f2)
  [ -n "$best" ] || continue
  cp "$dir/$best" "$out/wall-$(basename "$(dirname "$(dirname "$dir")")")-$best"
  n=$((n + 1)); [ "$n" -ge 12 ] && break
done
m=0
for f in /usr/share/backgrounds/gnome/*-l.webp; do
  [ "$(vipsheader -f width "$f")" -ge 1600 ] || continue
  cp "$f" "$out/gnome-$(basename "$f")"
  m=$((m + 1)); [ "$m" -ge 4 ] && break
done

# UI-like screenshots: flat panels, a sidebar, title bars and lines of text.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for i in 1 2 3 4 5 6; do
  shade=$((200 + i * 8))
  vips black "$tmp/bg.v" 2880 1800 --bands 3
  vips linear "$tmp/bg.v" "$tmp/base.v" "1 1 1" "$shade $shade $((shade + 3))" --uchar
  vips black "$tmp/side.v" 560 1800 --bands 3
  vips linear "$tmp/side.v" "$tmp/side2.v" "1 1 1" "$((40 + i * 10)) 44 52" --uchar
  vips insert "$tmp/base.v" "$tmp/side2.v" "$tmp/a.v" 0 0
  vips text "$tmp/t.v" "$(printf 'Window %d — Project notes\nBuild 42 passed in 3 min 12 s\nOpen issues: 17, pull requests: 5\nThe quick brown fox jumps over the lazy dog 0123456789\nSettings · Accounts · Notifications · Privacy · About' "$i")" \
    --font "DejaVu Sans 20" --dpi 144 --width 2200
  vips invert "$tmp/t.v" "$tmp/ti.v"
  vips bandjoin "$tmp/ti.v $tmp/ti.v $tmp/ti.v" "$tmp/t3.v"
  vips insert "$tmp/a.v" "$tmp/t3.v" "$tmp/b.v" 620 120
  vips copy "$tmp/b.v" "$out/screen-$i.png"
done

# Photographs stored sideways with EXIF orientation 6 (an EXIF block holding
# only the orientation, put right after the JPEG start marker).
k=0
for f in "$out"/wall-*.jpg; do
  [ -e "$f" ] || break
  vips copy "$f" "$tmp/plain.jpg[strip,Q=90]"
  { head -c 2 "$tmp/plain.jpg"
    printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$tmp/plain.jpg"; } >"$out/rotated-$(basename "$f")"
  k=$((k + 1)); [ "$k" -ge 3 ] && break
done
ls "$out" | wc -l | xargs echo "corpus files:"
