#!/usr/bin/env bash
# Builds the fuzz targets and runs them. Exits non-zero when any target finds a
# crash, a leak, a timeout or an out-of-memory, or cannot be run.
#
#   fuzz/run.sh [--jobs N] SECONDS [TARGET...]
#       every target (or those named) for SECONDS seconds, side by side on at
#       most N cores (default: all), e.g. fuzz/run.sh 30, fuzz/run.sh 300 framereader
#   fuzz/run.sh [--jobs N] --executions COUNT [TARGET...]
#       each target in turn until it has run COUNT inputs, on N worker
#       processes (default: all cores) that share its corpus, each running
#       its share of COUNT; a target stops at the first finding of any of its
#       workers, and the run goes on with the next target
#
# New inputs go to $FUZZ_BUILD_DIR/corpus/<target> (the seeds in
# fuzz/corpus/<target> are read, never written); findings and logs go to
# $FUZZ_BUILD_DIR/artifacts/<target>/ and $FUZZ_BUILD_DIR/logs/<target>.log
# (logs/<target>.<worker>.log in the executions mode; a target's logs of an
# earlier run are removed when it starts).
#
# The targets keep their files in folders /dev/shm/ladder-fuzz-r<PID>-* (PID
# of this script; the system's temporary folder where /dev/shm is unusable),
# the design and frame targets in a file system in their own memory.
# A target process that ends normally removes its own; the folders of those
# that end on a finding, a timeout or a signal are removed when this script
# ends, however it ends.
set -euo pipefail

usage() {
  echo "usage: $0 [--jobs N] SECONDS [TARGET...]" >&2
  echo "       $0 [--jobs N] --executions COUNT [TARGET...]" >&2
  exit 2
}

jobs_limit=""
executions=""
seconds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
      jobs_limit="$2"
      shift 2
      ;;
    --executions)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
      executions="$2"
      shift 2
      ;;
    --*) usage ;;
    *)
      if [ -z "$executions" ] && [ -z "$seconds" ]; then
        [[ "$1" =~ ^[0-9]+$ ]] || usage
        seconds="$1"
        shift
      fi
      break
      ;;
  esac
done
[ -n "$executions" ] || [ -n "$seconds" ] || usage

fuzz_dir="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$fuzz_dir")"
build="${FUZZ_BUILD_DIR:-$fuzz_dir/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
cores="$(nproc)"
[ -n "$jobs_limit" ] && [ "$jobs_limit" -lt "$cores" ] && cores="$jobs_limit"

# The targets name their folders after this tag (fuzz/support.cpp).
export LADDER_FUZZ_RUN="r$$"
# The process groups of the targets started (see start_target).
target_groups=()
# Ends what is left of a target's process group (fork-mode workers outlive
# their parent when it stops on a finding). Waits up to ten seconds for them.
end_group() {
  local group="$1" tries=0
  kill -TERM -- "-$group" 2>/dev/null || return 0
  while kill -0 -- "-$group" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  kill -KILL -- "-$group" 2>/dev/null || true
}
cleanup() {
  local group base
  for group in "${target_groups[@]}"; do end_group "$group"; done
  wait 2>/dev/null || true
  for base in /dev/shm "${TMPDIR:-/tmp}"; do
    rm -rf "$base/ladder-fuzz-$LADDER_FUZZ_RUN-"* 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# clang with libFuzzer and the sanitizer runtimes.
bash "$root/scripts/ensure-deps.sh" clang libclang-rt-14-dev
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if ! echo "$probe" | clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null 2>/dev/null; then
  echo "clang++ cannot build libFuzzer targets here (libclang-rt-14-dev missing?)" >&2
  exit 2
fi

cmake -S "$fuzz_dir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$cores" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(sed -e 's/_fuzz$//' -e '/^$/d' "$build/targets.txt")
fi
mkdir -p "$build/logs"

# Runs one target with the given extra libFuzzer options in a process group
# of its own; its exit status goes to logs/<log>.rc, its output to
# logs/<log>.log (<log> is the target's name unless LOG_NAME says otherwise).
run_target() {
  local name="$1"
  shift
  local log="${LOG_NAME:-$name}"
  local binary="$build/${name}_fuzz"
  local corpus="$build/corpus/$name"
  local artifacts="$build/artifacts/$name"
  # The readers try a name relative to the current folder before their search
  # lists: an empty folder keeps that quick and the same for every run.
  local work="$build/work/$log"
  rm -rf "$work"
  mkdir -p "$corpus" "$artifacts" "$work"
  local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$@")
  [ -f "$fuzz_dir/dict/$name.dict" ] && options+=(-dict="$fuzz_dir/dict/$name.dict")
  [ "$name" = tokenreader ] && options+=(-max_len=12288)
  local seeds=()
  [ -d "$fuzz_dir/corpus/$name" ] && seeds=("$fuzz_dir/corpus/$name")
  (
    cd "$work"
    code=0
    "$binary" "${options[@]}" "$corpus" "${seeds[@]}" >"$build/logs/$log.log" 2>&1 || code=$?
    echo "$code" >"$build/logs/$log.rc"
  ) &
}

# Fork mode passes over crashes, timeouts and out-of-memory unless told not to.
fork_options() { echo "-fork=$1" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0; }

start_target() {
  set -m
  run_target "$@"
  set +m
  target_groups+=("$!")
}

begin=$(date +%s)
declare -A elapsed
if [ -n "$executions" ]; then
  # Independent workers, each with its share of the executions: libFuzzer's
  # fork mode restarts its jobs every minute or so, and each restart runs its
  # part of the corpus again before it mutates.
  share=$(((executions + cores - 1) / cores))
  for name in "${targets[@]}"; do
    rm -f "$build/logs/$name".*
    if [ ! -x "$build/${name}_fuzz" ]; then
      echo "no fuzz target named $name" >&2
      continue
    fi
    t0=$(date +%s)
    declare -A worker_of=()
    for ((w = 1; w <= cores; w++)); do
      LOG_NAME="$name.$w" start_target "$name" -runs="$share"
      worker_of[$!]=$w
    done
    # The first worker to stop on a finding ends the others.
    left=$cores
    while [ "$left" -gt 0 ]; do
      finished=""
      wait -n -p finished || true
      [ -n "$finished" ] || break
      left=$((left - 1))
      w="${worker_of[$finished]}"
      if [ "$(cat "$build/logs/$name.$w.rc" 2>/dev/null || echo 127)" != 0 ]; then
        for group in "${!worker_of[@]}"; do end_group "$group"; done
        wait 2>/dev/null || true
        break
      fi
    done
    unset worker_of
    elapsed[$name]=$(($(date +%s) - t0))
    # Workers ended on a finding leave their folders.
    for base in /dev/shm "${TMPDIR:-/tmp}"; do
      rm -rf "$base/ladder-fuzz-$LADDER_FUZZ_RUN-"* 2>/dev/null || true
    done
  done
else
  jobs="$cores"
  [ "${#targets[@]}" -lt "$jobs" ] && jobs="${#targets[@]}"
  # Cores left over once every target has one go to the slowest targets (those
  # that load mechas and write motions), as extra workers.
  slow=(designreader framereader l2motion)
  spare=$((cores - ${#targets[@]}))
  workers=1
  [ "$spare" -gt 0 ] && workers=$((1 + spare / ${#slow[@]}))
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
    extra=()
    if [ "$workers" -gt 1 ] && [[ " ${slow[*]} " == *" $name "* ]]; then
      read -r -a extra <<<"$(fork_options "$workers")"
    fi
    start_target "$name" -max_total_time="$seconds" "${extra[@]}"
    running=$((running + 1))
  done
  wait || true
  for name in "${targets[@]}"; do elapsed[$name]=$(($(date +%s) - begin)); done
fi

failed=0
printf '%-14s %12s %8s %8s  %s\n' target executions seconds status result
for name in "${targets[@]}"; do
  runs=0
  code=127
  result=""
  first_failed=""
  logs=("$build/logs/$name.log")
  [ -n "$executions" ] && logs=("$build/logs/$name".*.log)
  for log in "${logs[@]}"; do
    [ -f "$log" ] || continue
    n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    # A worker ended before its final statistics reports its count as "#N".
    [ -z "$n" ] && n="$(sed -n 's/^#\([0-9]*\)[^0-9].*/\1/p' "$log" | tail -1)"
    runs=$((runs + ${n:-0}))
    c="$(cat "${log%.log}.rc" 2>/dev/null || echo 127)"
    [ "$code" = 127 ] && code=0
    [ "$c" -eq 0 ] && continue
    # The workers ended because another found something say nothing of it.
    found="$(grep -m1 -E '^==[0-9]+==ERROR|runtime error|fuzz oracle|ALARM|out-of-memory|Timeout|deadly signal' "$log" 2>/dev/null || true)"
    if [ -n "$found" ] && [ -z "$result" ]; then
      code="$c"
      result="$found"
    elif [ "$code" -eq 0 ]; then
      code="$c"
      first_failed="$log"
    fi
  done
  if [ "$code" -eq 0 ]; then
    result=ok
  else
    failed=1
    [ -z "$result" ] && [ -n "$first_failed" ] && result="failed, see $first_failed"
    result="${result:-not run}"
  fi
  printf '%-14s %12s %8s %8s  %s\n' "$name" "$runs" "${elapsed[$name]:-?}" "$code" "$result"
done
exit "$failed"
