#!/bin/sh
# Runs one Windows program under wine with its exit status passed back:
#
#   scripts/wine-run.sh [--prefix DIR --arch win32|win64] prog.exe [arguments...]
#   scripts/wine-run.sh --prefix DIR --arch win32|win64 --boot
#
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so ctest and GoogleTest's test
# discovery run the cross-built programs through it. The toolchain files give
# each build folder its own prefix (DIR) of the build's architecture: a
# 32-bit program cannot start in a prefix made by a 64-bit-only wine, and a
# prefix of its own keeps one build's runs from another's. Without --prefix
# the caller's WINEPREFIX, or wine's default, is used.
#
# A prefix that does not exist yet is made with wineboot before the program
# runs, once, however many runs start at the same time. --boot makes it and
# runs nothing; its status says whether wine could make the prefix.
#
# Wine's background processes (wineserver, services, ...) inherit the
# standard streams of whoever starts them first; when that is a test run by
# ctest, ctest waits for those streams to close, which stalls every test or
# hangs discovery. So the server is started here, if it is not running yet,
# with its streams on /dev/null; scripts/test-windows.sh also boots each
# prefix before any test runs.
#
# WINEDEBUG=-all keeps wine's diagnostics out of the output the tests check;
# set WINEDEBUG yourself to see them. Mono and Gecko are never installed into
# a fresh prefix: no test needs them, and their installers would prompt.
set -u
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEDEBUG WINEDLLOVERRIDES

usage() {
  echo "usage: $0 [--prefix DIR --arch win32|win64] program.exe [arguments...]" >&2
  echo "       $0 --prefix DIR --arch win32|win64 --boot" >&2
  exit 2
}

boot_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || usage; WINEPREFIX=$2; export WINEPREFIX; shift 2 ;;
    --arch) [ $# -ge 2 ] || usage; WINEARCH=$2; export WINEARCH; shift 2 ;;
    --boot) boot_only=1; shift ;;
    *) break ;;
  esac
done
[ $boot_only = 1 ] || [ $# -gt 0 ] || usage

wineserver -p </dev/null >/dev/null 2>&1

# The mark is written once wineboot has made the prefix (the server keeps
# the registry in memory, so no file of wine's own shows that in time).
# Until then, one run boots the prefix under a lock beside it while the
# others wait.
if [ -n "${WINEPREFIX:-}" ] && [ ! -f "$WINEPREFIX/errorlog-booted" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/errorlog-booted" ] && exit 0
    wine wineboot </dev/null >/dev/null 2>&1 && : >"$WINEPREFIX/errorlog-booted"
  ) 9>"$WINEPREFIX.lock" || exit 1
fi
[ $boot_only = 1 ] && exit 0

exec wine "$@"
