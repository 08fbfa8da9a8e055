# The Windows archive, made by CPack's ZIP generator in the build folder
# (`cpack -G ZIP`, or `cmake --build <build> --target package`):
#   errorlog-<version>-win64.zip or -win32.zip, holding in one top folder
#     bin/       errorlog.dll, errorlog-describe.exe
#     lib/       errorlog.lib, errorlog.def, cmake/errorlog/ (the CMake
#                package), pkgconfig/errorlog.pc
#     include/   errorlog.h, errorlog.hpp
#     README.md, docs/log-format.md
# The install components of cmake/errorlogInstall.cmake, and the two
# documents in a component of the archive's own; the pkg-config file's
# prefix is made relative to where the archive is unpacked.
get_target_property(errorlog_type errorlog TYPE)
if(NOT WIN32 OR NOT errorlog_type STREQUAL "SHARED_LIBRARY")
  return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .
  COMPONENT Documentation EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/docs/log-format.md DESTINATION docs
  COMPONENT Documentation EXCLUDE_FROM_ALL)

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
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL Runtime Development Tools Documentation)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/errorlogWindowsArchivePc.cmake)
include(CPack)
