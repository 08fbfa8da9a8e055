# Debian packages, one for each install component (cmake/errorlogInstall.cmake):
#   liberrorlog1      Runtime       the shared library as programs load it
#   liberrorlog-dev   Development   header, link, CMake package, errorlog.pc
#   errorlog-tools    Tools         errorlog-describe and its manual page
# scripts/build-packages.sh builds them (prefix /usr, Debian's build flags).
# The dependencies on the C and C++ runtimes and on liberrorlog1 come from
# dpkg-shlibdeps (Debian package dpkg-dev); liberrorlog1 declares its own
# shlibs for that.
# Packages are made of the shared library, on Linux only.
get_target_property(errorlog_type errorlog TYPE)
if(NOT errorlog_type STREQUAL "SHARED_LIBRARY" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
include(GNUInstallDirs)

set(ERRORLOG_PACKAGE_MAINTAINER "errorlog maintainers <errorlog-maintainers@example.com>"
    CACHE STRING "Maintainer field of the Debian packages")
set(ERRORLOG_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the packages")

# Each package carries its copyright file and the Debian changelog, as
# Debian's policy asks. They belong to the packages alone: EXCLUDE_FROM_ALL
# keeps them out of a plain `cmake --install`, and CPack installs the
# components one by one, which includes them.
set(deb_source ${PROJECT_SOURCE_DIR}/packaging/deb)
set(deb_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${deb_source}/changelog)
find_program(ERRORLOG_GZIP gzip)
if(ERRORLOG_GZIP)
  # Compressed the way Debian's tools do: best compression, no name or time
  # stamp of its own, so the same text gives the same bytes.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
  execute_process(COMMAND ${ERRORLOG_GZIP} -9 -n -c ${deb_source}/changelog
                  OUTPUT_FILE ${deb_changelog} RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip of ${deb_source}/changelog failed")
  endif()
endif()

foreach(component_package Runtime:liberrorlog1 Development:liberrorlog-dev Tools:errorlog-tools)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${deb_source}/copyright DESTINATION ${docdir}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  if(ERRORLOG_GZIP)
    install(FILES ${deb_changelog} DESTINATION ${docdir}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

set(CPACK_PACKAGE_NAME errorlog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ERRORLOG_PACKAGE_MAINTAINER})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development Tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ERRORLOG_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE errorlog)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Programs built against 1.x need 1.x or later: within a major version the
# interface only grows.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# errorlog-tools needs liberrorlog1, which is being built and not
# installed: dpkg-shlibdeps finds liberrorlog.so.1 in a private folder
# (-l) and reads the DEBIAN/shlibs of the package folder around it, here a
# folder that holds the built library and the shlibs line liberrorlog1
# itself carries, so the dependency comes out as for any installed library.
set(shlibdeps_root ${PROJECT_BINARY_DIR}/packaging/shlibdeps-root)
set(soname liberrorlog.so.${PROJECT_VERSION_MAJOR})
file(WRITE ${shlibdeps_root}/DEBIAN/shlibs
     "liberrorlog ${PROJECT_VERSION_MAJOR} liberrorlog1 (${CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY} ${PROJECT_VERSION}-${ERRORLOG_PACKAGE_RELEASE})\n")
file(MAKE_DIRECTORY ${shlibdeps_root}/lib)
file(CREATE_LINK ${PROJECT_BINARY_DIR}/errorlog/${soname} ${shlibdeps_root}/lib/${soname} SYMBOLIC)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${shlibdeps_root}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Each description's first line is its package's summary, so no summary of
# the whole project goes in front of them. CPack indents the lines and marks
# the blank ones as Debian's control files ask.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The loader's cache is brought up to date by libc's ldconfig trigger.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${deb_source}/liberrorlog1/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "log handles and status code catalogue - shared library
errorlog is the logging and status-code library of the storage controller's
management suite. Each component creates its own log handle; every message
becomes one line with the local time, the component's name, the process id
and the thread id, written to the console and to append-only log files that
many threads and processes share. One catalogue gives every 32-bit status
code of the suite its English text, including the firmware error codes
composed from SCSI status and sense data.

This package contains the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "log handles and status code catalogue - development files
errorlog is the logging and status-code library of the storage controller's
management suite: per-component log handles and one catalogue of status
code texts.

This package contains the C header, the link to the shared library, the
CMake package (target errorlog::errorlog) and the pkg-config file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "decode status codes of the storage controller's suite
errorlog-describe prints the English text of a status code of the storage
controller's management suite and, for a firmware error code, the SCSI
completion status, sense key, ASC and ASCQ it was composed from.")

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/errorlogCompressManuals.cmake)

include(CPack)
