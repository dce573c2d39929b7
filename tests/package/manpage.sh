#!/usr/bin/env bash
# Renders the man page as man -l does, failing on any warning of groff's,
# and checks that it names the version and every section a reader looks for.
# Usage: manpage.sh LADDER.1 VERSION; exit status 77 without man-db.
set -u
page=$1
version=$2
if ! command -v man >/dev/null; then
  echo "skipped: man is not installed (apt-get install man-db)"
  exit 77
fi
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$warnings")
status=$?
if ((status != 0)) || [[ -s $warnings ]]; then
  echo "man -l $page: status $status"
  cat "$warnings"
  exit 1
fi
failures=0
for expected in NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" ENVIRONMENT FILES COPYRIGHT \
  "ladder $version" "ladder convert [OPTION]... [FILE]..." "License MIT"; do
  if [[ $text != *"$expected"* ]]; then
    echo "the rendered page lacks '$expected'"
    failures=$((failures + 1))
  fi
done
# No line is wider than the terminal the page was rendered for.
while IFS= read -r line; do
  if ((${#line} > 80)); then
    echo "line wider than 80 columns: $line"
    failures=$((failures + 1))
  fi
done <<<"$text"
((failures == 0)) || exit 1
echo "man -l renders $page without warnings"
