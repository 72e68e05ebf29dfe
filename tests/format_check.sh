#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as clang-format 14
# formats it with the .clang-format at the root (the one version CI pins:
# another version formats some lines differently). With --fix it formats
# them instead. Names each file that differs; status 1 when one does.
set -euo pipefail
usage() { echo "usage: $0 [--fix]" >&2; }
fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  --help | -h)
    echo "usage: $0 [--fix]"
    echo "Checks (or with --fix applies) the formatting of clang-format 14 on every .cc and .h."
    exit 0
    ;;
  *)
    usage
    exit 2
    ;;
esac
[ $# -le 1 ] || { usage; exit 2; }
top="$(cd "$(dirname "$0")/.." && pwd)"
format="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$format" >/dev/null; then
  echo "$format is missing (Debian package clang-format-14; tests/install_deps.sh installs it)" >&2
  exit 1
fi
cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cc' '*.h')
else
  mapfile -t sources < <(find common config poster tests bench -name '*.cc' -o -name '*.h' | sort)
fi
[ ${#sources[@]} -gt 0 ] || { echo "no sources found under $top" >&2; exit 1; }
if $fix; then
  "$format" -i "${sources[@]}"
  exit 0
fi
unformatted=0
for source in "${sources[@]}"; do
  if ! "$format" --dry-run --Werror "$source" >/dev/null 2>&1; then
    echo "not formatted: $source (tests/format_check.sh --fix formats it)" >&2
    unformatted=1
  fi
done
[ $unformatted -eq 0 ] && echo "formatted: ${#sources[@]} files" >&2
exit $unformatted
