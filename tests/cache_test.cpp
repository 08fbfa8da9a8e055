// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// What the fast line path keeps or skips must never show: the per-thread
// caches of the process and thread ids and of the time stamp's text stay
// exact across every kind of fork, across time zones, across seconds and
// across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::FileHandle;
using testsupport::makeConfig;
using testsupport::ParsedLine;
using testsupport::parsedLines;
using testsupport::parseLine;
using testsupport::stampAt;
using testsupport::stampsBetween;
using testsupport::TempDir;

namespace {

// Logs "<who> <pid> <tid>" with the ids the operating system gives the
// calling thread, so each line carries the ids it must show.
StatusCode logOwnIds(const ErrorHandler* handle, const char* who) {
  return logInfoMsg(handle, "%s %u %u", who, testsupport::osProcessId(), testsupport::osThreadId());
}

// Every line of the file shows in its prefix the ids that its text names.
void expectEveryLineShowsItsOwnIds(const std::string& path, std::size_t expectedLines) {
  std::size_t checked = 0;
  for (const ParsedLine& line : parsedLines(path)) {
    ASSERT_TRUE(line.matched);
    if (line.text == "Error Log started") continue;
    const std::size_t last = line.text.rfind(' ');
    const std::size_t middle = line.text.rfind(' ', last - 1);
    ASSERT_NE(middle, std::string::npos) << line.text;
    EXPECT_EQ(line.pid, line.text.substr(middle + 1, last - middle - 1)) << line.text;
    EXPECT_EQ(line.tid, line.text.substr(last + 1)) << line.text;
    ++checked;
  }
  EXPECT_EQ(checked, expectedLines);
}

}  // namespace

// ------------------------------------------------------------------ fork

TEST(ForkedChild, ShowsItsOwnProcessAndThreadIdInTheNextLineItWrites) {
  TempDir dir;
  const std::string path = dir.file("fork.log");
  FileHandle handle(path);
  ASSERT_TRUE(handle.ok());
  // The parent's caches are warm before the fork.
  ASSERT_EQ(logOwnIds(handle.get(), "parent"), 0u);
  ASSERT_EQ(logOwnIds(handle.get(), "parent"), 0u);

  const int status = testsupport::runInForkedChild([&] {
    if (logOwnIds(handle.get(), "child") != 0) return 1;
    // And the child's child, after the child's own caches are warm.
    const int grandchild = testsupport::runInForkedChild(
        [&] { return logOwnIds(handle.get(), "grandchild") == 0 ? 0 : 1; });
    return grandchild == 0 ? 0 : 2;
  });
  if (status == testsupport::kForkUnsupported) GTEST_SKIP() << "no fork() on this platform";
  ASSERT_EQ(status, 0);
  ASSERT_EQ(logOwnIds(handle.get(), "parent"), 0u);

  expectEveryLineShowsItsOwnIds(path, 5);
  std::set<std::string> processes;
  for (const ParsedLine& line : parsedLines(path)) {
    if (line.text != "Error Log started") processes.insert(line.pid);
  }
  EXPECT_EQ(processes.size(), 3u) << "parent, child and grandchild are three processes";
}

TEST(ForkedChild, OfASecondThreadShowsItsOwnIdsNotThoseOfTheForkingThread) {
  TempDir dir;
  const std::string path = dir.file("fork-thread.log");
  FileHandle handle(path);
  ASSERT_TRUE(handle.ok());
  ASSERT_EQ(logOwnIds(handle.get(), "parent-main"), 0u);

  int status = -1;
  std::thread forker([&] {
    // This thread's id differs from the process id; the child's one thread
    // has the child's process id for its id.
    logOwnIds(handle.get(), "parent-thread");
    status = testsupport::runInForkedChild(
        [&] { return logOwnIds(handle.get(), "child") == 0 ? 0 : 1; });
  });
  forker.join();
  if (status == testsupport::kForkUnsupported) GTEST_SKIP() << "no fork() on this platform";
  ASSERT_EQ(status, 0);
  expectEveryLineShowsItsOwnIds(path, 3);
}

TEST(ForkedChild, MadeAnyWayShowsItsOwnIdsInTheFirstLineItWrites) {
  using testsupport::ForkKind;
  TempDir dir;
  for (ForkKind kind : {ForkKind::kFork, ForkKind::kUnderscoreFork, ForkKind::kCloneSystemCall,
                        ForkKind::kForkSystemCall}) {
    SCOPED_TRACE(testsupport::forkKindName(kind));
    const std::string path =
        dir.file(std::string("kind") + std::to_string(static_cast<int>(kind)) + ".log");
    FileHandle handle(path);
    ASSERT_TRUE(handle.ok());
    // The parent's caches are warm before the child is made.
    ASSERT_EQ(logOwnIds(handle.get(), "parent"), 0u);
    const int status = testsupport::runInChildMadeBy(
        kind, [&] { return logOwnIds(handle.get(), "child") == 0 ? 0 : 1; });
    if (status == testsupport::kForkUnsupported) {
      std::printf("skipped %s: not on this platform\n", testsupport::forkKindName(kind));
      continue;
    }
    ASSERT_EQ(status, 0);
    ASSERT_EQ(logOwnIds(handle.get(), "parent"), 0u);
    expectEveryLineShowsItsOwnIds(path, 3);
  }
}

TEST(ForkedChild, ThreadsItStartsShowTheirOwnIds) {
  TempDir dir;
  const std::string path = dir.file("child-threads.log");
  FileHandle handle(path);
  ASSERT_TRUE(handle.ok());
  ASSERT_EQ(logOwnIds(handle.get(), "parent"), 0u);
  const int status = testsupport::runInForkedChild([&] {
    int failures = logOwnIds(handle.get(), "child") == 0 ? 0 : 1;
    std::vector<std::thread> threads;
    std::atomic<int> threadFailures{0};
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&] {
        if (logOwnIds(handle.get(), "child-thread") != 0) ++threadFailures;
      });
    }
    for (std::thread& thread : threads) thread.join();
    return failures + threadFailures.load();
  });
  if (status == testsupport::kForkUnsupported) GTEST_SKIP() << "no fork() on this platform";
  ASSERT_EQ(status, 0);
  expectEveryLineShowsItsOwnIds(path, 5);
}

// ------------------------------------------------------------------ time

namespace {

// Zones of different offsets, written as POSIX TZ strings, which need no
// time-zone database. They count hours west of UTC: "IST-5:30" is 5:30 ahead.
struct Zone {
  const char* tz;
  long offsetSeconds;  // east of UTC
};
constexpr Zone kUtc{"UTC0", 0};
constexpr Zone kIndia{"IST-5:30", 5 * 3600 + 30 * 60};
constexpr Zone kNewfoundland{"NST3:30", -(3 * 3600 + 30 * 60)};
constexpr Zone kHawaii{"HST10", -10 * 3600};

}  // namespace

TEST(TimeStamp, IsTheLocalTimeOfTheCallInTheZoneSetBeforeTheProcessStarts) {
  TempDir dir;
  int index = 0;
  for (const Zone& zone : {kUtc, kIndia, kNewfoundland, kHawaii}) {
    const std::string path = dir.file("zone" + std::to_string(index++) + ".log");
    const std::time_t before = std::time(nullptr);
    testsupport::ChildProcess child({"start", path, "0", "ZONE"}, "",
                                    {std::string("TZ=") + zone.tz});
    ASSERT_EQ(child.wait(), 0) << zone.tz;
    const std::time_t after = std::time(nullptr);

    const std::vector<ParsedLine> lines = parsedLines(path);
    ASSERT_EQ(lines.size(), 1u) << zone.tz;
    ASSERT_TRUE(lines[0].matched) << zone.tz;
    EXPECT_EQ(stampsBetween(before, after, zone.offsetSeconds).count(lines[0].stamp), 1u)
        << "TZ=" << zone.tz << ": " << lines[0].stamp << ", expected "
        << stampAt(before, zone.offsetSeconds);
  }
}

TEST(TimeStamp, FollowsAZoneTheProgramSwitchesToWithinOneSecond) {
  const Zone zones[] = {kUtc, kIndia, kNewfoundland, kUtc, kHawaii};
  const char* const original = std::getenv("TZ");
  const std::string restore = original != nullptr ? original : "UTC0";
  TempDir dir;
  for (bool announce : {true, false}) {
    SCOPED_TRACE(announce ? "with tzset" : "without tzset");
    if (!testsupport::setTimeZone(restore, announce)) {
      std::printf("skipped the change without tzset: the C runtime applies TZ only in _tzset\n");
      continue;
    }
    const std::string path = dir.file(announce ? "announced.log" : "unannounced.log");
    FileHandle handle(path);
    ASSERT_TRUE(handle.ok());
    // All switches within one second, where the stamp's cache would hold:
    // tried again on the rare run that crosses a second.
    std::time_t before = 0, after = 1;
    for (int attempt = 0; attempt < 5 && before != after; ++attempt) {
      before = std::time(nullptr);
      for (const Zone& zone : zones) {
        ASSERT_TRUE(testsupport::setTimeZone(zone.tz, announce));
        ASSERT_EQ(logInfoMsg(handle.get(), "%s", zone.tz), 0u);
      }
      after = std::time(nullptr);
    }
    ASSERT_TRUE(testsupport::setTimeZone(restore, true));
    ASSERT_EQ(before, after) << "five tries all crossed a second";

    const std::vector<ParsedLine> lines = parsedLines(path);
    ASSERT_GE(lines.size(), std::size(zones));
    // The last run of the lines is the one within one second.
    const std::size_t first = lines.size() - std::size(zones);
    for (std::size_t i = 0; i < std::size(zones); ++i) {
      const ParsedLine& line = lines[first + i];
      ASSERT_TRUE(line.matched);
      EXPECT_EQ(line.text, zones[i].tz);
      EXPECT_EQ(line.stamp, stampAt(before, zones[i].offsetSeconds)) << zones[i].tz;
    }
  }
}

TEST(TimeStamp, FollowsTheClockFromSecondToSecondWithinOneThread) {
  TempDir dir;
  const std::string path = dir.file("seconds.log");
  FileHandle handle(path);
  ASSERT_TRUE(handle.ok());
  // Lines for a little over three seconds, each with the seconds of the
  // clock just before and just after its call; the reference conversion is
  // the C library's own, in this process's zone. The first call may already
  // be stamped with the second after start, so three seconds of calls give
  // at least three distinct stamps.
  std::vector<std::pair<std::time_t, std::time_t>> calls;
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) <= start + 3 && calls.size() < 2000000) {
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(logInfoMsg(handle.get(), "line %zu", calls.size()), 0u);
    calls.emplace_back(before, std::time(nullptr));
    if (calls.size() % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto localStamp = [](std::time_t t) {
    const std::tm local = *std::localtime(&t);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return std::string(text);
  };

  const std::vector<ParsedLine> lines = parsedLines(path);
  ASSERT_EQ(lines.size(), calls.size() + 1);  // and the start line
  std::set<std::string> seen;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const ParsedLine& line = lines[i + 1];
    ASSERT_TRUE(line.matched);
    ASSERT_EQ(line.text, "line " + std::to_string(i));
    std::set<std::string> allowed;
    for (std::time_t t = calls[i].first; t <= calls[i].second; ++t) allowed.insert(localStamp(t));
    ASSERT_EQ(allowed.count(line.stamp), 1u) << "line " << i << " stamped " << line.stamp
                                             << ", called at " << localStamp(calls[i].first);
    seen.insert(line.stamp);
  }
  EXPECT_GE(seen.size(), 3u) << "the lines spanned at least three seconds";
}

// --------------------------------------------------------------- threads

TEST(ThreadIds, EveryLineOfEightThreadsOnOneHandleShowsItsOwnThread) {
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  TempDir dir;
  const std::string path = dir.file("threads.log");
  FileHandle handle(path);
  ASSERT_TRUE(handle.ok());

  // All threads start their first line together, their caches still cold.
  std::atomic<int> ready{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int n = 0; n < kLines; ++n) {
        if (logOwnIds(handle.get(), "thread") != 0) failures.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  expectEveryLineShowsItsOwnIds(path, kThreads * kLines);
  std::set<std::string> threadIds;
  const std::string processId = std::to_string(testsupport::osProcessId());
  for (const ParsedLine& line : parsedLines(path)) {
    EXPECT_EQ(line.pid, processId);
    if (line.text != "Error Log started") threadIds.insert(line.tid);
  }
  EXPECT_EQ(threadIds.size(), static_cast<std::size_t>(kThreads));
}
