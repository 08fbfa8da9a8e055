// Many writers on one log file: processes with several threads each, every
// thread with a handle of its own.
#include <gtest/gtest.h>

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
        std::vector<std::string>{"writers", path, "W" + std::to_string(p),
                                 std::to_string(kThreads), std::to_string(kLines)},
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
