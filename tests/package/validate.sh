#!/usr/bin/env bash
# Validates a desktop entry or an AppStream metainfo file with its tool, and
# fails on any error or warning the tool reports.
# Usage: validate.sh desktop-file-validate|appstreamcli FILE; exit status 77
# when the tool is not installed.
set -u
tool=$1
file=$2
if ! command -v "$tool" >/dev/null; then
  case $tool in
    desktop-file-validate) package=desktop-file-utils ;;
    *) package=appstream ;;
  esac
  echo "skipped: $tool is not installed (apt-get install $package)"
  exit 77
fi
case $tool in
  desktop-file-validate)
    # It prints nothing when the entry is valid; hints and warnings fail too.
    output=$(desktop-file-validate "$file" 2>&1)
    status=$?
    [[ -z $output ]] || status=1
    ;;
  appstreamcli)
    # Warnings fail the validation; infos and pedantic notes do not.
    output=$(appstreamcli validate --no-net --no-color "$file" 2>&1)
    status=$?
    ;;
esac
echo "$output"
exit "$status"
