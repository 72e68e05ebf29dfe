#!/usr/bin/env bash
# Installs, from Debian's packages, what the build and the tests need and
# the machine lacks: the compilers and libraries, tmux, libfaketime and
# libvterm for the terminal tests, util-linux and strace for the fault suite
# (strace records and fails the syncs of a write), clang's
# libFuzzer for the fuzz targets, clang-format 14 (the one version the
# format check accepts), what the package check uses (file, mandoc,
# lintian; cpack needs no dpkg-dev, as the package's Depends is read from
# the programs), and for the tests in real
# terminals (ctest label xterm) an X server without a display, xterm,
# rxvt-unicode, their fonts, xdotool to press keys and xwd to read pixels.
# With the argument "windows", what the Windows build and its tests under
# Wine need instead: MinGW-w64, GoogleTest's sources, Wine and its
# preloader (wine64-preloader, which Debian only suggests: without it the
# kernel may put Wine's heap where Windows' shared page must go, and about
# one start in ten thousand ends at once with status 1 and no word).
# With the argument "arm", what the ARM builds (arm64 with
# g++-aarch64-linux-gnu; the 32-bit package, armhf, with the armel compiler
# g++-arm-linux-gnueabi), their tests under qemu-user and their packages
# need: the cross compilers (which bring each target's C and C++
# libraries), qemu-user, GoogleTest's sources, the package check's tools
# (debootstrap for the installs into Debian's roots), and libvterm for each
# target, of which Debian packs no -cross version, and the C library's
# character set converters (iconv's gconv modules), which the -cross C
# library leaves out: from Debian's packages for that architecture (arm64,
# armel), unpacked into the target's directory beside the cross libraries
# ("linux" names the first set).
# Does nothing when all are there, nor when KAVRO_DEPS_INSTALLED names the
# set (.ci/run installs each set its steps need once, before them).
# With --missing first it installs nothing and prints the packages of the
# set that the machine lacks, one a line (test.sh leaves out the tests that
# need them).
set -euo pipefail
only_list=false
if [ "${1:-}" = --missing ]; then
  only_list=true
  shift
fi
if ! $only_list; then
  case " ${KAVRO_DEPS_INSTALLED:-} " in *" ${1:-linux} "*) exit 0 ;; esac
fi
packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev tmux faketime
  libvterm-dev util-linux strace clang-16 libclang-rt-16-dev clang-format-14 file mandoc lintian
  lld xvfb xterm rxvt-unicode xfonts-base fonts-dejavu-core xdotool x11-apps)
case "${1:-}" in
  "" | linux) ;;
  windows)
    packages=(cmake ninja-build googletest g++-mingw-w64-x86-64 wine wine64 wine64-preloader util-linux)
    ;;
  arm)
    packages=(cmake ninja-build googletest g++-aarch64-linux-gnu g++-arm-linux-gnueabi qemu-user tmux faketime
      util-linux strace file mandoc lintian xvfb xterm rxvt-unicode xfonts-base fonts-dejavu-core xdotool
      x11-apps debootstrap)
    ;;
  *)
    echo "usage: $0 [--missing] [linux|windows|arm]" >&2
    exit 2
    ;;
esac
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# libvterm and the converters of each ARM target, by Debian architecture
# and triplet.
targets=()
if [ "${1:-}" = arm ]; then
  for target in arm64:aarch64-linux-gnu armel:arm-linux-gnueabi; do
    lib="/usr/${target#*:}/lib"
    [ -f "$lib/libvterm.a" ] && [ -f "$lib/gconv/IBM437.so" ] || targets+=("$target")
  done
fi
if $only_list; then
  [ ${#need[@]} -eq 0 ] || printf '%s\n' "${need[@]}"
  [ ${#targets[@]} -eq 0 ] || printf 'libvterm-dev:%s\n' "${targets[@]%%:*}"
  exit 0
fi
[ ${#need[@]} -eq 0 ] && [ ${#targets[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "missing packages: ${need[*]} ${targets[*]/#/libvterm-dev:} (install them as root)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt (a machine's unattended upgrades, a second build) may hold
# the package manager's lock for minutes: wait for it, up to half an hour,
# instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout=1800)
# The lock timeout covers dpkg's locks, not the lists' lock that an update
# takes (apt-daily's own update holds it): an update is tried again until
# that lock is free, within the same half hour.
apt_update() {
  local tries=0
  until apt-get "${apt_options[@]}" "$@" update -q; do
    tries=$((tries + 1))
    if [ "$tries" -ge 180 ]; then
      echo "apt-get update failed again and again for half an hour" >&2
      return 1
    fi
    sleep 10
  done
}
if [ ${#need[@]} -ne 0 ]; then
  apt_update
  apt-get "${apt_options[@]}" install -y -q "${need[@]}"
fi
if [ ${#targets[@]} -ne 0 ]; then
  # The package lists of the ARM architectures are read into a directory of
  # their own, so that this machine's own architectures and lists stay as
  # they are. Of libvterm only the static library and the headers are
  # taken (the tests link them in), of the C library only the converters:
  # the rest is the cross C library's.
  work="$(mktemp -d "${TMPDIR:-/tmp}/kavro-arm-deps.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
  apt=(-o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Architectures::=arm64
    -o APT::Architectures::=armel)
  apt_update "${apt[@]}"
  for target in "${targets[@]}"; do
    arch="${target%%:*}" triplet="${target#*:}"
    (cd "$work" && apt-get "${apt_options[@]}" "${apt[@]}" download "libvterm-dev:$arch" "libc6:$arch")
    for deb in "$work"/libvterm-dev_*_"$arch".deb "$work"/libc6_*_"$arch".deb; do
      dpkg-deb -x "$deb" "$work/$arch"
    done
    install -m 644 -D -t "/usr/$triplet/include" "$work/$arch"/usr/include/vterm*.h
    install -m 644 -D -t "/usr/$triplet/lib" "$work/$arch/usr/lib/$triplet/libvterm.a"
    rm -rf "/usr/$triplet/lib/gconv"
    cp -r "$work/$arch/usr/lib/$triplet/gconv" "/usr/$triplet/lib/gconv"
  done
fi
