#!/usr/bin/env bash
# Builds everything and runs every test. BUILD_DIR and CMAKE_ARGS may be set;
# TARGETS (targets separated by spaces) builds only those, TESTS and
# EXCLUDE (regular expressions of ctest -R and -E) run only the tests they
# select.
set -euo pipefail
cd "$(dirname "$0")/.."
# xvfb lets the graphical backend's tests run on an X server of their own;
# xdotool and ImageMagick's import drive the program's windows and take screenshots.
bash scripts/ensure-deps.sh xvfb xdotool imagemagick
build="${BUILD_DIR:-build}"
jobs="$(nproc)"
# The package's checks: the desktop entry, the metainfo, the man page and the
# bash completion (each skipped without its tool).
bash scripts/ensure-deps.sh desktop-file-utils appstream man-db bash-completion
cmake -S . -B "$build" ${CMAKE_ARGS:-} >/dev/null
targets=()
for target in ${TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
selection=()
if [[ -n "${TESTS:-}" ]]; then selection+=(-R "$TESTS"); fi
if [[ -n "${EXCLUDE:-}" ]]; then selection+=(-E "$EXCLUDE"); fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${selection[@]}"
