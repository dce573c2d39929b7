#!/usr/bin/env bash
# The bash completion loads in bash with bash-completion and offers the
# commands, each command's options and the values of --overwrite.
# Usage: completion.sh COMPLETION-SCRIPT; exit status 77 without bash-completion.
set -u
script=$1
library=/usr/share/bash-completion/bash_completion
if [[ ! -f $library ]]; then
  echo "skipped: bash-completion is not installed (apt-get install bash-completion)"
  exit 77
fi
# bash-completion expects an interactive shell's settings.
set +e
shopt -s extglob progcomp
source "$library" || exit 1
source "$script" || exit 1
# compopt works only inside a completion bash runs itself.
compopt() { :; }

failures=0
# offers "WORDS..." EXPECTED...: completes the line's last word, and checks
# that every EXPECTED is among the candidates.
offers() {
  local line=$1
  shift
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _ladder ladder "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local expected candidate found
  for expected in "$@"; do
    found=0
    for candidate in "${COMPREPLY[@]}"; do
      [[ $candidate == "$expected" ]] && found=1
    done
    if ((found == 0)); then
      echo "'$line' does not offer '$expected' (offers: ${COMPREPLY[*]})"
      failures=$((failures + 1))
    fi
  done
}
# lacks "WORDS..." UNEXPECTED...: none of UNEXPECTED is offered.
lacks() {
  local line=$1
  shift
  offers "$line"
  local unexpected candidate
  for unexpected in "$@"; do
    for candidate in "${COMPREPLY[@]}"; do
      if [[ $candidate == "$unexpected" ]]; then
        echo "'$line' offers '$unexpected'"
        failures=$((failures + 1))
      fi
    done
  done
}

[[ $(complete -p ladder) == *"-F _ladder"* ]] || { echo "no completion registered for ladder"; exit 1; }
offers "ladder " convert verify info preview
offers "ladder c" convert
offers "ladder --" --l2= --help --version
offers "ladder convert --" --all --files-from= --null --dry-run --overwrite= --verify --jobs= --report= --l1= --l2= \
  --quiet --verbose --help
offers "ladder convert --overwrite " never always
offers "ladder --l2=/tmp convert --d" --dry-run
offers "ladder verify --" --source= --l1= --l2= --quiet --help
lacks "ladder verify --" --verbose --all --json
offers "ladder info --" --json --l1= --l2= --help
lacks "ladder info --" --dry-run --source=
offers "ladder preview --" --frame= --output= --size= --sheet= --l1= --l2= --help
offers "ladder preview --sheet " 4x3
lacks "ladder preview --" --json --dry-run

# Files: a command offers the files of its kinds, and folders.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/sub"
touch "$folder/ARM.FSC" "$folder/SCENE.FRM" "$folder/SCENE.L2M" "$folder/notes.txt"
cd "$folder"
offers "ladder convert " ARM.FSC SCENE.FRM sub
offers "ladder preview " ARM.FSC SCENE.FRM SCENE.L2M sub
lacks "ladder convert " SCENE.L2M notes.txt
offers "ladder verify " SCENE.L2M
lacks "ladder verify " ARM.FSC SCENE.FRM
offers "ladder info " ARM.FSC SCENE.FRM SCENE.L2M
offers "ladder verify --source " SCENE.FRM
lacks "ladder convert --l2 " ARM.FSC

if ((failures > 0)); then
  exit 1
fi
echo "completion offers the commands, their options and their files"
