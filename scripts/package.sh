#!/usr/bin/env bash
# Builds the Debian package (a release build installed under /usr, packed by
# cpack -G DEB), prints what lintian, appstreamcli, desktop-file-validate and
# man -l say of it, then installs it with apt-get, starts the installed
# program (--version, a dry run on a copy of examples/, the dialog on the
# console) and removes the package again unless KEEP=1.
# Installing needs root (or sudo): run it on a machine where that may be done.
# BUILD_DIR sets the build folder (default: build-package), JOBS the number
# of compilers run at once (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source="$(pwd)"
# dpkg-dev has dpkg-shlibdeps, which finds the package's dependencies.
bash scripts/ensure-deps.sh dpkg-dev lintian appstream desktop-file-utils man-db file
build="${BUILD_DIR:-build-package}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

section() { printf '\n=== %s\n' "$*"; }

section "build"
# Debian's hardening flags, as a package of the distribution is built with.
# (Given as the cache's flags: the environment's count only when a build
# folder is first configured.)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DLADDER_TESTS=OFF -DLADDER_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
rm -f "$build"/ladder_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/ladder_*.deb)"
echo "built $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb" | awk '{ print $1, $6 }'

# The checks print what they find and do not stop the script: their outputs
# are the point. Each one's status is kept for the end.
checks_failed=0
check() {
  local status=0
  "$@" || status=$?
  echo "(status $status)"
  [ "$status" -eq 0 ] || checks_failed=1
}
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"

section "lintian $(basename "$deb")"
check lintian --display-info --pedantic "$deb"
section "appstreamcli validate --no-net"
check appstreamcli validate --no-net --no-color "$unpacked"/usr/share/metainfo/*.metainfo.xml
section "desktop-file-validate"
check desktop-file-validate "$unpacked/usr/share/applications/ladder.desktop"
section "MANWIDTH=80 man --warnings -l ladder.1.gz >/dev/null"
# The page goes to /dev/null: what is left is what groff warns of.
check bash -c 'MANWIDTH=80 man --warnings -l "$1" >/dev/null' man "$unpacked/usr/share/man/man1/ladder.1.gz"

section "apt-get install ./$(basename "$deb")"
# apt-get takes a local package by a path with a slash.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y "$source/$deb" 2>&1 | tail -n 5
dpkg -s ladder | grep -E '^(Status|Version|Depends|Recommends):'
# The preview draws with Cairo: the package must depend on it.
check bash -c "dpkg -s ladder | grep -qE '^Depends:.*libcairo2'"

section "ladder --version"
command -v ladder
ladder --version
section "ladder convert --dry-run (a copy of examples/)"
sample="$(mktemp -d)"
cp -r examples/. "$sample"
(cd "$sample/L2" && ladder convert --l2 . --all --dry-run)
section "the dialog on the console, without a display"
# Button 3 ends the main window; the About box first (#2009, then OK).
status=0
printf '#2009\n\n3\n' | env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$sample/config" \
  ladder --l2 "$sample/L2" || status=$?
echo "(status $status)"
section "man ladder"
MANWIDTH=80 man ladder 2>&1 | head -n 12
rm -rf "$sample"

if [ "${KEEP:-0}" != 1 ]; then
  section "apt-get remove ladder"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove -y ladder 2>&1 | tail -n 2
fi
if [ "$checks_failed" -ne 0 ]; then
  echo "some check reported a problem (above)"
  exit 1
fi
echo "the package was built, checked, installed and started"
