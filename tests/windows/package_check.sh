#!/usr/bin/env bash
# Makes the Windows ZIP as the README says (a Release cross-build without
# tests, then cpack -G ZIP) and checks what a sysop gets: in one folder
# exactly KAVRO.EXE, KAVROCFG.EXE, KAVRO.DOC, README.TXT and the daily
# run's KAVRODAY.BAT and KAVRODAY.PS1; all four texts with CR LF line
# ends; the programs stripped, and needing no DLL beyond Windows' own
# (everything else is linked in), each with its version resource kept.
# Prints the programs' sizes and the DLLs they name.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
case "${1:-}" in
  "") ;;
  --help | -h)
    echo "usage: $0"
    echo "Makes build-win-zip/kavro-*-windows-x64.zip and checks it."
    exit 0
    ;;
  *)
    echo "usage: $0" >&2
    exit 2
    ;;
esac
tests/install_deps.sh windows
build=build-win-zip
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKAVRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/kavro-*-windows-x64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zips=("$build"/kavro-*-windows-x64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "no ZIP was made in $build" >&2; exit 1; }
zip="${zips[0]}"
unpacked="$(mktemp -d "${TMPDIR:-/tmp}/kavro-zip.XXXXXX")"
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$top/$zip")

problems=0
problem() {
  echo "$zip: $*" >&2
  problems=1
}
folder="$(basename "$zip" .zip)"
expected="$(printf '%s\n' "$folder/KAVRO.DOC" "$folder/KAVRO.EXE" "$folder/KAVRODAY.BAT" "$folder/KAVRODAY.PS1" \
  "$folder/KAVROCFG.EXE" "$folder/README.TXT" | sort)"
found="$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort)"
[ "$found" = "$expected" ] || problem "holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected"
for doc in KAVRO.DOC README.TXT KAVRODAY.BAT KAVRODAY.PS1; do
  file="$unpacked/$folder/$doc"
  [ -f "$file" ] || continue
  if grep -q $'[^\r]$' "$file" || grep -q '^$' "$file"; then problem "$doc has lines that do not end in CR LF"; fi
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || problem "$doc does not end in CR LF"
done
cmp -s KAVRO.DOC "$unpacked/$folder/KAVRO.DOC" || problem "KAVRO.DOC is not the manual as it stands"
# Windows' own DLLs: nothing of the compiler's run-time may be left to a DLL.
own="^(KERNEL32|ADVAPI32|msvcrt|USER32|api-ms-win-.*)\.dll$"
for program in KAVRO KAVROCFG; do
  exe="$unpacked/$folder/$program.EXE"
  [ -f "$exe" ] || continue
  dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort)"
  while read -r dll; do
    [[ "$dll" =~ $own ]] || problem "$program.EXE needs $dll"
  done <<<"$dlls"
  if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then problem "$program.EXE is not stripped"; fi
  # Explorer's Properties, Details (tests/windows/version_resource_test.cc reads it back).
  if ! x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.rsrc'; then problem "$program.EXE has no version resource"; fi
  echo "$program.EXE: $(stat -c %s "$exe") bytes; DLLs: $(echo $dlls)"
done
[ $problems -eq 0 ] && echo "$zip: checked"
exit $problems
