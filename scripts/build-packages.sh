#!/usr/bin/env bash
# Builds the Debian packages liberrorlog1, liberrorlog-dev and errorlog-tools
# (cmake/errorlogPackaging.cmake) as Debian builds its own: for the prefix
# /usr, with the compiler and linker flags of dpkg-buildflags (hardening
# included), and with CPack; the packages land in BUILD_DIR/packages.
#
#   scripts/build-packages.sh [BUILD_DIR [CMAKE_ARGUMENT...]]
#
# BUILD_DIR is build-deb unless given; further arguments go to the configure
# step. Needs dpkg-dev (dpkg-buildflags, dpkg-shlibdeps) and file.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build-deb}
[[ $# -gt 0 ]] && shift

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS: the preprocessor's flags go with the compilers'.
cppflags=$(flags CPPFLAGS)
# Build type None: only the flags above, as debhelper builds CMake projects.
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF -DERRORLOG_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_C_FLAGS=$(flags CFLAGS) $cppflags" "-DCMAKE_CXX_FLAGS=$(flags CXXFLAGS) $cppflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(flags LDFLAGS)" \
  "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build_dir"/packages/*.deb
(cd "$build_dir" && cpack -G DEB)
