# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# ERRORLOG_FUZZ builds the libFuzzer targets of fuzz/ (clang only; see
# scripts/fuzz.sh). The whole tree is then compiled with the fuzzer's
# coverage instrumentation and AddressSanitizer with UndefinedBehaviorSanitizer,
# without recovery, so a finding in the library itself stops the run. Build
# the targets alone (errorlog_fuzzers): the shared library cannot link with
# these flags.
option(ERRORLOG_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ERRORLOG_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "ERRORLOG_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++); "
                    "the fuzz targets are not built")
  elseif(NOT ERRORLOG_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ERRORLOG_FUZZ brings its own sanitizers; leave ERRORLOG_SANITIZE empty")
  else()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${PROJECT_BINARY_DIR}/fuzz)
  endif()
endif()
