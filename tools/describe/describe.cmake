# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The parts of errorlog-describe (included by tools/CMakeLists.txt).
#
# ERRORLOG_SGUTILS: whether the standard texts of ASC/ASCQ pairs come from
# libsgutils2 (Debian: libsgutils2-dev), linked or, for Windows, as a table
# made of the build machine's. AUTO uses it where it is found, ON requires
# it, OFF leaves it out; without it the tool still names status bytes and
# sense keys and says that the pair's text needs the library.
# The tool's target property ERRORLOG_STANDARD_TEXTS tells the tests.
set(ERRORLOG_SGUTILS AUTO CACHE STRING "Standard ASC/ASCQ texts from libsgutils2: AUTO, ON or OFF")
set_property(CACHE ERRORLOG_SGUTILS PROPERTY STRINGS AUTO ON OFF)

set(describe_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(errorlog-describe PRIVATE
  ${describe_dir}/catalogue.cpp
  ${describe_dir}/codes.cpp
  ${describe_dir}/codes_mode.cpp
  ${describe_dir}/io.cpp
  ${describe_dir}/json.cpp
  ${describe_dir}/log.cpp
  ${describe_dir}/log_scanner.cpp
  ${describe_dir}/options.cpp
  ${describe_dir}/records.cpp
  ${describe_dir}/sense.cpp
  ${describe_dir}/sense_data.cpp
  ${describe_dir}/sense_mode.cpp
  ${describe_dir}/sense_report.cpp
  ${describe_dir}/summary.cpp
  $<IF:$<BOOL:${WIN32}>,${describe_dir}/describe_win.cpp,${describe_dir}/describe_posix.cpp>)
# The catalogue's two tables, for --list and --search: a shared library
# keeps its own to itself, a static one brings them.
target_include_directories(errorlog-describe PRIVATE ${PROJECT_SOURCE_DIR}/errorlog)
get_target_property(describe_errorlog_type errorlog TYPE)
if(describe_errorlog_type STREQUAL "SHARED_LIBRARY")
  target_sources(errorlog-describe PRIVATE ${PROJECT_SOURCE_DIR}/errorlog/status_tables.cpp)
endif()

# Where the standard texts come from: libsgutils2 itself (linked), a table
# made of the build machine's libsgutils2 at build time (a Windows build,
# which cannot link a Linux library: the host's C++ compiler builds
# standard_texts_generate and runs it), or nowhere.
set(describe_texts none)
if(NOT ERRORLOG_SGUTILS STREQUAL "OFF")
  if(WIN32)
    find_program(ERRORLOG_HOST_CXX NAMES c++ g++ clang++)
    find_path(ERRORLOG_HOST_SGUTILS_INCLUDE_DIR scsi/sg_lib.h PATHS /usr/include /usr/local/include
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(ERRORLOG_HOST_CXX AND ERRORLOG_HOST_SGUTILS_INCLUDE_DIR)
      set(describe_texts table)
    endif()
  else()
    # libsgutils2 ships no pkg-config file nor CMake package.
    find_path(ERRORLOG_SGUTILS_INCLUDE_DIR scsi/sg_lib.h)
    find_library(ERRORLOG_SGUTILS_LIBRARY NAMES sgutils2)
    if(ERRORLOG_SGUTILS_INCLUDE_DIR AND ERRORLOG_SGUTILS_LIBRARY)
      set(describe_texts sgutils)
    endif()
  endif()
  if(describe_texts STREQUAL "none" AND ERRORLOG_SGUTILS STREQUAL "ON")
    message(FATAL_ERROR "ERRORLOG_SGUTILS is ON, but libsgutils2 is not found (Debian: libsgutils2-dev"
                        "; a Windows build also needs the build machine's C++ compiler)")
  elseif(describe_texts STREQUAL "none")
    message(STATUS "errorlog-describe: libsgutils2 not found (Debian: libsgutils2-dev); "
                   "built without the standard ASC/ASCQ texts")
  endif()
endif()
set(describe_answers "")
if(describe_texts STREQUAL "sgutils")
  target_sources(errorlog-describe PRIVATE ${describe_dir}/standard_texts_sgutils.cpp)
  target_include_directories(errorlog-describe SYSTEM PRIVATE ${ERRORLOG_SGUTILS_INCLUDE_DIR})
  target_link_libraries(errorlog-describe PRIVATE ${ERRORLOG_SGUTILS_LIBRARY})
elseif(describe_texts STREQUAL "table")
  set(texts_dir ${CMAKE_CURRENT_BINARY_DIR}/standard-texts)
  file(MAKE_DIRECTORY ${texts_dir})
  set(generator ${texts_dir}/standard_texts_generate${CMAKE_HOST_EXECUTABLE_SUFFIX})
  set(host_include "")
  if(NOT ERRORLOG_HOST_SGUTILS_INCLUDE_DIR STREQUAL "/usr/include")
    set(host_include -I${ERRORLOG_HOST_SGUTILS_INCLUDE_DIR})
  endif()
  add_custom_command(OUTPUT ${generator}
    COMMAND ${ERRORLOG_HOST_CXX} -std=c++17 -O1 -I${describe_dir} ${host_include}
            ${describe_dir}/standard_texts_generate.cpp ${describe_dir}/standard_texts_sgutils.cpp
            -lsgutils2 -o ${generator}
    DEPENDS ${describe_dir}/standard_texts_generate.cpp ${describe_dir}/standard_texts_sgutils.cpp
            ${describe_dir}/standard_texts.h
    COMMENT "Building standard_texts_generate for the build machine" VERBATIM)
  set(describe_answers ${texts_dir}/standard_texts_answers.txt)
  add_custom_command(OUTPUT ${texts_dir}/standard_texts_table.inc ${describe_answers}
    COMMAND ${generator} ${texts_dir}/standard_texts_table.inc ${describe_answers}
    DEPENDS ${generator}
    COMMENT "Making the standard ASC/ASCQ texts of the build machine's libsgutils2 a table" VERBATIM)
  target_sources(errorlog-describe PRIVATE ${describe_dir}/standard_texts_table.cpp
    ${texts_dir}/standard_texts_table.inc)
  target_include_directories(errorlog-describe PRIVATE ${texts_dir})
  # Its licence goes with the program.
  install(FILES ${describe_dir}/libsgutils2-licence.txt DESTINATION docs COMPONENT Tools)
else()
  target_sources(errorlog-describe PRIVATE ${describe_dir}/standard_texts_none.cpp)
endif()
set(describe_has_texts FALSE)
if(NOT describe_texts STREQUAL "none")
  set(describe_has_texts TRUE)
endif()
# ERRORLOG_STANDARD_TEXTS_ANSWERS: the meaning lines the table must give,
# as libsgutils2 gives them.
set_target_properties(errorlog-describe PROPERTIES ERRORLOG_STANDARD_TEXTS ${describe_has_texts}
  ERRORLOG_STANDARD_TEXTS_ANSWERS "${describe_answers}"
  ERRORLOG_MANUAL ${PROJECT_BINARY_DIR}/man/errorlog-describe.1)

# The manual page, with the project's version in its title line; the
# target property ERRORLOG_MANUAL names it for the tests.
get_target_property(describe_manual errorlog-describe ERRORLOG_MANUAL)
configure_file(${describe_dir}/errorlog-describe.1.in ${describe_manual} @ONLY)
if(NOT WIN32)
  install(FILES ${describe_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
