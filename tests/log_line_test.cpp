// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Time stamps of log lines, worked out under the tests' fixed time zone
// (India, UTC+05:30, no daylight saving).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "log_line.h"

using errorlog::formatTimeStamp;
using errorlog::kTimeStampLength;

namespace {

std::string stampOf(std::int64_t t) {
  char text[kTimeStampLength + 1] = {};
  formatTimeStamp(t, text);
  return std::string(text, kTimeStampLength);
}

}  // namespace

TEST(TimeStamp, MonthFirstTwoDigitFieldsAndFourDigitYearInLocalTime) {
  struct Case {
    std::int64_t utcSeconds;
    const char* local;
  };
  const Case cases[] = {
      {0, "01/01/1970 05:30:00"},
      {1167687245, "01/02/2007 03:04:05"},  // 2007-01-01 21:34:05 UTC
      {1154334909, "07/31/2006 14:05:09"},  // 2006-07-31 08:35:09 UTC
      {951848999, "02/29/2000 23:59:59"},   // 2000-02-29 18:29:59 UTC
      {2147483647, "01/19/2038 08:44:07"},  // the last second of a signed 32-bit count
      {2147483648, "01/19/2038 08:44:08"},  // and the first one past it
  };
  for (const Case& c : cases) EXPECT_EQ(stampOf(c.utcSeconds), c.local) << c.utcSeconds;
}

TEST(TimeStamp, TheLastSecondOfTheYear9999IsAFullStamp) {
  const std::int64_t lastSecond = 253402280999;  // 9999-12-31 18:29:59 UTC
  // Windows' C runtime converts nothing past the year 3000.
  const std::time_t t = static_cast<std::time_t>(lastSecond);
  if (static_cast<std::int64_t>(t) != lastSecond || std::localtime(&t) == nullptr) {
    GTEST_SKIP() << "this platform converts no time in the year 9999";
  }
  EXPECT_EQ(stampOf(lastSecond), "12/31/9999 23:59:59");
}

TEST(TimeStamp, ATimeThatCannotBeConvertedStillGivesAStamp) {
  for (std::int64_t t :
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
        std::int64_t{253402300800}}) {  // year 10000
    EXPECT_EQ(stampOf(t), "00/00/0000 00:00:00") << t;
  }
}

// The continuation marks go in place, and what would pass the capacity is
// left out while the whole marked length is still told.
TEST(ContinuationMarks, FollowEveryNewlineWithinTheCapacity) {
  struct Case {
    const char* text;
    std::size_t capacity;
    const char* marked;  // the first capacity characters
    std::size_t length;  // of the whole marked text
  };
  const Case cases[] = {
      {"plain", 8, "plain", 5},         {"a\nb", 8, "a\n\tb", 4},      {"\n\n", 8, "\n\t\n\t", 4},
      {"a\nb\nc", 8, "a\n\tb\n\tc", 7}, {"a\nb\nc", 5, "a\n\tb\n", 7}, {"ab\n", 3, "ab\n", 4},
      {"\nxyz", 2, "\n\t", 5},
  };
  for (const Case& c : cases) {
    char text[16] = {};
    std::memcpy(text, c.text, std::strlen(c.text));
    const std::string untouched(text + c.capacity, sizeof text - c.capacity);
    const std::size_t length =
        errorlog::markContinuationLines(text, std::strlen(c.text), c.capacity);
    EXPECT_EQ(length, c.length) << c.text;
    const std::size_t shown = length < c.capacity ? length : c.capacity;
    EXPECT_EQ(std::string(text, shown), c.marked) << c.text;
    EXPECT_EQ(std::string(text + c.capacity, sizeof text - c.capacity), untouched)
        << c.text << ": written past the capacity";
  }
}
