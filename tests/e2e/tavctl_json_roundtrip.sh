#!/usr/bin/env bash
# tavctl json roundtrip: prints the system's own encoding of a record file
# (keys sorted, "/" escaped, unknown keys dropped) and fails loudly otherwise.
# Usage: tavctl_json_roundtrip.sh <build folder>
set -u
tavctl="$1/tools/tavctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # expect <name> <wanted exit code> <wanted stdout> <command...>
    local name=$1 code=$2 wanted=$3
    shift 3
    local out rc
    out=$("$@" 2>"$work/stderr")
    rc=$?
    if [[ $rc -ne $code || "$out" != "$wanted" ]]; then
        echo "FAIL $name: exit $rc (wanted $code), output: $out / $(cat "$work/stderr")"
        failures=$((failures + 1))
    elif [[ $code -ne 0 && ! -s "$work/stderr" ]]; then
        echo "FAIL $name: no error message"
        failures=$((failures + 1))
    fi
}

cat >"$work/record.json" <<'JSON'
{"source": "nativeWatcher", "unknown": [1, 2],
 "original": {"path": "/home/a/Pictures/Screenshot.png", "bookmarkData": "AAE="},
 "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "capturedAt": 734567890.123456789,
 "managedCopy": null,
 "fingerprint": {"fileSize": 3, "contentModificationDate": 734567890.123456789, "fileNumber": 18446744073709551615}}
JSON
expect "capture record" 0 \
    '{"capturedAt":734567890.1234568,"fingerprint":{"contentModificationDate":734567890.1234568,"fileNumber":18446744073709551615,"fileSize":3},"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","original":{"bookmarkData":"AAE=","path":"\/home\/a\/Pictures\/Screenshot.png"},"source":"nativeWatcher"}' \
    "$tavctl" json roundtrip CaptureRecord "$work/record.json"

echo '{"path":"/a/b c.png","other":true}' >"$work/reference.json"
expect "stored file reference" 0 '{"path":"\/a\/b c.png"}' \
    "$tavctl" json roundtrip StoredFileReference "$work/reference.json"

# An annotation document keeps its version, its crop as held (negative size)
# and drops unknown keys, also beside a shape's case key.
cat >"$work/document.json" <<'JSON'
{"schemaVersion": 7, "imagePixelSize": [800, 600], "crop": [[300, 200], [-100, -50]], "extra": 1,
 "annotations": [
  {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "shape": {"text": {"frame": [[1, 2], [30, 4.5]], "string": "a/b"}, "zzz": 0},
   "style": {"strokeColor": {"red": 0.92, "green": 0.2, "blue": 0.2, "alpha": 1}, "fillColor": null, "lineWidth": 4, "opacity": 1, "fontSize": 24}},
  {"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "shape": {"counter": {"center": [5, 6], "number": 3.0}},
   "style": {"strokeColor": {"red": 0, "green": 0, "blue": 0, "alpha": 1}, "fillColor": {"red": 1, "green": 1, "blue": 1, "alpha": 0.5}, "lineWidth": 2.5, "opacity": 0.75, "fontSize": 10}}
 ]}
JSON
expect "annotation document" 0 \
    '{"annotations":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","shape":{"text":{"frame":[[1.0,2.0],[30.0,4.5]],"string":"a\/b"}},"style":{"fontSize":24.0,"lineWidth":4.0,"opacity":1.0,"strokeColor":{"alpha":1.0,"blue":0.2,"green":0.2,"red":0.92}}},{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","shape":{"counter":{"center":[5.0,6.0],"number":3}},"style":{"fillColor":{"alpha":0.5,"blue":1.0,"green":1.0,"red":1.0},"fontSize":10.0,"lineWidth":2.5,"opacity":0.75,"strokeColor":{"alpha":1.0,"blue":0.0,"green":0.0,"red":0.0}}}],"crop":[[300.0,200.0],[-100.0,-50.0]],"imagePixelSize":[800.0,600.0],"schemaVersion":7}' \
    "$tavctl" json roundtrip AnnotationDocument "$work/document.json"
sed 's/"zzz": 0/"line": {"start": [0, 0], "end": [1, 1]}/' "$work/document.json" >"$work/two-shapes.json"
expect "shape with two cases" 1 "" "$tavctl" json roundtrip AnnotationDocument "$work/two-shapes.json"
if ! grep -q "Invalid number of keys found, expected one." "$work/stderr"; then
    echo "FAIL shape with two cases: message was $(cat "$work/stderr")"
    failures=$((failures + 1))
fi
sed 's/"number": 3.0/"number": 2.5/' "$work/document.json" >"$work/fractional-counter.json"
expect "counter number 2.5" 1 "" "$tavctl" json roundtrip AnnotationDocument "$work/fractional-counter.json"

echo '{"path":"/a","bookmarkData":"AAE"}' >"$work/bad-base64.json"
expect "bookmark not Base64" 1 "" "$tavctl" json roundtrip StoredFileReference "$work/bad-base64.json"
sed 's/nativeWatcher/Native/' "$work/record.json" >"$work/bad-source.json"
expect "unknown source" 1 "" "$tavctl" json roundtrip CaptureRecord "$work/bad-source.json"
echo '{' >"$work/broken.json"
expect "not JSON" 1 "" "$tavctl" json roundtrip CaptureRecord "$work/broken.json"
expect "missing file" 1 "" "$tavctl" json roundtrip CaptureRecord "$work/missing.json"
expect "unknown type" 2 "" "$tavctl" json roundtrip NoSuchRecord "$work/record.json"
expect "no file given" 2 "" "$tavctl" json roundtrip CaptureRecord

exit $((failures > 0))
