#!/usr/bin/env bash
# Installs, from Debian's packages, what the build and the tests need and
# the machine lacks: the compilers and libraries, tmux, libfaketime and
# libvterm for the terminal tests, util-linux and strace for the fault suite
# (strace records and fails the syncs of a write), clang's
# libFuzzer for the fuzz targets, clang-format 14 (the one version the
# format check accepts), what the package check uses (dpkg-dev for cpack's
# library dependencies, file, mandoc, lintian), and for the tests in real
# terminals (ctest label xterm) an X server without a display, xterm,
# rxvt-unicode, their fonts, xdotool to press keys and xwd to read pixels.
# With the argument "windows", what the Windows build and its tests under
# Wine need instead: MinGW-w64, GoogleTest's sources, Wine.
# Does nothing when all are there.
set -euo pipefail
packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev tmux faketime
  libvterm-dev util-linux strace clang-16 libclang-rt-16-dev clang-format-14 dpkg-dev file mandoc lintian
  lld xvfb xterm rxvt-unicode xfonts-base fonts-dejavu-core xdotool x11-apps)
case "${1:-}" in
  "") ;;
  windows) packages=(cmake ninja-build googletest g++-mingw-w64-x86-64 wine wine64 util-linux) ;;
  *)
    echo "usage: $0 [windows]" >&2
    exit 2
    ;;
esac
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "missing packages: ${need[*]} (install them as root: apt-get install ${need[*]})" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt (a machine's unattended upgrades, a second build) may hold
# the package manager's lock for minutes: wait for it, up to half an hour,
# instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout=1800)
apt-get "${apt_options[@]}" update -q
apt-get "${apt_options[@]}" install -y -q "${need[@]}"
