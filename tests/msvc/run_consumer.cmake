# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Runs one consumer check under wine (see CMakeLists.txt):
#   cmake -DEMULATOR=<wine runner;args> -DPROGRAM=<exe> -DCHECK=Lines|Order|Zone
#         -DWORK=<fresh folder> -P run_consumer.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)  # run(<result var> <stdout: FILE path | VARIABLE var> args...)
  cmake_parse_arguments(arg "" "RESULT;OUTPUT_FILE;OUTPUT_VARIABLE" "ARGS" ${ARGN})
  if(arg_OUTPUT_FILE)
    execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${arg_ARGS} RESULT_VARIABLE result
                    OUTPUT_FILE ${arg_OUTPUT_FILE} ERROR_VARIABLE errors)
  else()
    execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${arg_ARGS} RESULT_VARIABLE result
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${arg_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${arg_ARGS} failed (${result}):\n${errors}")
  endif()
endfunction()

if(CHECK STREQUAL "Lines")
  # The console, a file here, takes the same bytes as the log file: CR LF
  # line ends from the runtime's text mode, and nothing else.
  run(OUTPUT_FILE ${WORK}/console.txt ARGS lines Z:${WORK}/lines.log)
  file(READ ${WORK}/console.txt console HEX)
  file(READ ${WORK}/lines.log logged HEX)
  if(NOT console STREQUAL logged)
    file(READ ${WORK}/console.txt console)
    message(FATAL_ERROR "the console's lines differ from the file's:\n${console}")
  endif()
elseif(CHECK STREQUAL "Order")
  set(expected
    "1 printed by the program before createErrorHandler"
    "Error Log started"
    "2 written by the library"
    "3 printed by the program after the line")
  run(OUTPUT_FILE ${WORK}/console.txt ARGS order)
  file(READ ${WORK}/console.txt to_file)
  run(OUTPUT_VARIABLE to_pipe ARGS order)
  foreach(kind to_file to_pipe)
    # Each line's text, without the prefix and the line end.
    string(REPLACE "\r" "" texts "${${kind}}")
    string(REGEX REPLACE "[0-9/]+ [0-9:]+ \\[ORDER:[0-9]+:[0-9]+\\] " "" texts "${texts}")
    string(REGEX REPLACE "\n$" "" texts "${texts}")
    string(REPLACE "\n" ";" texts "${texts}")
    if(NOT texts STREQUAL expected)
      message(FATAL_ERROR "standard output ${kind}: out of order:\n${${kind}}")
    endif()
  endforeach()
elseif(CHECK STREQUAL "Zone")
  run(OUTPUT_FILE ${WORK}/console.txt ARGS zone Z:${WORK}/zone.log)
else()
  message(FATAL_ERROR "CHECK is '${CHECK}'")
endif()
