// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The library under failing output and moving files: a log path that stops
// being a writable file, a full device, a standard output that is closed or
// full, a log file renamed away under its writers, and handles created and
// destroyed while others log. A logging call never fails because output
// failed, and no line is ever torn, doubled or sent to the wrong place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::captureConsole;
using testsupport::makeConfig;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

// The exit status of errorlog_child where the platform cannot stage a fault.
constexpr int kChildUnsupported = 77;

// One message of every kind, each with text of its own for the round, as
// errorlog_child's "sharers" command writes them. Returns the or-ed results.
StatusCode logEveryKind(const ErrorHandler* handle, int round) {
  const std::uint8_t data[4] = {0, static_cast<std::uint8_t>(round >> 8),
                                static_cast<std::uint8_t>(round), 0xAA};
  StatusCode results = logInfoMsg(handle, "t0 n%d info", round);
  results |= logErrMsg(handle, 0x4020, "t0 n%d err", round);
  testsupport::setOsError(2);
  results |= logSysErrMsg(handle, "t0 n%d syserr", round);
  results |= logDataMsg(handle, data, sizeof data, "t0 n%d data", round);
  return results;
}

std::string hexByte(int value) {
  static const char digits[] = "0123456789abcdef";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// The lines logEveryKind (or a "sharers" thread) writes in one round, as
// texts of timestamped lines and, for the dump, the raw line.
std::vector<std::string> linesOfRound(int thread, int round) {
  const std::string tag = "t" + std::to_string(thread) + " n" + std::to_string(round);
  std::string sysText = testsupport::osErrorText(2);
  while (!sysText.empty() && (sysText.back() == '\n' || sysText.back() == '\r')) sysText.pop_back();
  return {tag + " info", "ERR " + tag + " err - (0x4020) physical drive not found",
          "ERR " + tag + " syserr - syserr: (2) " + sysText, tag + " data (DATA length 4)",
          "<raw> 0000-0003: " + hexByte(thread) + " " + hexByte(round >> 8) + " " + hexByte(round) +
              " aa"};
}

std::vector<std::string> linesOfRounds(int thread, int first, int last) {
  std::vector<std::string> lines;
  for (int round = first; round <= last; ++round) {
    for (std::string& line : linesOfRound(thread, round)) lines.push_back(std::move(line));
  }
  return lines;
}

// How often each text occurs among the lines of output.
std::map<std::string, int> countTexts(const std::string& output) {
  std::map<std::string, int> counts;
  for (const std::string& text : testsupport::messageTexts(output)) ++counts[text];
  return counts;
}

}  // namespace

// ---- The log file fails ------------------------------------------------------

// Logs rounds of every kind while the file is broken, then, where the
// fault can be undone, more rounds after the repair.
struct FileFault {
  std::string path;  // "" where the platform cannot stage the fault
  // Breaks the file after the handle exists; null where the path is broken
  // from the start.
  std::function<void(const std::string&)> breakFile;
  // Makes the path a writable file again; null where it never becomes one.
  std::function<void(const std::string&)> repairFile;
};

void expectCallsSucceedAndTheConsoleGoesOn(const FileFault& fault) {
  if (fault.path.empty()) GTEST_SKIP() << "this fault cannot be staged on this platform";
  ErrorHandlerConfig config = makeConfig(3, true, &fault.path, "FAULT");
  ErrorHandler* handle = nullptr;
  std::string console =
      captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  ASSERT_NE(handle, nullptr);
  std::vector<std::string> expectedConsole{"Error Log started"};
  if (fault.breakFile) fault.breakFile(fault.path);

  console += captureConsole([&] {
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(logEveryKind(handle, round), 0u) << "round " << round;
    }
  });
  for (std::string& line : linesOfRounds(0, 0, 2)) expectedConsole.push_back(std::move(line));

  if (fault.repairFile) {
    fault.repairFile(fault.path);
    console += captureConsole([&] {
      for (int round = 3; round < 5; ++round) {
        EXPECT_EQ(logEveryKind(handle, round), 0u) << "round " << round;
      }
    });
    for (std::string& line : linesOfRounds(0, 3, 4)) expectedConsole.push_back(std::move(line));
    // The lines of the broken time are lost; every line after the repair
    // reaches the file again.
    EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(fault.path)), linesOfRounds(0, 3, 4));
  }
  destroyErrorHandler(&handle);
  EXPECT_EQ(testsupport::messageTexts(console), expectedConsole);
}

TEST(LogFileFaults, PathReplacedByAFolderAndThenByAFileAgain) {
  TempDir dir;
  expectCallsSucceedAndTheConsoleGoesOn({dir.file("app.log"),
                                         [](const std::string& path) {
                                           fs::remove(path);
                                           fs::create_directory(path);
                                         },
                                         [](const std::string& path) { fs::remove(path); }});
}

TEST(LogFileFaults, FileOnAFullDevice) {
  expectCallsSucceedAndTheConsoleGoesOn({testsupport::fullDevicePath(), nullptr, nullptr});
}

// ---- Standard output fails ---------------------------------------------------

// Runs errorlog_child's "sharers" with the given standard output and checks
// that the file holds every line of every thread exactly once, and nothing
// else. With descriptor 1 closed, a log file opened while another thread
// writes its console line would receive that line as well.
void expectEveryFileLineOnce(bool closeStdout, const std::string& stdoutPath) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  TempDir dir;
  const std::string path = dir.file("console-fault.log");
  const int status = testsupport::runChild(
      {"sharers", path, closeStdout ? "1" : "0", std::to_string(kThreads), std::to_string(kRounds)},
      stdoutPath);
  if (status == kChildUnsupported) {
    GTEST_SKIP() << "this fault cannot be staged on this platform";
  }
  ASSERT_EQ(status, 0) << "a logging call failed or the child crashed";

  std::map<std::string, int> expected{{"Error Log started", 1}};
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& line : linesOfRounds(t, 0, kRounds - 1)) ++expected[line];
  }
  const std::map<std::string, int> actual = countTexts(testsupport::readFile(path));
  std::size_t reported = 0;
  for (const auto& [text, count] : actual) {
    const auto wanted = expected.find(text);
    const int wantedCount = wanted == expected.end() ? 0 : wanted->second;
    if (count != wantedCount && reported++ < 10) {
      ADD_FAILURE() << count << " times instead of " << wantedCount << ": " << text;
    }
  }
  for (const auto& [text, count] : expected) {
    if (actual.count(text) == 0 && reported++ < 10) ADD_FAILURE() << "missing: " << text;
  }
  EXPECT_EQ(reported, 0u) << "lines lost, doubled or foreign";
}

TEST(ConsoleFaults, StandardOutputClosed) { expectEveryFileLineOnce(true, ""); }

TEST(ConsoleFaults, StandardOutputOnAFullDevice) {
  const std::string full = testsupport::fullDevicePath();
  if (full.empty()) GTEST_SKIP() << "no full device on this platform";
  expectEveryFileLineOnce(false, full);
}

// ---- The log file is renamed away under its writers --------------------------

TEST(RenamedLogFile, EveryLineEndsUpWholeInExactlyOneOfTheFiles) {
  constexpr int kThreads = 8;
  constexpr int kLines = 3000;
  TempDir dir;
  const std::string path = dir.file("rotated.log");

  std::atomic<bool> writersDone{false};
  int writersStatus = -1;
  std::thread waiter([&] {
    testsupport::ChildProcess writers(
        {"writers", path, "R", std::to_string(kThreads), std::to_string(kLines)}, "");
    writersStatus = writers.wait();
    writersDone = true;
  });
  // This process is the other one: it moves the file to a new name every
  // few milliseconds, as a log rotator would, while the writers go on.
  int renames = 0;
  while (!writersDone) {
    std::error_code error;
    fs::rename(path, dir.file("rotated." + std::to_string(renames) + ".log"), error);
    if (!error) ++renames;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  waiter.join();
  ASSERT_EQ(writersStatus, 0);

  const std::regex body(R"(^R t(\d+) n(\d+) \.{48}$)");
  std::map<std::pair<int, int>, int> seen;
  std::size_t files = 0;
  std::size_t startLines = 0;
  std::size_t bad = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    const std::string name = entry.path().filename().string();
    const std::string content = testsupport::readFile(entry.path().string());
    // Renamed between a handle's test open and its first line.
    if (content.empty()) continue;
    EXPECT_EQ(content.back(), '\n') << name << ": last line torn";
    std::map<int, int> lastInThisFile;
    for (const std::string& text : testsupport::messageTexts(content)) {
      std::smatch match;
      if (text == "Error Log started") {
        ++startLines;
      } else if (std::regex_match(text, match, body)) {
        const int thread = std::stoi(match[1]);
        const int line = std::stoi(match[2]);
        ++seen[{thread, line}];
        const auto last = lastInThisFile.find(thread);
        if (last != lastInThisFile.end()) {
          EXPECT_LT(last->second, line) << name << ": out of order, thread " << thread;
        }
        lastInThisFile[thread] = line;
      } else if (bad++ < 10) {
        ADD_FAILURE() << name << ": torn or foreign line: " << text;
      }
    }
  }
  EXPECT_EQ(bad, 0u);
  EXPECT_GT(renames, 0) << "the file was never renamed: the test proved nothing";
  EXPECT_EQ(files, static_cast<std::size_t>(renames) + (testsupport::fileExists(path) ? 1 : 0));
  EXPECT_EQ(startLines, static_cast<std::size_t>(kThreads));
  std::size_t wrong = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kLines; ++n) {
      const auto found = seen.find({t, n});
      const int count = found == seen.end() ? 0 : found->second;
      if (count != 1 && wrong++ < 10) {
        ADD_FAILURE() << "thread " << t << " line " << n << " found " << count << " times";
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// ---- Handles come and go while a shared handle is in use ---------------------

TEST(SharedHandle, ThirtyTwoLoggersAndHandlesCreatedAndDestroyedBesideThem) {
  constexpr int kLoggers = 32;
  constexpr int kLines = 400;
  constexpr int kChurners = 4;
  TempDir dir;
  const std::string path = dir.file("shared.log");
  ErrorHandlerConfig config = makeConfig(3, false, &path, "SHARED");
  ErrorHandler* shared = nullptr;
  ASSERT_EQ(createErrorHandler(&shared, &config), 0u);

  std::atomic<int> loggersLeft{kLoggers};
  std::vector<StatusCode> loggerResults(kLoggers, 0);
  std::vector<int> churnRounds(kChurners, 0);
  std::vector<StatusCode> churnResults(kChurners, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kLoggers; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kLines; ++n) {
        loggerResults[t] |= logInfoMsg(shared, "s t%d n%d", t, n);
      }
      --loggersLeft;
    });
  }
  for (int c = 0; c < kChurners; ++c) {
    threads.emplace_back([&, c] {
      const std::string name = "C" + std::to_string(c);
      // At least one round each, however quickly the loggers finish.
      do {
        ErrorHandlerConfig own = makeConfig(2, false, &path, name.c_str());
        ErrorHandler* handle = nullptr;
        churnResults[c] |= createErrorHandler(&handle, &own);
        churnResults[c] |= logInfoMsg(handle, "c%d k%d", c, churnRounds[c]);
        churnResults[c] |= destroyErrorHandler(&handle);
        ++churnRounds[c];
      } while (loggersLeft > 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  destroyErrorHandler(&shared);
  for (int t = 0; t < kLoggers; ++t) EXPECT_EQ(loggerResults[t], 0u) << "logger " << t;
  for (int c = 0; c < kChurners; ++c) EXPECT_EQ(churnResults[c], 0u) << "churner " << c;

  const std::regex sharedLine(R"(^s t(\d+) n(\d+)$)");
  const std::regex churnLine(R"(^c(\d) k(\d+)$)");
  std::vector<int> nextShared(kLoggers, 0);
  std::vector<int> nextChurn(kChurners, 0);
  std::map<std::string, int> startLines;
  std::size_t bad = 0;
  for (const std::string& line : testsupport::fileLines(path)) {
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    std::smatch match;
    if (parsed.matched && parsed.text == "Error Log started") {
      ++startLines[parsed.name];
    } else if (parsed.matched && parsed.name == "SHARED" &&
               std::regex_match(parsed.text, match, sharedLine)) {
      const int t = std::stoi(match[1]);
      EXPECT_EQ(std::stoi(match[2]), nextShared.at(t)) << line;
      nextShared.at(t) = std::stoi(match[2]) + 1;
    } else if (parsed.matched && std::regex_match(parsed.text, match, churnLine) &&
               parsed.name == "C" + match[1].str()) {
      const int c = std::stoi(match[1]);
      EXPECT_EQ(std::stoi(match[2]), nextChurn.at(c)) << line;
      nextChurn.at(c) = std::stoi(match[2]) + 1;
    } else if (bad++ < 10) {
      ADD_FAILURE() << "torn or foreign line: " << line;
    }
  }
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(nextShared, std::vector<int>(kLoggers, kLines));
  EXPECT_EQ(nextChurn, churnRounds);
  EXPECT_EQ(startLines["SHARED"], 1);
  for (int c = 0; c < kChurners; ++c) {
    EXPECT_EQ(startLines["C" + std::to_string(c)], churnRounds[c]) << "churner " << c;
  }
}
