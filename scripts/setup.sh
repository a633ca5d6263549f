#!/usr/bin/env bash
# Installs, on a Debian machine, every package that the build, the tests and the
# player need. Only missing packages are installed; the package lists are
# refreshed once, and only when something is missing.
#
#   scripts/setup.sh           the native (x86-64) build
#   scripts/setup.sh --arm64   also the arm64 cross build and its emulated test run
#                              (see docs/porting.md)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev llvm
  libluajit-5.1-dev luajit
  nlohmann-json3-dev libsimdjson-dev libsimdjson14
  libprotobuf-dev protobuf-compiler libabsl-dev
  zlib1g-dev libdeflate-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev sqlite3 libpugixml-dev
  libpng-dev libfreetype-dev libfribidi-dev libharfbuzz-dev fonts-dejavu-core
  libcli11-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  openjdk-17-jdk-headless
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth imagemagick
  curl ca-certificates coreutils ccache time
  nginx-light
  libbox2d-dev libimgui-dev
)

# The arm64 build links, and its emulated tests load, the arm64 copy of every
# library package above (every lib*: development packages and run-time ones
# such as a graphics driver), so a library added to PACKAGES is cross-built
# against without further edits. Listed here: the host tools of the cross
# build, and the library packages the arm64 build does not need.
ARM64_HOST_TOOLS=(g++-aarch64-linux-gnu qemu-user)
ARM64_NOT_NEEDED=(
  libclang-rt-14-dev   # clang's sanitizer runtimes: only the native fuzz build
)

ARM64=0
for arg in "$@"; do
  case "$arg" in
    --arm64) ARM64=1 ;;
    -h|--help)
      sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *) echo "setup: unknown option '$arg' (see --help)" >&2; exit 2 ;;
  esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Other users of the machine may hold the package lock for a while.
APT_OPTS=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=900)
UPDATED=0
apt_update() {
  if [ "$UPDATED" -eq 0 ]; then
    $SUDO apt-get -q -o DPkg::Lock::Timeout=900 update
    UPDATED=1
  fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ "$ARM64" -eq 1 ]; then
  for p in "${ARM64_HOST_TOOLS[@]}"; do
    installed "$p" || missing+=("$p")
  done
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  echo "setup: installing ${missing[*]}"
  apt_update
  $SUDO apt-get install "${APT_OPTS[@]}" "${missing[@]}"
fi

[ "$ARM64" -eq 1 ] || exit 0

# ---- arm64: the same libraries for the cross build, through Debian multiarch ----
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "setup: adding the arm64 package architecture"
  $SUDO dpkg --add-architecture arm64
  UPDATED=0
fi

arm64_wanted=()
for p in "${PACKAGES[@]}"; do
  case "$p" in lib*) ;; *) continue ;; esac
  skip=0
  for n in "${ARM64_NOT_NEEDED[@]}"; do [ "$p" = "$n" ] && skip=1; done
  [ "$skip" -eq 0 ] && arm64_wanted+=("$p")
done

arm64_missing=()
for p in "${arm64_wanted[@]}"; do
  # Headers only (Architecture: all): the host's copy serves both builds.
  [ "$(dpkg-query -W -f='${Architecture}' "$p" 2>/dev/null)" = "all" ] && continue
  installed "$p:arm64" && continue
  arm64_missing+=("$p")
done
if [ ${#arm64_missing[@]} -eq 0 ]; then
  echo "setup: all arm64 packages present"
  exit 0
fi

apt_update
arm64_install=()
for p in "${arm64_missing[@]}"; do
  info=$(apt-cache show --no-all-versions "$p:arm64" 2>/dev/null || true)
  if [ -z "$info" ]; then
    echo "setup: $p has no arm64 build in the package lists; the arm64 build goes without it"
    continue
  fi
  arch=$(printf '%s\n' "$info" | sed -n 's/^Architecture: //p' | head -n1)
  multiarch=$(printf '%s\n' "$info" | sed -n 's/^Multi-Arch: //p' | head -n1)
  if [ "$multiarch" != "same" ]; then
    # Installing it would replace the host's copy.
    echo "setup: $p:arm64 cannot be installed beside $p (Multi-Arch: ${multiarch:-none}); the arm64 build goes without it"
    continue
  fi
  arm64_install+=("$p:arm64")
done

if [ ${#arm64_install[@]} -gt 0 ]; then
  echo "setup: installing ${arm64_install[*]}"
  # The arm64 copies must be the host copies' versions, so apt may bring host
  # libraries up to the same release as part of this.
  if ! $SUDO apt-get install "${APT_OPTS[@]}" "${arm64_install[@]}"; then
    # One package that cannot be installed must not keep the others out.
    failed=()
    for p in "${arm64_install[@]}"; do
      $SUDO apt-get install "${APT_OPTS[@]}" "$p" || failed+=("$p")
    done
    if [ ${#failed[@]} -gt 0 ]; then
      echo "setup: could not install ${failed[*]}; the arm64 build goes without them" >&2
    fi
  fi
fi
