# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds the Debian packages with scripts/build-packages.sh and checks them:
#   - lintian finds nothing, errors, warnings and notes alike, beyond the
#     one named below;
#   - every file that `cmake --install` puts down lies in exactly one of the
#     three packages, in the one of its install component; errorlog-tools
#     holds the rsyslog, logrotate and lnav files of contrib/ and the pages
#     of docs/ as they are in the sources;
#   - the layout: Multi-Arch, the symbols file naming the export map's
#     functions, shlibs at the newest version in it, no maintainer script
#     but liberrorlog1's ldconfig trigger;
#   - the dependencies: the runtimes from dpkg-shlibdeps, errorlog-tools on
#     liberrorlog1 as its symbols file gives it, liberrorlog-dev on exactly
#     its liberrorlog1;
#   - installed by dpkg into an empty root (dpkg --root), nothing goes under
#     /etc, and after a remove nothing of them is left, not even in state rc;
#   - built a second time in another folder with the same SOURCE_DATE_EPOCH,
#     the .debs are the same bytes;
#   - unpacked (dpkg -x) into a scratch root, the tool runs, and consumer.c
#     builds against the root through the CMake package and through
#     pkg-config (as in a sysroot) and runs with the root's library.
# Without dpkg-deb, dpkg-shlibdeps or lintian the test is skipped, unless
# ERRORLOG_REQUIRE_DEB=1 (scripts/test-all.sh) makes their absence a failure.
cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

# Tags lintian may give, each with the reason it stands.
set(accepted_tags
  # The packages are the suite's own, not uploads to Debian: there is no ITP
  # bug for the first changelog entry to close.
  initial-upload-closes-no-bugs)
# While the sources hold no manual page of errorlog-describe, lintian says
# so; once they do, errorlog-tools must carry it (checked below).
file(GLOB_RECURSE manual_pages RELATIVE ${ERRORLOG_SOURCE_DIR}
     ${ERRORLOG_SOURCE_DIR}/*/errorlog-describe.1 ${ERRORLOG_SOURCE_DIR}/*/errorlog-describe.1.in)
list(FILTER manual_pages EXCLUDE REGEX "^build")
if(NOT manual_pages)
  list(APPEND accepted_tags no-manual-page)
endif()

foreach(tool dpkg dpkg-deb dpkg-query dpkg-shlibdeps dpkg-gensymbols dpkg-buildflags lintian)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    if("$ENV{ERRORLOG_REQUIRE_DEB}" STREQUAL "1")
      message(FATAL_ERROR "${tool} not found (Debian packages dpkg-dev, lintian)")
    endif()
    message("errorlog package test skipped: ${tool} not found "
            "(Debian packages dpkg-dev, lintian)")
    return()
  endif()
endforeach()

make_work_folder(package-test)
set(build ${work}/build)
run("scripts/build-packages.sh"
    COMMAND bash ${ERRORLOG_SOURCE_DIR}/scripts/build-packages.sh ${build} -G ${GENERATOR}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})

set(packages liberrorlog1 liberrorlog-dev errorlog-tools)
set(components Runtime Development Tools)
set(debs "")
foreach(package IN LISTS packages)
  file(GLOB deb ${build}/packages/${package}_*.deb)
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    fail("expected one ${package}_*.deb in ${build}/packages, found: ${deb}")
  endif()
  set(${package}_deb ${deb})
  list(APPEND debs ${deb})
endforeach()

# ---- lintian ----------------------------------------------------------------
execute_process(COMMAND ${found_lintian} --allow-root --display-info ${debs}
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report_err)
string(REGEX MATCHALL "(^|\n)[EWIPX]: [^\n]*" findings "${report}")
set(refused "")
foreach(finding IN LISTS findings)
  string(STRIP "${finding}" finding)
  if(NOT finding MATCHES "^[EWIPX]: [^ ]+: ([^ ]+)")
    fail("unexpected lintian line: ${finding}")
  endif()
  if(NOT CMAKE_MATCH_1 IN_LIST accepted_tags)
    string(APPEND refused "${finding}\n")
  endif()
endforeach()
if(refused OR NOT status EQUAL 0 OR NOT report_err STREQUAL "")
  fail("lintian:\n${refused}\nfull report:\n${report}\n${report_err}")
endif()

# ---- contents ---------------------------------------------------------------
# The files of each package, as paths below the root.
foreach(package IN LISTS packages)
  run("dpkg-deb --contents ${package}" COMMAND ${found_dpkg-deb} --contents ${${package}_deb}
      OUTPUT listing)
  string(REGEX MATCHALL "\\./[^\n]*[^/\n](\n|$)" entries "${listing}")
  set(${package}_files "")
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    string(REGEX REPLACE "^\\./" "/" entry "${entry}")
    string(REGEX REPLACE " -> .*$" "" entry "${entry}")
    list(APPEND ${package}_files ${entry})
  endforeach()
endforeach()
# The packages hold manual pages, changelogs and the larger pages of
# documentation compressed: an installed file is packaged as it is or as
# its .gz.
function(packaged_as file package out)
  if("${file}.gz" IN_LIST ${package}_files AND NOT file IN_LIST ${package}_files)
    set(${out} "${file}.gz" PARENT_SCOPE)
  else()
    set(${out} "${file}" PARENT_SCOPE)
  endif()
endfunction()
foreach(package component IN ZIP_LISTS packages components)
  set(destdir ${work}/install-${component})
  run("cmake --install --component ${component}"
      COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir}
              ${CMAKE_COMMAND} --install ${build} --component ${component})
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
  set(expected "")
  foreach(file IN LISTS installed)
    packaged_as(/${file} ${package} file)
    list(APPEND expected ${file})
  endforeach()
  set(packaged ${${package}_files})
  list(SORT expected)
  list(SORT packaged)
  if(NOT expected STREQUAL packaged)
    fail("${package} holds\n${packaged}\nbut component ${component} installs\n${installed}")
  endif()
  foreach(doc copyright changelog.Debian.gz)
    if(NOT "/usr/share/doc/${package}/${doc}" IN_LIST ${package}_files)
      fail("${package} lacks /usr/share/doc/${package}/${doc}")
    endif()
  endforeach()
endforeach()
# The plain install is the three components together: nothing falls outside.
set(destdir ${work}/install-all)
run("cmake --install" COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir}
                              ${CMAKE_COMMAND} --install ${build})
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
set(packaged ${liberrorlog1_files} ${liberrorlog-dev_files} ${errorlog-tools_files})
foreach(file IN LISTS installed)
  set(file /${file})
  if(NOT file IN_LIST packaged AND NOT "${file}.gz" IN_LIST packaged)
    fail("installed but in no package: ${file}")
  endif()
endforeach()
if(manual_pages AND NOT "${errorlog-tools_files}" MATCHES "/usr/share/man/man1/errorlog-describe\\.1\\.gz(;|$)")
  fail("errorlog-tools holds no manual page of errorlog-describe: ${errorlog-tools_files}")
endif()

# What the administrator turns on, and what the readers of the logs and of
# the library read, as the sources have them: the packaged file unpacked
# (gzip -dc for a compressed one) against its source.
set(unpacked ${work}/unpacked)
foreach(package IN LISTS packages)
  run("dpkg -x ${package}" COMMAND ${found_dpkg-deb} -x ${${package}_deb} ${unpacked})
endforeach()
function(check_shipped source package path)
  packaged_as(${path} ${package} shipped)
  if(NOT shipped IN_LIST ${package}_files)
    fail("${package} lacks ${path}, from ${source}")
  endif()
  if(shipped MATCHES "\\.gz$")
    run("gzip -dc ${shipped}" COMMAND gzip -dc ${unpacked}${shipped} OUTPUT text)
  else()
    file(READ ${unpacked}${shipped} text)
  endif()
  file(READ ${ERRORLOG_SOURCE_DIR}/${source} source_text)
  if(NOT text STREQUAL source_text)
    fail("${package}'s ${shipped} is not ${source}")
  endif()
endfunction()
# Every package's terms are the root LICENSE's.
foreach(package IN LISTS packages)
  check_shipped(LICENSE ${package} /usr/share/doc/${package}/copyright)
endforeach()
foreach(folder rsyslog logrotate lnav systemd)
  file(GLOB sources LIST_DIRECTORIES false RELATIVE ${ERRORLOG_SOURCE_DIR}
       ${ERRORLOG_SOURCE_DIR}/contrib/${folder}/*)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    check_shipped(${source} errorlog-tools /usr/share/errorlog/${folder}/${name})
  endforeach()
endforeach()
# The unit template where systemd looks, the health command and its page,
# and what upgrades say about the shipped configurations.
check_shipped(contrib/systemd/errorlog-collector@.service errorlog-tools
              /lib/systemd/system/errorlog-collector@.service)
check_shipped(tools/errorlog-collector-health errorlog-tools /usr/bin/errorlog-collector-health)
check_shipped(tools/errorlog-collector-health.1 errorlog-tools
              /usr/share/man/man1/errorlog-collector-health.1)
check_shipped(packaging/deb/errorlog-tools/NEWS errorlog-tools
              /usr/share/doc/errorlog-tools/NEWS.Debian)
# A configuration the administrator copies (contrib/rsyslog, contrib/logrotate)
# changes only with an entry of NEWS.Debian, which apt-listchanges shows on
# the upgrade: packaging/deb/errorlog-tools/configs.sha256 holds their sums
# as of its first line's entry, the newest.
file(STRINGS ${ERRORLOG_SOURCE_DIR}/packaging/deb/errorlog-tools/configs.sha256 sum_lines)
file(STRINGS ${ERRORLOG_SOURCE_DIR}/packaging/deb/errorlog-tools/NEWS news_lines REGEX "^[a-z]")
list(GET news_lines 0 newest_news)
string(REGEX MATCH "\\(([^)]*)\\)" newest_news "${newest_news}")
set(newest_news ${CMAKE_MATCH_1})
list(POP_FRONT sum_lines sums_header)
if(NOT sums_header STREQUAL "# NEWS.Debian ${newest_news}")
  fail("packaging/deb/errorlog-tools/configs.sha256 is of '${sums_header}', NEWS's newest "
       "entry is ${newest_news}")
endif()
file(GLOB configs LIST_DIRECTORIES false RELATIVE ${ERRORLOG_SOURCE_DIR}
     ${ERRORLOG_SOURCE_DIR}/contrib/rsyslog/* ${ERRORLOG_SOURCE_DIR}/contrib/logrotate/*)
set(listed "")
foreach(line IN LISTS sum_lines)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    fail("not a line of sha256sum in configs.sha256: ${line}")
  endif()
  list(APPEND listed ${CMAKE_MATCH_2})
  if(NOT EXISTS ${ERRORLOG_SOURCE_DIR}/${CMAKE_MATCH_2})
    fail("configs.sha256 names ${CMAKE_MATCH_2}, which is gone: say so in NEWS")
  endif()
  file(SHA256 ${ERRORLOG_SOURCE_DIR}/${CMAKE_MATCH_2} sum)
  if(NOT sum STREQUAL CMAKE_MATCH_1)
    fail("${CMAKE_MATCH_2} changed since NEWS.Debian's entry ${newest_news}: add an entry to "
         "packaging/deb/errorlog-tools/NEWS saying what changed and what the administrator "
         "does, then record the sums anew, from the source folder: { echo '# NEWS.Debian "
         "VERSION'; sha256sum contrib/rsyslog/* contrib/logrotate/*; } "
         ">packaging/deb/errorlog-tools/configs.sha256")
  endif()
endforeach()
foreach(config IN LISTS configs)
  if(NOT config IN_LIST listed)
    fail("${config} is not in packaging/deb/errorlog-tools/configs.sha256: say in NEWS what it is")
  endif()
endforeach()
file(GLOB sources RELATIVE ${ERRORLOG_SOURCE_DIR} ${ERRORLOG_SOURCE_DIR}/docs/*.md)
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME)
  check_shipped(${source} errorlog-tools /usr/share/doc/errorlog-tools/${name})
endforeach()
if(EXISTS ${ERRORLOG_SOURCE_DIR}/CHANGELOG.md)
  check_shipped(CHANGELOG.md liberrorlog-dev /usr/share/doc/liberrorlog-dev/changelog)
endif()

# ---- layout and dependencies ------------------------------------------------
function(control_field package field out)
  execute_process(COMMAND ${found_dpkg-deb} --field ${${package}_deb} ${field}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
set(multi_arch_fields same same foreign)
foreach(package multi_arch IN ZIP_LISTS packages multi_arch_fields)
  control_field(${package} Multi-Arch field)
  if(NOT field STREQUAL multi_arch)
    fail("${package} is Multi-Arch: '${field}', not ${multi_arch}")
  endif()
  # The ldconfig trigger is the only thing any package does on install or
  # remove: no maintainer script, so nothing to keep a removed package in
  # state rc and nothing that could start collecting.
  run("dpkg-deb -e ${package}" COMMAND ${found_dpkg-deb} -e ${${package}_deb} ${work}/control-${package})
  file(GLOB control_files RELATIVE ${work}/control-${package} ${work}/control-${package}/*)
  list(SORT control_files)
  if(package STREQUAL "liberrorlog1")
    set(expected_control control md5sums shlibs symbols triggers)
  else()
    set(expected_control control md5sums)
  endif()
  if(NOT control_files STREQUAL expected_control)
    fail("${package}'s control files: ${control_files} (expected ${expected_control})")
  endif()
endforeach()
file(READ ${work}/control-liberrorlog1/triggers triggers)
if(NOT triggers STREQUAL "activate-noawait ldconfig\n")
  fail("liberrorlog1's triggers: ${triggers}")
endif()

# The symbols file names each function of the export map, each at a
# version; shlibs names the newest of them, not the package's revision.
file(READ ${ERRORLOG_SOURCE_DIR}/errorlog/exports.map map)
string(REGEX MATCH "global:([^}]*)local:" map "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" exports "${CMAKE_MATCH_1}")
list(SORT exports)
file(STRINGS ${work}/control-liberrorlog1/symbols symbol_lines)
set(symbols "")
set(since "0")
foreach(line IN LISTS symbol_lines)
  if(line MATCHES "^ ([A-Za-z_][A-Za-z0-9_]*)@Base ([^ ]+)$")
    list(APPEND symbols ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 VERSION_GREATER since)
      set(since ${CMAKE_MATCH_2})
    endif()
  elseif(NOT line MATCHES "^liberrorlog\\.so\\.${SOVERSION} liberrorlog1 #MINVER#$|^\\* ")
    fail("unexpected line in liberrorlog1's symbols file: '${line}'")
  endif()
endforeach()
list(SORT symbols)
if(NOT symbols STREQUAL exports)
  fail("liberrorlog1's symbols file names\n${symbols}\nthe export map\n${exports}")
endif()
file(READ ${work}/control-liberrorlog1/shlibs shlibs)
set(library_dependency "liberrorlog1 (>= ${since})")
if(NOT shlibs STREQUAL "liberrorlog ${SOVERSION} ${library_dependency}\n")
  fail("liberrorlog1's shlibs: ${shlibs}(expected the newest version of its symbols, ${since})")
endif()

control_field(liberrorlog1 Version version)
control_field(liberrorlog1 Depends runtime_depends)
control_field(liberrorlog-dev Depends dev_depends)
control_field(errorlog-tools Depends tools_depends)
foreach(runtime libc6 libstdc\\+\\+6)
  if(NOT runtime_depends MATCHES "(^|, )${runtime} \\(>= ")
    fail("liberrorlog1 depends on: ${runtime_depends}")
  endif()
endforeach()
string(REPLACE ", " ";" tools_depends_list "${tools_depends}")
if(NOT library_dependency IN_LIST tools_depends_list OR NOT tools_depends MATCHES "(^|, )libc6 ")
  fail("errorlog-tools depends on: ${tools_depends} (expected ${library_dependency} and libc6)")
endif()
if(NOT dev_depends STREQUAL "liberrorlog1 (= ${version})")
  fail("liberrorlog-dev depends on: ${dev_depends}")
endif()
run("dpkg-parsechangelog" COMMAND dpkg-parsechangelog -l ${ERRORLOG_SOURCE_DIR}/packaging/deb/changelog
    -S Version OUTPUT changelog_version)
string(STRIP "${changelog_version}" changelog_version)
if(NOT changelog_version STREQUAL version)
  fail("packaging/deb/changelog's latest entry is ${changelog_version}, the packages ${version}")
endif()

# ---- installed and removed by dpkg ------------------------------------------
# An empty root of dpkg's own: the runtimes are not in its database, hence
# --force-depends.
set(dpkg_root ${work}/dpkg-root)
file(MAKE_DIRECTORY ${dpkg_root}/var/lib/dpkg/info ${dpkg_root}/var/lib/dpkg/updates)
file(TOUCH ${dpkg_root}/var/lib/dpkg/status)
set(dpkg ${found_dpkg} --root=${dpkg_root} --log=${work}/dpkg.log --force-depends
    --force-not-root --force-script-chrootless)
function(dpkg_states out)
  run("dpkg-query" COMMAND ${found_dpkg-query} --root=${dpkg_root} --show
      "--showformat=\${Package} \${db:Status-Abbrev}\n" OUTPUT states)
  set(${out} "${states}" PARENT_SCOPE)
endfunction()
run("dpkg --install" COMMAND ${dpkg} --install ${debs})
dpkg_states(states)
foreach(package IN LISTS packages)
  if(NOT states MATCHES "(^|\n)${package} ii \n")
    fail("after dpkg --install:\n${states}")
  endif()
endforeach()
if(EXISTS ${dpkg_root}/etc)
  file(GLOB_RECURSE etc_files ${dpkg_root}/etc/*)
  fail("the packages put files under /etc: ${etc_files}")
endif()
foreach(action remove purge)
  run("dpkg --${action}" COMMAND ${dpkg} --${action} ${packages})
  dpkg_states(states)
  if(NOT states STREQUAL "")
    fail("after dpkg --${action}, dpkg still knows:\n${states}")
  endif()
  file(GLOB_RECURSE left LIST_DIRECTORIES false ${dpkg_root}/*)
  list(FILTER left EXCLUDE REGEX "^${dpkg_root}/var/lib/dpkg/")
  if(left)
    fail("after dpkg --${action}, left behind: ${left}")
  endif()
  if(action STREQUAL "remove")
    run("dpkg --install again" COMMAND ${dpkg} --install ${debs})
  endif()
endforeach()

# ---- reproducible -----------------------------------------------------------
# The same source built again, elsewhere, with the same SOURCE_DATE_EPOCH
# (the changelog's, which the script takes when it is unset).
run("dpkg-parsechangelog -S Timestamp"
    COMMAND dpkg-parsechangelog -l ${ERRORLOG_SOURCE_DIR}/packaging/deb/changelog -S Timestamp
    OUTPUT epoch)
string(STRIP "${epoch}" epoch)
set(again ${work}/again/build)
run("scripts/build-packages.sh, again"
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
            bash ${ERRORLOG_SOURCE_DIR}/scripts/build-packages.sh ${again} -G ${GENERATOR}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
foreach(package IN LISTS packages)
  get_filename_component(name ${${package}_deb} NAME)
  file(SHA256 ${${package}_deb} first)
  if(NOT EXISTS ${again}/packages/${name})
    fail("the second build made no ${name}")
  endif()
  file(SHA256 ${again}/packages/${name} second)
  if(NOT first STREQUAL second)
    fail("${name} differs between two builds of the same source "
         "(${build}/packages and ${again}/packages)")
  endif()
endforeach()

# ---- unpacked into a scratch root -------------------------------------------
set(root ${unpacked})
file(GLOB_RECURSE soname_link ${root}/usr/lib/liberrorlog.so.${SOVERSION})
if(NOT soname_link)
  fail("no liberrorlog.so.${SOVERSION} under ${root}/usr/lib")
endif()
get_filename_component(root_libdir ${soname_link} DIRECTORY)
set(with_root_library ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${root_libdir})

run("unpacked errorlog-describe" COMMAND ${with_root_library} ${root}/usr/bin/errorlog-describe 0x45845e02
    OUTPUT described)
if(NOT described MATCHES "^0x45845e02 invalid RAID level\n")
  fail("unpacked errorlog-describe wrote:\n${described}")
endif()

# The consumer loads the root's library, and works.
function(check_root_consumer what program)
  run("${what}" COMMAND ${with_root_library} ${program} OUTPUT output)
  check_consumer_output("${what}" "${output}")
  run("${what}, loaded objects"
      COMMAND ${with_root_library} LD_TRACE_LOADED_OBJECTS=1 ${program} OUTPUT loaded)
  string(FIND "${loaded}" "liberrorlog.so.${SOVERSION} => ${root_libdir}/" at)
  if(at EQUAL -1)
    fail("${what} loads:\n${loaded}")
  endif()
endfunction()

run("configure of the find_package consumer"
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/find_package -B ${work}/find_package -G ${GENERATOR}
            -DCMAKE_PREFIX_PATH=${root}/usr -DCMAKE_C_COMPILER=${C_COMPILER})
file(STRINGS ${work}/find_package/CMakeCache.txt found_dir REGEX "^errorlog_DIR:")
if(NOT found_dir STREQUAL "errorlog_DIR:PATH=${root_libdir}/cmake/errorlog")
  fail("find_package found another errorlog: ${found_dir}")
endif()
run("build of the find_package consumer" COMMAND ${CMAKE_COMMAND} --build ${work}/find_package)
check_root_consumer("the find_package consumer" ${work}/find_package/consumer)

run("pkg-config --cflags --libs"
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_SYSROOT_DIR=${root}
            PKG_CONFIG_LIBDIR=${root_libdir}/pkgconfig
            ${PKG_CONFIG} --cflags --libs errorlog OUTPUT flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("build of the pkg-config consumer"
    COMMAND ${C_COMPILER} ${SOURCE_DIR}/consumer.c -o ${work}/pkg_config_consumer ${flags})
check_root_consumer("the pkg-config consumer" ${work}/pkg_config_consumer)

file(REMOVE_RECURSE ${work})
