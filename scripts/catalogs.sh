#!/usr/bin/env bash
# The program's catalogs, po/ja.po and po/en.po, against the texts its sources
# mark with tr(), trn(), trSjis() and trLater().
#
#   scripts/catalogs.sh update   adds the new texts to both catalogs (English
#                                ones filled with the text itself, Japanese ones
#                                left empty for their translation) and drops
#                                the texts no source marks any more
#   scripts/catalogs.sh check    fails when a catalog lacks a translation of a
#                                marked text, holds a fuzzy one, or holds a text
#                                no source marks; prints msgfmt's statistics
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$root"
find app config mecha motion motionfile platform resources text \( -name '*.cpp' -o -name '*.h' \) -print |
  LC_ALL=C sort >"$work/sources"
xgettext --language=C++ --from-code=UTF-8 --no-wrap --sort-by-file --add-location=file --add-comments=TRANSLATORS: \
  --keyword=tr --keyword=trn:1,2 --keyword=trSjis --keyword=trLater \
  --package-name=ladder --files-from="$work/sources" --output="$work/ladder.pot"

case "$mode" in
  update)
    for language in ja en; do
      msgmerge --quiet --no-wrap --no-fuzzy-matching --sort-by-file --add-location=file "po/$language.po" "$work/ladder.pot" \
        --output-file="$work/$language.po"
      msgattrib --no-wrap --no-obsolete "$work/$language.po" --output-file="$work/$language.po"
      # English texts are the sources' own until someone words one better:
      # msgen fills only the entries without a translation.
      if [ "$language" = en ]; then msgen --no-wrap "$work/en.po" --output-file="$work/en.po"; fi
      # No dates or line numbers: the catalogs change only where a text does.
      sed -e '/^"POT-Creation-Date: /d' -e '/^"Report-Msgid-Bugs-To: /d' "$work/$language.po" >"po/$language.po"
    done
    ;;
  check)
    status=0
    for language in ja en; do
      msgmerge --quiet --no-fuzzy-matching "po/$language.po" "$work/ladder.pot" --output-file="$work/$language.po"
      statistics="$(msgfmt --check --statistics --output-file=/dev/null "$work/$language.po" 2>&1)"
      echo "po/$language.po: $statistics"
      if grep -qE 'untranslated|fuzzy' <<<"$statistics"; then
        echo "po/$language.po lacks these translations:" >&2
        msgattrib --untranslated --no-obsolete "$work/$language.po" | grep -A1 '^msgid' | grep -v '^--' >&2 || true
        msgattrib --only-fuzzy --no-obsolete "$work/$language.po" | grep -A1 '^msgid' | grep -v '^--' >&2 || true
        status=1
      fi
      obsolete="$(msgattrib --only-obsolete "$work/$language.po" | grep -c '^#~ msgid' || true)"
      if [ "$obsolete" != 0 ]; then
        echo "po/$language.po holds $obsolete texts no source marks (scripts/catalogs.sh update drops them)" >&2
        status=1
      fi
    done
    exit $status
    ;;
  *)
    echo "usage: scripts/catalogs.sh update|check" >&2
    exit 2
    ;;
esac
