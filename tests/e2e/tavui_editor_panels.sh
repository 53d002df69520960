#!/usr/bin/env bash
# tavui shots of the editor's floating panels and recognised-text sheet in both
# appearances: each target is listed, writes a PNG of the size it reports,
# shows no text naming the Mac (tavui exits 3 then), and differs between light
# and dark. It proves the targets work, not the look (that is looked at).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/tavui_shots.bash"

shoot_both editor.style-bar.text-tool editor.style-bar.rectangle-selected editor.style-bar.custom-colour \
  editor.zoom-pill editor.recognized-text editor.recognized-text.empty editor.notice editor.notice.long
echo "tavui editor panels: ok"
