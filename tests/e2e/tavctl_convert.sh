#!/usr/bin/env bash
# tavctl convert end to end: an orientation-6 photo comes out upright and
# within the width asked for, JPEG metadata is kept or stripped as asked, and a
# file-name suffix that climbs out of the output folder fails its item and
# writes nothing anywhere.
set -euo pipefail
build=$1
tavctl=$build/tools/tavctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/in" "$work/out"
vips gaussnoise "$work/noise.v" 1500 1200
vips cast "$work/noise.v" "$work/noise8.v" uchar
vips copy "$work/noise8.v" "$work/plain.jpg[strip]"
# An EXIF block holding only orientation 6 (big-endian TIFF, one IFD entry), right after SOI.
{
  head -c 2 "$work/plain.jpg"
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$work/plain.jpg"
} >"$work/in/photo.jpg"
[ "$(vipsheader -f orientation "$work/in/photo.jpg")" = 6 ] || fail "fixture lacks orientation 6"
vips copy "$work/noise8.v" "$work/in/shot.png"

"$tavctl" convert --format webp --quality 0.8 --max-width 1000 --out "$work/out" "$work/in" >"$work/events.txt" ||
  fail "convert failed: $(cat "$work/events.txt")"
[ "$(vipsheader -f width "$work/out/photo.webp")x$(vipsheader -f height "$work/out/photo.webp")" = 1000x1250 ] ||
  fail "photo: $(vipsheader "$work/out/photo.webp")"
[ "$(vipsheader -f width "$work/out/shot.webp")x$(vipsheader -f height "$work/out/shot.webp")" = 1000x800 ] ||
  fail "shot: $(vipsheader "$work/out/shot.webp")"
[ "$(grep -c '"event":"started"' "$work/events.txt")" = 2 ] || fail "events: $(cat "$work/events.txt")"
tail -n 1 "$work/events.txt" | grep -q '"event":"completed".*"succeeded":2' || fail "summary: $(tail -n 1 "$work/events.txt")"

# JPEG metadata: preserve keeps GPS and IPTC, drops the EXIF pixel dimensions
# (they describe the source) and reads orientation 1; strip keeps none of them.
mkdir -p "$work/meta"
vips copy "$work/noise8.v" "$work/meta/camera.jpg[strip]"
exiftool -q -overwrite_original -ExifImageWidth=4032 -ExifImageHeight=3024 -GPSLatitude=48.85 -GPSLatitudeRef=N \
  -IPTC:Caption-Abstract='harbour at dusk' -Orientation#=6 "$work/meta/camera.jpg"
tag() { exiftool -s3 "-$1" "$2"; }
[ "$(tag EXIF:ExifImageWidth "$work/meta/camera.jpg")" = 4032 ] || fail "metadata fixture"
for policy in preserve strip; do
  "$tavctl" convert --format jpeg --metadata "$policy" --out "$work/$policy" "$work/meta/camera.jpg" >/dev/null ||
    fail "$policy: convert failed"
done
kept=$work/preserve/camera.jpg
[ -n "$(tag EXIF:GPSLatitude "$kept")" ] || fail "preserve lost GPS"
[ "$(tag IPTC:Caption-Abstract "$kept")" = 'harbour at dusk' ] || fail "preserve lost IPTC"
[ -z "$(tag EXIF:ExifImageWidth "$kept")$(tag EXIF:ExifImageHeight "$kept")" ] || fail "preserve kept the pixel dimensions"
[ "$(tag EXIF:Orientation# "$kept")" = 1 ] || fail "preserve: orientation $(tag EXIF:Orientation# "$kept")"
[ "$(vipsheader -f width "$kept")x$(vipsheader -f height "$kept")" = 1200x1500 ] || fail "preserve: not upright"
[ -z "$(tag EXIF:GPSLatitude "$work/strip/camera.jpg")$(tag IPTC:Caption-Abstract "$work/strip/camera.jpg")$(tag EXIF:ExifImageWidth "$work/strip/camera.jpg")" ] ||
  fail "strip kept source metadata"

mkdir -p "$work/o2"
if "$tavctl" convert --suffix '/../x' --out "$work/o2" "$work/in/shot.png" >"$work/escape.txt"; then
  fail "an escaping suffix succeeded"
fi
grep -q '"error":"destinationNotWritable"' "$work/escape.txt" || fail "escape: $(cat "$work/escape.txt")"
[ -z "$(find "$work" -name 'x.webp' -o -name 'shot*x*')" ] || fail "a file was written for the escaping suffix"
[ -z "$(ls -A "$work/o2")" ] || fail "the output folder is not empty"
echo "tavctl convert: ok"
