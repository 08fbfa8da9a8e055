# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Cross-builds errorlog.dll, its import library and the test programs for
# 64-bit Windows with mingw-w64 on Linux:
#
#   cmake -S . -B build-mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix-thread flavour of the compilers is required: the win32 flavour
# has no std::mutex or std::thread, which GoogleTest and the tests use.
# Everything is linked statically, so no runtime DLL of the compiler
# (libgcc_s, libstdc++, libwinpthread) is needed beside the programs; under
# wine a missing DLL fails silently with exit code 53.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ERRORLOG_MINGW_TRIPLE x86_64-w64-mingw32)
set(ERRORLOG_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
