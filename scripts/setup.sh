#!/usr/bin/env bash
# Installs, on a Debian machine, every package that the build, the tests and the
# player need. Only missing packages are installed; the package lists are
# refreshed once, and only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev llvm
  libluajit-5.1-dev luajit
  nlohmann-json3-dev
  libprotobuf-dev protobuf-compiler libabsl-dev
  zlib1g-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev sqlite3 libpugixml-dev
  libpng-dev libfreetype-dev libfribidi-dev
  libcli11-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  openjdk-17-jdk-headless
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth imagemagick
  curl ca-certificates coreutils ccache time
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
