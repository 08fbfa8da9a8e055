#!/bin/sh
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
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
# runs, once, however many runs start at the same time. --boot makes it (or
# starts its server) and runs nothing; its status says whether wine could
# make the prefix.
#
# Wine's background processes (wineserver, services, ...) inherit the
# standard streams of whoever starts them first; when that is a test run by
# ctest, ctest waits for those streams to close, which stalls every test or
# hangs discovery. So they are started here, when the prefix's server is not
# running yet, with their streams on /dev/null; scripts/test-windows.sh also
# boots each prefix before any test runs.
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

# Wine's first process in a newly started server starts the background
# processes, which keep that process's standard streams. So whoever finds no
# server starts it and boots the prefix with every stream on /dev/null (which
# also makes a prefix that does not exist yet), under a lock beside the
# prefix, while runs that start at the same time wait. The mark records that
# wineboot made the prefix: the server keeps the registry in memory, so no
# file of wine's own shows that in time.
# The lock's descriptor is closed for wine's commands: the server and the
# background processes would hold it, and the lock, for as long as they run.
start_and_boot() {
  if wineserver -p </dev/null >/dev/null 2>&1 9>&- || [ ! -f "$1/errorlog-booted" ]; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&- && : >"$1/errorlog-booted"
  fi
}
if [ -n "${WINEPREFIX:-}" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (flock 9 && start_and_boot "$WINEPREFIX") 9>"$WINEPREFIX.lock" || exit 1
else
  wineserver -p </dev/null >/dev/null 2>&1
fi
[ $boot_only = 1 ] && exit 0

exec wine "$@"
