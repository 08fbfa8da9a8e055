# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# What `cmake --install` puts under the prefix:
#   bin/       errorlog.dll (Windows)
#   lib/       liberrorlog.so with its SONAME links; errorlog.lib and
#              errorlog.def (Windows);
#              liberrorlog.a instead with BUILD_SHARED_LIBS=OFF
#   include/   errorlog.h and errorlog.hpp
#   lib/cmake/errorlog/   the CMake package: targets errorlog::errorlog (C)
#                         and errorlog::cxx (the C++ layer, C++17)
#   lib/pkgconfig/        errorlog.pc
# and, from tools/, bin/errorlog-describe and its manual page
# share/man/man1/errorlog-describe.1 (not on Windows).
# (lib and the rest as GNUInstallDirs names them for the platform.)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ERRORLOG_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/errorlog
    CACHE STRING "Where the CMake package goes, relative to the prefix")

# Components, one for each Debian package:
#   Runtime       the shared library as programs load it       liberrorlog1
#   Development   header, link, static library, CMake package,
#                 pkg-config file                              liberrorlog-dev
#   Tools         errorlog-describe and its manual page        errorlog-tools
get_target_property(errorlog_type errorlog TYPE)
install(TARGETS errorlog errorlog_cxx EXPORT errorlogTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32 AND errorlog_type STREQUAL "SHARED_LIBRARY")
  # Beside errorlog.lib, for toolchains that make their own import library.
  install(FILES ${PROJECT_SOURCE_DIR}/errorlog/errorlog.def
    DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/errorlog.h ${PROJECT_SOURCE_DIR}/include/errorlog.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

install(EXPORT errorlogTargets NAMESPACE errorlog::
  DESTINATION ${ERRORLOG_INSTALL_CMAKEDIR} COMPONENT Development)
# What a caller of the static library links besides it: the C++ runtime
# (a C program's linker does not add it) and the thread library. The shared
# library and the DLL bring their own (the DLL links both statically), so
# their callers get no Libs.private.
set(ERRORLOG_PACKAGE_DEPENDENCIES "")
set(ERRORLOG_PC_CFLAGS "")
set(ERRORLOG_PC_LIBS_PRIVATE "")
if(errorlog_type STREQUAL "STATIC_LIBRARY")
  foreach(lib IN LISTS ERRORLOG_CXX_RUNTIME)
    if(IS_ABSOLUTE "${lib}" OR lib MATCHES "^-")
      string(APPEND ERRORLOG_PC_LIBS_PRIVATE " ${lib}")
    else()
      string(APPEND ERRORLOG_PC_LIBS_PRIVATE " -l${lib}")
    endif()
  endforeach()
  find_package(Threads REQUIRED)
  if(CMAKE_USE_PTHREADS_INIT)
    string(APPEND ERRORLOG_PC_LIBS_PRIVATE " -pthread")
  endif()
  set(ERRORLOG_PACKAGE_DEPENDENCIES "include(CMakeFindDependencyMacro)\nfind_dependency(Threads)")
  set(ERRORLOG_PC_CFLAGS " -DERRORLOG_STATIC")
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/errorlogConfig.cmake.in
  ${PROJECT_BINARY_DIR}/errorlogConfig.cmake
  INSTALL_DESTINATION ${ERRORLOG_INSTALL_CMAKEDIR})
# Within one major version the interface only grows.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/errorlogConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/errorlogConfig.cmake
              ${PROJECT_BINARY_DIR}/errorlogConfigVersion.cmake
  DESTINATION ${ERRORLOG_INSTALL_CMAKEDIR} COMPONENT Development)

# The prefix is known for certain only when installing (`cmake --install
# --prefix` may name another one than the configured prefix), so errorlog.pc
# is written then, with that prefix. Folders given as absolute stay as given.
set(ERRORLOG_PC_FILE ${PROJECT_BINARY_DIR}/pkgconfig/errorlog.pc)
install(CODE "
  set(ERRORLOG_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(ERRORLOG_PC_LIBDIR [==[${CMAKE_INSTALL_LIBDIR}]==])
  set(ERRORLOG_PC_INCLUDEDIR [==[${CMAKE_INSTALL_INCLUDEDIR}]==])
  foreach(dir ERRORLOG_PC_LIBDIR ERRORLOG_PC_INCLUDEDIR)
    if(NOT IS_ABSOLUTE \"\${\${dir}}\")
      set(\${dir} \"\\\${prefix}/\${\${dir}}\")
    endif()
  endforeach()
  set(PROJECT_DESCRIPTION [==[${PROJECT_DESCRIPTION}]==])
  set(PROJECT_VERSION [==[${PROJECT_VERSION}]==])
  set(ERRORLOG_PC_CFLAGS [==[${ERRORLOG_PC_CFLAGS}]==])
  set(ERRORLOG_PC_LIBS_PRIVATE [==[${ERRORLOG_PC_LIBS_PRIVATE}]==])
  set(ERRORLOG_PC_LIBS_PRIVATE_LINE \"\")
  if(NOT ERRORLOG_PC_LIBS_PRIVATE STREQUAL \"\")
    set(ERRORLOG_PC_LIBS_PRIVATE_LINE \"Libs.private:\${ERRORLOG_PC_LIBS_PRIVATE}\n\")
  endif()
  configure_file([==[${CMAKE_CURRENT_LIST_DIR}/errorlog.pc.in]==]
                 [==[${ERRORLOG_PC_FILE}]==] @ONLY)
  " COMPONENT Development)
install(FILES ${ERRORLOG_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
