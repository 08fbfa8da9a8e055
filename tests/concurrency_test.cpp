// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Many writers on one log file: processes with several threads each, every
// thread with a handle of its own.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::TempDir;

TEST(ManyWriters, EveryLineArrivesWholeOnceAndInEachWritersOrder) {
  constexpr int kProcesses = 4;
  constexpr int kThreads = 4;
  constexpr int kLines = 2500;
  TempDir dir;
  const std::string path = dir.file("shared.log");

  std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"writers", path, "W" + std::to_string(p), std::to_string(kThreads),
                                 std::to_string(kLines)},
        ""));
  }
  for (auto& child : children) ASSERT_EQ(child->wait(), 0);

  std::string content = testsupport::readFile(path);
  const std::string lineEnd = testsupport::fileLineEnd();
  ASSERT_GE(content.size(), lineEnd.size());
  ASSERT_EQ(content.substr(content.size() - lineEnd.size()), lineEnd) << "last line torn";

  const std::regex body(R"(^(W\d) t(\d+) n(\d+) \.{48}$)");
  std::map<std::pair<std::string, int>, int> nextLine;
  std::size_t startLines = 0;
  std::size_t bad = 0;
  for (const std::string& raw : testsupport::splitLines(content)) {
    std::string line = raw;
    if (lineEnd.size() == 2) {
      if (line.empty() || line.back() != '\r') {
        ++bad;
        continue;
      }
      line.pop_back();
    }
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    std::smatch match;
    if (!parsed.matched) {
      ++bad;
    } else if (parsed.text == "Error Log started") {
      ++startLines;
    } else if (std::regex_match(parsed.text, match, body) && match[1] == parsed.name) {
      const auto writer = std::make_pair(match[1].str(), std::stoi(match[2]));
      int& expected = nextLine[writer];
      EXPECT_EQ(std::stoi(match[3]), expected) << "out of order or repeated: " << line;
      expected = std::stoi(match[3]) + 1;
    } else {
      ++bad;
    }
    if (bad == 1 && !parsed.matched) ADD_FAILURE() << "torn line: " << line;
  }
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(startLines, static_cast<std::size_t>(kProcesses * kThreads));
  EXPECT_EQ(nextLine.size(), static_cast<std::size_t>(kProcesses * kThreads));
  for (const auto& [writer, count] : nextLine) {
    EXPECT_EQ(count, kLines) << writer.first << " thread " << writer.second;
  }
}

// Data messages of many lengths from processes of several threads, with
// ordinary lines between them, on one file. A data message reaches the file
// in blocks of whole lines, so another writer's line can stand only between
// two blocks: each dump line follows its header or the previous dump line
// of its own message, and a message breaks only after a block at least as
// long as the documented guarantee (the header and 65 dump lines in the
// first block, 69 dump lines in each further one below offset 0x10000).
TEST(ManyWriters, DataMessagesArriveInBlocksThatNoOtherLineSplits) {
  constexpr int kProcesses = 3;
  constexpr int kThreads = 3;
  constexpr int kRounds = 8;
  constexpr std::size_t kFirstBlockLines = 1 + 65;
  constexpr std::size_t kNextBlockLines = 69;
  TempDir dir;
  const std::string path = dir.file("dumps.log");
  std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"dumpers", path, std::to_string(p), std::to_string(kThreads),
                                 std::to_string(kRounds)},
        ""));
  }
  for (auto& child : children) ASSERT_EQ(child->wait(), 0);

  struct Message {
    std::string expectedLines;  // the dump, as the model writes it
    std::size_t consumed = 0;   // of expectedLines
    std::size_t runLines = 0;   // lines of the current unbroken run
    bool firstRun = true;
  };
  std::map<std::uint32_t, Message> messages;
  const std::regex header(R"(^id(\d+) t\d+ n\d+ \(DATA length (\d+)\)$)");
  std::uint32_t previous = UINT32_MAX;  // the message of the line before
  std::size_t lineNumber = 0;
  for (const std::string& line : testsupport::fileLines(path)) {
    ++lineNumber;
    SCOPED_TRACE("line " + std::to_string(lineNumber) + ": " + line);
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    std::smatch match;
    if (parsed.matched && std::regex_match(parsed.text, match, header)) {
      const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(match[1]));
      ASSERT_EQ(messages.count(id), 0u) << "header twice";
      Message& message = messages[id];
      message.expectedLines = testsupport::dumpLines(
          testsupport::dumpData(id, static_cast<std::uint32_t>(std::stoul(match[2]))));
      message.runLines = 1;
      previous = id;
      continue;
    }
    if (parsed.matched) {  // an information or start line
      previous = UINT32_MAX;
      continue;
    }
    // A dump line: its first two bytes name its message.
    ASSERT_GE(line.size(), 16u);
    const std::size_t bytes = line.find(": ");
    ASSERT_NE(bytes, std::string::npos);
    const std::uint32_t id = static_cast<std::uint32_t>(
        std::stoul(line.substr(bytes + 2, 2) + line.substr(bytes + 5, 2), nullptr, 16));
    ASSERT_EQ(messages.count(id), 1u) << "a dump line before its header";
    Message& message = messages[id];
    if (previous == id) {
      ++message.runLines;
    } else {
      EXPECT_GE(message.runLines, message.firstRun ? kFirstBlockLines : kNextBlockLines)
          << "message " << id << " broken inside a block";
      message.firstRun = false;
      message.runLines = 1;
    }
    const std::string expected = line + "\n";
    ASSERT_EQ(message.expectedLines.compare(message.consumed, expected.size(), expected), 0)
        << "not the next dump line of message " << id;
    message.consumed += expected.size();
    previous = id;
  }
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(kProcesses * kThreads * kRounds) *
                                 std::size(testsupport::kDumpLengths));
  for (const auto& [id, message] : messages) {
    EXPECT_EQ(message.consumed, message.expectedLines.size()) << "message " << id << " incomplete";
  }
}
