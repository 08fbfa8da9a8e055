# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds the README's C++ program as a reader would: this build installed
# into a prefix of its own, raidctl.cpp and the README's CMakeLists.txt in a
# folder of their own, CMake told only that prefix; then runs it as
# run_example.cmake runs the in-tree build.
cmake_minimum_required(VERSION 3.16)
foreach(required BUILD_DIR WORK_ROOT LIBDIR GENERATOR CXX_COMPILER SOURCE CMAKELISTS EXPECTED
                 RUN_EXAMPLE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} must be given")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/../install/common.cmake)
make_work_folder(readme-cmake)
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

set(caller ${work}/raidctl)
file(MAKE_DIRECTORY ${caller})
configure_file(${SOURCE} ${caller}/raidctl.cpp COPYONLY)
configure_file(${CMAKELISTS} ${caller}/CMakeLists.txt COPYONLY)
run("configure of the README's CMakeLists.txt"
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_PREFIX_PATH
            ${CMAKE_COMMAND} -S ${caller} -B ${caller}/build -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run("build of the README's C++ program"
    COMMAND ${CMAKE_COMMAND} --build ${caller}/build ${config_args})
file(GLOB_RECURSE program ${caller}/build/raidctl ${caller}/build/raidctl.exe)
if(NOT program)
  fail("the README's CMakeLists.txt built no raidctl")
endif()
# The installed program finds the library of the prefix by the RPATH that
# CMake gives a program in its build folder.
run("the README's C++ program"
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DEXPECTED=${EXPECTED} -DWORK=${work}/run
            -P ${RUN_EXAMPLE})
file(REMOVE_RECURSE ${work})
