#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS seconds, side by side on
# min(cores, targets) parallel jobs. Exits non-zero when any target finds a
# crash, a leak, a timeout or an out-of-memory, or cannot be run.
#
#   fuzz/run.sh SECONDS [TARGET...]     e.g. fuzz/run.sh 30, fuzz/run.sh 300 framereader
#
# New inputs go to $FUZZ_BUILD_DIR/corpus/<target> (the seeds in
# fuzz/corpus/<target> are read, never written); findings and logs go to
# $FUZZ_BUILD_DIR/artifacts/<target>/ and $FUZZ_BUILD_DIR/logs/<target>.log.
set -euo pipefail

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift

fuzz_dir="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$fuzz_dir")"
build="${FUZZ_BUILD_DIR:-$fuzz_dir/build}"

# clang with libFuzzer and the sanitizer runtimes.
bash "$root/scripts/ensure-deps.sh" clang libclang-rt-14-dev
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if ! echo "$probe" | clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null 2>/dev/null; then
  echo "clang++ cannot build libFuzzer targets here (libclang-rt-14-dev missing?)" >&2
  exit 2
fi

cmake -S "$fuzz_dir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(sed -e 's/_fuzz$//' -e '/^$/d' "$build/targets.txt")
fi

cores="$(nproc)"
jobs="$cores"
[ "${#targets[@]}" -lt "$jobs" ] && jobs="${#targets[@]}"
mkdir -p "$build/logs"

# Cores left over once every target has one go to the slowest targets (those
# that load mechas, reread profiles or start a chooser), as extra workers.
slow=(designreader framereader profile chooseranswer)
spare=$((cores - ${#targets[@]}))
workers=1
[ "$spare" -gt 0 ] && workers=$((1 + spare / ${#slow[@]}))

# Runs one target; libFuzzer's exit status goes to logs/<target>.rc.
run_target() {
  local name="$1"
  local binary="$build/${name}_fuzz"
  local corpus="$build/corpus/$name"
  local artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$artifacts/")
  [ -f "$fuzz_dir/dict/$name.dict" ] && options+=(-dict="$fuzz_dir/dict/$name.dict")
  [ "$name" = tokenreader ] && options+=(-max_len=12288)
  if [ "$workers" -gt 1 ] && [[ " ${slow[*]} " == *" $name "* ]]; then
    # Fork mode passes over crashes, timeouts and out-of-memory unless told not to.
    options+=(-fork="$workers" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  local seeds=()
  [ -d "$fuzz_dir/corpus/$name" ] && seeds=("$fuzz_dir/corpus/$name")
  local code=0
  "$binary" "${options[@]}" "$corpus" "${seeds[@]}" >"$build/logs/$name.log" 2>&1 || code=$?
  echo "$code" >"$build/logs/$name.rc"
}

running=0
for name in "${targets[@]}"; do
  rm -f "$build/logs/$name.rc" "$build/logs/$name.log"
  if [ ! -x "$build/${name}_fuzz" ]; then
    echo "no fuzz target named $name" >&2
    continue
  fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait

failed=0
printf '%-14s %12s %8s  %s\n' target executions status result
for name in "${targets[@]}"; do
  log="$build/logs/$name.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1)"
  # Fork mode reports its running total as "#N:" instead.
  [ -z "$runs" ] && runs="$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" 2>/dev/null | tail -1)"
  code="$(cat "$build/logs/$name.rc" 2>/dev/null || echo 127)"
  if [ "$code" -eq 0 ]; then
    result=ok
  else
    failed=1
    result="$(grep -m1 -E '^==[0-9]+==ERROR|runtime error|fuzz oracle|ALARM|out-of-memory|Timeout|deadly signal' "$log" 2>/dev/null || true)"
    result="${result:-failed, see $log}"
  fi
  printf '%-14s %12s %8s  %s\n' "$name" "${runs:-?}" "$code" "$result"
done
exit "$failed"
