# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Every source file of the tree opens with the project's notice, the terms
# being in LICENSE: on its first line, or on its second where the first must
# stay what it is (a script's #! line, the rule base's version=2, a
# manifest's XML declaration).
#   cmake -DSOURCE_DIR=<the tree> [-DLIST_ONLY=ON] -P source_notice_test.cmake
# LIST_ONLY prints the files without it instead, and succeeds.
# The files: below every top-level folder but the build folders (build*)
# and .git, those named *.c, *.h, *.cpp, *.hpp, *.cmake, CMakeLists.txt,
# *.sh, *.in, *.def, *.map, *.manifest, *.conf, *.rb, *.service and *.1,
# the logrotate files of contrib/logrotate/, scripts/packages.txt, .ci/run
# and the health command tools/errorlog-collector-health.
cmake_minimum_required(VERSION 3.16)
set(notice "Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.")
set(patterns *.c *.h *.cpp *.hpp *.cmake CMakeLists.txt *.sh *.in *.def *.map *.manifest *.conf
    *.rb *.service *.1)
set(files CMakeLists.txt scripts/packages.txt .ci/run tools/errorlog-collector-health)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder} OR folder MATCHES "^(build.*|\\.git)$")
    continue()
  endif()
  set(globs "")
  foreach(pattern IN LISTS patterns)
    list(APPEND globs ${SOURCE_DIR}/${folder}/${pattern})
  endforeach()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${globs})
  list(APPEND files ${found})
endforeach()
file(GLOB logrotate LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/contrib/logrotate/*)
list(APPEND files ${logrotate})
list(REMOVE_DUPLICATES files)
list(SORT files)

set(missing "")
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} head LIMIT_COUNT 2)
  list(LENGTH head lines)
  set(found FALSE)
  if(lines GREATER 0)
    list(GET head 0 first)
    string(FIND "${first}" "${notice}" at)
    if(NOT at EQUAL -1)
      set(found TRUE)
    elseif(lines GREATER 1 AND first MATCHES "^(#!|version=2$|<\\?xml )")
      list(GET head 1 second)
      string(FIND "${second}" "${notice}" at)
      if(NOT at EQUAL -1)
        set(found TRUE)
      endif()
    endif()
  endif()
  if(NOT found)
    string(APPEND missing "  ${file}\n")
  endif()
endforeach()
list(LENGTH files count)
if(LIST_ONLY)
  # For scripts: the files without the notice on standard output, one a line.
  string(REPLACE "  " "" missing "${missing}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${missing}")
  return()
endif()
if(missing)
  message(FATAL_ERROR "These source files do not open with \"${notice}\":\n${missing}")
endif()
message(STATUS "${count} source files open with the notice")
