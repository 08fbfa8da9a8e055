// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Files and times beyond 32 bits, which matter on 32-bit targets: a log
// file past 2 GiB (and past 4 GiB) still takes whole lines, and a line
// written in 2040 has its stamp. The files are sparse, so they cost no
// disk. This program's time() stands in for the C library's (the library's
// call binds to it), so its clock can be set past 2038.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

static_assert(sizeof(off_t) == 8 && sizeof(std::time_t) == 8,
              "the test itself is built with 64-bit offsets and times");

namespace {

// 0: the real clock.
std::atomic<std::int64_t> fixedClock{0};

}  // namespace

extern "C" std::time_t time(std::time_t* out) {
  std::time_t now = static_cast<std::time_t>(fixedClock.load());
  if (now == 0) {
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    now = real.tv_sec;
  }
  if (out != nullptr) *out = now;
  return now;
}

TEST(LargeFile, PastTwoAndFourGibibytesTakesWholeLines) {
  testsupport::TempDir dir;
  for (const off_t start : {(off_t{1} << 31) + 1000, (off_t{1} << 32) + 1000}) {
    SCOPED_TRACE(std::to_string(start));
    const std::string path = dir.file("large" + std::to_string(start) + ".log");
    {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, start), 0);
      ::close(fd);
    }
    ErrorHandlerConfig config = testsupport::makeConfig(3, false, &path, "LARGE");
    ErrorHandler* handle = nullptr;
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u) << "the handle's first open of the file";
    const unsigned char data[20] = {1, 2, 3};
    EXPECT_EQ(logInfoMsg(handle, "a line past %lld bytes", static_cast<long long>(start)), 0u);
    EXPECT_EQ(logDataMsg(handle, data, sizeof data, "data"), 0u);
    destroyErrorHandler(&handle);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat status {};
    ASSERT_EQ(::fstat(fd, &status), 0);
    ASSERT_GT(status.st_size, start);
    std::string tail(static_cast<std::size_t>(status.st_size - start), '\0');
    const ssize_t got = ::pread(fd, &tail[0], tail.size(), start);
    ::close(fd);
    ASSERT_EQ(got, static_cast<ssize_t>(tail.size()));
    EXPECT_EQ(testsupport::messageTexts(tail),
              (std::vector<std::string>{"Error Log started",
                                        "a line past " + std::to_string(start) + " bytes",
                                        "data (DATA length 20)",
                                        "<raw> 0000-000f: 01 02 03 00 00 00 00 00 00 00 00 00 00 "
                                        "00 00 00",
                                        "<raw> 0010-0013: 00 00 00 00"}));
  }
}

TEST(TimeStamp, OfALineWrittenIn2040) {
  ASSERT_EQ(::setenv("TZ", "IST-5:30", 1), 0);
  testsupport::TempDir dir;
  const std::string path = dir.file("2040.log");
  testsupport::FileHandle handle(path);
  ASSERT_TRUE(handle.ok());
  fixedClock = 2215567845;  // 2040-03-17 03:30:45 UTC
  const StatusCode logged = logInfoMsg(handle.get(), "in 2040");
  fixedClock = 0;
  ASSERT_EQ(logged, 0u);
  const std::vector<testsupport::ParsedLine> lines = testsupport::parsedLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "in 2040");
  EXPECT_EQ(lines[1].stamp, "03/17/2040 09:00:45");
}
