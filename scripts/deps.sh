#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; skips what is installed.
set -euo pipefail
need=(gcc g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev)
# vistrel2: Qt 6 Widgets (its tests run on Qt's offscreen platform) and the font its dialog
# layout is measured in.
need+=(qt6-base-dev fonts-dejavu-core)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
