# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds the library, its tool and the tests for 32-bit x86 Linux on a
# 64-bit x86 Linux host with the multilib compilers (Debian's gcc-multilib
# and g++-multilib), for the i386 leg (scripts/test-i386.sh):
#
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake
#
# The host runs the programs itself. GoogleTest is built from its sources
# (/usr/src/googletest), as for any other target than the host's; libraries
# are looked for only among the i386 ones.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
