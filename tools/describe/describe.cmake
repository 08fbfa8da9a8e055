# The parts of errorlog-describe (included by tools/CMakeLists.txt).
#
# ERRORLOG_SGUTILS: whether the standard texts of ASC/ASCQ pairs come from
# libsgutils2 (Debian: libsgutils2-dev). AUTO uses it where it is found, ON
# requires it, OFF leaves it out; without it the tool still names status
# bytes and sense keys and says that the pair's text needs the library.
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

set(describe_sgutils FALSE)
if(NOT ERRORLOG_SGUTILS STREQUAL "OFF")
  # libsgutils2 ships no pkg-config file nor CMake package.
  find_path(ERRORLOG_SGUTILS_INCLUDE_DIR scsi/sg_lib.h)
  find_library(ERRORLOG_SGUTILS_LIBRARY NAMES sgutils2)
  if(ERRORLOG_SGUTILS_INCLUDE_DIR AND ERRORLOG_SGUTILS_LIBRARY)
    set(describe_sgutils TRUE)
  elseif(ERRORLOG_SGUTILS STREQUAL "ON")
    message(FATAL_ERROR "ERRORLOG_SGUTILS is ON, but libsgutils2 is not found (Debian: libsgutils2-dev)")
  else()
    message(STATUS "errorlog-describe: libsgutils2 not found (Debian: libsgutils2-dev); "
                   "built without the standard ASC/ASCQ texts")
  endif()
endif()
if(describe_sgutils)
  target_sources(errorlog-describe PRIVATE ${describe_dir}/standard_texts_sgutils.cpp)
  target_include_directories(errorlog-describe SYSTEM PRIVATE ${ERRORLOG_SGUTILS_INCLUDE_DIR})
  target_link_libraries(errorlog-describe PRIVATE ${ERRORLOG_SGUTILS_LIBRARY})
else()
  target_sources(errorlog-describe PRIVATE ${describe_dir}/standard_texts_none.cpp)
endif()
set_target_properties(errorlog-describe PROPERTIES ERRORLOG_STANDARD_TEXTS ${describe_sgutils}
  ERRORLOG_MANUAL ${PROJECT_BINARY_DIR}/man/errorlog-describe.1)

# The manual page, with the project's version in its title line; the
# target property ERRORLOG_MANUAL names it for the tests.
get_target_property(describe_manual errorlog-describe ERRORLOG_MANUAL)
configure_file(${describe_dir}/errorlog-describe.1.in ${describe_manual} @ONLY)
if(NOT WIN32)
  install(FILES ${describe_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
