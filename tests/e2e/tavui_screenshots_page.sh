#!/usr/bin/env bash
# tavui shots of the Screenshots settings page in its states, the capture
# action picker, the action illustrations and the system changes table, in
# both appearances (see support/tavui_shots.bash). The page keeps its 600 ×
# 540 in every state. It proves the targets work; the look is looked at.
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/tavui_shots.bash"

expected_size=600x540 shoot_both settings.screenshots settings.screenshots.clipboard settings.screenshots.generic \
  settings.screenshots.suggestion-error settings.screenshots.failures settings.screenshots.permission \
  settings.screenshots.test-waiting settings.screenshots.test-detected settings.screenshots.test-timed-out \
  settings.screenshots.move-same-folder settings.screenshots.backup settings.screenshots.in-memory settings.screenshots.read-only
shoot_both action-picker.compact action-picker.full action-picker.denied illustrations system-changes
echo "tavui screenshots page: ok"
