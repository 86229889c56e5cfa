#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already there.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config ccache clang-format
          qt6-base-dev qt6-translations-l10n libgl-dev
          qt6-webengine-dev qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
          libsqlite3-dev libjpeg62-turbo-dev libical-dev libcups2-dev
          libgtest-dev libbenchmark-dev poppler-utils)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
