#!/usr/bin/env bash
# Fails when a file includes a folder above its own layer. The layers, lowest
# first, are the ones docs/architecture.md lists; folders on one line share a
# layer. The whole of core/ lies below the whole of app/, so core/ includes
# nothing of app/, and app/ may include any of core/.
#
# Usage: scripts/check-layers.sh [source root]  (default: the checkout)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

core_layers='Foundation Async Logging
Models
Files
ImageProcessing Editing
Rendering
Recognition Persistence
Preferences
CaptureMonitor System
Platform
Composition'

app_layers='UI
Platform
Capture
Editor
Converter
Settings
Onboarding
App'

# "area folder rank" rows; app's ranks continue above core's.
ranks() {
    local area=$1 layers=$3 rank=$2
    while IFS= read -r line; do
        for folder in $line; do echo "$area $folder $rank"; done
        rank=$((rank + 1))
    done <<<"$layers"
}
table=$( { ranks core 0 "$core_layers"; ranks app 100 "$app_layers"; } )

# Every folder of core/ and app/ must have a layer, or a new folder would
# escape the check.
status=0
for area in core app; do
    for dir in "$root/$area"/*/; do
        folder=$(basename "$dir")
        if ! grep -q "^$area $folder " <<<"$table"; then
            echo "$area/$folder: not in any layer (add it to scripts/check-layers.sh and docs/architecture.md)"
            status=1
        fi
    done
done

# Every quoted include with a folder, as "file:#include "path"", judged in one
# pass: an include names app's folder when the file is there (from app/ only),
# else core's; includes of neither (Qt, system headers) are not judged.
violations=$(cd "$root" && {
    find core app -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'file %p\n'
    sed 's/^/rank /' <<<"$table"
    grep -rHo --include='*.h' --include='*.cpp' '^#include "[^"]*/[^"]*"' core app
} | awk '
    $1 == "file" { present[$2] = 1; next }
    $1 == "rank" { rank[$2 "/" $3] = $4; next }
    {
        split($0, parts, ":#include ")
        file = parts[1]; included = parts[2]; gsub(/"/, "", included)
        split(file, f, "/"); area = f[1]; folder = f[2]
        split(included, t, "/"); target = t[1]
        if (area == "app" && ("app/" included) in present) target_area = "app"
        else if (("core/" included) in present) target_area = "core"
        else if (("app/" included) in present) { print file " includes " included ": core/ includes nothing of app/"; next }
        else next
        own = rank[area "/" folder]; theirs = rank[target_area "/" target]
        if (own == "" || theirs == "") next
        if (theirs + 0 > own + 0)
            print file " includes " included ": " target_area "/" target " lies above " area "/" folder
    }')

if [[ -n $violations ]]; then
    echo "$violations"
    status=1
fi
exit $status
