#!/usr/bin/env bash
# tavui shots of the editor's floating panels and recognised-text sheet in both
# appearances (see support/tavui_shots.bash for what is checked).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/tavui_shots.bash"

shoot_both editor.style-bar.text-tool editor.style-bar.rectangle-selected editor.style-bar.custom-colour \
  editor.zoom-pill editor.recognized-text editor.recognized-text.empty editor.notice editor.notice.long
echo "tavui editor panels: ok"
