# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The Windows archive, made by CPack's ZIP generator in the build folder
# (`cpack -G ZIP`, or `cmake --build <build> --target package`):
#   errorlog-<version>-win64.zip or -win32.zip, holding in one top folder
#     bin/       errorlog.dll, errorlog.dll.debug (its debug information,
#                named by the DLL's debuglink), errorlog-describe.exe
#     lib/       errorlog.lib, errorlog.def, cmake/errorlog/ (the CMake
#                package), pkgconfig/errorlog.pc
#     include/   errorlog.h, errorlog.hpp
#     README.md, LICENSE, CHANGELOG.md, docs/*.md (the pages the README
#     links to), docs/errorlog-describe.txt (the tool's manual as text) and
#     docs/libsgutils2-licence.txt (of the standard texts in
#     errorlog-describe.exe)
# The install components of cmake/errorlogInstall.cmake, and the documents
# in a component of the archive's own; the pkg-config file's prefix is made
# relative to where the archive is unpacked.
get_target_property(errorlog_type errorlog TYPE)
if(NOT WIN32 OR NOT errorlog_type STREQUAL "SHARED_LIBRARY")
  return()
endif()
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .
  COMPONENT Documentation EXCLUDE_FROM_ALL)
file(GLOB errorlog_archive_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${errorlog_archive_docs} DESTINATION docs
  COMPONENT Documentation EXCLUDE_FROM_ALL)

# The tool's manual page as plain text, for a system without man: the
# ASCII of groff's terminal output, without overstriking.
if(TARGET errorlog-describe)
  find_program(ERRORLOG_ARCHIVE_GROFF groff)
  get_target_property(errorlog_manual errorlog-describe ERRORLOG_MANUAL)
  if(ERRORLOG_ARCHIVE_GROFF)
    set(errorlog_manual_text ${PROJECT_BINARY_DIR}/man/errorlog-describe.txt)
    add_custom_command(OUTPUT ${errorlog_manual_text}
      COMMAND ${ERRORLOG_ARCHIVE_GROFF} -man -Tascii -P-cbou ${errorlog_manual}
              > ${errorlog_manual_text}
      DEPENDS ${errorlog_manual} VERBATIM)
    add_custom_target(errorlog_manual_text ALL DEPENDS ${errorlog_manual_text})
    install(FILES ${errorlog_manual_text} DESTINATION docs
      COMPONENT Documentation EXCLUDE_FROM_ALL)
  else()
    message(STATUS "The Windows archive is made without errorlog-describe's manual: "
                   "groff not found (Debian package groff)")
  endif()
endif()

# The DLL's DWARF debug information in errorlog.dll.debug beside it, the DLL
# itself without it and with a debuglink naming that file (the CRC of which
# gdb checks). The archive's strip of the DLL runs before this, so the
# debug information is taken from the DLL of the build tree.
if(MINGW AND CMAKE_OBJCOPY)
  install(CODE "
    set(dll \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/errorlog.dll\")
    execute_process(COMMAND [==[${CMAKE_OBJCOPY}]==] --only-keep-debug
                            [==[$<TARGET_FILE:errorlog>]==] \"\${dll}.debug\"
                    RESULT_VARIABLE kept)
    execute_process(COMMAND [==[${CMAKE_OBJCOPY}]==] --strip-debug
                            --add-gnu-debuglink=errorlog.dll.debug errorlog.dll
                    WORKING_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
                    RESULT_VARIABLE linked)
    if(NOT kept EQUAL 0 OR NOT linked EQUAL 0)
      message(FATAL_ERROR \"objcopy could not move errorlog.dll's debug information\")
    endif()
    " COMPONENT Runtime)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(errorlog_archive_system win64)
else()
  set(errorlog_archive_system win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME errorlog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME ${errorlog_archive_system})
set(CPACK_PACKAGE_FILE_NAME errorlog-${PROJECT_VERSION}-${errorlog_archive_system})
# One tree made of the four components, packed as one: packed component by
# component, a folder that two of them fill (bin/) would be listed twice.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component Runtime Development Tools Documentation)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR} errorlog ${component} /)
endforeach()
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/errorlogWindowsArchivePc.cmake)
include(CPack)
