// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The library's own formatting of a message writes nothing past the buffer
// it is given, however close to its end a number falls: a number is written
// in place where the longest one fits and through a copy nearer the end,
// and both must stop at the buffer's last byte, as vsnprintf does.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "message_format.h"

namespace {

int formatInto(char* out, std::size_t size, std::size_t* visible, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int result = errorlog::formatMessage(out, size, format, args, visible);
  va_end(args);
  return result;
}

}  // namespace

TEST(FormatBounds, ANumberNearTheEndOfTheBufferStopsAtItsLastByte) {
  constexpr char kCanary = '\x5a';
  constexpr std::size_t kGuard = 32;
  unsigned long long value = 1;
  for (int digits = 1; digits <= 20; ++digits) {
    SCOPED_TRACE(std::to_string(digits) + " digits");
    // The buffer's room before the number, from none to more than the
    // longest number needs.
    for (std::size_t room = 0; room <= 24; ++room) {
      const std::string fill(10, 'f');
      const std::size_t size = fill.size() + room + 1;
      for (const char* format : {"%s%llu", "%s%llx", "%s-%llu"}) {
        SCOPED_TRACE(std::string(format) + ", room " + std::to_string(room));
        std::vector<char> buffer(size + kGuard, kCanary);
        std::vector<char> expected(size + kGuard, kCanary);
        std::size_t visible = 0;
        const int result = formatInto(buffer.data(), size, &visible, format, fill.c_str(), value);
        const int wanted = std::snprintf(expected.data(), size, format, fill.c_str(), value);
        EXPECT_EQ(result, wanted);
        EXPECT_EQ(std::string(buffer.data()), std::string(expected.data()));
        EXPECT_EQ(visible, std::strlen(expected.data()));
        EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(size), buffer.end()),
                  std::string(kGuard, kCanary))
            << "written past the buffer";
      }
    }
    value = digits < 20 ? value * 10 + static_cast<unsigned long long>(digits % 9) + 1 : value;
  }
}
