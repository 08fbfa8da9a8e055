// Small helpers for tests that drive log handles.
#ifndef ERRORLOG_TESTING_H
#define ERRORLOG_TESTING_H

#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "errorlog.h"
#include "test_support.h"

namespace testsupport {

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

// The text of every timestamped line in output, in order, with any CR of
// the platform's line ends removed. A system text with a line break of its
// own (CR LF on Windows) ends its line in CR and leaves an empty line after
// it; the empty line belongs to that message and is not listed. Where lines
// never end in CR (Linux) every line is listed.
inline std::vector<std::string> messageTexts(const std::string& output) {
  std::vector<std::string> texts;
  bool afterCarriageReturn = false;
  for (std::string line : splitLines(output)) {
    const bool endsInCarriageReturn = !line.empty() && line.back() == '\r';
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const bool foldedBreak = line.empty() && afterCarriageReturn;
    afterCarriageReturn = endsInCarriageReturn;
    if (foldedBreak) continue;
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

}  // namespace testsupport

#endif  // ERRORLOG_TESTING_H
