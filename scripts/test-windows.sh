#!/usr/bin/env bash
# The Windows leg of the tests, on Linux:
#   1. cross-builds the 64-bit errorlog.dll, its import library and the tests
#      with mingw-w64 in build-mingw64, and checks that the DLL's export
#      table holds exactly the 15 functions, unmangled;
#   2. cross-builds the 32-bit errorlog.dll in build-mingw32 and checks that
#      its cdecl exports are undecorated as well (nothing 32-bit is run:
#      there is no 32-bit wine here, so no 32-bit test is registered);
#   3. runs the whole test suite under wine through ctest.
#
# When the cross compilers or wine are missing it says so, skips the leg and
# succeeds, unless ERRORLOG_REQUIRE_WINDOWS=1, when it fails instead.
# ERRORLOG_WINDOWS_JOBS sets the number of tests ctest runs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
ctest_jobs=${ERRORLOG_WINDOWS_JOBS:-$jobs}

skip() {
  if [[ ${ERRORLOG_REQUIRE_WINDOWS:-0} == 1 ]]; then
    echo "Windows leg required but cannot run: $*" >&2
    exit 1
  fi
  echo "Windows leg skipped: $*"
  exit 0
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-objdump \
            i686-w64-mingw32-g++-posix i686-w64-mingw32-gcc-posix i686-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (packages g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done
for tool in wine wineserver; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (package wine64)"
done

# The exports every errorlog.dll must have, and nothing else.
expected_exports=$(sort <<'EOF'
createErrorHandler
destroyErrorHandler
formVESKErrorCode
getErrorDescription
getVESKErrorAsc
getVESKErrorAscq
getVESKErrorDescription
getVESKErrorSenseKey
getVESKErrorStatus
isVESKErrorCode
logDataMsg
logErrMsg
logInfoMsg
logSysErrMsg
modifyErrorHandler
EOF
)

# The names in the export table of a DLL, one a line, sorted.
export_names() {  # objdump dll
  "$1" -p "$2" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    table && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ { print $NF; next }
    table { table = 0 }' | sort
}

check_exports() {  # objdump dll
  local names
  names=$(export_names "$1" "$2")
  if [[ $names != "$expected_exports" ]]; then
    echo "export table of $2 differs from the 15 functions:" >&2
    diff <(echo "$expected_exports") <(echo "$names") >&2 || true
    exit 1
  fi
  echo "export table of $2: the 15 functions, undecorated"
}

echo "=== 64-bit errorlog.dll and tests (build-mingw64)"
cmake -S . -B build-mingw64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DERRORLOG_WERROR=ON >/dev/null
cmake --build build-mingw64 -j "$jobs"
check_exports x86_64-w64-mingw32-objdump build-mingw64/bin/errorlog.dll

echo "=== 32-bit errorlog.dll (build-mingw32, built and checked, not run)"
cmake -S . -B build-mingw32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DERRORLOG_WERROR=ON -DERRORLOG_BUILD_TESTS=OFF >/dev/null
cmake --build build-mingw32 -j "$jobs"
check_exports i686-w64-mingw32-objdump build-mingw32/bin/errorlog.dll

echo "=== the tests under wine"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine's background processes keep the standard streams of whoever starts
# them; started here on /dev/null, they never hold ctest's pipes open. A
# server that is running already makes wineserver -p fail (status 2), which
# is fine: wineboot below fails if there is no usable server at all.
wineserver -p </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1 || { echo "wineboot failed: wine cannot start its prefix" >&2; exit 1; }
ctest --test-dir build-mingw64 --output-on-failure -j "$ctest_jobs"
