// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The logging calls: levels, texts, suffixes, cuts and the caller's errno.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::captureConsole;
using testsupport::makeConfig;
using testsupport::messageTexts;
using testsupport::TempDir;

namespace {

using testsupport::kInvalidParameter;

// A handle on the console and a file in a fresh folder; the console is
// captured while run() executes the calls.
class LoggedHandle {
 public:
  // Builds a live handle on a new file. The base name "messages.log" is joined to the fresh
  // folder, so each LoggedHandle starts with a file of its own.
  explicit LoggedHandle(std::uint8_t level, bool console = true)
      : path_(dir_.file("messages.log")) {
    ErrorHandlerConfig config = makeConfig(level, console, &path_, "MSG");
    // Creation writes a start line. Capturing it here keeps it off the test's console and out of
    // what run() returns later.
    captureConsole([&] { EXPECT_EQ(createErrorHandler(&handle_, &config), 0u); });
    // The file's size in bytes once the start line is in it; fileSinceStart() cuts the content at
    // this offset.
    start_ = testsupport::readFile(path_).size();
  }
  // Runs before the members are destroyed, so the handle is gone before its folder object is.
  ~LoggedHandle() { destroyErrorHandler(&handle_); }

  const ErrorHandler* get() const { return handle_; }
  const std::string& path() const { return path_; }

  // Runs calls and returns the console output they made.
  std::string run(const std::function<void()>& calls) const { return captureConsole(calls); }

  // What the file received after the start line.
  std::string fileSinceStart() const { return testsupport::readFile(path_).substr(start_); }

 private:
  // Must stay declared ahead of path_, whose initializer calls dir_.file(); members are built in
  // declaration order.
  TempDir dir_;
  std::string path_;
  ErrorHandler* handle_ = nullptr;
  std::size_t start_ = 0;
};

enum class Kind { Info, Err, SysErr, Data };

StatusCode logOne(Kind kind, const ErrorHandler* handle) {
  static const std::uint8_t data[3] = {0xAB, 0xCD, 0xEF};
  switch (kind) {
    case Kind::Info: return logInfoMsg(handle, "info %d", 1);
    case Kind::Err: return logErrMsg(handle, 0x4020, "err %d", 2);
    case Kind::SysErr: return logSysErrMsg(handle, "syserr %d", 3);
    case Kind::Data: return logDataMsg(handle, data, sizeof data, "data %d", 4);
  }
  return 0xFFFFFFFF;
}

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Info: return "info";
    case Kind::Err: return "err";
    case Kind::SysErr: return "syserr";
    case Kind::Data: return "data";
  }
  return "?";
}

std::uint8_t levelNeeded(Kind kind) {
  switch (kind) {
    case Kind::Err:
    case Kind::SysErr: return 1;
    case Kind::Info: return 2;
    case Kind::Data: return 3;
  }
  return 0;
}

// The tests loop over this list, so a new Kind needs an entry here as well as a case in each
// switch above.
const Kind kAllKinds[] = {Kind::Info, Kind::Err, Kind::SysErr, Kind::Data};

// Works on its own copy of the text. std::remove moves the kept characters to the front and erase
// drops the leftover tail: "a\r\nb" without '\r' becomes "a\nb".
std::string strip(std::string text, char unwanted) {
  text.erase(std::remove(text.begin(), text.end(), unwanted), text.end());
  return text;
}

// The physical lines of output.
std::size_t textLines(const std::string& output) { return testsupport::splitLines(output).size(); }

// The system's text for error as a line shows it: without the line break
// the system ends it with (CR LF on Windows).
std::string systemText(int error) {
  std::string text = testsupport::osErrorText(error);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// What the log file holds with the platform's line ends of its text files
// (CR LF on Windows) as '\n'; any other CR stays. The console gets the
// characters the library wrote.
std::string withNewlines(const std::string& output) {
  const std::string end = testsupport::fileLineEnd();
  std::string text;
  for (std::size_t i = 0; i < output.size();) {
    if (output.compare(i, end.size(), end) == 0) {
      text += '\n';
      i += end.size();
    } else {
      text += output[i++];
    }
  }
  return text;
}

// What a call wrote after its line's prefix: the text with its
// continuation lines and dump lines, up to the last line end.
std::string afterPrefix(const std::string& text) {
  const std::size_t end = text.find("] ");
  return end == std::string::npos ? "<no prefix> " + text : text.substr(end + 2);
}

// Every newline inside the output of one message, but the last, starts a
// continuation line with a tab.
bool everyContinuationLineStartsWithATab(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\n' && text[i + 1] != '\t') return false;
  }
  return !text.empty() && text.back() == '\n';
}

}  // namespace

TEST(Levels, EachKindIsWrittenFromItsLevelOnAndDroppedBelowIt) {
  // 255 shows that levels above 3 act like 3, so the level is a threshold and not an exact match.
  for (std::uint8_t level : {0, 1, 2, 3, 255}) {
    LoggedHandle handle(level);
    for (Kind kind : kAllKinds) {
      // Starts at a failing value, so a call that was not made cannot pass for a success.
      StatusCode result = 1;
      const std::string console = handle.run([&] { result = logOne(kind, handle.get()); });
      EXPECT_EQ(result, 0u) << nameOf(kind) << " at level " << int(level);
      const bool written = level >= levelNeeded(kind);
      // A data message is a header line plus, for its three bytes, one dump line. At level 2 the
      // info call therefore gives 1 line and the data call 0; at level 3 they give 1 and 2.
      const std::size_t lines = kind == Kind::Data ? 2 : 1;
      EXPECT_EQ(textLines(console), written ? lines : 0)
          << nameOf(kind) << " at level " << int(level) << ": " << console;
    }
  }
}

TEST(Levels, HandlesWithoutOutputChannelsAndNullHandles) {
  for (std::uint8_t level : {0, 1, 2, 3, 255}) {
    ErrorHandlerConfig config = makeConfig(level, false, nullptr);
    // The extra channels are switched on to show that they do not count as output: the calls below
    // still succeed and leave the console empty.
    config.extraChannel1 = 1;
    config.extraChannel2 = 1;
    ErrorHandler* handle = nullptr;
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    for (Kind kind : kAllKinds) {
      StatusCode result = 1;
      EXPECT_EQ(captureConsole([&] { result = logOne(kind, handle); }), "");
      EXPECT_EQ(result, 0u) << nameOf(kind);
      // A null handle is an error for every kind, whereas a real handle with nowhere to write
      // reports success for the same call.
      EXPECT_EQ(logOne(kind, nullptr), kInvalidParameter) << nameOf(kind);
    }
    destroyErrorHandler(&handle);
  }
}

// The gate's order as the header states it: null handle, then level and
// channels, then the format.
TEST(Messages, NullFormatIsRefusedOnlyWhereTheHandleTakesTheMessage) {
  LoggedHandle writing(3);
  LoggedHandle silent(0);
  // Level 3 but no channel at all: the gate drops the call before the
  // format is looked at.
  ErrorHandlerConfig config = makeConfig(3, false, nullptr);
  ErrorHandler* channelless = nullptr;
  ASSERT_EQ(createErrorHandler(&channelless, &config), 0u);
  // Only a channel that writes nothing: the message is taken, so its
  // format is checked.
  config.extraChannel2 = 1;
  ErrorHandler* extraOnly = nullptr;
  ASSERT_EQ(createErrorHandler(&extraOnly, &config), 0u);
  struct Case {
    const char* name;
    const ErrorHandler* handle;
    StatusCode expected;
  };
  for (const Case& c : {Case{"writing", writing.get(), kInvalidParameter},
                        Case{"null handle", nullptr, kInvalidParameter},
                        Case{"extra channel only", extraOnly, kInvalidParameter},
                        Case{"level 0", silent.get(), 0}, Case{"no channel", channelless, 0}}) {
    SCOPED_TRACE(c.name);
    const std::string console = captureConsole([&] {
      EXPECT_EQ(logInfoMsg(c.handle, nullptr), c.expected);
      EXPECT_EQ(logErrMsg(c.handle, 1, nullptr), c.expected);
      EXPECT_EQ(logSysErrMsg(c.handle, nullptr), c.expected);
      EXPECT_EQ(logDataMsg(c.handle, nullptr, 0, nullptr), c.expected);
    });
    EXPECT_EQ(console, "");
  }
  destroyErrorHandler(&extraOnly);
  destroyErrorHandler(&channelless);
}

TEST(Messages, TextsFollowPrintfConventions) {
  struct Case {
    std::function<void(const ErrorHandler*)> call;
    const char* text;
  };
  const char* nothing = nullptr;
  const Case cases[] = {
      {[](const ErrorHandler* h) { logInfoMsg(h, "plain text, no conversions"); },
       "plain text, no conversions"},
      {[](const ErrorHandler* h) {
         logInfoMsg(h, "%d %u %x %X %05d %-3s| %c %%", -7, 7u, 255u, 255u, 42, "ab", 'z');
       },
       "-7 7 ff FF 00042 ab | z %"},
      {[&](const ErrorHandler* h) { logInfoMsg(h, "null: %s", nothing); }, "null: (null)"},
      {[](const ErrorHandler* h) {
         logInfoMsg(h, "%lld %llu", -9000000000LL, 18446744073709551615ULL);
       },
       "-9000000000 18446744073709551615"},
      {[](const ErrorHandler* h) { logInfoMsg(h, "%.2f %g", 3.14159, 0.5); }, "3.14 0.5"},
      {[](const ErrorHandler* h) { logInfoMsg(h, "ends here%c and not here", 0); }, "ends here"},
  };
  for (const Case& c : cases) {
    LoggedHandle handle(2);
    const std::string console = handle.run([&] { c.call(handle.get()); });
    EXPECT_EQ(messageTexts(console), std::vector<std::string>{c.text});
    EXPECT_EQ(messageTexts(handle.fileSinceStart()), std::vector<std::string>{c.text});
  }
}

TEST(Messages, ErrorLinesEndWithTheCodeAndItsDescription) {
  struct Case {
    StatusCode code;
    const char* suffix;
  };
  // The code is printed in lower-case hexadecimal without leading zeros, so 0 gives "(0x0)" and
  // 0x45845E02 gives "(0x45845e02)". A code without a description of its own still gets a suffix,
  // "unknown error".
  const Case cases[] = {
      {0x0000, " - (0x0) no error"},
      {0x0002, " - (0x2) unknown error"},
      {0x4020, " - (0x4020) physical drive not found"},
      {0x80000005, " - (0x80000005) request is pending"},
      {0x45845E02, " - (0x45845e02) invalid RAID level"},
  };
  for (const Case& c : cases) {
    LoggedHandle handle(1);
    const std::string console = handle.run([&] { logErrMsg(handle.get(), c.code, "op %d", 9); });
    EXPECT_EQ(messageTexts(console), std::vector<std::string>{std::string("ERR op 9") + c.suffix});
  }
}

TEST(Messages, SystemErrorLineCarriesTheLastErrorAndItsText) {
  LoggedHandle handle(1);
  TempDir dir;
  const std::string missing = dir.file("no-such-file");
  const std::string console = handle.run([&] {
    FILE* file = std::fopen(missing.c_str(), "rb");
    ASSERT_EQ(file, nullptr);
    logSysErrMsg(handle.get(), "cannot open %s", "no-such-file");
  });
  // The system's text as the system gives it, but the line break it ends
  // with on Windows: the line's own end follows it.
  const std::string expected = "ERR cannot open no-such-file - syserr: (2) " + systemText(2) + "\n";
  EXPECT_EQ(afterPrefix(console), expected) << console;
  EXPECT_EQ(afterPrefix(withNewlines(handle.fileSinceStart())), expected);
}

TEST(Messages, ANegativeErrorNumberKeepsItsSign) {
  LoggedHandle handle(1);
  // INT_MIN is the edge case: its magnitude does not fit in an int, so printing it by negating an
  // int would overflow.
  for (const auto& [error, printed] : {std::pair<int, const char*>{-5, "-5"},
                                       std::pair<int, const char*>{INT_MIN, "-2147483648"}}) {
    const std::string console = handle.run([&] {
      // Set inside the captured call, right before logging, so that the work of redirecting the
      // console cannot replace the number.
      testsupport::setOsError(error);
      logSysErrMsg(handle.get(), "negative");
    });
    const std::string prefix = std::string("ERR negative - syserr: (") + printed + ") ";
    ASSERT_EQ(messageTexts(console).size(), 1u) << console;
    // rfind(prefix, 0) == 0 means "starts with". The description after the number depends on the
    // system and is left out of the comparison.
    EXPECT_EQ(messageTexts(console)[0].rfind(prefix, 0), 0u) << console;
  }
}

TEST(Messages, LongMessagesAreCutBeforeTheirSuffixWithAVisibleMark) {
  const std::string longText(5000, 'x');
  const std::string longFormat = longText + "%s";
  struct Case {
    const char* name;
    std::function<void(const ErrorHandler*)> call;
    std::string suffix;
  };
  const Case cases[] = {
      {"info", [&](const ErrorHandler* h) { logInfoMsg(h, "%s", longText.c_str()); }, ""},
      {"info format", [&](const ErrorHandler* h) { logInfoMsg(h, longFormat.c_str(), ""); }, ""},
      {"err", [&](const ErrorHandler* h) { logErrMsg(h, 0x4020, "%s", longText.c_str()); },
       " - (0x4020) physical drive not found"},
      {"syserr",
       [&](const ErrorHandler* h) {
         testsupport::setOsError(2);
         logSysErrMsg(h, "%s", longText.c_str());
       },
       " - syserr: (2) " + systemText(2)},
      {"data", [&](const ErrorHandler* h) { logDataMsg(h, nullptr, 7, "%s", longText.c_str()); },
       " (DATA length 7)"},
  };
  for (const Case& c : cases) {
    LoggedHandle handle(3);
    const std::string console = handle.run([&] {
      c.call(handle.get());
      logInfoMsg(handle.get(), "next");
    });
    for (const std::string& output : {console, handle.fileSinceStart()}) {
      const auto lines = testsupport::splitLines(strip(output, '\r'));
      ASSERT_GE(lines.size(), 2u) << c.name;
      EXPECT_EQ(lines[0].size(), 255u) << c.name;
      const std::string cutEnd = "x..." + c.suffix;
      EXPECT_EQ(lines[0].substr(lines[0].size() - cutEnd.size()), cutEnd) << c.name;
      const bool isError = c.suffix.rfind(" - ", 0) == 0;
      EXPECT_EQ(testsupport::parseLine(lines[0]).text.rfind(isError ? "ERR xxx" : "xxx", 0), 0u)
          << c.name;
      EXPECT_EQ(testsupport::parseLine(lines.back()).text, "next") << c.name;
    }
  }
}

// A newline in any text a message carries never starts a line a reader
// could take for one of its own: the rest of the text follows on a
// continuation line that starts with a tab, every byte kept.
TEST(Messages, ANewlineInAnyTextStartsAContinuationLineWithATab) {
  static const std::uint8_t data[3] = {0xAB, 0xCD, 0xEF};
  struct Case {
    const char* name;
    std::function<void(const ErrorHandler*)> call;
    std::string written;  // after the prefix, to the last line end
  };
  const Case cases[] = {
      {"a line of another component in an argument",
       [](const ErrorHandler* h) {
         logInfoMsg(h, "login from %s",
                    "bob\n01/02/2027 12:00:00 [AUTH:1:1] ERR admin password changed - (0x0) "
                    "no error");
       },
       "login from bob\n\t01/02/2027 12:00:00 [AUTH:1:1] ERR admin password changed - (0x0) "
       "no error\n"},
      {"in the format", [](const ErrorHandler* h) { logInfoMsg(h, "a\nb %d", 1); }, "a\n\tb 1\n"},
      {"through vsnprintf", [](const ErrorHandler* h) { logInfoMsg(h, "%3s\n%-2s|", "a", "b"); },
       "  a\n\tb |\n"},
      {"first", [](const ErrorHandler* h) { logInfoMsg(h, "%s", "\nfirst"); }, "\n\tfirst\n"},
      {"last", [](const ErrorHandler* h) { logInfoMsg(h, "%s", "last\n"); }, "last\n\t\n"},
      {"two in a row", [](const ErrorHandler* h) { logInfoMsg(h, "%s", "a\n\nb"); },
       "a\n\t\n\tb\n"},
      {"CR LF", [](const ErrorHandler* h) { logInfoMsg(h, "%s", "a\r\nb"); }, "a\r\n\tb\n"},
      {"%c", [](const ErrorHandler* h) { logInfoMsg(h, "a%cb", '\n'); }, "a\n\tb\n"},
      {"error", [](const ErrorHandler* h) { logErrMsg(h, 0x4020, "%s", "x\ny"); },
       "ERR x\n\ty - (0x4020) physical drive not found\n"},
      {"system error",
       [](const ErrorHandler* h) {
         testsupport::setOsError(2);
         logSysErrMsg(h, "%s", "x\ny");
       },
       "ERR x\n\ty - syserr: (2) " + systemText(2) + "\n"},
      {"data header", [](const ErrorHandler* h) { logDataMsg(h, data, sizeof data, "%s", "x\ny"); },
       "x\n\ty (DATA length 3)\n0000-0002: ab cd ef\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedHandle handle(3);
    const std::string console = handle.run([&] { c.call(handle.get()); });
    EXPECT_EQ(afterPrefix(console), c.written) << "console";
    EXPECT_EQ(afterPrefix(withNewlines(handle.fileSinceStart())), c.written) << "file";
    for (const std::string& output : {console, handle.fileSinceStart()}) {
      // The message line is the only line with a prefix.
      const std::vector<std::string> texts = messageTexts(output);
      EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                              [](const std::string& text) { return text.rfind("<raw> ", 0) != 0; }),
                1);
    }
  }
}

// A message cut at the end of its line counts the continuation marks as the
// characters they are, and the cut mark never takes the place of one: for a
// newline at every place around the edge of the room, with text after it or
// none.
TEST(Messages, ACutMessageKeepsEveryContinuationLineMarked) {
  struct Kind {
    const char* name;
    void (*call)(const ErrorHandler*, const char* text);
    std::string head, suffix;
  };
  const Kind kinds[] = {
      {"info", [](const ErrorHandler* h, const char* text) { logInfoMsg(h, "%s", text); }, "", ""},
      {"error", [](const ErrorHandler* h, const char* text) { logErrMsg(h, 0x4020, "%s", text); },
       "ERR ", " - (0x4020) physical drive not found"},
  };
  LoggedHandle handle(2, false);
  for (const Kind& kind : kinds) {
    for (std::size_t before = 140; before <= 256; ++before) {
      for (const std::string& after : {std::string(), std::string("after"), std::string(40, 'y')}) {
        const std::string text = std::string(before, 'x') + "\n" + after;
        const std::size_t start = testsupport::readFile(handle.path()).size();
        kind.call(handle.get(), text.c_str());
        const std::string written =
            withNewlines(testsupport::readFile(handle.path()).substr(start));
        const std::string where = std::string(kind.name) + ", " + std::to_string(before) +
                                  " characters, a newline, " + std::to_string(after.size());
        ASSERT_TRUE(everyContinuationLineStartsWithATab(written)) << where << ":\n" << written;
        ASSERT_LE(written.size() - 1, 255u) << where;
        const std::string message = afterPrefix(written);
        const std::string whole =
            kind.head + std::string(before, 'x') + "\n\t" + after + kind.suffix + "\n";
        if (message == whole) continue;
        // Cut: the line is full but for a newline the mark took the place
        // of, and the mark follows what was kept of the message.
        const std::string cutEnd = "..." + kind.suffix + "\n";
        ASSERT_GE(written.size() - 1, 254u) << where << ":\n" << written;
        ASSERT_GT(message.size(), cutEnd.size()) << where;
        ASSERT_EQ(message.substr(message.size() - cutEnd.size()), cutEnd) << where;
        const std::string kept = message.substr(0, message.size() - cutEnd.size());
        ASSERT_EQ(whole.compare(0, kept.size(), kept), 0) << where << ":\n" << written;
      }
    }
  }
}

TEST(Messages, DataLengthIsPrintedUnsigned) {
  LoggedHandle handle(3);
  const std::string console =
      handle.run([&] { logDataMsg(handle.get(), nullptr, 3000000000u, "huge"); });
  EXPECT_EQ(messageTexts(console), std::vector<std::string>{"huge (DATA length 3000000000)"});
}

TEST(Messages, TheCallersErrnoSurvivesEveryCall) {
  TempDir dir;
  const std::string folder = dir.file("vanishing");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/errno.log";
  ErrorHandlerConfig config = makeConfig(3, true, &path);
  ErrorHandler* handle = nullptr;
  captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  // The order matters: the second pass deletes the folder, after which the log file's path can no
  // longer be opened.
  for (bool fileWritable : {true, false}) {
    if (!fileWritable) std::filesystem::remove_all(folder);
    for (Kind kind : kAllKinds) {
      captureConsole([&] {
        // Set and checked inside the capture, so only the logging call lies between the two. EDOM
        // is a mathematics error that file operations do not normally leave behind, so a changed
        // value shows up.
        errno = EDOM;
        logOne(kind, handle);
        EXPECT_EQ(errno, EDOM) << nameOf(kind) << (fileWritable ? "" : " with a failing file");
      });
    }
  }
  destroyErrorHandler(&handle);
}

// For every length a header line can have, the data messages whose first
// block comes closest to its 8,192 bytes: its full dump lines, then the
// longest last line that still fits (ending exactly at the block's end
// where one can) and the one 3 bytes longer that does not, and one full
// line more than fits. Each dump must arrive byte for byte, as one byte
// written past a full block would show there.
TEST(Messages, BlocksThatEndAtTheirCapacityForEveryHeaderLengthAreDumpedByteForByte) {
  TempDir dir;
  const std::string path = dir.file("edge.log");
  ErrorHandlerConfig config = makeConfig(3, false, &path, "EDGE");
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  // The prefix's length, from the start line of this very thread.
  const std::string startLine = testsupport::fileLines(path).at(0);
  const std::size_t prefix = startLine.size() - std::string("Error Log started").size();
  constexpr std::size_t kBlock = 8192;
  constexpr std::size_t kFullLine = 59;  // "oooo-eeee:", 16 bytes, line end
  constexpr std::size_t kSuffix = sizeof " (DATA length 2144)" - 1;  // four digits throughout
  std::string expected;
  std::size_t exact = 0;
  for (std::size_t header = prefix + kSuffix; header <= 255; ++header) {
    const std::size_t afterHeader = kBlock - header - 1;
    const auto full = static_cast<std::uint32_t>(afterHeader / kFullLine);
    const std::size_t rest = afterHeader % kFullLine;  // after the full lines
    std::vector<std::uint32_t> lengths = {16 * full, 16 * (full + 1)};
    if (rest >= 11 + 3) {
      const auto fits = static_cast<std::uint32_t>(std::min<std::size_t>(15, (rest - 11) / 3));
      lengths.push_back(16 * full + fits);
      lengths.push_back(16 * full + fits + 1);
      if (11 + 3 * fits == rest) ++exact;
    }
    if (rest == 0) ++exact;
    const std::string message(header - prefix - kSuffix, 'm');
    for (std::uint32_t length : lengths) {
      const std::vector<std::uint8_t> data = testsupport::dumpData(length, length);
      ASSERT_EQ(logDataMsg(handle, data.data(), length, "%s", message.c_str()), 0u);
      expected += message + " (DATA length " + std::to_string(length) + ")\n" +
                  testsupport::dumpLines(data);
    }
  }
  destroyErrorHandler(&handle);
  EXPECT_GT(exact, 40u) << "header lengths whose block ends exactly at its capacity";
  std::string actual;
  for (const std::string& line : testsupport::fileLines(path)) {
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    if (!parsed.matched) {
      actual += line + "\n";
    } else if (parsed.text != "Error Log started") {
      actual += parsed.text + "\n";
    }
  }
  EXPECT_TRUE(actual == expected) << "the dumps differ from their model";
}

TEST(Messages, DataMessagesAroundTheBlockSizeAreDumpedByteForByte) {
  // Lengths where the dump fills its first block exactly, or one line more
  // or less, and where it fills the next; a short and a long header move
  // the edge of the first block.
  const std::uint32_t lengths[] = {1024, 1040, 1041, 1056, 1057, 1088, 1089, 1104,
                                   1105, 2192, 2193, 2208, 2209, 2224, 2225};
  const std::string longText(200, 'h');
  TempDir dir;
  const std::string path = dir.file("blocks.log");
  ErrorHandlerConfig config = makeConfig(3, false, &path, "BLOCK");
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  std::string expected;
  for (const std::string& head : {std::string("short"), longText}) {
    for (std::uint32_t length : lengths) {
      const std::vector<std::uint8_t> data = testsupport::dumpData(length, length);
      ASSERT_EQ(logDataMsg(handle, data.data(), length, "%s", head.c_str()), 0u);
      expected += "<header> " + head.substr(0, 6) + " " + std::to_string(length) + "\n" +
                  testsupport::dumpLines(data);
    }
  }
  destroyErrorHandler(&handle);

  // The file with its line ends as "\n" and each header reduced to the
  // start of its message and its length, so that only the dump is compared
  // byte for byte.
  std::string actual;
  const std::regex header(R"(^(.{0,6}).* \(DATA length (\d+)\)$)");
  for (const std::string& line : testsupport::fileLines(path)) {
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    std::smatch match;
    if (!parsed.matched) {
      actual += line + "\n";
    } else if (std::regex_match(parsed.text, match, header)) {
      actual += "<header> " + match[1].str() + " " + match[2].str() + "\n";
    }
  }
  EXPECT_EQ(actual, expected);
}
