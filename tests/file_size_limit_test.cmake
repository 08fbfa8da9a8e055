# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# A Windows program under wine whose file-size limit falls inside its lines:
# the log file keeps only whole lines (a data message whole or not at all),
# and the lines written once the limit is gone arrive whole after them. And
# a data message whose first block the limit refuses while its last, shorter
# block would fit: no block of it may follow.
#   cmake -DEMULATOR=<wine runner> -DCHILD=<errorlog_child.exe> -DWORK=<dir>
#         -P file_size_limit_test.cmake
# The limit is the host's (ulimit -f, with SIGXFSZ ignored), which the
# program's own process inherits; wine's server and background processes
# are started first (the runner's --boot), outside the limit, so they never
# run under it. EMULATOR is the runner with its arguments, a list.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(log ${WORK}/limit.log)
execute_process(COMMAND ${EMULATOR} --boot RESULT_VARIABLE booted
                INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
if(NOT booted EQUAL 0)
  message(FATAL_ERROR "wine could not start its prefix (${booted})")
endif()

foreach(limit_kib 2 3 5)
  file(REMOVE ${log})
  execute_process(
    COMMAND bash -c "trap '' XFSZ; ulimit -f ${limit_kib}; exec \"$@\"" limited
            ${EMULATOR} ${CHILD} lines Z:${log} 0 60
    RESULT_VARIABLE limited)
  execute_process(COMMAND ${EMULATOR} ${CHILD} lines Z:${log} 60 3 RESULT_VARIABLE unlimited)
  if(NOT limited EQUAL 0 OR NOT unlimited EQUAL 0)
    message(FATAL_ERROR "limit ${limit_kib} KiB: the writers failed (${limited}, ${unlimited})")
  endif()

  file(READ ${log} content)
  string(REPLACE "\r" "" content "${content}")
  if(NOT content MATCHES "\n$")
    message(FATAL_ERROR "limit ${limit_kib} KiB: the file ends inside a line")
  endif()
  string(REGEX REPLACE "\n$" "" content "${content}")
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(stamp "[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]")
  set(dumps_due 0)
  set(messages "")
  foreach(line IN LISTS lines)
    if(dumps_due GREATER 0)
      if(NOT line MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:( [0-9a-f][0-9a-f])+$")
        message(FATAL_ERROR "limit ${limit_kib} KiB: data message cut short before: ${line}")
      endif()
      math(EXPR dumps_due "${dumps_due} - 1")
    elseif(line MATCHES "^${stamp} \\[LINES:[0-9]+:[0-9]+\\] (.*)$")
      set(text "${CMAKE_MATCH_1}")
      if(text MATCHES "^n([0-9]+) ")
        list(APPEND messages ${CMAKE_MATCH_1})
      endif()
      if(text MATCHES "\\(DATA length 48\\)$")
        set(dumps_due 3)
      endif()
    else()
      message(FATAL_ERROR "limit ${limit_kib} KiB: torn line: ${line}")
    endif()
  endforeach()
  if(dumps_due GREATER 0)
    message(FATAL_ERROR "limit ${limit_kib} KiB: the file ends inside a data message")
  endif()
  list(LENGTH messages count)
  list(SUBLIST messages 0 -1 all)
  math(EXPR before "${count} - 3")
  list(SUBLIST messages ${before} 3 after)
  if(NOT after STREQUAL "60;61;62" OR count GREATER 50)
    message(FATAL_ERROR "limit ${limit_kib} KiB: lines ${messages}: expected some of 0 to 59, then 60 to 62")
  endif()
endforeach()

# The first message fits; the second, of three blocks, meets a limit that
# leaves room for less than one full block but more than its last one.
file(REMOVE ${log})
execute_process(COMMAND ${EMULATOR} ${CHILD} data-message Z:${log} 20 first
                RESULT_VARIABLE first)
file(SIZE ${log} size)
math(EXPR limit_kib "${size} / 1024 + 4")
execute_process(
  COMMAND bash -c "trap '' XFSZ; ulimit -f ${limit_kib}; exec \"$@\"" limited
          ${EMULATOR} ${CHILD} data-message Z:${log} 2512 second
  RESULT_VARIABLE second)
execute_process(COMMAND ${EMULATOR} ${CHILD} data-message Z:${log} 0 after
                RESULT_VARIABLE after)
if(NOT first EQUAL 0 OR NOT second EQUAL 0 OR NOT after EQUAL 0)
  message(FATAL_ERROR "lost block: the writers failed (${first}, ${second}, ${after})")
endif()
file(STRINGS ${log} lines)
set(texts "")
foreach(line IN LISTS lines)
  string(REPLACE "\r" "" line "${line}")
  if(line MATCHES "^${stamp} \\[LOST:[0-9]+:[0-9]+\\] (.*)$")
    list(APPEND texts "${CMAKE_MATCH_1}")
  else()
    list(APPEND texts "<dump>")
  endif()
endforeach()
set(expected "Error Log started;first (DATA length 20);<dump>;<dump>;Error Log started;Error Log started;after (DATA length 0)")
if(NOT texts STREQUAL expected)
  message(FATAL_ERROR "lost block: the file holds ${texts}, expected ${expected}")
endif()
