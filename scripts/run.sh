#!/usr/bin/env bash
# Builds the player and runs the sample game headless for a bounded number of frames.
# Extra arguments go to the player (see: build/default/app/player --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default --target player
exec build/default/app/player/player game --frames 300 "$@"
