# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Compiles format_calls.c (as C or as C++) with format warnings as errors.
#   cmake -DCOMPILER=<cc> -DLANGUAGE=c|c++ -DINCLUDE_DIR=<dir> [-DFAULT=<macro>]
#         -P check_format.cmake
# Without FAULT the file must compile. With FAULT the compile must fail, and
# fail for the format: any other error would prove nothing about it.
cmake_minimum_required(VERSION 3.16)
foreach(required COMPILER LANGUAGE INCLUDE_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} must be given")
  endif()
endforeach()

set(command ${COMPILER} -x ${LANGUAGE} -fsyntax-only -Wall -Wextra -Werror=format
            -I${INCLUDE_DIR} ${CMAKE_CURRENT_LIST_DIR}/format_calls.c)
if(DEFINED FAULT)
  list(APPEND command -D${FAULT})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(NOT DEFINED FAULT)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "the correct calls do not compile cleanly:\n${out}")
  endif()
  return()
endif()
# GCC: [-Werror=format=], [-Werror=format-extra-args];
# Clang: [-Werror,-Wformat], [-Werror,-Wformat-extra-args].
if(status EQUAL 0)
  message(FATAL_ERROR "${FAULT}: the faulty call compiled\n${out}")
endif()
if(NOT out MATCHES "\\[-Werror[=,](-W)?format")
  message(FATAL_ERROR "${FAULT}: the compile failed, but not for the format:\n${out}")
endif()
