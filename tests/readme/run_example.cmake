# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Runs one README example in a fresh folder and compares its console and
# its raidctl.log with the lines the README shows, time stamps, process and
# thread ids aside, and line ends read as LF.
#   cmake -DPROGRAM=<program> [-DEMULATOR=<runner>] -DEXPECTED=<lines> -DWORK=<folder>
#         -P run_example.cmake
cmake_minimum_required(VERSION 3.16)
foreach(required PROGRAM EXPECTED WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} must be given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE console ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status}):\n${console}\n${errors}")
endif()

# The README's lines carry an example prefix; each real line its own.
set(stamp "[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]")
function(normalized text out)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REGEX REPLACE "${stamp} \\[([^]:]*):[0-9]+:[0-9]+\\]" "<time> [\\1:<pid>:<tid>]" text
         "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${EXPECTED} expected)
normalized("${expected}" expected)
normalized("${console}" console)
if(NOT EXISTS ${WORK}/raidctl.log)
  message(FATAL_ERROR "${PROGRAM} wrote no raidctl.log")
endif()
file(READ ${WORK}/raidctl.log logged)
normalized("${logged}" logged)
foreach(channel console logged)
  if(NOT "${${channel}}" STREQUAL "${expected}")
    message(FATAL_ERROR "${channel}:\n${${channel}}\nbut the README shows:\n${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
