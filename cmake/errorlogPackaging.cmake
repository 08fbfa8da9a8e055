# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The files only the Debian packages carry, each in the install component
# of its package (cmake/errorlogInstall.cmake):
#   liberrorlog1      Runtime       copyright (LICENSE), Debian changelog, lintian overrides
#   liberrorlog-dev   Development   copyright, Debian changelog, the upstream
#                                   changelog (CHANGELOG.md)
#   errorlog-tools    Tools         copyright, Debian changelog, lintian overrides,
#                                   docs/*.md, and under share/errorlog/ the
#                                   rsyslog and logrotate configurations,
#                                   the unit template and the lnav format,
#                                   which nothing reads until the
#                                   administrator turns them on; the unit
#                                   template in /lib/systemd/system; NEWS.Debian
# EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`; installing
# a component by name (scripts/build-packages.sh) includes them. The
# packages themselves are made by scripts/build-packages.sh with dpkg's own
# tools from packaging/deb/.
get_target_property(errorlog_type errorlog TYPE)
if(NOT errorlog_type STREQUAL "SHARED_LIBRARY" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
include(GNUInstallDirs)

set(deb_source ${PROJECT_SOURCE_DIR}/packaging/deb)
set(datadir ${CMAKE_INSTALL_DATAROOTDIR}/errorlog)
foreach(component_package Runtime:liberrorlog1 Development:liberrorlog-dev Tools:errorlog-tools)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  set(${component}_docdir ${docdir})
  # The terms of the root LICENSE, Debian's copyright file of every package.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docdir} RENAME copyright
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  # Compressed by scripts/build-packages.sh, as Debian ships changelogs.
  install(FILES ${deb_source}/changelog DESTINATION ${docdir} RENAME changelog.Debian
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  if(EXISTS ${deb_source}/${package}/lintian-overrides)
    install(FILES ${deb_source}/${package}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

if(EXISTS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${Development_docdir}
          RENAME changelog COMPONENT Development EXCLUDE_FROM_ALL)
endif()

# Whatever the folders hold, so a configuration or page added to them is
# packaged without a change here.
file(GLOB docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${docs} DESTINATION ${Tools_docdir} COMPONENT Tools EXCLUDE_FROM_ALL)
foreach(folder rsyslog logrotate lnav systemd)
  file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/${folder}/*)
  if(files)
    install(FILES ${files} DESTINATION ${datadir}/${folder} COMPONENT Tools EXCLUDE_FROM_ALL)
  endif()
endforeach()
# The unit template where systemd finds it (Debian 12's /lib/systemd/system);
# a template is started by nobody until the administrator enables an
# instance, so the package needs no maintainer script for it.
file(GLOB units CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/systemd/*.service)
if(units)
  install(FILES ${units} DESTINATION /lib/systemd/system COMPONENT Tools EXCLUDE_FROM_ALL)
endif()
# What changed in the shipped configurations, as apt-listchanges shows it
# on an upgrade (compressed by scripts/build-packages.sh).
if(EXISTS ${deb_source}/errorlog-tools/NEWS)
  install(FILES ${deb_source}/errorlog-tools/NEWS DESTINATION ${Tools_docdir}
          RENAME NEWS.Debian COMPONENT Tools EXCLUDE_FROM_ALL)
endif()
