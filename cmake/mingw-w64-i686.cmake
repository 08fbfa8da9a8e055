# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Cross-builds the 32-bit errorlog.dll, its import library and the test
# programs with mingw-w64 on Linux:
#
#   cmake -S . -B build-mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# The tests run under 32-bit wine (Debian's wine32:i386) in a win32 prefix of
# their own; see mingw-w64-x86_64.cmake for the compilers and the runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ERRORLOG_MINGW_TRIPLE i686-w64-mingw32)
set(ERRORLOG_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
