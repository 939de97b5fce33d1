#!/usr/bin/env bash
# check-location-rule.sh: does every lookup of a song, an Echoverse or a
# referrer by its location keep to the one rule (sonvia::SameLocation: a
# file's path as written, a web location's scheme and host in any letter
# case)? SQL that compares a LOCATION column folded (LOWER, UPPER, COLLATE
# NOCASE) merges two files whose names differ only in letter case. Only the
# library's own statements (player/library/Library.cpp) do, to narrow the
# rows that Library::QueryByLocation then tells apart by the rule.
# Run by CTest as "library_location_rule".
#
#   bash scripts/check-location-rule.sh SOURCE_DIR
set -uo pipefail
source_dir="$(cd -- "${1:?source folder}" && pwd)" || exit 2
cd "$source_dir" || exit 2
# The tree's sources but this folder's own (its sample lies in wait here);
# any folder's sources outside a git tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' | grep -zv '^scripts/'; }
else
  list() { find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -printf '%P\0'; }
fi
column='[A-Z_]*\.?[A-Z_]*LOCATION'
folded="(LOWER|UPPER)\\( *${column} *\\)|${column} *(=|==|<>|!=|IN|LIKE)[^;\"]*COLLATE +NOCASE"
found=$(list | grep -zv '^player/library/Library\.cpp$' | xargs -0 -r grep -nHE "$folded" || true)
if [ -n "$found" ]; then
  echo "A location compared in any letter case (look it up through the library, or compare with sonvia::SameLocation):"
  echo "$found" | sed 's/^/  /'
  exit 1
fi
echo "no statement folds a location's letter case"
