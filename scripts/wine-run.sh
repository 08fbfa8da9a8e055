#!/bin/sh
# Runs one Windows program under wine with its exit status passed back:
#
#   scripts/wine-run.sh prog.exe [arguments...]
#
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so ctest and GoogleTest's test
# discovery run the cross-built programs through it.
#
# Wine's background processes (wineserver, services, ...) inherit the
# standard streams of whoever starts them first; when that is a test run by
# ctest, ctest waits for those streams to close, which stalls every test or
# hangs discovery. So the server is started here, if it is not running yet,
# with its streams on /dev/null; scripts/test-windows.sh also starts it and
# boots the prefix before any test runs.
#
# WINEDEBUG=-all keeps wine's diagnostics out of the output the tests check;
# set WINEDEBUG yourself to see them. Mono and Gecko are never installed into
# a fresh prefix: no test needs them, and their installers would prompt.
set -u
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEDEBUG WINEDLLOVERRIDES

if [ $# -eq 0 ]; then
  echo "usage: $0 program.exe [arguments...]" >&2
  exit 2
fi

wineserver -p </dev/null >/dev/null 2>&1
exec wine "$@"
