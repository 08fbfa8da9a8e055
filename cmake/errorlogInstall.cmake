# What `cmake --install` puts under the prefix:
#   bin/       errorlog.dll (Windows)
#   lib/       liberrorlog.so with its SONAME links; errorlog.lib (Windows)
#   include/   errorlog.h
#   lib/cmake/errorlog/   the CMake package, target errorlog::errorlog
#   lib/pkgconfig/        errorlog.pc
# (lib and the rest as GNUInstallDirs names them for the platform.)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ERRORLOG_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/errorlog
    CACHE STRING "Where the CMake package goes, relative to the prefix")

install(TARGETS errorlog EXPORT errorlogTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/errorlog.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

install(EXPORT errorlogTargets NAMESPACE errorlog::
  DESTINATION ${ERRORLOG_INSTALL_CMAKEDIR} COMPONENT Development)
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
  configure_file([==[${CMAKE_CURRENT_LIST_DIR}/errorlog.pc.in]==]
                 [==[${ERRORLOG_PC_FILE}]==] @ONLY)
  " COMPONENT Development)
install(FILES ${ERRORLOG_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
