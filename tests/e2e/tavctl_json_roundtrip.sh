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
