// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// ERRORLOG_ASSERT(condition): a precondition or invariant of the library's
// own code, stated beside the code that relies on it and checked there in
// the builds made to find faults. Debug builds and every sanitizer and fuzz
// build define ERRORLOG_ASSERTIONS (errorlog/CMakeLists.txt): a condition
// that does not hold then names itself and its place on standard error and
// aborts, so a test, sanitizer or fuzzer stops at the fault instead of at
// its consequences. Every other build (Release, RelWithDebInfo, the
// packages) compiles the macro to nothing: the condition is checked to be
// well-formed but never evaluated, and leaves no code and no text behind.
//
// Conditions are about the library's calls of its own code, never about
// what a caller passes in: a caller's bad argument is a status code.
#ifndef ERRORLOG_ERRORLOG_ASSERT_H
#define ERRORLOG_ERRORLOG_ASSERT_H

#if defined(ERRORLOG_ASSERTIONS)

#include <cstdio>
#include <cstdlib>

namespace errorlog {

[[noreturn]] inline void assertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: errorlog assertion failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace errorlog

#define ERRORLOG_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::errorlog::assertionFailed(#condition, __FILE__, __LINE__))

#else

#define ERRORLOG_ASSERT(condition) static_cast<void>(sizeof(!(condition)))

#endif

#endif  // ERRORLOG_ERRORLOG_ASSERT_H
