// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Small helpers for tests that drive log handles.
#ifndef ERRORLOG_TESTING_H
#define ERRORLOG_TESTING_H

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errorlog.h"
#include "test_support.h"

namespace testsupport {

// The codes the library returns where a test expects one, by the values
// callers rely on (the header's named constants are checked against these
// values on their own).
constexpr StatusCode kInvalidParameter = 0x0402;
constexpr StatusCode kSystemError = 0x0105;
constexpr StatusCode kPathTooLong = 0x0113;

inline ErrorHandlerConfig makeConfig(std::uint8_t level, bool console, const std::string* path,
                                     const char* name = "TEST") {
  ErrorHandlerConfig config{};
  config.logToConsole = console ? 1 : 0;
  config.logToFile = path != nullptr ? 1 : 0;
  config.logFilePath = path != nullptr ? path->c_str() : nullptr;
  config.logLevel = level;
  config.handlerName = name;
  return config;
}

// A handle on a log file at level 2, destroyed with the object.
class FileHandle {
 public:
  explicit FileHandle(const std::string& path, const char* name = "TEST") {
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

// Runs body with standard output captured and returns what it printed.
template <class Body>
std::string captureConsole(Body&& body) {
  StdoutCapture capture;
  std::forward<Body>(body)();
  return capture.text();
}

// The parts of a timestamped line; matched is false for any other line.
struct ParsedLine {
  bool matched = false;
  std::string stamp, name, pid, tid, text;
};

inline ParsedLine parseLine(const std::string& line) {
  static const std::regex pattern(
      R"(^(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d) \[([^:\]]*):(\d+):(\d+)\] (.*)$)");
  std::smatch match;
  ParsedLine parsed;
  if (std::regex_match(line, match, pattern)) {
    parsed = {true, match[1], match[2], match[3], match[4], match[5]};
  }
  return parsed;
}

// The parsed lines of a log file, without the CR of Windows' line ends;
// lines that are not timestamped come back unmatched.
inline std::vector<ParsedLine> parsedLines(const std::string& path) {
  std::vector<ParsedLine> lines;
  for (const std::string& line : fileLines(path)) lines.push_back(parseLine(line));
  return lines;
}

// The text of every timestamped line in output, in order, with any CR of
// the platform's line ends removed; any other line (a continuation or a
// dump line) as "<raw> " and the line.
inline std::vector<std::string> messageTexts(const std::string& output) {
  std::vector<std::string> texts;
  for (std::string line : splitLines(output)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    ParsedLine parsed = parseLine(line);
    texts.push_back(parsed.matched ? parsed.text : "<raw> " + line);
  }
  return texts;
}

// "MM/DD/YYYY HH:MM:SS" of t in a zone offsetSeconds east of UTC, worked out
// from UTC by hand so that only the library's use of the zone is checked.
inline std::string stampAt(std::time_t t, long offsetSeconds) {
  const std::time_t shifted = t + offsetSeconds;
  const std::tm utc = *std::gmtime(&shifted);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &utc);
  return text;
}

// Every stamp a line written between first and last may carry.
inline std::set<std::string> stampsBetween(std::time_t first, std::time_t last,
                                           long offsetSeconds) {
  std::set<std::string> stamps;
  for (std::time_t t = first; t <= last; ++t) stamps.insert(stampAt(t, offsetSeconds));
  return stamps;
}

// Data messages whose every dump line tells which message it belongs to:
// the first two bytes of each 16-byte line hold the message's id, the rest
// follow from the id and the offset. The lengths: sense data, a typical
// buffer, a page, and more than one block holds.
constexpr std::uint32_t kDumpLengths[] = {18, 64, 4096, 10000};

inline std::uint32_t dumpId(int process, int thread, int round, std::size_t lengthIndex) {
  return static_cast<std::uint32_t>(((process * 16 + thread) * 256 + round) * 4 + lengthIndex);
}

inline std::vector<std::uint8_t> dumpData(std::uint32_t id, std::uint32_t length) {
  std::vector<std::uint8_t> data(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    switch (i % 16) {
      case 0: data[i] = static_cast<std::uint8_t>(id >> 8); break;
      case 1: data[i] = static_cast<std::uint8_t>(id); break;
      default: data[i] = static_cast<std::uint8_t>(id * 31 + i * 7); break;
    }
  }
  return data;
}

// The dump lines of data as a data message writes them, worked out here
// with the C library's formatting, each with "\n".
inline std::string dumpLines(const std::vector<std::uint8_t>& data) {
  std::string lines;
  for (std::size_t offset = 0; offset < data.size(); offset += 16) {
    const std::size_t count = data.size() - offset < 16 ? data.size() - offset : 16;
    char text[32];
    std::snprintf(text, sizeof text, "%04zx-%04zx:", offset, offset + count - 1);
    lines += text;
    for (std::size_t i = 0; i < count; ++i) {
      std::snprintf(text, sizeof text, " %02x", data[offset + i]);
      lines += text;
    }
    lines += '\n';
  }
  return lines;
}

// The lines of the fenced block that follows the line "<!-- <marker> -->"
// of a Markdown document; empty when there is no such block.
inline std::vector<std::string> fencedBlock(const std::string& document,
                                            const std::string& marker) {
  const std::vector<std::string> lines = textLines(document);
  const std::string markerLine = "<!-- " + marker + " -->";
  std::vector<std::string> block;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != markerLine) continue;
    if (i + 1 >= lines.size() || lines[i + 1].rfind("```", 0) != 0) return block;
    for (std::size_t j = i + 2; j < lines.size() && lines[j] != "```"; ++j) {
      block.push_back(lines[j]);
    }
    return block;
  }
  return block;
}

// A one-line block: a regular expression; empty when there is none.
inline std::string expressionAfter(const std::string& document, const std::string& marker) {
  const std::vector<std::string> block = fencedBlock(document, marker);
  return block.size() == 1 ? block[0] : std::string();
}

}  // namespace testsupport

#endif  // ERRORLOG_TESTING_H
