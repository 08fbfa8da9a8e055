// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Bad and extreme input across the exports: every integer, character, string
// and pointer conversion with widths, precisions and '*', 64 KiB messages
// and arguments, and names and paths at and over their limits. The answer is
// a status code or a normal line, never a crash. Arguments and names live in
// heap blocks of exactly their size, so that a read past them is caught by
// the address sanitizer build. (Null handles, configs, formats, data, sense
// and description buffers are covered by the suites of their exports.)
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::captureConsole;
using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

constexpr std::size_t kLineCapacity = 255;
constexpr std::size_t kSixtyFourKiB = 64 * 1024;
using testsupport::kPathTooLong;
using testsupport::kSystemError;

// A NUL-terminated copy in a heap block of exactly its size.
std::unique_ptr<char[]> exactString(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.data(), text.size() + 1);
  return copy;
}

// A console handle at the highest level, for the calls of one test.
class ConsoleHandle {
 public:
  ConsoleHandle() {
    ErrorHandlerConfig config = makeConfig(3, true, nullptr, "BAD");
    captureConsole([&] { EXPECT_EQ(createErrorHandler(&handle_, &config), 0u); });
  }
  ~ConsoleHandle() { destroyErrorHandler(&handle_); }
  const ErrorHandler* get() const { return handle_; }

 private:
  ErrorHandler* handle_ = nullptr;
};

// The message kinds whose text around the caller's message is fixed: what
// comes before it and what must survive after it.
enum class Call { Info, Err, Data };

struct Frame {
  Call call;
  const char* kind;
  std::string head;
  std::string suffix;
};

const Frame kFrames[] = {
    {Call::Info, "info", "", ""},
    {Call::Err, "err", "ERR ", " - (0x4020) physical drive not found"},
    {Call::Data, "data", "", " (DATA length 0)"},
};

template <class... Args>
StatusCode logAs(const Frame& frame, const ErrorHandler* handle, const char* format, Args... args) {
  switch (frame.call) {
    case Call::Err: return logErrMsg(handle, 0x4020, format, args...);
    case Call::Data: return logDataMsg(handle, nullptr, 0, format, args...);
    case Call::Info: break;
  }
  return logInfoMsg(handle, format, args...);
}

// The text a line must carry for a message that printf formats as message:
// the whole of it where it fits, else its start with "..." at the cut.
std::string expectedText(const Frame& frame, const std::string& message, std::size_t prefix) {
  const std::size_t room = kLineCapacity - prefix - frame.head.size() - frame.suffix.size();
  const std::string kept = message.size() <= room ? message : message.substr(0, room - 3) + "...";
  return frame.head + kept + frame.suffix;
}

// Logs format with args through every kind and expects the platform's printf
// result (up to its first NUL; nothing where printf fails), cut to the line.
template <class... Args>
void expectAsPrintf(const char* format, Args... args) {
  std::vector<char> formatted(4 * kSixtyFourKiB);
  const int length = std::snprintf(formatted.data(), formatted.size(), format, args...);
  ASSERT_LT(length, static_cast<int>(formatted.size())) << format;
  const std::string message = length < 0 ? std::string() : std::string(formatted.data());

  ConsoleHandle handle;
  for (const Frame& frame : kFrames) {
    SCOPED_TRACE(std::string(frame.kind) + " \"" + format + "\"");
    StatusCode result = 1;
    const std::string console =
        captureConsole([&] { result = logAs(frame, handle.get(), format, args...); });
    EXPECT_EQ(result, 0u);
    const std::vector<std::string> lines = testsupport::splitLines(console);
    ASSERT_EQ(lines.size(), 1u) << console;
    ASSERT_LE(lines[0].size(), kLineCapacity);
    const testsupport::ParsedLine parsed = testsupport::parseLine(lines[0]);
    ASSERT_TRUE(parsed.matched) << lines[0];
    const std::size_t prefix = lines[0].size() - parsed.text.size();
    EXPECT_EQ(parsed.text, expectedText(frame, message, prefix));
  }
}

}  // namespace

TEST(Conversions, IntegersOfEverySizeAtTheirLimits) {
  expectAsPrintf("%d %i %d %i", INT_MIN, INT_MAX, 0, -1);
  expectAsPrintf("%u %x %X %X", UINT_MAX, UINT_MAX, UINT_MAX, 0xABCDEFu);
  expectAsPrintf("%o %o", UINT_MAX, 0u);
  expectAsPrintf("%hhd %hhu %hd %hu %hhx", 0x1FF, 0x1FF, 0x18000, 0x18000, -1);
  expectAsPrintf("%ld %lu %lx", LONG_MIN, ULONG_MAX, ULONG_MAX);
  expectAsPrintf("%lld %llu %llX", LLONG_MIN, ULLONG_MAX, ULLONG_MAX);
  expectAsPrintf("%zu %zx %zd %zi", SIZE_MAX, SIZE_MAX, static_cast<std::ptrdiff_t>(-1),
                 PTRDIFF_MIN);
  expectAsPrintf("%jd %ju", INTMAX_MIN, UINTMAX_MAX);
  expectAsPrintf("%td %td", PTRDIFF_MIN, PTRDIFF_MAX);
}

TEST(Conversions, FlagsWidthsAndPrecisions) {
  expectAsPrintf("[%08d] [%-8d] [%+d] [% d] [%#x] [%#o] [%.0d]", -42, 42, 42, 42, 255u, 8u, 0);
  expectAsPrintf("[%5.3d] [%-+7.2i] [%.10u] [%#.6X]", 7, -3, 12u, 0xBEEFu);
  expectAsPrintf("[%10s] [%-10s] [%.3s] [%.0s] [%5c] [%-3c]", "abc", "abc", "abcdef", "abc", 'x',
                 'y');
  // Past the end of the line: the width pads beyond it and is cut.
  expectAsPrintf("%300d|", 1);
  expectAsPrintf("%-100000s|", "left");
  expectAsPrintf("%.100000d", 5);
}

TEST(Conversions, StarWidthsAndPrecisionsFromArguments) {
  expectAsPrintf("[%*d] [%-*d] [%*d]", 6, 1, 6, 2, -6, 3);  // a negative width left-aligns
  expectAsPrintf("[%.*d] [%.*d]", 4, 9, -1, 9);             // a negative precision is none
  expectAsPrintf("[%*.*s] [%-*.*s]", 8, 2, "abcdef", 8, 3, "abcdef");
  expectAsPrintf("[%*d]", 100000, 7);
  // A precision bounds what is read: the argument needs no NUL.
  const std::unique_ptr<char[]> unterminated(new char[4]);
  std::memcpy(unterminated.get(), "wxyz", 4);
  expectAsPrintf("[%.*s] [%.4s]", 4, unterminated.get(), unterminated.get());
}

TEST(Conversions, CharactersStringsAndPointers) {
  const char* nothing = nullptr;
  const void* somewhere = &nothing;
  const void* nowhere = nullptr;
  expectAsPrintf("%c%c%c|%c", 'A', 0x7F, 0xFF, '\t');
  expectAsPrintf("%s|%s", nothing, "after");
  expectAsPrintf("%p|%p", somewhere, nowhere);
  expectAsPrintf("bytes %s", "\x01\x1b[0m\xfe\xff");
  // Wide characters: text where the locale can convert them, no message
  // where it cannot, as printf itself fails then.
  expectAsPrintf("%lc|%ls", static_cast<std::wint_t>(L'A'), L"wide");
  expectAsPrintf("cannot convert: %lc", static_cast<std::wint_t>(0x20AC));
  expectAsPrintf("100%% sure", 0);
}

// ---- 64 KiB messages and arguments ----------------------------------------------

TEST(Limits, AMessageThatFillsItsRoomExactlyIsNeverMarkedCutEvenWhenMoreFollowsANul) {
  // The four kinds, the system error's with the platform's own text.
  std::vector<Frame> frames(std::begin(kFrames), std::end(kFrames));
  // A line shows the system's text without the line break Windows ends it
  // with.
  std::string systemText = testsupport::osErrorText(2);
  while (!systemText.empty() && (systemText.back() == '\n' || systemText.back() == '\r')) {
    systemText.pop_back();
  }
  frames.push_back({Call::Info, "syserr", "ERR ", " - syserr: (2) " + systemText});
  auto logFrame = [](const Frame& frame, const ErrorHandler* handle, const char* format,
                     auto... args) {
    if (std::string(frame.kind) != "syserr") return logAs(frame, handle, format, args...);
    testsupport::setOsError(2);
    return logSysErrMsg(handle, format, args...);
  };
  auto visible = [](std::string text) {  // as messageTexts shows a line's text
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };

  ConsoleHandle handle;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.kind);
    // The prefix's length, from a line with an empty message.
    const std::string empty = captureConsole([&] { logFrame(frame, handle.get(), "%s", ""); });
    const std::vector<std::string> emptyTexts = testsupport::messageTexts(empty);
    ASSERT_EQ(emptyTexts.size(), 1u) << empty;
    const std::string firstLine = visible(testsupport::splitLines(empty)[0]);
    const std::size_t prefix = firstLine.size() - testsupport::parseLine(firstLine).text.size();
    const std::size_t room = kLineCapacity - prefix - frame.head.size() - frame.suffix.size();
    const std::string fill(room, 'f');

    struct Case {
      const char* name;
      std::string message;  // what printf makes of it up to its first NUL
      char next;            // the character formatted after the fill
      std::string expected;
    };
    const Case cases[] = {
        {"ends at a NUL with more behind it", fill, '\0', fill},
        {"one character more is cut", fill, 'x', fill.substr(0, room - 3) + "..."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string console = captureConsole(
          [&] { logFrame(frame, handle.get(), "%s%c%s", fill.c_str(), c.next, "tail"); });
      const std::vector<std::string> texts = testsupport::messageTexts(console);
      ASSERT_EQ(texts.size(), 1u) << console;
      EXPECT_EQ(texts[0], frame.head + c.expected + visible(frame.suffix));
    }
  }
}

// A number is the library's own formatting, written in place while the
// longest one fits and through a copy near the edge: a number whose last
// digit is the last character of the message's room is whole, one digit
// more is cut. Numbers of every width, so that the room before each spans
// both ways of writing it, signed and in hexadecimal too.
TEST(Limits, ANumberEndingAtTheEdgeOfTheRoomIsWholeAndOneDigitMoreIsCut) {
  ConsoleHandle handle;
  const std::string empty = captureConsole([&] { logInfoMsg(handle.get(), "%s", ""); });
  const std::string firstLine = testsupport::splitLines(empty).at(0);
  const std::size_t room =
      kLineCapacity - (firstLine.size() - testsupport::parseLine(firstLine).text.size());
  for (unsigned long long value = 1, digits = 1; digits <= 20; ++digits) {
    SCOPED_TRACE(std::to_string(digits) + " digits");
    for (std::size_t over : {0, 1}) {
      const std::string fill(room - digits + over, 'f');
      char decimal[32], negative[40], hex[32];
      std::snprintf(decimal, sizeof decimal, "%llu", value);
      std::snprintf(negative, sizeof negative, "-%llu", value / 10);
      std::snprintf(hex, sizeof hex, "%llx", value);
      const std::string expectedCut = (fill + decimal).substr(0, room - 3) + "...";
      const std::string text =
          captureConsole([&] { logInfoMsg(handle.get(), "%s%llu", fill.c_str(), value); });
      EXPECT_EQ(testsupport::messageTexts(text),
                std::vector<std::string>{over == 0 ? fill + decimal : expectedCut});
      if (digits >= 2) {
        // "-" and one digit fewer: as wide as the unsigned number.
        const std::string signedText = captureConsole([&] {
          logInfoMsg(handle.get(), "%s%lld", fill.c_str(), -static_cast<long long>(value / 10));
        });
        EXPECT_EQ(testsupport::messageTexts(signedText),
                  std::vector<std::string>{
                      over == 0 ? fill + negative : (fill + negative).substr(0, room - 3) + "..."});
      }
      const std::string hexFill(room - std::strlen(hex) + over, 'f');
      const std::string hexText =
          captureConsole([&] { logInfoMsg(handle.get(), "%s%llx", hexFill.c_str(), value); });
      EXPECT_EQ(testsupport::messageTexts(hexText),
                std::vector<std::string>{over == 0 ? hexFill + hex
                                                   : (hexFill + hex).substr(0, room - 3) + "..."});
    }
    value = digits < 20 ? value * 10 + (digits % 9) + 1 : value;
  }
}

TEST(HugeMessages, SixtyFourKiBFormatsArgumentsAndOutputsFillOneLineAndKeepTheSuffix) {
  const std::string longText(kSixtyFourKiB, 'x');
  const std::unique_ptr<char[]> longFormat = exactString(longText);
  const std::unique_ptr<char[]> longArgument = exactString(longText);
  const std::unique_ptr<char[]> quarter = exactString(longText.substr(0, kSixtyFourKiB / 4));
  expectAsPrintf(longFormat.get(), 0);  // an argument the format does not use
  expectAsPrintf("%s", longArgument.get());
  expectAsPrintf("%s%s%s%s", quarter.get(), quarter.get(), quarter.get(), quarter.get());
  expectAsPrintf("%65536d", 1);
  expectAsPrintf("%-65536s|", "x");
}

TEST(HugeMessages, SixtyFourKiBOfDataIsDumpedWholeWithWideningOffsets) {
  const std::uint32_t length = kSixtyFourKiB + 20;
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[length]);
  for (std::uint32_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  const std::unique_ptr<char[]> longArgument = exactString(std::string(kSixtyFourKiB, 'd'));

  TempDir dir;
  const std::string path = dir.file("huge.log");
  ErrorHandlerConfig config = makeConfig(3, true, &path, "HUGE");
  ErrorHandler* handle = nullptr;
  captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  StatusCode result = 1;
  const std::string console = captureConsole(
      [&] { result = logDataMsg(handle, data.get(), length, "%s", longArgument.get()); });
  destroyErrorHandler(&handle);
  EXPECT_EQ(result, 0u);

  const std::string fileContent = testsupport::readFile(path);
  const std::string fileText =
      fileContent.substr(fileContent.find('\n') + 1);  // after the start line
  for (const std::string* output : {&console, &fileText}) {
    const std::vector<std::string> lines = testsupport::textLines(*output);
    ASSERT_EQ(lines.size(), 1 + (length + 15) / 16);
    const std::string suffix = "d... (DATA length " + std::to_string(length) + ")";
    EXPECT_EQ(lines[0].size(), kLineCapacity);
    EXPECT_EQ(lines[0].substr(lines[0].size() - suffix.size()), suffix);
    for (std::uint32_t start = 0; start < length; start += 16) {
      const std::uint32_t end = start + 16 < length ? start + 16 : length;
      char text[32];
      std::snprintf(text, sizeof text, "%04x-%04x:", static_cast<unsigned>(start),
                    static_cast<unsigned>(end - 1));
      std::string expected = text;
      for (std::uint32_t i = start; i < end; ++i) {
        std::snprintf(text, sizeof text, " %02x", static_cast<unsigned>(data[i]));
        expected += text;
      }
      ASSERT_EQ(lines[1 + start / 16], expected) << "offset " << start;
    }
  }
}

// ---- Names and paths at and over their limits -----------------------------------

TEST(Limits, NamesOverEightCharactersAreCutWhateverTheirLength) {
  for (std::size_t length : {std::size_t{9}, std::size_t{255}, kSixtyFourKiB}) {
    std::string name(length, 'n');
    name.replace(0, 8, "ABCDEFGH");
    const std::unique_ptr<char[]> exact = exactString(name);
    ErrorHandlerConfig config = makeConfig(2, true, nullptr, exact.get());
    ErrorHandler* handle = nullptr;
    const std::string console = captureConsole([&] {
      ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
      EXPECT_EQ(logInfoMsg(handle, "named"), 0u);
    });
    destroyErrorHandler(&handle);
    for (const std::string& line : testsupport::splitLines(console)) {
      EXPECT_EQ(testsupport::parseLine(line).name, "ABCDEFGH") << length << ": " << line;
    }
  }
}

TEST(Limits, PathsThatCannotBeLogFilesAreRefusedWithTheirCode) {
  TempDir dir;
  const std::string folder = dir.file("a-folder");
  std::filesystem::create_directory(folder);
  struct Case {
    const char* name;
    std::string path;
    StatusCode expected;
  };
  const Case cases[] = {
      {"empty path", "", kSystemError},
      {"a folder", folder, kSystemError},
      {"64 KiB", dir.file("") + std::string(kSixtyFourKiB, 'p'), kPathTooLong},
  };
  const std::regex failureLine(R"(^createErrorHandler failed - \(-?\d+\)\n$)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<char[]> exact = exactString(c.path);
    ErrorHandlerConfig config = makeConfig(3, true, nullptr);
    config.logToFile = 1;
    config.logFilePath = exact.get();
    ErrorHandler* const untouched = reinterpret_cast<ErrorHandler*>(&config);
    ErrorHandler* handle = untouched;
    StatusCode result = 0;
    const std::string console =
        captureConsole([&] { result = createErrorHandler(&handle, &config); });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(handle, untouched);
    if (c.expected == kSystemError) {
      EXPECT_TRUE(std::regex_match(console, failureLine)) << console;
    } else {
      EXPECT_EQ(console, "");
    }
  }
  // Only the folder made above: nothing was created for any refused path.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(Limits, APathOf255CharactersInAnExactBlockIsUsedForEveryLine) {
  TempDir dir;
  const std::string path = dir.file("") + std::string(255 - dir.file("").size(), 'q');
  const std::unique_ptr<char[]> exact = exactString(path);
  ErrorHandlerConfig config = makeConfig(2, false, nullptr);
  config.logToFile = 1;
  config.logFilePath = exact.get();
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  EXPECT_EQ(logInfoMsg(handle, "at the limit"), 0u);
  destroyErrorHandler(&handle);
  EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
            (std::vector<std::string>{"Error Log started", "at the limit"}));
}
