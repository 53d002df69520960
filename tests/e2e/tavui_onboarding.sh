#!/usr/bin/env bash
# tavui shots of the first-run window's steps and building blocks in both
# appearances (see support/tavui_shots.bash for what is checked).
set -euo pipefail
build=$1
tavui=$build/tools/tavui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/tavui_shots.bash"

shoot_both onboarding.welcome onboarding.screenshots.yes onboarding.screenshots.no \
  onboarding.screenshots.no-clipboard onboarding.screenshots.no-other-folder onboarding.screenshots.error \
  onboarding.on-capture onboarding.first-screenshot.waiting onboarding.first-screenshot.timed-out \
  onboarding.first-screenshot.succeeded onboarding.ready onboarding.ready.dock-hidden onboarding.ready.updates \
  onboarding.blocks onboarding.window
echo "tavui onboarding: ok"
