#!/usr/bin/env bash
# Builds everything and runs every test. As root it first installs what the
# tests need and the machine lacks (tests/install_deps.sh). Without root it
# names what is missing and runs every test whose tools are there: a group
# of tests (a ctest label) that needs a missing package is left out, and
# says so; a single case that needs a missing tool skips, saying why.
# Where KAVRO_FAULTS_MUST_RUN is set (CI) nothing may be missing.
# With --sanitize the build uses AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own.
set -euo pipefail
cd "$(dirname "$0")"
build=build
flags=(-DKAVRO_BUILD_TESTS=ON)
case "${1:-}" in
  "") ;;
  --sanitize)
    build="build-sanitize"
    flags+=(-DKAVRO_SANITIZE=ON)
    ;;
  --help | -h)
    echo "usage: $0 [--sanitize]"
    echo "Builds build (or build-sanitize) and runs every test whose tools are installed."
    exit 0
    ;;
  *)
    echo "usage: $0 [--sanitize]" >&2
    exit 2
    ;;
esac
if [ "$(id -u)" -eq 0 ]; then tests/install_deps.sh; fi
mapfile -t missing < <(tests/install_deps.sh --missing)

# Without these nothing can be built and tested.
build_needs=(cmake g++ googletest libgtest-dev libgmock-dev libvterm-dev)
# The groups of tests (ctest labels) that need more than the build.
declare -A label_needs=(
  [xterm]="xvfb xterm rxvt-unicode xfonts-base fonts-dejavu-core xdotool x11-apps"
  [format]="clang-format-14"
)
# Tools that single cases need; each such case skips by itself, saying why.
case_needs=(tmux faketime strace)

say() { echo "test.sh: $*" >&2; }
lacks() { [[ " ${missing[*]} " == *" $1 "* ]]; }
needed() { # the packages of the list that are missing
  local pkg found=()
  for pkg in "$@"; do lacks "$pkg" && found+=("$pkg"); done
  echo "${found[*]}"
}
left_out=()
if [ ${#missing[@]} -ne 0 ]; then
  say "not installed: ${missing[*]} (tests/install_deps.sh as root installs them)"
  if [ -n "${KAVRO_FAULTS_MUST_RUN:-}" ]; then
    say "KAVRO_FAULTS_MUST_RUN is set: no test may be left out"
    exit 1
  fi
  if [ -n "$(needed "${build_needs[@]}")" ]; then
    say "cannot build the tests without $(needed "${build_needs[@]}")"
    exit 1
  fi
  for label in "${!label_needs[@]}"; do
    # shellcheck disable=SC2086 # a list of names
    lacking="$(needed ${label_needs[$label]})"
    if [ -n "$lacking" ]; then
      say "leaving out the tests of ctest label $label: they need $lacking"
      left_out+=("$label")
    fi
  done
  lacking="$(needed "${case_needs[@]}")"
  [ -z "$lacking" ] || say "the cases that need $lacking skip, each saying why"
fi
if [ "$build" = build-sanitize ] || lacks libbenchmark-dev; then
  [ "$build" = build-sanitize ] || say "the benchmarks are not built: they need libbenchmark-dev"
  flags+=(-DKAVRO_BUILD_BENCHMARKS=OFF)
else
  flags+=(-DKAVRO_BUILD_BENCHMARKS=ON)
fi
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
exclude=()
if [ ${#left_out[@]} -ne 0 ]; then
  labels="$(printf '%s|' "${left_out[@]}")"
  exclude=(-LE "^(${labels%|})\$")
fi
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${exclude[@]}" || status=$?
# Said again under CTest's summary, where it is read.
if [ ${#left_out[@]} -ne 0 ]; then say "left out: the tests of ctest label ${left_out[*]}"; fi
exit $status
