#!/usr/bin/env bash
# Builds the player and runs the sample game headless for a bounded number of
# frames; it ends by writing a screenshot of the last frame and printing its path.
# Extra arguments go to the player (see: build/default/app/player --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
# The sample game is assembled in the build tree: its scripts come from the
# built-in package that vdx-pack makes from game/.
cmake --build --preset default --target player game_package
exec build/default/app/player/player build/default/sample-game --frames 300 \
  --screenshot build/default/sample-game-screenshot.png "$@"
