#!/usr/bin/env bash
# Runs a Windows test (the rest of the command line: the Wine launcher and
# the test) on a small disk of its own: a 64 KiB tmpfs of 32 files, mounted
# for this run and gone after it, on which its scratch directories live.
# The Wine server opens the files, so the disk is mounted in the mount
# namespace of tests/windows/run.sh, where the server was started; outside
# it (or without root) the test runs without a disk and says why it skips.
set -uo pipefail
if [ $# -eq 0 ] || [ "$1" = "--help" ]; then
  echo "usage: $0 LAUNCHER PROGRAM.exe [ARGUMENT...]" >&2
  [ $# -eq 0 ] && exit 2
  exit 0
fi
if [ "${KAVRO_WINE_NAMESPACE:-}" != private ] || [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
disk="$(mktemp -d "${TMPDIR:-/tmp}/kavro-disk.XXXXXX")"
if ! mount -t tmpfs -o size=64k,nr_inodes=32,mode=0777 kavro-small-disk "$disk"; then
  rmdir "$disk"
  exec "$@"
fi
KAVRO_SMALL_DISK=1 KAVRO_SCRATCH_BASE="Z:$disk" "$@"
status=$?
umount "$disk"
rmdir "$disk"
exit $status
