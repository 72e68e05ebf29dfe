#!/usr/bin/env bash
# Builds the Debian package the way the README says, in a Release build
# directory of its own, and checks what a sysop gets from it: the files it
# holds, stripped programs of the size KAVRO.DOC gives, manual pages that
# mandoc finds no fault in, no error from lintian, and programs that start.
# Needs file, mandoc and lintian (tests/install_deps.sh installs them).
#
# With an architecture, arm64 or armhf, the same for that package, cross-
# built by the README's lines for a Raspberry Pi (cmake/aarch64-linux-gnu.cmake
# for arm64, cmake/arm-linux-gnueabi.cmake for armhf), its programs started
# under qemu-user as the CPU of each board the package is for
# (tests/install_deps.sh arm installs what that needs).
#
# Its Depends is what the programs use: the C library of the newest symbol
# version they name, one that Debian 12 has (the oldest system the README
# and KAVRO.DOC give), or none for statically linked programs.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=""
# The CPUs the programs start on: this machine's own, or qemu's models of
# the boards' (Pi 1 and Zero, Pi 2, Pi 3 under a 32-bit system; Pi 3 and
# Zero 2 W, Pi 4, Pi 5).
cpus=("")
case "${1:-}" in
  "") ;;
  arm64) arch=arm64 triplet=aarch64-linux-gnu qemu=qemu-aarch64 cpus=(cortex-a53 cortex-a72 cortex-a76) ;;
  armhf) arch=armhf triplet=arm-linux-gnueabi qemu=qemu-arm cpus=(arm1176 cortex-a7 cortex-a15) ;;
  *)
    echo "usage: $0 [arm64|armhf]" >&2
    exit 2
    ;;
esac
# A check whose tool is missing would pass unseen (lintian's output is only
# searched for errors): each must be there.
missing=()
tools=(cpack dpkg dpkg-deb file git gzip mandoc lintian readelf)
[ -z "$arch" ] || tools+=("$triplet-g++" "$qemu")
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ "${#missing[@]}" -ne 0 ]; then
  echo "package check: not installed: ${missing[*]} (tests/install_deps.sh${arch:+ arm} installs them)" >&2
  exit 1
fi
quietly() {
  local out
  if ! out=$("$@" 2>&1); then
    echo "$out" >&2
    echo "package check: $* failed" >&2
    exit 1
  fi
}

# The package is made by the README's own lines, as a sysop types them
# one after the other in a fresh clone: of the work tree as it stands
# (git stash create: its tracked files, changes included, without touching
# it), in a scratch directory.
readme_lines=$(sed -n '/^### Debian and Ubuntu: a package/,/^It holds/s/^    //p' README.md)
make_line=$(sed -n 1p <<<"$readme_lines")
install_line=$(sed -n 2p <<<"$readme_lines")
case "$install_line" in
  "apt install ./build-deb/kavro_"*.deb) ;;
  *)
    echo "package check: the README's package lines are not the two it should have:"$'\n'"$readme_lines" >&2
    exit 1
    ;;
esac
clones=$(mktemp -d "${TMPDIR:-/tmp}/kavro-clone.XXXXXX")
trap 'rm -rf "$clones"' EXIT
clone="$clones/kavro"
quietly git clone -q --no-local . "$clone"
snapshot=$(git stash create)
if [ -n "$snapshot" ]; then
  quietly git -C "$clone" fetch -q "$PWD" "$snapshot"
  quietly git -C "$clone" checkout -q FETCH_HEAD
fi
build="$clone/build-deb"
if [ -n "$arch" ]; then
  # The README's two lines for this package, of those it gives for a
  # Raspberry Pi (a cross build on a PC).
  pi_lines=$(sed -n '/^### On a Raspberry Pi/,/^### /s/^    //p' README.md)
  make_lines=$(grep -A1 "^cmake -S . -B build-$arch " <<<"$pi_lines" || true)
  case "$make_lines" in
    "cmake -S . -B build-$arch -DCMAKE_TOOLCHAIN_FILE=cmake/$triplet.cmake -DKAVRO_BUILD_TESTS=OFF"$'\n'"cmake --build build-$arch && cpack -G DEB --config build-$arch/CPackConfig.cmake -B build-$arch") ;;
    *)
      echo "package check: the README's lines for a Raspberry Pi make no $arch package as they should:"$'\n'"$pi_lines" >&2
      exit 1
      ;;
  esac
  make_line=$(tr '\n' ';' <<<"$make_lines")
  build="$clone/build-$arch"
fi
(cd "$clone" && quietly bash -euo pipefail -c "$make_line")

failures=0
fail() {
  echo "package check: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version_text=$(sed -n 's/^KAVRO_VERSION_TEXT:INTERNAL=//p' "$build/CMakeCache.txt")
deb="$build/kavro_${version}_${arch:-$(dpkg --print-architecture)}.deb"
if [ ! -f "$deb" ]; then
  echo "package check: cpack made no $deb (made: $(cd "$build" && ls ./*.deb 2>/dev/null))" >&2
  exit 1
fi

# The fields Debian needs, from the project.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kavro ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "${arch:-$(dpkg --print-architecture)}" ] ||
  fail "Architecture is '$(field Architecture)'"
case "$(field Maintainer)" in *"KAVRO project"*) ;; *) fail "Maintainer '$(field Maintainer)' names no project" ;; esac
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Priority)" ] || fail "no Priority"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the Description has no long part"

# Exactly these files: no test or benchmark program rides along.
want=(./usr/bin/KAVRO ./usr/bin/KAVROCFG ./usr/share/doc/kavro/KAVRO.DOC ./usr/share/doc/kavro/README.md
  ./usr/share/doc/kavro/changelog.gz ./usr/share/doc/kavro/copyright ./usr/share/man/man1/KAVRO.1.gz
  ./usr/share/man/man1/KAVROCFG.1.gz ./usr/share/doc/kavro/examples/kavro.service
  ./usr/share/doc/kavro/examples/kavro.timer ./usr/share/doc/kavro/examples/kavro.crontab)
# The 32-bit ARM programs are linked statically, and say why to lintian.
[ "$arch" != armhf ] || want+=(./usr/share/lintian/overrides/kavro)
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
expected=$(printf '%s\n' "${want[@]}" | sort)
if [ "$files" != "$expected" ]; then
  fail "the package holds other files than a sysop's install:"
  diff <(echo "$expected") <(echo "$files") >&2 || true
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/kavro-package.XXXXXX")
trap 'rm -rf "$root" "$clones"' EXIT
dpkg-deb -x "$deb" "$root/pkg"

case "$arch" in
  "") machine="" linking="dynamically linked" ;;
  arm64) machine="ARM aarch64" linking="dynamically linked" ;;
  armhf) machine="32-bit LSB .*ARM, EABI5" linking="statically linked" ;;
esac
for program in KAVRO KAVROCFG; do
  description=$(file -b "$root/pkg/usr/bin/$program")
  case "$description" in
    *"not stripped"*) fail "usr/bin/$program is not stripped: $description" ;;
    *stripped*) ;;
    *) fail "file does not call usr/bin/$program stripped: $description" ;;
  esac
  grep -q "$machine" <<<"$description" || fail "usr/bin/$program is not for $arch: $description"
  grep -q "$linking" <<<"$description" || fail "usr/bin/$program is not $linking: $description"
done

# Depends: the C library's release of the newest symbol version that the
# programs name, and nothing else; none where they need no library. It
# must be one that Debian 12 has (2.36), as the README and KAVRO.DOC say.
newest=$(for program in KAVRO KAVROCFG; do
  readelf -W --version-info "$root/pkg/usr/bin/$program" | sed -n 's/.* Name: GLIBC_\([0-9.]*\) .*/\1/p'
done | sort -V | tail -1)
if [ "$linking" = "statically linked" ]; then
  [ -z "$(field Depends)" ] || fail "Depends is '$(field Depends)', for programs that need no library"
elif [ -z "$newest" ]; then
  fail "the programs name no symbol version of the C library"
else
  [ "$(field Depends)" = "libc6 (>= $newest)" ] ||
    fail "Depends is '$(field Depends)', but the newest C library symbol the programs name is GLIBC_$newest"
  [ "$(printf '%s\n' "$newest" 2.36 | sort -V | tail -1)" = 2.36 ] ||
    fail "the programs need the C library $newest, newer than Debian 12's 2.36"
fi

# The 32-bit programs are for ARMv6 (the Pi 1's and the Zero's), ARM
# instructions and Thumb-1 at most: nothing of ARMv7 is linked in.
if [ "$arch" = armhf ]; then
  for program in KAVRO KAVROCFG; do
    attributes=$(readelf -A "$root/pkg/usr/bin/$program")
    grep -q '^  Tag_CPU_arch: v6$' <<<"$attributes" ||
      fail "usr/bin/$program is not for ARMv6: $(grep Tag_CPU_arch: <<<"$attributes")"
    if grep -q '^  Tag_THUMB_ISA_use: Thumb-2' <<<"$attributes"; then fail "usr/bin/$program holds Thumb-2"; fi
  done
fi

# KAVRO.DOC tells a sysop how large a stripped program is: within a tenth.
# (The 32-bit ARM package's, which carry their C library, have a figure of
# their own.)
if [ "$arch" = armhf ]; then
  claimed=$(tr -s ' \r\n' ' ' <KAVRO.DOC | sed -n "s/.*The 32-bit package's programs take about \([0-9][0-9]*\) KB each.*/\1/p")
else
  claimed=$(tr -s ' \r\n' ' ' <KAVRO.DOC | sed -n 's/.*each program takes about \([0-9][0-9]*\) KB.*/\1/p')
fi
if [ -z "$claimed" ]; then
  fail "KAVRO.DOC no longer says how large each program is"
else
  for program in KAVRO KAVROCFG; do
    kb=$(($(stat -c %s "$root/pkg/usr/bin/$program") / 1000))
    if [ $((kb * 10)) -lt $((claimed * 9)) ] || [ $((kb * 10)) -gt $((claimed * 11)) ]; then
      fail "usr/bin/$program takes $kb KB, KAVRO.DOC says about $claimed KB"
    fi
  done
fi

# In a manual tree of their own, with its own mandoc.db, as the only tree
# mandoc looks in for the pages they refer to: the machine's manual pages
# and their database (outdated once the package is installed, say) do not
# count, only the pages' own faults do.
mkdir -p "$root/man/man1"
for page in KAVRO KAVROCFG; do
  gzip -dc "$root/pkg/usr/share/man/man1/$page.1.gz" >"$root/man/man1/$page.1"
done
if command -v makewhatis >/dev/null || [ -x /usr/sbin/makewhatis ]; then
  PATH="$PATH:/usr/sbin" makewhatis "$root/man" || fail "makewhatis could not index the manual pages"
fi
# What mandoc says of the machine's own database (its pages installed,
# this package's among them, but the database not made again) is no fault
# of the pages, and nor is the footer that names the product and version
# on purpose (.Os KAVRO "1.0 A"): both are left out, nothing else.
lint_pages() {
  (cd "$root/man/man1" && MANPATH="$root/man" mandoc -T lint KAVRO.1 KAVROCFG.1 2>&1) |
    grep -v -e 'outdated mandoc\.db lacks' -e "STYLE: operating system explicitly specified: Os KAVRO " || true
}
lint=$(lint_pages)
[ -z "$lint" ] || fail "mandoc -T lint on the manual pages:"$'\n'"$lint"

# The examples a sysop copies: systemd takes the units once their
# placeholders are filled (a user that exists, a directory that does), and
# the crontab's lines are the ones KAVRO.DOC gives.
examples="$root/pkg/usr/share/doc/kavro/examples"
if command -v systemd-analyze >/dev/null; then
  units="$root/units"
  mkdir -p "$units" "$root/lord"
  for unit in kavro.service kavro.timer; do
    sed -e "s|@BBS_USER@|daemon|g" -e "s|@GAME_DIR@|$root/lord|g" \
      -e "s|/usr/bin/KAVRO|$root/pkg/usr/bin/KAVRO|g" "$examples/$unit" >"$units/$unit"
    grep -q '@[A-Z_]*@' "$units/$unit" && fail "$unit has a placeholder the check does not know"
  done
  verify=$(cd "$units" && SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no \
    "$units/kavro.service" "$units/kavro.timer" 2>&1) || fail "systemd-analyze verify on the examples:"$'\n'"$verify"
  [ -z "$verify" ] || fail "systemd-analyze verify says of the examples:"$'\n'"$verify"
else
  echo "package check: systemd-analyze is not installed; the example units are not verified" >&2
fi
for example in kavro.service kavro.crontab; do
  grep -q '@[A-Z_]*@' "$examples/$example" || fail "$example marks no placeholder"
done

lintian_output=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)
if [ -n "$lintian_output" ]; then echo "$lintian_output"; fi
if grep -q '^E:' <<<"$lintian_output"; then fail "lintian reports errors"; fi

# The programs from the package start on each CPU: a piped set-up in an
# empty game directory, a posting run into a news file of 5 GiB (sparse:
# past every 32-bit offset), and --version.
news_size=$((5 * 1024 * 1024 * 1024))
for cpu in "${cpus[@]}"; do
  # How a packed program is started: as it is, or under the emulator as
  # that CPU (with the target's libraries where it takes the board's).
  run=()
  if [ -n "$arch" ]; then
    run=("$qemu" -cpu "$cpu")
    [ "$linking" = "statically linked" ] || run+=(-L "/usr/$triplet")
  fi
  on=${cpu:+ on $cpu}
  game="$root/game-${cpu:-here}"
  mkdir "$game"
  # Piped answers skip the guide: the menu, a message stored, out through
  # the exit screen.
  status=0
  (cd "$game" && printf 'a\nHello\nx\n' | "${run[@]}" "$root/pkg/usr/bin/KAVROCFG" >"$root/kavrocfg.out" 2>&1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "KAVROCFG$on ended with status $status: $(tail -5 "$root/kavrocfg.out")"
  grep -q "Version $version_text" "$root/kavrocfg.out" ||
    fail "KAVROCFG$on showed no exit screen: $(tail -5 "$root/kavrocfg.out")"
  grep -q "^A) Hello$" "$root/kavrocfg.out" ||
    fail "KAVROCFG's menu$on showed no message A: $(cat "$root/kavrocfg.out")"
  # A new set-up's chance of 0 posts on every run.
  truncate -s "$news_size" "$game/lognow.txt"
  status=0
  (cd "$game" && "${run[@]}" "$root/pkg/usr/bin/KAVRO" </dev/null >"$root/kavro.out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "KAVRO$on ended with status $status: $(cat "$root/kavro.out")"
  grep -q 'The Random Number was:' "$root/kavro.out" || fail "KAVRO$on showed no draw: $(cat "$root/kavro.out")"
  # Into a file its outcome is dated, as a log's lines are (only message A
  # is set: another is said to be empty).
  grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} KAVRO: posted message [A-G]( \(which is empty\))? to lognow.txt in $game$" \
    "$root/kavro.out" ||
    fail "KAVRO$on did not post: $(cat "$root/kavro.out")"
  posted=$(($(stat -c %s "$game/lognow.txt") - news_size))
  [ "$posted" -gt 0 ] && [ "$(tail -c 2 "$game/lognow.txt" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "KAVRO$on appended no entry to the 5 GiB lognow.txt ($posted bytes)"
  rm -rf "$game"
  # --version says the project's version and touches no file.
  empty="$root/empty"
  mkdir "$empty"
  for program in KAVRO KAVROCFG; do
    status=0
    out=$(cd "$empty" && "${run[@]}" "$root/pkg/usr/bin/$program" --version 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "$program --version$on ended with status $status: $out"
    [ "$out" = "$program $version_text" ] ||
      fail "$program --version$on printed '$out', not '$program $version_text'"
    [ -z "$(ls -A "$empty")" ] || fail "$program --version$on left files: $(ls -A "$empty")"
  done
  rmdir "$empty"
done

# An ARM package installs with dpkg -i into Debian roots of its
# architecture and runs there (tests/arm/root_install_check.sh): only where
# asked to (KAVRO_CHECK_ROOT_INSTALL=1, as root), as it needs debootstrap,
# the mirror and binfmt_misc.
if [ "${KAVRO_CHECK_ROOT_INSTALL:-}" = 1 ] && [ -n "$arch" ]; then
  tests/arm/root_install_check.sh "$arch" "$deb" || fail "the package does not install and run in Debian's roots"
fi

# The README's second line installs the package as root, as typed: only
# where asked to (KAVRO_CHECK_README_INSTALL=1, as root, on a machine that
# may keep it). The manual pages must lint as cleanly with the package
# installed, whatever the machine's mandoc.db. (Not a package of another
# architecture.)
if [ "${KAVRO_CHECK_README_INSTALL:-}" = 1 ] && [ -z "$arch" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "package check: the README's install line is for root" >&2; exit 1; }
  status=0
  out=$(cd "$clone" && DEBIAN_FRONTEND=noninteractive bash -c "$install_line -y -o DPkg::Lock::Timeout=1800" 2>&1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "the README's '$install_line' failed:"$'\n'"$out"
  [ "$(dpkg-query -W -f '${Status} ${Version}' kavro 2>/dev/null)" = "install ok installed $version" ] ||
    fail "the README's lines did not leave kavro $version installed"
  [ "$(/usr/bin/KAVRO --version 2>&1)" = "KAVRO $version_text" ] || fail "the installed KAVRO is not $version_text"
  lint=$(lint_pages)
  [ -z "$lint" ] || fail "mandoc -T lint with the package installed:"$'\n'"$lint"
fi

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures problem(s) with $deb" >&2
  exit 1
fi
echo "package check: $deb, made by the README's lines, holds the programs (stripped, $linking${arch:+, for $arch})," \
  "both manual pages, KAVRO.DOC, the README, the copyright, the changelog and the daily run's examples" \
  "(units verified); Depends: $(field Depends | grep . || echo none); lintian reports no error; both programs" \
  "start${arch:+ under $qemu as ${cpus[*]}}, post into a 5 GiB news file and say their version"
