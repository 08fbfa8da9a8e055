# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Runs the examples of a documentation page as shown. A block after
#   <!-- describe-file NAME -->   is written to the file NAME;
#   <!-- describe-run -->         holds "$ <command>" (with the lines of a
#       here-document up to its EOF), then exactly what it prints.
# Each command runs with sh in one fresh work folder, errorlog-describe
# found on the PATH, and must succeed with nothing on standard error. With
# LNAV_FORMATS (a folder), HOME is a folder of the work folder in which
# lnav -i has installed each format of it, so the page's lnav commands run
# as a user's would.
#   cmake -DPAGE=<page.md> -DTOOL_DIR=<folder> -DWORK=<folder> [-DLNAV_FORMATS=<folder>]
#         -P describe_examples_test.cmake
cmake_minimum_required(VERSION 3.16)
foreach(required PAGE TOOL_DIR WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} must be given")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${PAGE} text)

set(home ${WORK}/home)
file(MAKE_DIRECTORY ${home})
if(DEFINED LNAV_FORMATS)
  find_program(lnav lnav)
  if(NOT lnav)
    message(FATAL_ERROR "lnav not found (Debian package lnav): ${PAGE} runs it")
  endif()
  file(GLOB formats ${LNAV_FORMATS}/*.json)
  foreach(format ${formats})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${home} ${lnav} -i ${format}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "lnav -i ${format}: exit status ${status}\n${out}${err}")
    endif()
  endforeach()
endif()

# Splits text after the first marker: head holds the text up to the end of
# the marker, tail the rest. Fails with problem when there is no marker.
function(split_after text marker head_var tail_var problem)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${problem}")
  endif()
  string(LENGTH "${marker}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${text}" 0 ${at} head)
  string(SUBSTRING "${text}" ${at} -1 tail)
  set(${head_var} "${head}" PARENT_SCOPE)
  set(${tail_var} "${tail}" PARENT_SCOPE)
endfunction()

set(rest "${text}")
set(runs 0)
while(TRUE)
  string(REGEX MATCH "<!-- describe-(file [^ ]+|run) -->" marker "${rest}")
  if(NOT marker)
    break()
  endif()
  split_after("${rest}" "${marker}" skipped rest "")
  split_after("${rest}" "```\n" skipped rest "${marker} in ${PAGE} has no block after it")
  split_after("${rest}" "\n```" block rest "a block of ${PAGE} has no end")
  string(REGEX REPLACE "```$" "" block "${block}")
  if(marker MATCHES "describe-file ([^ ]+)")
    file(WRITE ${WORK}/${CMAKE_MATCH_1} "${block}")
    continue()
  endif()

  # "$ command\n", with a here-document's lines up to EOF; the rest is the
  # output.
  if(NOT block MATCHES "^\\$ ([^\n]*)\n")
    message(FATAL_ERROR "a describe-run block does not start with \"$ \":\n${block}")
  endif()
  set(command "${CMAKE_MATCH_1}")
  split_after("${block}" "\n" skipped expected "")
  if(command MATCHES "<<'EOF'$")
    split_after("${expected}" "EOF\n" here_document expected
                "the here-document of [${command}] has no EOF line")
    string(APPEND command "\n${here_document}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${TOOL_DIR}:$ENV{PATH}" HOME=${home}
                          sh -c "${command}"
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
    message(FATAL_ERROR "example [${command}]: exit status ${status}\n"
      "standard error: [${err}]\nstandard output:\n[${out}]\nthe page shows:\n[${expected}]")
  endif()
  math(EXPR runs "${runs} + 1")
endwhile()
if(runs EQUAL 0)
  message(FATAL_ERROR "${PAGE} has no describe-run example")
endif()
message(STATUS "${runs} examples ran as the page shows them")
file(REMOVE_RECURSE ${WORK})
