// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The Windows log file's open: which failures are worth another attempt.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform_win_internal.h"
#include "test_support.h"

using errorlog::platform::AppendOpen;
using errorlog::platform::kOpenRetries;
using errorlog::platform::openForAppend;

// A failure that can never pass gives up after one attempt, as a missing
// folder does (a folder stands for every name denied for good: under wine a
// read-only file still opens for a process run as root); only a file another program holds without sharing is tried
// again, until it is released or the retries run out.
TEST(WindowsAppendOpen, OnlyASharingViolationIsTriedAgain) {
  testsupport::TempDir dir;
  const std::string folder = dir.file("a-folder");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string held = dir.file("held.log");
  const std::string plain = dir.file("plain.log");
  const HANDLE holder = ::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  struct Case {
    std::string path;
    DWORD error;
    int attempts;
  };
  const Case cases[] = {
      {plain, 0, 1},
      {dir.file("missing\\sub.log"), ERROR_PATH_NOT_FOUND, 1},
      {folder, ERROR_ACCESS_DENIED, 1},
      {held, ERROR_SHARING_VIOLATION, kOpenRetries + 1},
  };
  for (const Case& c : cases) {
    const AppendOpen open = openForAppend(c.path.c_str());
    EXPECT_EQ(open.file != INVALID_HANDLE_VALUE, c.error == 0) << c.path;
    EXPECT_EQ(open.error, c.error) << c.path;
    EXPECT_EQ(open.attempts, c.attempts) << c.path;
    if (open.file != INVALID_HANDLE_VALUE) ::CloseHandle(open.file);
  }
  ::CloseHandle(holder);
}
