#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The Windows leg of the tests, on Linux, for both architectures:
#   1. cross-builds errorlog.dll, its import library and the tests with
#      mingw-w64, 64-bit in build-mingw64 and 32-bit in build-mingw32, and
#      checks that each DLL's export table holds exactly the 15 functions,
#      unmangled and undecorated;
#   2. makes a fresh wine prefix for each (build-mingw64/wine-prefix, win64;
#      build-mingw32/wine-prefix, win32);
#   3. runs the whole test suite under wine through ctest, 64-bit then
#      32-bit;
#   4. packs each build's Windows archive (errorlog-<version>-win64.zip,
#      -win32.zip) with CPack, checks its files (each listed once, every
#      relative link of its README reaching one of them, the licence, the
#      tool's manual as text, the DLL's debuglink), unpacks it and builds the
#      programs of tests/msvc against it as Microsoft's tool chain would
#      (clang-cl, lld-link, the Universal CRT; build-msvc64, build-msvc32),
#      and runs their tests under wine in the same prefix;
# and reports how long each part took.
#
# When the cross compilers or wine are missing it says so, skips the leg and
# succeeds; when only 32-bit wine is missing (Debian's wine32:i386) it says
# so, runs the 64-bit suite and skips the 32-bit one. ERRORLOG_REQUIRE_WINDOWS=1
# turns every such skip into a failure. ERRORLOG_WINDOWS_JOBS sets the number
# of tests ctest runs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
ctest_jobs=${ERRORLOG_WINDOWS_JOBS:-$jobs}

required() { [[ ${ERRORLOG_REQUIRE_WINDOWS:-0} == 1 ]]; }

skip() {
  if required; then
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
for tool in llvm-dlltool:llvm gendef:mingw-w64-tools cpack:cmake; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || skip "${tool%%:*} not found (package ${tool#*:})"
done
clang_cl=$(command -v clang-cl clang-cl-16 clang-cl-15 clang-cl-14 2>/dev/null | head -n 1)
lld_link=$(command -v lld-link lld-link-16 lld-link-15 lld-link-14 2>/dev/null | head -n 1)
[[ -n $clang_cl ]] || skip "clang-cl not found (packages clang, clang-tools-14)"
[[ -n $lld_link ]] || skip "lld-link not found (package lld)"
[[ -f /usr/include/wine/wine/msvcrt/stdio.h ]] ||
  skip "wine's C runtime headers not found (package libwine-dev)"

# The exports every errorlog.dll must have, and nothing else: those its
# module definition file names.
expected_exports=$(awk '/^EXPORTS/ { names = 1; next } names && NF { print $1 }' errorlog/errorlog.def | sort)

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
    echo "export table of $2 differs from errorlog/errorlog.def:" >&2
    diff <(echo "$expected_exports") <(echo "$names") >&2 || true
    exit 1
  fi
  echo "export table of $2: the functions of errorlog.def, undecorated"
}

build() {  # build-dir toolchain objdump
  # --fresh: the toolchain file's flags (the C runtime) take effect only
  # in a new cache.
  cmake --fresh -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" -DERRORLOG_WERROR=ON >/dev/null
  cmake --build "$1" -j "$jobs"
  check_exports "$3" "$1/bin/errorlog.dll"
}

# Each build folder's prefix, and the end of its server (which -p keeps
# running): a prefix's server is stopped before its folder is removed, and
# when the leg ends, so none lingers.
prefix_of() { echo "$root/$1/wine-prefix"; }
stop_server() {  # build-dir
  if [[ -d $(prefix_of "$1") ]]; then
    WINEPREFIX=$(prefix_of "$1") wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
}
trap 'stop_server build-mingw64; stop_server build-mingw32' EXIT

fresh_prefix() {  # build-dir arch
  stop_server "$1"
  rm -rf "$(prefix_of "$1")" "$(prefix_of "$1").lock"
  scripts/wine-run.sh --prefix "$(prefix_of "$1")" --arch "$2" --boot
}

# A failing suite fails the leg once both architectures have run.
failed=()
# A test that fails is run once more before it counts: now and then wine
# itself ends a test program with a crash on its way out, after every one
# of its checks has passed (seen once under 32-bit wine with 15 programs at
# once, and not again in 80 runs of the same test). A test that fails
# twice fails the leg.
run_suite() {  # build-dir architecture
  ctest --test-dir "$1" --output-on-failure -j "$ctest_jobs" --repeat until-pass:2 ||
    failed+=("$2")
}

# The files of the Windows archive, below its top folder: besides these,
# every page of docs/.
expected_archive=$( (cat <<'EOF'
CHANGELOG.md
LICENSE
README.md
bin/errorlog-describe.exe
bin/errorlog.dll
bin/errorlog.dll.debug
docs/errorlog-describe.txt
docs/libsgutils2-licence.txt
include/errorlog.h
include/errorlog.hpp
lib/cmake/errorlog/errorlogConfig.cmake
lib/cmake/errorlog/errorlogConfigVersion.cmake
lib/cmake/errorlog/errorlogTargets-relwithdebinfo.cmake
lib/cmake/errorlog/errorlogTargets.cmake
lib/errorlog.def
lib/errorlog.lib
lib/pkgconfig/errorlog.pc
EOF
ls docs/*.md) | LC_ALL=C sort)

# What the unpacked archive must be on its own: every relative link of its
# README reaches a file in it; the licence is the tree's; the tool's manual
# is plain text; the DLL carries no DWARF of its own but a debuglink to
# errorlog.dll.debug, through which objdump finds the library's sources.
check_archive_contents() {  # top objdump
  local link target problems=()
  while IFS= read -r link; do
    target=${link%%#*}
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    [[ -f $1/$target ]] || problems+=("README.md links to $link, which the archive lacks")
  done < <(grep -o '](\([^)]*\))' "$1/README.md" | sed 's/^](\(.*\))$/\1/' | sort -u)
  cmp -s "$1/LICENSE" LICENSE || problems+=("LICENSE is not the tree's")
  grep -q '^ERRORLOG-DESCRIBE(1)' "$1/docs/errorlog-describe.txt" &&
    ! grep -q $'\b' "$1/docs/errorlog-describe.txt" ||
    problems+=("docs/errorlog-describe.txt is not the manual as plain text")
  # objdump's output is read whole before it is searched: grep -q leaving
  # early would end objdump with SIGPIPE, which pipefail takes for a failure.
  local headers dwarf
  headers=$("$2" -h "$1/bin/errorlog.dll") || true
  dwarf=$("$2" --dwarf=follow-links --dwarf=info "$1/bin/errorlog.dll" 2>/dev/null) || true
  grep -q ' \.gnu_debuglink ' <<<"$headers" ||
    problems+=("bin/errorlog.dll has no debuglink")
  ! grep -q ' \.debug_info ' <<<"$headers" ||
    problems+=("bin/errorlog.dll keeps its debug information")
  grep -q 'handles\.cpp' <<<"$dwarf" ||
    problems+=("the debuglink of bin/errorlog.dll leads to no debug information of the library")
  if [[ ${#problems[@]} -gt 0 ]]; then
    printf '%s\n' "${problems[@]}" >&2
    return 1
  fi
}

# Packs, checks and unpacks a build's archive into <msvc-dir>/archive and
# prints the unpacked top folder.
unpack_archive() {  # build-dir msvc-dir win64|win32 objdump
  local version zip top names repeated
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
  zip=$1/errorlog-$version-$3.zip
  rm -f "$zip"
  (cd "$1" && cpack -G ZIP >/dev/null) || { echo "cpack failed in $1" >&2; return 1; }
  repeated=$(cmake -E tar tf "$zip" | sort | uniq -d)
  if [[ -n $repeated ]]; then
    echo "$zip lists these more than once:" >&2
    echo "$repeated" >&2
    return 1
  fi
  top=$root/$2/archive/errorlog-$version-$3
  rm -rf "$2/archive"
  mkdir -p "$2/archive"
  (cd "$2/archive" && cmake -E tar xf "$root/$zip") || return 1
  names=$(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  if [[ $names != "$expected_archive" ]]; then
    echo "$zip holds other files than expected:" >&2
    diff <(echo "$expected_archive") <(echo "$names") >&2 || true
    return 1
  fi
  check_archive_contents "$top" "$4" || { echo "in $zip" >&2; return 1; }
  echo "$top"
}

# Import libraries for lld-link: of wine's ucrtbase.dll, made as for any
# DLL that comes without one (gendef lists its exports, llvm-dlltool writes
# the library; on 32-bit -k imports the few stdcall functions by their plain
# names), and of the three kernel32.dll functions the programs call, from
# their documented stdcall signatures.
wine_import_libraries() {  # msvc-dir x64|x86
  local dll machine at0='' at4='' kill=()
  if [[ $2 == x64 ]]; then
    dll=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/ucrtbase.dll
    machine=i386:x86-64
  else
    dll=/usr/lib/i386-linux-gnu/wine/i386-windows/ucrtbase.dll
    machine=i386
    at0=@0 at4=@4 kill=(-k)
  fi
  [[ -f $dll ]] || { echo "wine's $dll not found" >&2; return 1; }
  mkdir -p "$1/libs"
  gendef - "$dll" >"$1/libs/ucrtbase.def" 2>/dev/null
  printf 'LIBRARY kernel32.dll\nEXPORTS\n%s\n' "GetCurrentProcessId$at0" \
    "GetCurrentThreadId$at0" "SetLastError$at4" >"$1/libs/kernel32.def"
  for lib in ucrtbase kernel32; do
    llvm-dlltool -m "$machine" "${kill[@]}" -d "$1/libs/$lib.def" -D "$lib.dll" \
      -l "$1/libs/$lib.lib" || return 1
  done
}

# The MSVC-ABI programs of tests/msvc, built against the unpacked archive
# and run in the mingw build's prefix.
run_msvc_consumers() {  # mingw-build-dir msvc-dir win64|win32 x64|x86 architecture objdump
  local top
  top=$(unpack_archive "$1" "$2" "$3" "$6") &&
    wine_import_libraries "$2" "$4" &&
    cmake --fresh -S tests/msvc -B "$2" -DCMAKE_TOOLCHAIN_FILE="$root/tests/msvc/toolchain.cmake" \
      -DERRORLOG_MSVC_ARCH="$4" -DERRORLOG_MSVC_LIBS="$root/$2/libs" \
      -DERRORLOG_WINE_PREFIX="$(prefix_of "$1")" -DCMAKE_PREFIX_PATH="$top" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$2" -j "$jobs" &&
    ctest --test-dir "$2" --output-on-failure -j "$ctest_jobs" ||
    failed+=("$5 MSVC-ABI programs")
}

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
times=()

echo "=== 64-bit: errorlog.dll and tests (build-mingw64)"
start=$SECONDS
build build-mingw64 mingw-w64-x86_64.cmake x86_64-w64-mingw32-objdump
built=$SECONDS
fresh_prefix build-mingw64 win64 || { echo "wineboot failed: wine cannot make a 64-bit prefix" >&2; exit 1; }
echo "=== 64-bit: the tests under wine"
run_suite build-mingw64 64-bit
tested=$SECONDS
echo "=== 64-bit: the archive and the MSVC-ABI programs (build-msvc64)"
run_msvc_consumers build-mingw64 build-msvc64 win64 x64 64-bit x86_64-w64-mingw32-objdump
times+=("64-bit: build $((built - start)) s, prefix and tests $((tested - built)) s, archive and MSVC-ABI programs $((SECONDS - tested)) s")

echo "=== 32-bit: errorlog.dll and tests (build-mingw32)"
start=$SECONDS
build build-mingw32 mingw-w64-i686.cmake i686-w64-mingw32-objdump
built=$SECONDS
if fresh_prefix build-mingw32 win32; then
  echo "=== 32-bit: the tests under wine"
  run_suite build-mingw32 32-bit
  tested=$SECONDS
  echo "=== 32-bit: the archive and the MSVC-ABI programs (build-msvc32)"
  run_msvc_consumers build-mingw32 build-msvc32 win32 x86 32-bit i686-w64-mingw32-objdump
  times+=("32-bit: build $((built - start)) s, prefix and tests $((tested - built)) s, archive and MSVC-ABI programs $((SECONDS - tested)) s")
else
  missing="32-bit wine is missing: wine cannot make a 32-bit (win32) prefix, so the 32-bit tests cannot run (Debian: dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386)"
  if required; then
    echo "Windows leg required but cannot run: $missing" >&2
    exit 1
  fi
  echo "32-bit tests skipped: $missing"
  times+=("32-bit: build $((built - start)) s, tests skipped (no 32-bit wine)")
fi

echo "=== Windows leg times"
printf '%s\n' "${times[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Windows leg failed: tests failed under wine (${failed[*]})" >&2
  exit 1
fi
