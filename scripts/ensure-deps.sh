#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing.
set -euo pipefail
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
# The command line's argument parser and JSON report.
[ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
# The program's catalogs: compiled from po/*.po with msgfmt, read with
# Boost.Locale's gettext catalogs, which need no generated system locale.
command -v msgfmt >/dev/null || missing+=(gettext)
[ -f /usr/include/boost/locale/gnu_gettext.hpp ] || missing+=(libboost-locale-dev)
# The graphical backend and the Japanese font its dialogs are drawn in.
[ -f /usr/include/FL/Fl.H ] || missing+=(libfltk1.3-dev)
[ -f /usr/include/fontconfig/fontconfig.h ] || missing+=(libfontconfig-dev)
dpkg -s fonts-ipafont-gothic >/dev/null 2>&1 || missing+=(fonts-ipafont-gothic)
# The preview's pictures are drawn with Cairo, found through pkg-config.
[ -f /usr/include/cairo/cairo.h ] || missing+=(libcairo2-dev)
command -v pkg-config >/dev/null || missing+=(pkg-config)
# The program icon is rendered from its SVG when building.
command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)
# The desktop's file dialog, which FLTK's native chooser loads at run time.
dpkg -s libgtk2.0-0 >/dev/null 2>&1 || missing+=(libgtk2.0-0)
for extra in "$@"; do
  case "$extra" in
    clang) command -v clang++ >/dev/null || missing+=(clang) ;;
    *) dpkg -s "$extra" >/dev/null 2>&1 || missing+=("$extra") ;;
  esac
done
# The package manager's output goes to standard error, so that standard output
# of the scripts that call this one holds only the program's own text.
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi
