# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Installs the build into a fresh prefix, checks what lies there, runs the
# installed errorlog-describe, and builds and runs consumer.c twice: through
# find_package(errorlog CONFIG) and through pkg-config; consumer.cpp through
# errorlog::cxx, and below C++17 to see it stop at errorlog.hpp's message.
# The prefix is never
# the configured one, so nothing may depend on the prefix chosen at
# configure time. The work folder is kept when the test fails.
cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
make_work_folder(install-test)

# ---- install ----------------------------------------------------------------
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

set(lib ${prefix}/${LIBDIR})
set(package ${lib}/cmake/errorlog)
foreach(file ${prefix}/${INCLUDEDIR}/errorlog.h ${prefix}/${INCLUDEDIR}/errorlog.hpp
             ${lib}/liberrorlog.so.${VERSION}
             ${package}/errorlogConfig.cmake ${package}/errorlogConfigVersion.cmake
             ${package}/errorlogTargets.cmake ${lib}/pkgconfig/errorlog.pc
             ${prefix}/${BINDIR}/errorlog-describe ${prefix}/${MANDIR}/man1/errorlog-describe.1)
  if(NOT EXISTS ${file})
    fail("not installed: ${file}")
  endif()
endforeach()
# The SONAME link that programs load and the link that the linker finds.
foreach(link liberrorlog.so.${SOVERSION} liberrorlog.so)
  if(NOT IS_SYMLINK ${lib}/${link})
    fail("not installed as a link: ${lib}/${link}")
  endif()
endforeach()
file(READ_SYMLINK ${lib}/liberrorlog.so.${SOVERSION} soname_target)
if(NOT soname_target STREQUAL "liberrorlog.so.${VERSION}")
  fail("liberrorlog.so.${SOVERSION} points at ${soname_target}")
endif()

# The installed tool finds the library of its own prefix.
run("installed errorlog-describe" COMMAND ${prefix}/${BINDIR}/errorlog-describe 0x45845e02
    OUTPUT described)
if(NOT described MATCHES "^0x45845e02 invalid RAID level\n    completion status 0x02: CHECK CONDITION\n")
  fail("installed errorlog-describe wrote:\n${described}")
endif()

# ---- through the CMake package ----------------------------------------------
set(consumer_configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/find_package -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=${CALLER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CALLER_FLAGS}")
run("configure of the find_package consumer"
    COMMAND ${consumer_configure} -B ${work}/find_package -DERRORLOG_WANTED_VERSION=1.0)
file(STRINGS ${work}/find_package/CMakeCache.txt found_dir REGEX "^errorlog_DIR:")
if(NOT found_dir STREQUAL "errorlog_DIR:PATH=${package}")
  fail("find_package found another errorlog: ${found_dir}")
endif()
run("build of the find_package consumer"
    COMMAND ${CMAKE_COMMAND} --build ${work}/find_package ${config_args})
file(GLOB_RECURSE consumer_program ${work}/find_package/consumer ${work}/find_package/consumer.exe)
if(NOT consumer_program)
  fail("the find_package consumer was not built")
endif()
run("find_package consumer" COMMAND ${consumer_program} OUTPUT output)
check_consumer_output("the find_package consumer" "${output}")

# A caller that needs another major version is refused.
execute_process(COMMAND ${consumer_configure} -B ${work}/find_package_2
                        -DERRORLOG_WANTED_VERSION=2.0
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "compatible with requested version \"2\\.0\"")
  fail("find_package(errorlog 2.0) was not refused (${status}):\n${out}\n${err}")
endif()

# ---- C++ through the CMake package ------------------------------------------
# errorlog::cxx alone gives consumer.cpp the C++17 of errorlog.hpp. Built by
# the tree's C++ compiler and by OTHER_CXX_COMPILER, when given, one whose
# own default is below C++17 (clang 14: C++14), where only the target can
# raise it.
set(cxx_configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/find_package_cxx -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${CALLER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CALLER_FLAGS}")
set(cxx_compilers ${CXX_COMPILER})
if(OTHER_CXX_COMPILER)
  list(APPEND cxx_compilers ${OTHER_CXX_COMPILER})
endif()
set(index 0)
foreach(compiler IN LISTS cxx_compilers)
  set(what "the C++ find_package consumer built by ${compiler}")
  set(folder ${work}/find_package_cxx_${index})
  math(EXPR index "${index} + 1")
  run("configure of ${what}" COMMAND ${cxx_configure} -B ${folder} -DCMAKE_CXX_COMPILER=${compiler})
  run("build of ${what}" COMMAND ${CMAKE_COMMAND} --build ${folder} ${config_args})
  file(GLOB_RECURSE program ${folder}/consumer ${folder}/consumer.exe)
  run("${what}" COMMAND ${program} OUTPUT output)
  check_consumer_output("${what}" "${output}")
endforeach()

# A C++14 caller of errorlog.hpp (the C target, no standard of its own) stops
# at the header's message, and at no error of the header's body.
run("configure of the C++14 consumer"
    COMMAND ${cxx_configure} -B ${work}/find_package_cxx14 -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
            -DCMAKE_CXX_STANDARD=14 -DCMAKE_CXX_STANDARD_REQUIRED=ON
            -DERRORLOG_TARGET=errorlog::errorlog)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${work}/find_package_cxx14 ${config_args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "errorlog\\.hpp[:(][0-9]+[:,][0-9]+\\)?: (fatal )?error" header_errors
       "${out}${err}")
list(LENGTH header_errors header_error_count)
if(status EQUAL 0 OR NOT "${out}${err}" MATCHES "errorlog\\.hpp needs C\\+\\+17 or later"
   OR NOT header_error_count EQUAL 1)
  fail("the C++14 consumer's build (${status}) did not stop at the header's message alone:\n"
       "${out}\n${err}")
endif()

# ---- through pkg-config -----------------------------------------------------
if(NOT PKG_CONFIG)
  fail("pkg-config not found (Debian package pkg-config)")
endif()
run("pkg-config --modversion" COMMAND ${PKG_CONFIG} --modversion errorlog OUTPUT modversion)
string(STRIP "${modversion}" modversion)
if(NOT modversion STREQUAL VERSION)
  fail("pkg-config gives version ${modversion}, not ${VERSION}")
endif()
run("pkg-config --cflags --libs" COMMAND ${PKG_CONFIG} --cflags --libs errorlog OUTPUT flags)
run("pkg-config --variable=libdir" COMMAND ${PKG_CONFIG} --variable=libdir errorlog OUTPUT libdir)
string(STRIP "${libdir}" libdir)
if(NOT libdir STREQUAL lib)
  fail("pkg-config gives libdir ${libdir}, not ${lib}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(caller_flags UNIX_COMMAND "${CALLER_FLAGS}")
run("build of the pkg-config consumer"
    COMMAND ${C_COMPILER} ${caller_flags} ${SOURCE_DIR}/consumer.c -o ${work}/pkg_config_consumer
            ${flags} -Wl,-rpath,${libdir})
run("pkg-config consumer" COMMAND ${work}/pkg_config_consumer OUTPUT output)
check_consumer_output("the pkg-config consumer" "${output}")

file(REMOVE_RECURSE ${work})
