#!/usr/bin/env bash
# Cross-builds the programs and their tests for Windows (build-win, with
# cmake/mingw-w64-x86_64.cmake) and runs the tests under Wine, installing
# MinGW-w64 and Wine from Debian's packages first where they are missing
# (tests/install_deps.sh windows).
#
# Each run gets fresh Wine prefixes, whose servers are started before CTest
# and stopped at the end: CTest's pipes must never hold a server. As root
# it runs in a private mount namespace, so that the small disks that
# on_small_disk.sh mounts for the full-disk tests are seen by the Wine
# server (which opens the files) and by nobody outside; and it makes a
# prefix for the user nobody, as whom as_nobody.sh runs the tests of
# read-only files (Wine refuses a prefix that another user owns).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
case "${1:-}" in
  "") ;;
  --help | -h)
    echo "usage: $0"
    echo "Builds build-win and runs its tests under Wine."
    exit 0
    ;;
  *)
    echo "usage: $0" >&2
    exit 2
    ;;
esac
build=build-win

if [ "${KAVRO_WINE_NAMESPACE:-}" != private ]; then
  tests/install_deps.sh windows
  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" -j "$(nproc)"
  if [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
    KAVRO_WINE_NAMESPACE=private exec unshare -m --propagation private "$0" "$@"
  fi
fi

# Console programs need no display; no Mono or Gecko prompts; no noise.
unset DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d "${TMPDIR:-/tmp}/kavro-wine.XXXXXX")"
chmod 755 "$work"
export WINEPREFIX="$work/prefix"
mkdir "$WINEPREFIX"
nobody=()
if [ "$(id -u)" -eq 0 ]; then
  nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/nobody" TMPDIR="$work/nobody"
    WINEPREFIX="$work/nobody/prefix")
  mkdir -p "$work/nobody/prefix" "$work/nobody/scratch"
  chown -R 65534:65534 "$work/nobody"
  # A folder that nobody may read but not add to: root's.
  mkdir "$work/nobody/roots"
fi
stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ ${#nobody[@]} -gt 0 ]; then "${nobody[@]}" wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap stop EXIT
# The servers up first, outside CTest's pipes: a server that a test started
# would hold that test's output pipe open, and CTest would wait for it.
# Each prefix is booted now, with Wine's errors kept for the case it fails.
wineserver -p </dev/null >/dev/null 2>&1
WINEDEBUG=-all,err+all wineboot -i </dev/null >"$work/boot.log" 2>&1 &
boots=("$!:$work/boot.log")
if [ ${#nobody[@]} -gt 0 ]; then
  "${nobody[@]}" wineserver -p </dev/null >/dev/null 2>&1
  "${nobody[@]}" WINEDEBUG=-all,err+all wineboot -i </dev/null >"$work/nobody-boot.log" 2>&1 &
  boots+=("$!:$work/nobody-boot.log")
  export KAVRO_NOBODY_PREFIX="$work/nobody/prefix" KAVRO_NOBODY_HOME="$work/nobody"
  export KAVRO_NOBODY_SCRATCH="$work/nobody/scratch" KAVRO_NOBODY_READ_ONLY="$work/nobody/roots"
fi
# A prefix that did not boot would be booted by the first test that uses
# it, under CTest's pipes, which the services it starts then hold open.
for boot in "${boots[@]}"; do
  if ! wait "${boot%%:*}"; then
    echo "$0: wineboot failed, saying:" >&2
    cat "${boot#*:}" >&2
    exit 1
  fi
done
# A guard against a hang under Wine, not a measure: no test takes a minute.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 120
