#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds and runs every test of the project:
#   0. installs what is missing of every leg's packages (scripts/packages.txt;
#      see scripts/packages.sh), or stops naming them where it cannot; then
#      checks that every C and C++ source is as .clang-format writes it
#      (scripts/check-format.sh);
#   1. the native build (warnings are errors) with its whole suite, the
#      Debian packages' test (install.DebianPackages) among it, the rsyslog
#      collection tests after the rest; then the library and errorlog-describe
#      built in Release (-O3) with Debian's hardening flags, warnings as
#      errors, by g++ and by clang++, as users and distributions build them;
#   2. the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer,
#      the collection tests again after the rest;
#   3. the concurrency tests under ThreadSanitizer;
#   4. the libFuzzer targets, ERRORLOG_FUZZ_SECONDS (60) each (scripts/fuzz.sh);
#   5. the i386 leg: the library and the suite built for 32-bit x86 Linux
#      and run on this host;
#   6. the Windows leg: both DLLs cross-built, the suite run under wine.
# Any failing step fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

. scripts/packages.sh
ensure_packages test-all.sh
# Every leg's packages are installed now, so a leg that finds its tools
# missing is broken, not skipped: each leg's ERRORLOG_REQUIRE_* is 1 unless
# the caller set it. The legs' own scripts, run alone, still skip.
export ERRORLOG_REQUIRE_WINDOWS=${ERRORLOG_REQUIRE_WINDOWS:-1}
export ERRORLOG_REQUIRE_FUZZ=${ERRORLOG_REQUIRE_FUZZ:-1}
export ERRORLOG_REQUIRE_COLLECTION=${ERRORLOG_REQUIRE_COLLECTION:-1}
export ERRORLOG_REQUIRE_DEB=${ERRORLOG_REQUIRE_DEB:-1}
export ERRORLOG_REQUIRE_I386=${ERRORLOG_REQUIRE_I386:-1}
export ERRORLOG_REQUIRE_LNAV=${ERRORLOG_REQUIRE_LNAV:-1}

step() { printf '\n=== %s\n' "$*"; }

run_suite() {  # build-dir ctest-args... -- cmake-args...
  local dir=$1; shift
  local ctest_args=()
  while [[ $# -gt 0 && $1 != -- ]]; do ctest_args+=("$1"); shift; done
  [[ ${1:-} == -- ]] && shift
  cmake -S . -B "$dir" -DERRORLOG_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_args[@]}"
}

# The rsyslog collection tests run their daemons against timeouts (a
# collector that answers nothing for 10 s is taken for gone), so they run
# after the rest of each suite, a few at a time, not beside a machine full
# of other tests.
collection_tests() {  # build-dir
  ctest --test-dir "$1" --output-on-failure -j 4 -L collection
}

# The library and its tool as users build them (Release, -O3) and as
# distributions do (their hardening flags on top, _FORTIFY_SOURCE among
# them): the optimiser's warnings (-Wstringop-overflow, unused results)
# appear only there.
release_build() {  # c-compiler c++-compiler
  local dir=build-release-$1 cppflags cflags cxxflags ldflags
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  cflags=$(dpkg-buildflags --get CFLAGS) cxxflags=$(dpkg-buildflags --get CXXFLAGS)
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  unset DEB_BUILD_MAINT_OPTIONS
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DERRORLOG_WERROR=ON \
    -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF -DERRORLOG_BUILD_BENCHMARKS=OFF \
    "-DCMAKE_C_COMPILER=$1" "-DCMAKE_CXX_COMPILER=$2" \
    "-DCMAKE_C_FLAGS=$cflags $cppflags" "-DCMAKE_CXX_FLAGS=$cxxflags $cppflags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" >/dev/null
  cmake --build "$dir" -j "$jobs" --target errorlog errorlog-describe
}

step "format (clang-format, .clang-format)"
bash scripts/check-format.sh

step "native build and tests"
run_suite build -LE collection
collection_tests build

step "Release builds, warnings as errors (g++, clang++)"
release_build gcc g++
release_build clang clang++

step "AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_suite build-asan -LE collection -- -DERRORLOG_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
collection_tests build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS

step "ThreadSanitizer (concurrency tests)"
TSAN_OPTIONS=halt_on_error=1 run_suite build-tsan -L concurrency -- -DERRORLOG_SANITIZE=thread

step "fuzz targets (libFuzzer, ${ERRORLOG_FUZZ_SECONDS:-60} s each)"
bash scripts/fuzz.sh "${ERRORLOG_FUZZ_SECONDS:-60}"

step "i386 leg"
bash scripts/test-i386.sh

step "Windows leg"
bash scripts/test-windows.sh

step "all tests passed"
