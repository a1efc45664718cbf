#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libgtkmm-3.0-dev librsvg2-dev libsoup-3.0-dev glib-networking
  nlohmann-json3-dev libsdl2-mixer-dev libasound2-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libopenblas-dev
  xvfb xauth x11-utils dbus-x11
  fonts-dejavu-core
  openssl
  libxtst-dev
  xdotool python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install_deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
