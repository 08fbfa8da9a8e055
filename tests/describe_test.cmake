# Runs one case of describe_test_cases.cmake: the errorlog-describe program
# as a real process, its exit status, standard output (exactly) and standard
# error (a regular expression) compared with the case's.
#   cmake -DTOOL=<program> [-DEMULATOR=<runner>] -DCASE=<name> -DWORK_ROOT=<dir>
#         -DSTANDARD_TEXTS=<bool> -DVERSION=<x.y.z> [-DEXAMPLE=<program>]
#         -P describe_test.cmake
# The case's work folder, WORK_ROOT/CASE, is made afresh and holds its
# standard input and its files. Output is compared without the CR of
# Windows line ends, unless the case is EXACT: then byte for byte.
cmake_minimum_required(VERSION 3.16)
foreach(required TOOL CASE WORK_ROOT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} must be given")
  endif()
endforeach()

set(work ${WORK_ROOT}/${CASE})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

set(case_found FALSE)
function(describe_case name)
  if(NOT name STREQUAL CASE)
    return()
  endif()
  set(case_found TRUE PARENT_SCOPE)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OUTPUT_TO_FULL;OUTPUT_TO_CLOSED_PIPE;EXACT;EXAMPLE_LOG"
    "EXIT;STDIN;FILE;STDOUT;STDOUT_MATCHES;STDERR" "ARGS")

  # @FILE@ in the arguments: the case's FILE text, or a log the example
  # program wrote through the library, whose lines @LOG_LINE_<n>@ (from 1)
  # stand for in the expected output.
  set(file ${work}/input.log)
  if(DEFINED arg_FILE)
    file(WRITE ${file} "${arg_FILE}")
  elseif(arg_EXAMPLE_LOG)
    execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${file}
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the example program failed (${status}): ${err}")
    endif()
    file(STRINGS ${file} log_lines)
    set(n 0)
    foreach(log_line IN LISTS log_lines)
      math(EXPR n "${n} + 1")
      string(REPLACE "\r" "" log_line "${log_line}")
      string(REPLACE "@LOG_LINE_${n}@" "${log_line}" arg_STDOUT "${arg_STDOUT}")
    endforeach()
  endif()
  string(REPLACE "@FILE@" "${file}" arguments "${arg_ARGS}")

  # Standard input is always a file, so that no case sees a terminal.
  # Standard output goes to a file too: execute_process would drop the CRs
  # of its line ends.
  file(WRITE ${work}/stdin "${arg_STDIN}")
  set(output_file ${work}/stdout)
  if(arg_OUTPUT_TO_FULL)
    set(output_file /dev/full)
  endif()
  # A closed pipe: a reader that ends without reading a byte.
  set(reader "")
  if(arg_OUTPUT_TO_CLOSED_PIPE)
    set(reader COMMAND ${CMAKE_COMMAND} -E true)
  endif()
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${arguments} ${reader}
    INPUT_FILE ${work}/stdin OUTPUT_FILE ${output_file}
    RESULTS_VARIABLE statuses ERROR_VARIABLE err)
  list(GET statuses 0 status)
  # file(READ) takes a CR off a CR LF; an EXACT case compares the bytes.
  set(out "")
  set(out_bytes "")
  set(expected_bytes "")
  if(EXISTS ${work}/stdout)
    file(READ ${work}/stdout out)
    if(arg_EXACT)
      file(READ ${work}/stdout out_bytes HEX)
      string(HEX "${arg_STDOUT}" expected_bytes)
    endif()
  endif()
  string(REPLACE "\r\n" "\n" err "${err}")

  set(failures "")
  if(NOT "${status}" STREQUAL "${arg_EXIT}")
    string(APPEND failures "exit status ${status}, expected ${arg_EXIT}\n")
  endif()
  if(DEFINED arg_STDOUT_MATCHES)
    if(NOT "${out}" MATCHES "${arg_STDOUT_MATCHES}")
      string(APPEND failures "standard output:\n[${out}]\ndoes not match [${arg_STDOUT_MATCHES}]\n")
    endif()
  elseif((arg_EXACT AND NOT out_bytes STREQUAL expected_bytes) OR
         (NOT arg_EXACT AND NOT "${out}" STREQUAL "${arg_STDOUT}"))
    string(APPEND failures "standard output:\n[${out}]\nexpected:\n[${arg_STDOUT}]\n")
    if(arg_EXACT)
      string(APPEND failures "as bytes:\n${out_bytes}\nexpected:\n${expected_bytes}\n")
    endif()
  endif()
  if(DEFINED arg_STDERR)
    if(NOT "${err}" MATCHES "${arg_STDERR}")
      string(APPEND failures "standard error:\n[${err}]\ndoes not match [${arg_STDERR}]\n")
    endif()
  elseif(NOT "${err}" STREQUAL "")
    string(APPEND failures "unexpected standard error:\n[${err}]\n")
  endif()
  if(failures)
    list(JOIN arguments "] [" shown)
    message(FATAL_ERROR "errorlog-describe [${shown}]:\n${failures}(work folder: ${work})")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/describe_test_cases.cmake)
if(NOT case_found)
  message(FATAL_ERROR "no case named ${CASE}")
endif()
file(REMOVE_RECURSE ${work})
