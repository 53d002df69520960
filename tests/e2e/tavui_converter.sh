#!/usr/bin/env bash
# tavui shots of the converter window in its states, in both appearances
# (see support/tavui_shots.bash for what is checked).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/tavui_shots.bash"

shoot_both converter.empty converter.adding converter.rows converter.running converter.drop \
  converter.options.webp converter.options.webp-lossless converter.options.jpeg converter.options.png \
  converter.options.fit-folder converter.preview converter.preview.no-result converter.error
echo "tavui converter: ok"
