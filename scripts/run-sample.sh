#!/usr/bin/env bash
# Builds the program and starts it on a fresh copy of the sample installation
# in examples/, laid out under the build folder so that nothing the program
# writes (L1Dir in rezir2.ini, converted files) changes examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target ladder >&2
sample="$build/sample"
rm -rf "$sample"
cp -r examples "$sample"
ln -s "$(pwd)/$build/ladder" "$sample/L2/ladder"
cd "$sample/L2"
exec ./ladder "$@"
