# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Runs path_consumer under wine in a fresh folder and checks the name of the
# file it made, as bytes: NAME_HEX. The Unix locale is C.UTF-8, so that wine
# stores every name in UTF-8 and gives programs its default ANSI code page,
# 1252.
#   cmake -DEMULATOR=<wine runner;args> -DPROGRAM=<exe> -DWORK=<folder>
#         -DNAME_HEX=<hex> -P run_path_consumer.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${EMULATOR} ${PROGRAM}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${result}):\n${output}\n${errors}")
endif()
file(GLOB made RELATIVE ${WORK} ${WORK}/*)
set(names "")
foreach(name IN LISTS made)
  string(HEX "${name}" hex)
  list(APPEND names ${hex})
endforeach()
if(NOT names STREQUAL NAME_HEX)
  message(FATAL_ERROR "${PROGRAM} made the files ${made} (${names}), not ${NAME_HEX}")
endif()
file(REMOVE_RECURSE ${WORK})
