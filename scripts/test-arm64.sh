#!/usr/bin/env bash
# Cross-builds the tree for 64-bit ARM Linux (preset `arm64`) and runs the test
# suite under qemu-aarch64 user emulation (see docs/porting.md, docs/testing.md).
#
#   scripts/test-arm64.sh            the whole tree, the whole suite
#   scripts/test-arm64.sh --core     only the engine, runtime (lua), foundation
#                                    and seed folders and their suites, in
#                                    build/arm64-core (a quicker check)
#   scripts/test-arm64.sh -- ARGS    extra arguments for ctest (e.g. -R JitRandom)
#
# Build jobs follow CMAKE_BUILD_PARALLEL_LEVEL (default 4); test jobs follow
# VDX_ARM64_TEST_JOBS (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

CORE=0
CTEST_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --core) CORE=1 ;;
    --) shift; CTEST_ARGS=("$@"); break ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test-arm64: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh --arm64
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
TEST_JOBS="${VDX_ARM64_TEST_JOBS:-4}"

start=$(date +%s)
if [ "$CORE" -eq 1 ]; then
  dir=build/arm64-core
  # The preset's toolchain and settings with a narrower set of folders.
  cmake --preset arm64 -B "$dir" -DVDX_ONLY="engine;lua;foundation;seeds" -DVDX_BUILD_BENCH=OFF
  cmake --build "$dir"
  echo "test-arm64: built in $(( $(date +%s) - start )) s; running the suite under qemu-aarch64"
  (cd "$dir" && ctest --output-on-failure --timeout 900 -j "$TEST_JOBS" -LE 'fuzz|soak' "${CTEST_ARGS[@]}")
else
  cmake --preset arm64
  cmake --build --preset arm64
  echo "test-arm64: built in $(( $(date +%s) - start )) s; running the suite under qemu-aarch64"
  ctest --preset arm64 -j "$TEST_JOBS" "${CTEST_ARGS[@]}"
fi
