# Cross-builds the 32-bit errorlog.dll with mingw-w64 on Linux:
#
#   cmake -S . -B build-mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#         -DERRORLOG_BUILD_TESTS=OFF
#
# Only the DLL and its export table are checked for 32-bit Windows: there is
# no 32-bit wine here to run anything, so no 32-bit test is ever registered.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ERRORLOG_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
