# Builds the Debian packages with scripts/build-packages.sh and checks them:
#   - lintian finds no error, and no warning beyond the ones named below;
#   - every file that `cmake --install` puts down lies in exactly one of the
#     three packages, in the one of its install component;
#   - the dependencies: the runtimes from dpkg-shlibdeps, errorlog-tools on
#     liberrorlog1 by the shlibs line liberrorlog1 carries, liberrorlog-dev
#     on exactly its liberrorlog1;
#   - unpacked (dpkg -x) into a scratch root, the tool runs, and consumer.c
#     builds against the root through the CMake package and through
#     pkg-config (as in a sysroot) and runs with the root's library.
# Without dpkg-deb, dpkg-shlibdeps or lintian the test is skipped, unless
# ERRORLOG_REQUIRE_DEB=1 (scripts/test-all.sh) makes their absence a failure.
cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

# Warnings lintian may give, each with the reason it stands.
set(accepted_warnings
  # The packages are the suite's own, not uploads to Debian: there is no ITP
  # bug for the first changelog entry to close.
  initial-upload-closes-no-bugs
  # CPack writes postinst and postrm that run ldconfig for every library in
  # the loader's folders; liberrorlog1's ldconfig trigger does the same, so
  # the calls only repeat it.
  maintscript-calls-ldconfig)
# While the sources hold no manual page of errorlog-describe, lintian says
# so; once they do, errorlog-tools must carry it (checked below).
file(GLOB_RECURSE manual_pages RELATIVE ${ERRORLOG_SOURCE_DIR}
     ${ERRORLOG_SOURCE_DIR}/*/errorlog-describe.1 ${ERRORLOG_SOURCE_DIR}/*/errorlog-describe.1.in)
list(FILTER manual_pages EXCLUDE REGEX "^build")
if(NOT manual_pages)
  list(APPEND accepted_warnings no-manual-page)
endif()

foreach(tool dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    if("$ENV{ERRORLOG_REQUIRE_DEB}" STREQUAL "1")
      message(FATAL_ERROR "${tool} not found (Debian packages dpkg-dev, lintian, file)")
    endif()
    message("errorlog package test skipped: ${tool} not found "
            "(Debian packages dpkg-dev, lintian, file)")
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
execute_process(COMMAND ${found_lintian} --allow-root ${debs}
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report_err)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${report}")
set(refused "")
foreach(finding IN LISTS findings)
  string(STRIP "${finding}" finding)
  if(NOT finding MATCHES "^([EW]): [^ ]+: ([^ ]+)")
    fail("unexpected lintian line: ${finding}")
  endif()
  if(CMAKE_MATCH_1 STREQUAL "E" OR NOT CMAKE_MATCH_2 IN_LIST accepted_warnings)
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
foreach(package component IN ZIP_LISTS packages components)
  set(destdir ${work}/install-${component})
  run("cmake --install --component ${component}"
      COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir}
              ${CMAKE_COMMAND} --install ${build} --component ${component})
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
  list(TRANSFORM installed PREPEND /)
  # The packages hold the manual pages compressed.
  list(TRANSFORM installed REPLACE "^(/usr/share/man/.*[^z])$" "\\1.gz")
  set(packaged ${${package}_files})
  list(SORT installed)
  list(SORT packaged)
  if(NOT installed STREQUAL packaged)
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
list(TRANSFORM installed PREPEND /)
list(TRANSFORM installed REPLACE "^(/usr/share/man/.*[^z])$" "\\1.gz")
set(packaged ${liberrorlog1_files} ${liberrorlog-dev_files} ${errorlog-tools_files})
foreach(file IN LISTS installed)
  if(NOT file IN_LIST packaged)
    fail("installed but in no package: ${file}")
  endif()
endforeach()
if(manual_pages AND NOT "${errorlog-tools_files}" MATCHES "/usr/share/man/man1/errorlog-describe\\.1\\.gz(;|$)")
  fail("errorlog-tools holds no manual page of errorlog-describe: ${errorlog-tools_files}")
endif()

# ---- dependencies -----------------------------------------------------------
function(control_field package field out)
  execute_process(COMMAND ${found_dpkg-deb} --field ${${package}_deb} ${field}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
control_field(liberrorlog1 Version version)
control_field(liberrorlog1 Depends runtime_depends)
control_field(liberrorlog-dev Depends dev_depends)
control_field(errorlog-tools Depends tools_depends)
run("dpkg-deb --info liberrorlog1 shlibs"
    COMMAND ${found_dpkg-deb} --info ${liberrorlog1_deb} shlibs OUTPUT shlibs)
if(NOT shlibs MATCHES "^liberrorlog ${SOVERSION} (liberrorlog1 \\(>= [^)]+\\))\n$")
  fail("liberrorlog1's shlibs: ${shlibs}")
endif()
set(library_dependency "${CMAKE_MATCH_1}")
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

# ---- unpacked into a scratch root -------------------------------------------
set(root ${work}/root)
foreach(deb IN LISTS debs)
  run("dpkg -x ${deb}" COMMAND dpkg -x ${deb} ${root})
endforeach()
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
