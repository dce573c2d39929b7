#!/usr/bin/env bash
# Builds everything and runs every test. BUILD_DIR and CMAKE_ARGS may be set.
set -euo pipefail
cd "$(dirname "$0")/.."
# xvfb lets the graphical backend's tests run on an X server of their own;
# xdotool and ImageMagick's import drive the program's windows and take screenshots.
bash scripts/ensure-deps.sh xvfb xdotool imagemagick
build="${BUILD_DIR:-build}"
jobs="$(nproc)"
cmake -S . -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
