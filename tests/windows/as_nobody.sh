#!/usr/bin/env bash
# Runs a Windows test (the rest of the command line: the Wine launcher and
# the test) as the unprivileged user nobody, for the refusals that root
# does not meet (a read-only file), with the Wine prefix and the scratch
# directory that tests/windows/run.sh made for that user (Wine refuses a
# prefix that another user owns). Without them the test runs as it is and
# says why it skips.
set -euo pipefail
if [ $# -eq 0 ] || [ "$1" = "--help" ]; then
  echo "usage: $0 LAUNCHER PROGRAM.exe [ARGUMENT...]" >&2
  [ $# -eq 0 ] && exit 2
  exit 0
fi
if [ -z "${KAVRO_NOBODY_PREFIX:-}" ] || [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  env WINEPREFIX="$KAVRO_NOBODY_PREFIX" HOME="$KAVRO_NOBODY_HOME" KAVRO_SCRATCH_BASE="Z:$KAVRO_NOBODY_SCRATCH" \
  TMPDIR="$KAVRO_NOBODY_HOME" KAVRO_UNPRIVILEGED=1 KAVRO_READ_ONLY_FOLDER="Z:${KAVRO_NOBODY_READ_ONLY:-}" "$@"
