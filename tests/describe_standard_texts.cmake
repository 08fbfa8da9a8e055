# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The standard texts of a build that has them as a table (Windows): the
# tool's meaning line of every pair of a standard ASC must be the one that
# libsgutils2 itself gives on the build machine, as standard_texts_generate
# wrote them.
#   cmake -DTOOL=<program> [-DEMULATOR=<runner>] -DANSWERS=<file> -DWORK=<dir>
#         -P describe_standard_texts.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${ANSWERS} answers)
# One firmware error code a pair, status 0x00: 0x40<asc><ascq>00.
string(REGEX REPLACE "    asc 0x(..) ascq 0x(..): [^\n]*" "0x40\\1\\200" codes "${answers}")
file(WRITE ${WORK}/codes "${codes}")
execute_process(COMMAND ${EMULATOR} ${TOOL} - INPUT_FILE ${WORK}/codes OUTPUT_FILE ${WORK}/out
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "errorlog-describe failed (${status}): ${err}")
endif()
# The lines as lists: texts hold ';', CMake's list separator.
function(lines_of file variable)
  file(READ ${file} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  list(FILTER text INCLUDE REGEX "^    asc ")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
lines_of(${WORK}/out lines)
lines_of(${ANSWERS} expected)
list(LENGTH expected pairs)
if(NOT "${lines}" STREQUAL "${expected}")
  # The first line that differs, found by halves: a list this long is
  # slow to walk line by line.
  list(LENGTH lines got)
  set(low 0)
  set(high ${pairs})
  if(got LESS pairs)
    set(high ${got})
  endif()
  while(high GREATER low)
    math(EXPR middle "(${low} + ${high} + 1) / 2")
    list(SUBLIST lines 0 ${middle} got_part)
    list(SUBLIST expected 0 ${middle} want_part)
    if("${got_part}" STREQUAL "${want_part}")
      set(low ${middle})
    else()
      math(EXPR high "${middle} - 1")
    endif()
  endwhile()
  set(line "(none)")
  set(want "(none)")
  if(low LESS got)
    list(GET lines ${low} line)
  endif()
  if(low LESS pairs)
    list(GET expected ${low} want)
  endif()
  string(REPLACE "<semicolon>" ";" line "${line}")
  string(REPLACE "<semicolon>" ";" want "${want}")
  message(FATAL_ERROR "${got} meaning lines for ${pairs} pairs; line ${low} is\n${line}\n"
    "where libsgutils2 gives\n${want}")
endif()
message(STATUS "${pairs} pairs as libsgutils2 gives them")
file(REMOVE_RECURSE ${WORK})
