#!/usr/bin/env bash
# tavui shots of the converter window in its states, in both appearances
# (see support/tavui_targets.bash for what is checked).
set -euo pipefail
source "$(dirname "$0")/support/tavui_targets.bash"
check_tavui_targets "$1" converter.empty converter.adding converter.rows converter.running converter.drop \
  converter.options.webp converter.options.webp-lossless converter.options.jpeg converter.options.png \
  converter.options.fit-folder converter.preview converter.preview.no-result converter.error
echo "tavui converter: ok"
