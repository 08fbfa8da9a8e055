// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The library's own assertions: a broken precondition of its internal
// operations stops a build made to find faults at the call that broke it.
// ERRORLOG_EXPECT_ASSERTIONS says whether this build is one of those
// (Debug, a sanitizer or fuzz build); the library's objects decide for
// themselves whether they check, so a build that should check and does not
// fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "data_message.h"
#include "digits.h"
#include "handle.h"
#include "hex_dump.h"
#include "line_output.h"
#include "line_pieces.h"

namespace {

#if ERRORLOG_EXPECT_ASSERTIONS

struct BrokenPrecondition {
  const char* name;
  std::function<void()> call;
  const char* condition;  // as the message names it
};

// condition as a POSIX extended regular expression that matches it alone.
std::string literally(const std::string& condition) {
  std::string pattern;
  for (const char c : condition) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

TEST(Assertions, ABrokenPreconditionAbortsNamingItsCondition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const std::uint8_t data[64] = {};
  static char out[4 * errorlog::kFullDumpLine];
  const BrokenPrecondition cases[] = {
      // Checked in the library's objects.
      {"dump lines from an offset inside a line",
       [] { errorlog::putFullDumpLines(data, 8, 1, out); }, "offset % kDumpBytesPerLine == 0"},
      {"dump lines past four-digit offsets",
       [] { errorlog::putFullDumpLines(data, 0xFFF0, 2, out); },
       "offset <= 0x10000 && count <= (0x10000 - offset) / kDumpBytesPerLine"},
      {"a line committed beyond the block's room",
       [] {
         errorlog::LogBlock block;
         block.commit(errorlog::LogBlock::kCapacity);
       },
       "length < room()"},
      {"output that is no whole line",
       [] {
         const ErrorHandler handle{};
         (void)errorlog::emitLines(handle, "no line end", 11, 0);
       },
       "lines[size - 1] == '\\n'"},
      // Checked in the headers' inline helpers.
      {"decimal digits of another length", [] { errorlog::writeDecimal(out, 2, 123); },
       "length == decimalLength(value)"},
      {"hex digits of another length", [] { errorlog::writeHex(out, 1, 0x100, false); },
       "length == hexLength(value)"},
      {"pieces of no bytes", [] { (void)errorlog::wholeLinesWithin("a\n", 2, 0); }, "largest > 0"},
  };
  for (const BrokenPrecondition& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.call(), "errorlog assertion failed: " + literally(c.condition) + "\n");
  }
}

#else

TEST(Assertions, ABrokenPreconditionAbortsNamingItsCondition) {
  GTEST_SKIP() << "a build that ships: the assertions are compiled out";
}

#endif

}  // namespace
