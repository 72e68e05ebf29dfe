#!/usr/bin/env bash
# Installs an ARM package with dpkg -i into Debian roots that debootstrap
# makes, as on a board, and runs the installed programs there:
#   armhf  bookworm armhf: installs; both programs run as the Pi 2's CPU
#          (the root's own programs need ARMv7) and as the Pi 1's and the
#          Zero's (ARM1176); bullseye armhf (Raspberry Pi OS Legacy's
#          base): installs and runs too; bullseye arm64, with armhf added
#          (a 64-bit Legacy system): installs and runs;
#   arm64  bookworm arm64: installs and runs as the Pi 3's CPU; bullseye
#          arm64: dpkg refuses it for its C library, as the README says.
# Usage: tests/arm/root_install_check.sh armhf|arm64 PACKAGE.deb
#
# Needs root, debootstrap, this machine's Debian mirror (the first in apt's
# sources) and binfmt_misc, through which the roots' programs run under
# qemu-user-static's emulators: unpacked from Debian's package, not
# installed (that would take qemu-user-binfmt's place), and registered
# under names of their own, which are removed again at the end.
set -euo pipefail
usage="usage: $0 armhf|arm64 PACKAGE.deb"
case "${1:-}" in
  --help | -h)
    echo "$usage"
    exit 0
    ;;
  armhf | arm64) arch=$1 ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
deb=${2:-}
if [ $# -ne 2 ] || [ ! -f "$deb" ]; then
  echo "$usage" >&2
  exit 2
fi
deb=$(realpath "$deb")
for tool in debootstrap dpkg-deb apt-get chroot mount; do
  if ! command -v "$tool" >/dev/null; then
    echo "root install check: $tool is not installed" >&2
    exit 1
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "root install check: debootstrap and binfmt_misc need root" >&2
  exit 1
fi
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)*\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1)
if [ -z "$mirror" ]; then
  echo "root install check: no Debian mirror in apt's sources" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kavro-roots.XXXXXX")
registered=()
mounted_binfmt=""
mounts=()
cleanup() {
  local m name
  for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do umount -l "${mounts[m]}" 2>/dev/null || true; done
  for name in "${registered[@]}"; do
    [ ! -e "/proc/sys/fs/binfmt_misc/$name" ] || echo -1 >"/proc/sys/fs/binfmt_misc/$name"
  done
  [ -z "$mounted_binfmt" ] || umount /proc/sys/fs/binfmt_misc 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The emulators, as Debian packs them for binfmt_misc (static, so that
# they start inside a root), registered with the magic of Debian's own
# entries and F, so that the kernel holds them open for every root.
(cd "$work" && apt-get download -q qemu-user-static >/dev/null)
dpkg-deb -x "$work"/qemu-user-static_*.deb "$work/qemu"
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  mounted_binfmt=1
fi
for cpu in arm aarch64; do
  entry=$(sed -n 's/^:qemu-'"$cpu"':M::\([^:]*\):\([^:]*\):.*/\1:\2/p' "$work/qemu/usr/lib/binfmt.d/qemu-$cpu.conf")
  name="kavro-qemu-$cpu"
  [ ! -e "/proc/sys/fs/binfmt_misc/$name" ] || echo -1 >"/proc/sys/fs/binfmt_misc/$name"
  echo ":$name:M::$entry:$work/qemu/usr/bin/qemu-$cpu-static:F" >/proc/sys/fs/binfmt_misc/register
  registered+=("$name")
done

failures=0
fail() {
  echo "root install check: $*" >&2
  failures=$((failures + 1))
}
version=$(dpkg-deb -f "$deb" Version)

# A minimal root of that release and architecture, with /proc for dpkg,
# the package in its /tmp: root names it.
make_root() {
  local suite=$1 root_arch=$2
  root="$work/$1-$2"
  echo "== debootstrap $suite $root_arch"
  if ! debootstrap --arch="$root_arch" --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -20 "$work/debootstrap.log" >&2
    echo "root install check: debootstrap $suite $root_arch failed" >&2
    exit 1
  fi
  mount -t proc proc "$root/proc"
  mounts+=("$root/proc")
  cp "$deb" "$root/tmp/kavro.deb"
}

# dpkg -i in the root: installed, with the programs where the package puts them.
install_in() {
  local root=$1 out
  if ! out=$(chroot "$root" dpkg -i /tmp/kavro.deb 2>&1); then
    fail "dpkg -i in $(basename "$root") failed:"$'\n'"$out"
    return 1
  fi
  [ "$(chroot "$root" dpkg-query -W -f '${Status} ${Version}' kavro)" = "install ok installed $version" ] ||
    fail "kavro $version is not installed in $(basename "$root")"
}

# Both programs in the root, as a CPU qemu emulates (QEMU_CPU, which the
# emulator reads; the root's own programs run as it likes), in a game
# directory of their own: --version, a piped set-up, a posting run.
run_in() {
  local root=$1 cpu=$2 where out
  where="$(basename "$root") as $cpu"
  for program in KAVRO KAVROCFG; do
    out=$(QEMU_CPU=$cpu chroot "$root" "/usr/bin/$program" --version 2>&1) || true
    case "$out" in
      "$program $version"*) ;;
      *) fail "$program --version in $where printed: $out" ;;
    esac
  done
  out=$(chroot "$root" sh -c 'mkdir -p /srv/lord && cd /srv/lord && rm -f ./* &&
    printf "a\nHello\nx\n" | QEMU_CPU=$0 KAVROCFG >/dev/null && QEMU_CPU=$0 KAVRO </dev/null' "$cpu" 2>&1) || true
  # The set-up stores message A alone; the run makes the news file.
  grep -Eq '^KAVRO: created lognow.txt and posted message (A|[B-G] \(which is empty\)) to lognow.txt in /srv/lord$' <<<"$out" ||
    fail "KAVROCFG and KAVRO in $where did not set up and post:"$'\n'"$out"
}

case "$arch" in
  armhf)
    make_root bookworm armhf
    if install_in "$root"; then
      run_in "$root" cortex-a7
      run_in "$root" arm1176
    fi
    make_root bullseye armhf
    if install_in "$root"; then run_in "$root" cortex-a7; fi
    make_root bullseye arm64
    chroot "$root" dpkg --add-architecture armhf
    if install_in "$root"; then run_in "$root" cortex-a15; fi
    summary="bookworm armhf (run as cortex-a7 and arm1176), bullseye armhf, bullseye arm64 with armhf added"
    ;;
  arm64)
    make_root bookworm arm64
    if install_in "$root"; then run_in "$root" cortex-a53; fi
    make_root bullseye arm64
    out=""
    if out=$(chroot "$root" dpkg -i /tmp/kavro.deb 2>&1); then fail "dpkg -i in bullseye-arm64 did not refuse the package"; fi
    grep -q 'depends on libc6 (>= ' <<<"$out" || fail "dpkg -i in bullseye-arm64 did not refuse it for libc6:"$'\n'"$out"
    summary="bookworm arm64 (run as cortex-a53); bullseye arm64 refuses it for its C library"
    ;;
esac
if [ "$failures" -ne 0 ]; then
  echo "root install check: $failures problem(s) with $deb" >&2
  exit 1
fi
echo "root install check: $(basename "$deb") installs with dpkg -i into Debian roots made by debootstrap: $summary"
