# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Follows docs/using.md as a reader would: installs this build into
# $HOME/.local of a fresh home folder, writes the page's caller files, runs
# its commands with sh in their folder, and compares what they print last
# with the lines the page shows, time stamps, process and thread ids aside.
#   <!-- using-file NAME -->  the block after it is written to NAME;
#   <!-- using-run -->        the block after it runs with sh;
#   <!-- using-run checkout --> the same, in a copy of the checkout (the
#                             source tree without its build folders and .git);
#   <!-- using-run static --> the same, and each program it starts as
#                             ./NAME must load no liberrorlog (the loader
#                             lists what it would load);
#   <!-- using-output -->     the block after it ends the output of the run before.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
foreach(required PAGE BUILD_DIR ERRORLOG_SOURCE_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} must be given")
  endif()
endforeach()
make_work_folder(using-page)
set(home ${work}/home)
set(prefix ${home}/.local)
set(caller ${work}/caller)
file(MAKE_DIRECTORY ${caller})
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

set(stamp "[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]")
function(normalized text out)
  string(REGEX REPLACE "${stamp} \\[([^]:]*):[0-9]+:[0-9]+\\]" "<time> [\\1:<pid>:<tid>]" text
         "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The checkout the page's commands start from, copied once when a block
# first needs it.
set(checkout ${work}/checkout)
function(copy_checkout)
  if(EXISTS ${checkout})
    return()
  endif()
  file(MAKE_DIRECTORY ${checkout})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${ERRORLOG_SOURCE_DIR} ${ERRORLOG_SOURCE_DIR}/*)
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(build.*|\\.git)$")
      file(COPY ${ERRORLOG_SOURCE_DIR}/${entry} DESTINATION ${checkout})
    endif()
  endforeach()
endfunction()

# Each ./NAME that a block starts: the loader, asked for the objects it would
# load, names the C library but no liberrorlog.
function(check_loads_no_errorlog block)
  string(REGEX MATCHALL "(^|\n)\\./[^ \n]+" programs "${block}")
  if(NOT programs)
    fail("the page's static block starts no ./program:\n${block}")
  endif()
  foreach(program IN LISTS programs)
    string(STRIP "${program}" program)
    run("${program}, loaded objects"
        COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${caller}/${program}
        OUTPUT loaded)
    if(NOT loaded MATCHES "libc\\.so" OR loaded MATCHES "liberrorlog")
      fail("${program}, built by the page's static commands, loads:\n${loaded}")
    endif()
  endforeach()
endfunction()

file(READ ${PAGE} rest)
set(runs 0)
while(TRUE)
  string(REGEX MATCH "\n<!-- using-(file [^ ]+|run|run checkout|run static|output) -->\n```[^\n]*\n" marker "${rest}")
  if(NOT marker)
    break()
  endif()
  set(kind "${CMAKE_MATCH_1}")
  string(FIND "${rest}" "${marker}" at)
  string(LENGTH "${marker}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" "```\n" close)
  if(close EQUAL -1)
    fail("${PAGE}: the block after <!-- using-${kind} --> has no end")
  endif()
  string(SUBSTRING "${rest}" 0 ${close} block)
  string(SUBSTRING "${rest}" ${close} -1 rest)
  if(kind MATCHES "^file (.+)")
    file(WRITE ${caller}/${CMAKE_MATCH_1} "${block}")
  elseif(kind MATCHES "^run")
    set(folder ${caller})
    if(kind STREQUAL "run checkout")
      copy_checkout()
      set(folder ${checkout})
    endif()
    # Only what the page sets tells the commands where errorlog is.
    run("the page's commands:\n${block}"
        COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=CMAKE_PREFIX_PATH
                HOME=${home} CMAKE_BUILD_PARALLEL_LEVEL=4 sh -ec "${block}"
        WORKING_DIRECTORY ${folder} OUTPUT output)
    if(kind STREQUAL "run static")
      check_loads_no_errorlog("${block}")
    endif()
    math(EXPR runs "${runs} + 1")
  else()
    normalized("${block}" expected)
    normalized("${output}" printed)
    string(LENGTH "${printed}" printed_length)
    string(LENGTH "${expected}" expected_length)
    set(tail "")
    if(printed_length GREATER_EQUAL expected_length)
      math(EXPR from "${printed_length} - ${expected_length}")
      string(SUBSTRING "${printed}" ${from} -1 tail)
    endif()
    if(NOT tail STREQUAL expected)
      fail("the page's commands printed:\n${output}\nbut the page shows:\n${block}")
    endif()
  endif()
endwhile()
if(runs EQUAL 0)
  fail("${PAGE} has no using-run block")
endif()
file(REMOVE_RECURSE ${work})
