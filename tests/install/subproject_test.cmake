# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds subproject/, a caller's project that pulls errorlog in with
# add_subdirectory, on a machine where GoogleTest cannot be found: errorlog
# adds no tests, examples or benchmarks of its own, leaves the caller's
# build type alone, and the caller's program runs from its build tree. Asked
# for its tests all the same, errorlog stops the configure step with a
# message that says what to do.
cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
make_work_folder(subproject-test)

set(parent ${work}/parent)
set(configure_parent ${CMAKE_COMMAND} -S ${SOURCE_DIR}/subproject -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DERRORLOG_SOURCE_DIR=${ERRORLOG_SOURCE_DIR}
    # No GoogleTest: neither installed nor as sources.
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DERRORLOG_GTEST_SOURCE=${work}/no-googletest)
run("configure of the parent project" COMMAND ${configure_parent} -B ${parent})

file(STRINGS ${parent}/CMakeCache.txt cache
     REGEX "^(CMAKE_BUILD_TYPE|ERRORLOG_BUILD_[A-Z]+):")
set(expected_cache
    "CMAKE_BUILD_TYPE:STRING=" "ERRORLOG_BUILD_BENCHMARKS:BOOL=OFF"
    "ERRORLOG_BUILD_EXAMPLES:BOOL=OFF" "ERRORLOG_BUILD_TESTS:BOOL=OFF"
    "ERRORLOG_BUILD_TOOLS:BOOL=ON")
list(SORT cache)
if(NOT cache STREQUAL expected_cache)
  fail("the parent's cache holds\n${cache}\nnot\n${expected_cache}")
endif()

run("build of the parent project" COMMAND ${CMAKE_COMMAND} --build ${parent} --parallel 4)
file(GLOB_RECURSE extra_programs ${parent}/*_test ${parent}/errorlog_child
     ${parent}/errorlog_example ${parent}/errorlog_bench ${parent}/errorlog_lines)
if(extra_programs)
  fail("the parent's build made errorlog's own programs: ${extra_programs}")
endif()
if(NOT EXISTS ${parent}/errorlog/tools/errorlog-describe)
  fail("the parent's build made no errorlog-describe")
endif()
run("the parent's program" COMMAND ${parent}/consumer OUTPUT output)
check_consumer_output("the parent's program" "${output}")

execute_process(COMMAND ${configure_parent} -B ${work}/parent_with_tests -DERRORLOG_BUILD_TESTS=ON
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err_text "${err}")
if(status EQUAL 0 OR NOT err_text MATCHES "libgtest-dev"
   OR NOT err_text MATCHES "-DERRORLOG_BUILD_TESTS=OFF")
  fail("without GoogleTest, the configure step with the tests on gave (${status}):\n${out}\n${err}")
endif()

file(REMOVE_RECURSE ${work})
