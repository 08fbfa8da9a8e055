// What the fast line path keeps or skips must never show: the per-thread
// caches of the process and thread ids and of the time stamp's text stay
// exact across fork(), across time zones set before a process starts, across
// seconds and across threads; and the library's own formatting of the plain
// printf conversions gives exactly what the C library's gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::makeConfig;
using testsupport::ParsedLine;
using testsupport::parseLine;
using testsupport::stampAt;
using testsupport::stampsBetween;
using testsupport::TempDir;

namespace {

// The parsed timestamped lines of a log file, CR of Windows' line ends
// removed; raw lines come back unmatched.
std::vector<ParsedLine> parsedLines(const std::string& path) {
  std::vector<ParsedLine> lines;
  for (const std::string& line : testsupport::fileLines(path)) lines.push_back(parseLine(line));
  return lines;
}


class FileHandle {
 public:
  explicit FileHandle(const std::string& path, const char* name = "CACHE") {
    ErrorHandlerConfig config = makeConfig(2, false, &path, name);
    created_ = createErrorHandler(&handle_, &config);
  }
  ~FileHandle() { destroyErrorHandler(&handle_); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool ok() const { return created_ == 0 && handle_ != nullptr; }
  const ErrorHandler* get() const { return handle_; }

 private:
  ErrorHandler* handle_ = nullptr;
  StatusCode created_ = 0;
};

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
    const std::string path = dir.file(std::string("kind") +
                                      std::to_string(static_cast<int>(kind)) + ".log");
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

TEST(TimeStamp, IsTheLocalTimeOfTheCallInTheZoneSetBeforeTheProcessStarts) {
  struct Zone {
    const char* tz;
    long offsetSeconds;  // east of UTC
  };
  // POSIX TZ strings count hours west of UTC: "IST-5:30" is 5:30 ahead.
  const Zone zones[] = {{"UTC0", 0},
                        {"IST-5:30", 5 * 3600 + 30 * 60},
                        {"NST3:30", -(3 * 3600 + 30 * 60)},
                        {"HST10", -10 * 3600}};
  TempDir dir;
  int index = 0;
  for (const Zone& zone : zones) {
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
  struct Zone {
    const char* tz;
    long offsetSeconds;  // east of UTC
  };
  const Zone zones[] = {{"UTC0", 0},
                        {"IST-5:30", 5 * 3600 + 30 * 60},
                        {"NST3:30", -(3 * 3600 + 30 * 60)},
                        {"UTC0", 0},
                        {"HST10", -10 * 3600}};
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

// ------------------------------------------------------------ formatting

namespace {

// Logs each message and keeps what the C library's snprintf makes of the
// same format and arguments, to compare line by line afterwards.
class SameAsSnprintf {
 public:
  explicit SameAsSnprintf(const std::string& path) : path_(path), handle_(path, "FMT") {}

  template <class... Args>
  void add(const char* format, Args... args) {
    char expected[512];
    const int length = std::snprintf(expected, sizeof expected, format, args...);
    ASSERT_GE(length, 0) << format;
    ASSERT_LT(length, 190) << "keep the cases short enough for one line: " << format;
    formats_.push_back(format);
    expected_.push_back(expected);  // up to the first NUL, as the line
    ASSERT_EQ(logInfoMsg(handle_.get(), format, args...), 0u) << format;
  }

  void check() const {
    const std::vector<ParsedLine> lines = parsedLines(path_);
    ASSERT_EQ(lines.size(), expected_.size() + 1);  // and the start line
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      EXPECT_TRUE(lines[i + 1].matched) << formats_[i];
      EXPECT_EQ(lines[i + 1].text, expected_[i]) << "format \"" << formats_[i] << "\"";
    }
  }

  bool ok() const { return handle_.ok(); }

 private:
  std::string path_;
  FileHandle handle_;
  std::vector<std::string> formats_;
  std::vector<std::string> expected_;
};

}  // namespace

TEST(MessageFormatting, PlainConversionsComeOutAsTheCLibraryFormatsThem) {
  TempDir dir;
  SameAsSnprintf same(dir.file("plain.log"));
  ASSERT_TRUE(same.ok());
  same.add("logical drive %d on array %d online, write-back cache on", 3, 1);
  same.add("array %d online: %s, %u of %u drives, cache %s", 2, "RAID5", 8u, 8u, "write-back");
  for (int value : {0, 1, -1, 42, -42, INT_MAX, INT_MIN}) {
    same.add("%d|%i", value, value);
    same.add("h %hd hh %hhd", value, value);
    same.add("u %u x %x X %X", static_cast<unsigned>(value), static_cast<unsigned>(value),
             static_cast<unsigned>(value));
    same.add("hu %hu hhu %hhu hx %hx hhX %hhX", static_cast<unsigned>(value),
             static_cast<unsigned>(value), static_cast<unsigned>(value),
             static_cast<unsigned>(value));
  }
  same.add("%hd %hhd %hu %hhu", 70000, 200, 70000u, 511u);
  for (long value : {0L, -1L, LONG_MAX, LONG_MIN}) {
    same.add("l %ld %li %lu %lx %lX", value, value, static_cast<unsigned long>(value),
             static_cast<unsigned long>(value), static_cast<unsigned long>(value));
  }
  for (long long value : {0LL, -1LL, LLONG_MAX, LLONG_MIN}) {
    same.add("ll %lld %lli %llu %llx %llX", value, value, static_cast<unsigned long long>(value),
             static_cast<unsigned long long>(value), static_cast<unsigned long long>(value));
  }
  same.add("z %zu %zx %zX %zu", static_cast<std::size_t>(0), static_cast<std::size_t>(-1),
           static_cast<std::size_t>(0xABCDEF), static_cast<std::size_t>(1234567));
  same.add("code 0x%08x then %x", 0x45845E02u, 0u);
  same.add("[%s] [%s] [%s]", "text", "", static_cast<const char*>(nullptr));
  same.add("%s%s%s", "a", "bb", "ccc");
  same.add("%c%c%c|%c", 'a', 'B', '~', 200);
  same.add("before%cafter", 0);
  same.add("100%% done, %d%%", 7);
  same.add("%%%d%%%s%%", 5, "x");
  same.add("no conversion at all %s", "");
  same.check();
}

TEST(MessageFormatting, EveryOtherFormComesOutAsTheCLibraryFormatsIt) {
  TempDir dir;
  SameAsSnprintf same(dir.file("other.log"));
  ASSERT_TRUE(same.ok());
  // Flags, widths, precisions and other conversions, alone and after plain
  // conversions whose arguments were already taken.
  same.add("%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42);
  same.add("plain %d then %5d and %s", 1, 2, "three");
  same.add("%#x %#o %o %#X", 255u, 8u, 8u, 0xABu);
  same.add("%.3s|%10s|%-10s|%.0s|", "abcdef", "right", "left", "gone");
  same.add("%.*s and %*d", 2, "abcdef", 6, 7);
  same.add("%.2s|%.5s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
  same.add("%p %p", reinterpret_cast<void*>(0x1234), static_cast<void*>(nullptr));
  same.add("%u %lu %llu %zu %hu %hhu then %3u", 1u, 2UL, 3ULL, static_cast<std::size_t>(4), 5u, 6u,
           7u);
  same.add("%.0d|%.3d|%.3x|%x", 0, 5, 10u, 11u);
  same.add("%jd %td", static_cast<intmax_t>(-9), static_cast<std::ptrdiff_t>(-8));
  same.add("%2$s %1$s", "world", "hello");
  same.check();
}

TEST(MessageFormatting, AMessageTooLongForTheLineIsCutAsBefore) {
  TempDir dir;
  const std::string path = dir.file("long.log");
  FileHandle handle(path, "FMT");
  ASSERT_TRUE(handle.ok());
  const std::string longText(400, 'x');
  ASSERT_EQ(logInfoMsg(handle.get(), "head %s tail %d", longText.c_str(), 5), 0u);
  ASSERT_EQ(logInfoMsg(handle.get(), "head %5s tail %d", longText.c_str(), 5), 0u);
  const std::vector<ParsedLine> lines = parsedLines(path);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The whole line fills its 255 characters and ends in the cut mark.
    const std::string& text = lines[i].text;
    const std::size_t prefix = lines[i].stamp.size() + 2 + lines[i].name.size() + 1 +
                               lines[i].pid.size() + 1 + lines[i].tid.size() + 2;
    EXPECT_EQ(prefix + text.size(), 255u);
    EXPECT_EQ(text.substr(0, 5), "head ");
    EXPECT_EQ(text.substr(text.size() - 4), "x...");
  }
  EXPECT_EQ(lines[1].text, lines[2].text);
}
