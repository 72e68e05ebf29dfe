#!/usr/bin/env bash
# Runs a Windows program under Wine as a console program: standard input on
# a pseudo-terminal of 80x25 (Wine gives a process its console, CONIN$ and
# CONOUT$, only when standard input is a terminal), standard output and
# error those of the caller. The exit status is the program's. CTest runs
# every Windows test through this (CMAKE_CROSSCOMPILING_EMULATOR).
#
# The terminal's own input never ends: script would send the end of its
# standard input on to the terminal, which Wine takes for keys (a stray
# Ctrl+Shift+2) and which holds up its console for seconds. The Wine server
# should be running already (tests/windows/run.sh starts it), or each run
# waits for Wine's services to let go of the caller's pipes.
#
# KAVRO_WINE_CONSOLE_SIZE=COLUMNSxROWS (120x30) gives the console a window
# and buffer of that size instead: Wine sizes the console by the terminal
# only when standard error is on it too, so the program's standard error
# then goes to the terminal, not to the caller.
set -euo pipefail
if [ $# -eq 0 ] || [ "$1" = "--help" ]; then
  echo "usage: $0 PROGRAM.exe [ARGUMENT...]" >&2
  [ $# -eq 0 ] && exit 2
  exit 0
fi
unset DISPLAY
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
fifo="$(mktemp -u "${TMPDIR:-/tmp}/kavro-wine-input.XXXXXX")"
mkfifo -m 600 "$fifo"
exec 5<>"$fifo"
rm -f "$fifo"
size="${KAVRO_WINE_CONSOLE_SIZE:-}"
if [ -n "$size" ]; then
  if ! [[ "$size" =~ ^([0-9]+)x([0-9]+)$ ]]; then
    echo "$0: KAVRO_WINE_CONSOLE_SIZE must be COLUMNSxROWS, not $size" >&2
    exit 2
  fi
  command="stty cols ${BASH_REMATCH[1]} rows ${BASH_REMATCH[2]}; exec wine $(printf '%q ' "$@") >&3 3>&- 4>&-"
else
  command="stty cols 80 rows 25; exec wine $(printf '%q ' "$@") >&3 2>&4 3>&- 4>&-"
fi
{ SHELL=/bin/sh script -qefc "$command" /dev/null <&5 >/dev/null 5<&-; } 3>&1 4>&2
