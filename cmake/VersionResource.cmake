# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Windows version information for errorlog.dll and the programs: a
# VERSIONINFO resource whose FileVersion and ProductVersion are the project's
# version, compiled by the toolchain's resource compiler (windres with
# mingw-w64). Elsewhere errorlog_version_resource does nothing.
#
#   errorlog_version_resource(<target> DESCRIPTION <text>)
#
# The description becomes FileDescription; OriginalFilename is the target's
# file name and InternalName the target's name. LegalCopyright is the
# copyright line of LICENSE, CompanyName its holder, so that the terms have
# one home. Texts must not hold a double quote.
if(WIN32)
  enable_language(RC)
endif()

# "Copyright (C) <years> <holder>. <rest>" is the line LICENSE opens its
# terms with.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE errorlog_copyright_line REGEX "^Copyright ")
if(NOT errorlog_copyright_line MATCHES "^Copyright \\(C\\) [0-9][0-9, -]* ([^.\"]+)\\.[^\"]*$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (C) <years> <holder>.\": "
                      "${errorlog_copyright_line}")
endif()
set(ERRORLOG_LEGAL_COPYRIGHT "${errorlog_copyright_line}")
set(ERRORLOG_COMPANY "${CMAKE_MATCH_1}")

function(errorlog_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
  set(ERRORLOG_RC_TARGET ${target})
  set(ERRORLOG_RC_DESCRIPTION "${arg_DESCRIPTION}")
  # The four numbers major,minor,patch,tweak; missing ones are 0.
  set(numbers "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
      set(number 0)
    endif()
    list(APPEND numbers ${number})
  endforeach()
  string(REPLACE ";" "," ERRORLOG_RC_VERSION_NUMBERS "${numbers}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ERRORLOG_RC_FILE_TYPE VFT_APP)
  else()
    set(ERRORLOG_RC_FILE_TYPE VFT_DLL)
  endif()
  # The project's values first, then the target's file name, which only the
  # generator knows.
  set(template ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.in)
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${template} @ONLY)
  file(GENERATE OUTPUT ${resource} INPUT ${template})
  set_source_files_properties(${resource} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${resource})
endfunction()
