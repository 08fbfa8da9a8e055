#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The i386 leg: 32-bit x86 Linux, built with the multilib compilers on this
# 64-bit host, which runs the programs itself:
#   1. the library, its tool and the whole test suite for i686
#      (cmake/linux-i386.cmake) in build-i386, the suite run through ctest;
#   2. the library alone for the i486, which has no lock-free 64-bit
#      atomics, as armel, mipsel, powerpc and riscv32 have none, in
#      build-i486.
#
# When the compilers cannot build a 32-bit program it says so, skips the
# leg and succeeds; ERRORLOG_REQUIRE_I386=1 turns the skip into a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
toolchain=cmake/linux-i386.cmake

skip() {
  if [[ ${ERRORLOG_REQUIRE_I386:-0} == 1 ]]; then
    echo "i386 leg required but cannot run: $*" >&2
    exit 1
  fi
  echo "i386 leg skipped: $*"
  exit 0
}

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <string>\nint main() { return std::string("x").size() == 1 ? 0 : 1; }\n' >"$probe/probe.cpp"
if ! g++ -m32 "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null || ! "$probe/probe"; then
  skip "g++ -m32 cannot build and run a program (packages gcc-multilib, g++-multilib)"
fi

cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=$toolchain -DERRORLOG_WERROR=ON >/dev/null
cmake --build build-i386 -j "$jobs"
ctest --test-dir build-i386 --output-on-failure -j "$jobs"

cmake -S . -B build-i486 -DCMAKE_TOOLCHAIN_FILE=$toolchain -DERRORLOG_WERROR=ON \
  "-DCMAKE_CXX_FLAGS=-m32 -march=i486" -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF \
  -DERRORLOG_BUILD_TOOLS=OFF -DERRORLOG_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-i486 -j "$jobs" --target errorlog
