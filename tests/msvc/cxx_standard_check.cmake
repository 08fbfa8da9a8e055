# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Compiles a source that includes errorlog.hpp with the compiler in MSVC's
# mode at a C++ standard, and checks whether the header's stop below C++17
# is what the compiler reports: below C++17 it must be, at C++17 it must not
# (the compile itself then fails here for want of a C++ standard library).
# The source's path follows "--": an absolute path would read as an option.
#   cmake -DCOMPILER=<clang-cl> -DTARGET=<triple> -DINCLUDE=<folder>
#         -DSTANDARD=c++14|c++17 -DWORK=<folder> -P cxx_standard_check.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/caller.cpp "#include <errorlog.hpp>\n")
execute_process(COMMAND ${COMPILER} --target=${TARGET} /nologo /Zs /std:${STANDARD}
                        /I${INCLUDE} -- ${WORK}/caller.cpp
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(said "${output}${errors}")
set(stop "errorlog.hpp needs C\\+\\+17 or later")
if(STANDARD STREQUAL "c++14")
  if(result EQUAL 0 OR NOT said MATCHES "${stop}")
    message(FATAL_ERROR "/std:c++14 did not stop at the header's message (${result}):\n${said}")
  endif()
elseif(said MATCHES "${stop}")
  message(FATAL_ERROR "/std:${STANDARD} stopped at the header's message:\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
