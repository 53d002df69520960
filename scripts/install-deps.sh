#!/usr/bin/env bash
# Installs every package Tavrelo builds, tests and runs with. Idempotent: when all
# packages are present it prints nothing and touches no package list.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev-tools libqt6opengl6-dev
  qcoro-qt6-dev
  nlohmann-json3-dev
  libvips-dev libvips-tools libwebp-dev libjpeg-dev libexif-dev liblcms2-dev libimage-exiftool-perl
  libtesseract-dev tesseract-ocr-eng tesseract-ocr
  libphonenumber-dev libicu-dev libprotobuf-dev libboost-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  util-linux
  dbus-daemon libglib2.0-bin xvfb xauth xdotool xclip jq
  # What a screen reader reads, for tests/e2e/accessibility.sh: the AT-SPI bus
  # and registry, and Python's client of them.
  at-spi2-core python3-pyatspi
  # A screenshot tool whose settings Tavrelo writes: the end-to-end check lets
  # it read back what was written (headless, under Qt's offscreen platform).
  flameshot
)
# --bench: also the peers the benchmarks compare with (bench/idle_memory.sh: CopyQ).
if [ "${1:-}" = "--bench" ]; then
  packages+=(copyq)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/tavrelo-apt.log 2>&1; then
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/tavrelo-apt.log 2>&1 || {
    cat /tmp/tavrelo-apt.log >&2
    exit 1
  }
fi
