# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds errorlog with BUILD_SHARED_LIBS=OFF, installs it into a fresh
# prefix, and builds consumer.c against the static library twice: through
# find_package(errorlog CONFIG), as a C program whose link knows nothing of
# C++, and through `pkg-config --static`. Both must run with no liberrorlog
# loaded, none being installed.
cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
make_work_folder(static-test)

build_errorlog(build -DBUILD_SHARED_LIBS=OFF -DERRORLOG_BUILD_TOOLS=OFF)
run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${work}/build --prefix ${prefix})

set(lib ${prefix}/${LIBDIR})
if(NOT EXISTS ${lib}/liberrorlog.a)
  fail("not installed: ${lib}/liberrorlog.a")
endif()
file(GLOB_RECURSE shared_libraries ${prefix}/liberrorlog.so*)
if(shared_libraries)
  fail("a static build installed ${shared_libraries}")
endif()

# The program runs, and the loader, asked for the objects it would load,
# names the C library but no liberrorlog.
function(check_static_consumer what program)
  run("${what}" COMMAND ${program} OUTPUT output)
  check_consumer_output("${what}" "${output}")
  run("${what}, loaded objects" COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1
      ${program} OUTPUT loaded)
  if(NOT loaded MATCHES "libc\\.so" OR loaded MATCHES "liberrorlog")
    fail("${what} loads:\n${loaded}")
  endif()
endfunction()

run("configure of the find_package consumer"
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/find_package -B ${work}/find_package -G ${GENERATOR}
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
            -DCMAKE_C_FLAGS=-DERRORLOG_EXPECT_STATIC)
run("build of the find_package consumer" COMMAND ${CMAKE_COMMAND} --build ${work}/find_package)
check_static_consumer("the find_package consumer" ${work}/find_package/consumer)

if(NOT PKG_CONFIG)
  fail("pkg-config not found (Debian package pkg-config)")
endif()
run("pkg-config --static --cflags --libs"
    COMMAND ${PKG_CONFIG} --static --cflags --libs errorlog OUTPUT flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("build of the pkg-config consumer"
    COMMAND ${C_COMPILER} -DERRORLOG_EXPECT_STATIC ${SOURCE_DIR}/consumer.c -o ${work}/pkg_config_consumer ${flags})
check_static_consumer("the pkg-config consumer" ${work}/pkg_config_consumer)

file(REMOVE_RECURSE ${work})
