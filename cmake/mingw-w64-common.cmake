# Shared part of the mingw-w64 toolchain files; ERRORLOG_MINGW_TRIPLE names
# the target (x86_64-w64-mingw32 or i686-w64-mingw32), ERRORLOG_WINE_ARCH the
# wine prefix it runs in (win64 or win32).
set(CMAKE_C_COMPILER ${ERRORLOG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ERRORLOG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ERRORLOG_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ERRORLOG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The DLL and every program carry their own copy of the compiler's runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# ctest and GoogleTest's discovery run every Windows program through wine,
# in a prefix of the build's own architecture (ERRORLOG_WINE_ARCH) inside the
# build folder.
get_filename_component(ERRORLOG_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ERRORLOG_WINE_RUN}
    --prefix ${CMAKE_BINARY_DIR}/wine-prefix --arch ${ERRORLOG_WINE_ARCH})
