# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Shared by the tests that build errorlog and callers' programs in a work
# folder of their own (run with cmake -P). Expects WORK_ROOT and LIBDIR.
# The work folder is kept when a test fails.
cmake_minimum_required(VERSION 3.16)

# A fresh work folder ${WORK_ROOT}/<name>-<random>, set as `work` in the
# caller's scope; `prefix` (where callers find errorlog) starts out in it.
macro(make_work_folder name)
  string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
  set(work ${WORK_ROOT}/${name}-${tag})
  set(prefix ${work}/prefix)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
endmacro()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}\n(work folder kept: ${work})")
endfunction()

# Runs a command without the caller's library search paths, so programs find
# errorlog only where they were told to; fails unless it succeeds.
function(run what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT;WORKING_DIRECTORY" "COMMAND")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${work})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=PKG_CONFIG_PATH
            PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig ${arg_COMMAND}
    WORKING_DIRECTORY ${arg_WORKING_DIRECTORY}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN arg_COMMAND " " shown)
    fail("${what} failed (${status}): ${shown}\n${out}\n${err}")
  endif()
  if(arg_OUTPUT)
    set(${arg_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# The console of a consumer: the start line and the error line, each with
# time, name, process and thread; its log file holds the same two lines.
function(check_consumer_output what output)
  file(READ ${work}/consumer.log logged)
  file(REMOVE ${work}/consumer.log)
  if(NOT logged STREQUAL output)
    fail("${what} logged to its file:\n${logged}\nbut to its console:\n${output}")
  endif()
  set(head "[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] \\[CONSUMER:[0-9]+:[0-9]+\\] ")
  set(expected "^${head}Error Log started\n${head}ERR create logical drive 3 failed - \\(0x45845e02\\) invalid RAID level\n$")
  if(NOT output MATCHES "${expected}")
    fail("${what} wrote:\n${output}")
  endif()
endfunction()

# Configures and builds errorlog's sources (ERRORLOG_SOURCE_DIR) afresh in
# ${work}/<name>, the library and the tool alone, with the compilers and
# generator of the tree under test and the further cache arguments given.
function(build_errorlog name)
  run("configure of errorlog (${name})"
      COMMAND ${CMAKE_COMMAND} -S ${ERRORLOG_SOURCE_DIR} -B ${work}/${name} -G ${GENERATOR}
              -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
              -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF
              -DERRORLOG_BUILD_BENCHMARKS=OFF ${ARGN})
  run("build of errorlog (${name})"
      COMMAND ${CMAKE_COMMAND} --build ${work}/${name} --parallel 4)
endfunction()
