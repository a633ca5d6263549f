#!/usr/bin/env bash
# Builds everything and runs the whole test suite with CTest
# (fuzz and soak tests are labelled and left out; see docs/testing.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
