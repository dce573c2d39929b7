#!/usr/bin/env bash
# Every option the program's help lists, of the program and of each command,
# is described in the man page and offered by the bash completion: an option
# added to the program and forgotten there fails here.
# Usage: options.sh LADDER LADDER.1 COMPLETION
set -u
program=$1
page=$2
completion=$3
failures=0
# The help's section headings are read in English.
export LANGUAGE=en
for command in "" convert verify info preview; do
  help=$("$program" $command --help) || { echo "ladder $command --help failed"; exit 1; }
  # The long options of the help's Options section.
  options=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
  if [[ -z $options ]]; then
    echo "ladder $command --help lists no options"
    exit 1
  fi
  for option in $options; do
    # The man page writes a hyphen as \-.
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
      echo "the man page does not describe ${command:-ladder} $option"
      failures=$((failures + 1))
    fi
    if ! grep -qE -- "(^|[ '])$option([= ']|\$)" "$completion"; then
      echo "the completion does not offer ${command:-ladder} $option"
      failures=$((failures + 1))
    fi
  done
done
for command in $("$program" --help | sed -n '/^Commands:/,/^$/p' | grep -oE '^  [a-z]+'); do
  grep -qF ".SS \"$command " "$page" || { echo "the man page has no section for $command"; failures=$((failures + 1)); }
  grep -qE "^ *$command[ )|]" "$completion" || { echo "the completion has no case for $command"; failures=$((failures + 1)); }
done
((failures == 0)) || exit 1
echo "the man page and the completion name every option of the help"
