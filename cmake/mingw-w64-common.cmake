# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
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

# The C runtime: the Universal CRT (ucrtbase, reached through the
# api-ms-win-crt-* DLLs) by default, the one every program built with /MD by
# Microsoft's compilers since 2015 uses, so that errorlog.dll shares standard
# output's buffer and the environment (TZ) with such a caller. Debian's
# mingw-w64 compilers link msvcrt.dll; the same compiler's specs with
# -lmsvcrt replaced by -lucrt and _UCRT defined (which selects the headers'
# UCRT declarations) link the import library mingw-w64 makes for the UCRT
# instead. Its start-up objects and libmingwex serve either runtime; the
# link of ucrt's import library provides the entry points they call.
# ERRORLOG_MINGW_CRT=msvcrt builds as the compilers do by default.
set(ERRORLOG_MINGW_CRT ucrt CACHE STRING "C runtime of the Windows build: ucrt or msvcrt")
set(errorlog_link_flags "-static")
if(ERRORLOG_MINGW_CRT STREQUAL "ucrt")
  execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpspecs
    OUTPUT_VARIABLE errorlog_specs RESULT_VARIABLE errorlog_specs_result)
  if(NOT errorlog_specs_result EQUAL 0 OR NOT errorlog_specs MATCHES "-lmsvcrt")
    message(FATAL_ERROR "${CMAKE_C_COMPILER} -dumpspecs gave no specs that link msvcrt, "
      "so they cannot be turned to the UCRT (ERRORLOG_MINGW_CRT=msvcrt builds without)")
  endif()
  string(REPLACE "-lmsvcrt" "-lucrt" errorlog_specs "${errorlog_specs}")
  string(REPLACE "*cpp:\n" "*cpp:\n-D_UCRT " errorlog_specs "${errorlog_specs}")
  set(errorlog_specs_file ${CMAKE_BINARY_DIR}/ucrt.specs)
  file(WRITE ${errorlog_specs_file} "${errorlog_specs}")
  set(CMAKE_C_FLAGS_INIT "-specs=${errorlog_specs_file}")
  set(CMAKE_CXX_FLAGS_INIT "-specs=${errorlog_specs_file}")
  if(ERRORLOG_MINGW_TRIPLE STREQUAL "x86_64-w64-mingw32")
    # Debian's static libwinpthread was compiled for msvcrt, whose 64-bit
    # _setjmp(buffer, frame) the UCRT exports as __intrinsic_setjmpex, with
    # the same arguments and jump buffer: mingw-w64's own setjmp.h maps the
    # one name to the other when _UCRT is defined, as a build of the library
    # for the UCRT would have.
    string(APPEND errorlog_link_flags " -Wl,--defsym,_setjmp=__intrinsic_setjmpex")
  endif()
elseif(NOT ERRORLOG_MINGW_CRT STREQUAL "msvcrt")
  message(FATAL_ERROR "ERRORLOG_MINGW_CRT is ${ERRORLOG_MINGW_CRT}: ucrt or msvcrt")
endif()

# The DLL and every program carry their own copy of the compiler's runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT "${errorlog_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${errorlog_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${errorlog_link_flags}")

# ctest and GoogleTest's discovery run every Windows program through wine,
# in a prefix of the build's own architecture (ERRORLOG_WINE_ARCH) inside the
# build folder.
get_filename_component(ERRORLOG_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ERRORLOG_WINE_RUN}
    --prefix ${CMAKE_BINARY_DIR}/wine-prefix --arch ${ERRORLOG_WINE_ARCH})
