// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// A child forked while another thread of its parent makes the process's
// very first line, the moment the library sets up what it keeps per
// process. This program's madvise stands in for the C library's (the
// library's call binds to it) and dawdles, so the fork lands inside that
// setup every time. The test is this program's only one: the library is
// first used in it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

namespace {

std::atomic<int> madviseCalls{0};

}  // namespace

extern "C" int madvise(void* address, std::size_t length, int advice) {
  madviseCalls.fetch_add(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return static_cast<int>(::syscall(SYS_madvise, address, length, advice));
}

TEST(ForkAtFirstUse, AChildForkedWhileAnotherThreadMakesTheFirstLineWritesItsOwn) {
  testsupport::TempDir dir;
  const std::string path = dir.file("first-use.log");
  std::thread first([&] {
    testsupport::FileHandle handle(path, "FIRST");
    logInfoMsg(handle.get(), "first %d", static_cast<int>(::getpid()));
  });
  // Bounded: a library that asks nothing of madvise on its first line
  // leaves no setup to fork into.
  for (int i = 0; i < 2000 && madviseCalls.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool inSetup = madviseCalls.load() > 0;

  // A child caught waiting for its parent's setup is ended by its alarm
  // and counts as failed.
  const int status = testsupport::runInForkedChild([&] {
    ::alarm(10);
    testsupport::FileHandle handle(path, "CHILD");
    return logInfoMsg(handle.get(), "child %d", static_cast<int>(::getpid())) == 0 ? 0 : 1;
  });
  first.join();
  if (!inSetup) GTEST_SKIP() << "the library's first line called no madvise";
  ASSERT_EQ(status, 0) << "the child did not end by itself";

  std::vector<std::string> texts;
  for (const testsupport::ParsedLine& line : testsupport::parsedLines(path)) {
    ASSERT_TRUE(line.matched);
    if (line.text == "Error Log started") continue;
    texts.push_back(line.name + " " + line.text);
    EXPECT_EQ(line.text.substr(line.text.find(' ') + 1), line.pid) << line.text;
  }
  std::sort(texts.begin(), texts.end());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("CHILD child ", 0), 0u);
  EXPECT_EQ(texts[1].rfind("FIRST first ", 0), 0u);
}
