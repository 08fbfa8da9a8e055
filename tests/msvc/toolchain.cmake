# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds Windows programs the way Microsoft's tool chain does, with Debian's
# LLVM: clang-cl compiles for the MSVC ABI, lld-link links with its defaults
# (/SAFESEH on 32-bit among them), and the programs run on the Universal
# CRT. No Windows SDK is needed:
#   ERRORLOG_MSVC_ARCH   x64 or x86
#   ERRORLOG_MSVC_LIBS   folder with ucrtbase.lib and kernel32.lib, import
#                        libraries made from wine's DLLs (msvc_leg.sh)
#   ERRORLOG_WINE_PREFIX the wine prefix the programs run in
# The C runtime's headers are wine's (libwine-dev). Objects are compiled
# with /Zl, naming no default library (Microsoft's start-up libraries are
# not at hand; start.c stands in), and /GS-, needing no security cookie.
set(CMAKE_SYSTEM_NAME Windows)
if(ERRORLOG_MSVC_ARCH STREQUAL "x64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(triple x86_64-pc-windows-msvc)
  set(wine_arch win64)
elseif(ERRORLOG_MSVC_ARCH STREQUAL "x86")
  set(CMAKE_SYSTEM_PROCESSOR X86)
  set(triple i686-pc-windows-msvc)
  set(wine_arch win32)
else()
  message(FATAL_ERROR "ERRORLOG_MSVC_ARCH is '${ERRORLOG_MSVC_ARCH}': x64 or x86")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ERRORLOG_MSVC_ARCH ERRORLOG_MSVC_LIBS
    ERRORLOG_WINE_PREFIX)

find_program(ERRORLOG_CLANG_CL NAMES clang-cl clang-cl-16 clang-cl-15 clang-cl-14 REQUIRED)
find_program(ERRORLOG_LLD_LINK NAMES lld-link lld-link-16 lld-link-15 lld-link-14 REQUIRED)
find_program(ERRORLOG_LLVM_MT NAMES llvm-mt llvm-mt-16 llvm-mt-15 llvm-mt-14 REQUIRED)
set(CMAKE_C_COMPILER ${ERRORLOG_CLANG_CL})
set(CMAKE_CXX_COMPILER ${ERRORLOG_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_LINKER ${ERRORLOG_LLD_LINK})
set(CMAKE_MT ${ERRORLOG_LLVM_MT})

set(wine_include /usr/include/wine/wine)
set(flags "/Zl /GS- /D_UCRT -imsvc ${wine_include}/msvcrt -imsvc ${wine_include}/windows")
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_C_STANDARD_LIBRARIES "ucrtbase.lib kernel32.lib" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "ucrtbase.lib kernel32.lib" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "/LIBPATH:${ERRORLOG_MSVC_LIBS}")
# The compiler checks build no program: one needs start.c.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

get_filename_component(ERRORLOG_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ERRORLOG_WINE_RUN}
    --prefix ${ERRORLOG_WINE_PREFIX} --arch ${wine_arch})
