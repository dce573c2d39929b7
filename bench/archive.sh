#!/usr/bin/env bash
# The whole job against its floor: `ladder convert --all` of generated
# archives, each timed against writing the same files the plainest durable
# way (one write, fsync and rename each, then one fsync per folder), and one
# large motion against `dd ... conv=fsync` of its bytes. Prints medians of
# REPEATS runs (default 5), the ratios and the cores busy while converting.
#
#   bench/archive.sh [BUILD_DIR] [REPEATS]
#
# Needs a build with benchmarks (the large scene comes from reading_bench)
# and python3. Everything is written below a temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
# LADDER may name another program to time (an earlier build, say).
ladder="${LADDER:-$build/ladder}"
repeats="${2:-5}"
work="$(mktemp -d /tmp/ladder-archive-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The large scene: 38 objects over 954 frames, 24 designs with thumbnails.
LADDER_BENCH_SCENE="$work/large-scene" "$build/reading_bench" --benchmark_filter=BM_Tokenize \
  --benchmark_min_time=0.01 > /dev/null 2>&1

python3 - "$work" <<'PY'
import os, shutil, sys
work = sys.argv[1]
# 200 small motions, each showing a design of its own and two shared ones.
small = work + "/small"
shutil.copytree("examples", small)
robo = open(small + "/VIREV1/mecha/ROBO.FSC", "rb").read()
scene = open(small + "/VIREV1/motion/SCENE.FRM", "rb").read()
for i in range(200):
    name = "D%03d" % i
    open(small + "/VIREV1/mecha/%s.FSC" % name, "wb").write(robo)
    shutil.copy(small + "/VIREV1/mecha/ROBO.BMP", small + "/VIREV1/mecha/%s.BMP" % name)
    open(small + "/VIREV1/motion/M%03d.FRM" % i, "wb").write(scene.replace(b"ROBO", name.encode()))
    shutil.copy(small + "/VIREV1/motion/SCENE.BMP", small + "/VIREV1/motion/M%03d.BMP" % i)
# 30 large motions sharing the large scene's designs.
large = work + "/large"
shutil.copytree(work + "/large-scene", large)
frame = open(large + "/VIREV1/motion/SCENE.FRM", "rb").read()
os.remove(large + "/VIREV1/motion/SCENE.FRM")
for i in range(30):
    open(large + "/VIREV1/motion/M%02d.FRM" % i, "wb").write(frame)
# One large motion alone.
shutil.copytree(work + "/large-scene", work + "/one")
PY

# The floor of a converted tree: the same files written the plainest durable way.
cat > "$work/floor.py" <<'PY'
import os, sys, time
converted, target = sys.argv[1], sys.argv[2]
files = []
for folder, _, names in os.walk(converted + "/L2"):
    for name in names:
        if name != "rezir2.ini" and not name.startswith("ladder"):
            files.append(os.path.relpath(os.path.join(folder, name), converted))
data = {f: open(os.path.join(converted, f), "rb").read() for f in files}
for f in files:
    os.makedirs(os.path.dirname(os.path.join(target, f)), exist_ok=True)
start = time.monotonic()
folders = set()
for f in files:
    path = os.path.join(target, f)
    temporary = path + ".tmp"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, data[f])
    os.fsync(fd)
    os.close(fd)
    os.rename(temporary, path)
    folders.add(os.path.dirname(path))
for folder in folders:
    fd = os.open(folder, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
print(time.monotonic() - start)
PY

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One timed conversion of a copy of archive $1 with `ladder convert` arguments
# $2...: prints "wall cpu" in seconds; the converted copy stays in $work/last.
convert_once() {
  local archive="$1"; shift
  rm -rf "$work/last"
  cp -r "$work/$archive" "$work/last"
  ln -s "$ladder" "$work/last/L2/ladder"
  sync
  (cd "$work/last/L2" && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
     ./ladder convert "$@" > /dev/null 2>&1)
  awk '{printf "%s %s\n", $1, $2 + $3}' "$work/time.txt"
}

floor_once() {
  rm -rf "$work/floor"
  mkdir -p "$work/floor"
  sync
  python3 "$work/floor.py" "$work/last" "$work/floor"
}

dd_once() {
  find "$work/last/L2" -type f ! -name rezir2.ini ! -name ladder -exec cat {} + > "$work/bytes"
  sync
  local start end
  start=$(date +%s.%N)
  dd if="$work/bytes" of="$work/dd-copy" bs=1M conv=fsync status=none
  end=$(date +%s.%N)
  rm -f "$work/dd-copy"
  echo "$end - $start" | bc
}

report() {
  local name="$1" floor_kind="$2"; shift 2
  local walls=() cpus=() floors=()
  for _ in $(seq "$repeats"); do
    read -r wall cpu < <(convert_once "$@")
    walls+=("$wall"); cpus+=("$cpu")
    if [[ "$floor_kind" == dd ]]; then floors+=("$(dd_once)"); else floors+=("$(floor_once)"); fi
  done
  local w c f
  w=$(printf '%s\n' "${walls[@]}" | median)
  c=$(printf '%s\n' "${cpus[@]}" | median)
  f=$(printf '%s\n' "${floors[@]}" | median)
  printf '%-28s convert %7.3f s  floor %7.3f s  ratio %5.2f  cores busy %5.2f\n' "$name" "$w" "$f" \
    "$(echo "$w / $f" | bc -l)" "$(echo "$c / $w" | bc -l)"
}

report "200 small motions (--all)" files small --all
report "30 large motions (--all)" files large --all
report "one large motion" dd one ../VIREV1/motion/SCENE.FRM
