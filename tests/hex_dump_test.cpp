// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Data messages and the hex-dump lines that follow them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "hex_dump.h"
#include "test_support.h"

using errorlog::formatHexDumpLine;
using testsupport::captureConsole;
using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

// Since 37 is odd, the values repeat only after 256 bytes, so a byte taken from a wrong nearby
// offset shows up. The bytes begin 0b 30 55, and the eighth, 270, wraps to 0e.
std::vector<std::uint8_t> patternOf(std::size_t length) {
  std::vector<std::uint8_t> data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return data;
}

// The dump as printf would write it, line by line.
std::string expectedDump(const std::vector<std::uint8_t>& data, const char* lineEnd) {
  // Worked out with snprintf, apart from the library's formatter, so the two can be compared.
  // Empty data gives an empty dump.
  std::string dump;
  for (std::size_t start = 0; start < data.size(); start += 16) {
    const std::size_t end = std::min(data.size(), start + 16);
    // Two offsets of up to 16 digits, the dash, the colon and the NUL need 35 bytes, so 48 are
    // enough.
    char text[48];
    // The second offset is that of the last byte itself, not one past it: 20 bytes give
    // "0000-000f:" and then "0010-0013:".
    std::snprintf(text, sizeof text, "%04zx-%04zx:", start, end - 1);
    dump += text;
    for (std::size_t i = start; i < end; ++i) {
      std::snprintf(text, sizeof text, " %02x", data[i]);
      dump += text;
    }
    dump += lineEnd;
  }
  return dump;
}

}  // namespace

TEST(DataMessage, HeaderLineThenTheDumpByteForByte) {
  // The lengths cover no dump line, both sides of a full line, and many lines: 333 bytes make 20
  // full lines and one of 13 bytes.
  for (std::size_t length : {0, 1, 15, 16, 17, 20, 333}) {
    TempDir dir;
    const std::string path = dir.file("dump.log");
    ErrorHandlerConfig config = makeConfig(3, true, &path, "DUMP");
    ErrorHandler* handle = nullptr;
    const std::vector<std::uint8_t> data = patternOf(length);
    // Creation gets a capture of its own, so the start line stays out of the console text compared
    // below.
    captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
    // The size after the start line marks where the data message begins in the file.
    const std::size_t fileStart = testsupport::readFile(path).size();
    const std::string console = captureConsole([&] {
      EXPECT_EQ(
          logDataMsg(handle, data.data(), static_cast<std::uint32_t>(length), "buffer %zu", length),
          0u);
    });
    destroyErrorHandler(&handle);

    const std::string header =
        "buffer " + std::to_string(length) + " (DATA length " + std::to_string(length) + ")";
    struct Output {
      std::string text;
      const char* lineEnd;
    };
    for (const Output& output :
         {Output{console, "\n"},
          Output{testsupport::readFile(path).substr(fileStart), testsupport::fileLineEnd()}}) {
      // Both line ends finish with a newline, so this splits either output just after its header.
      // With no newline at all, npos + 1 wraps to 0, the header is empty and the check fails.
      const std::size_t headerEnd = output.text.find('\n') + 1;
      EXPECT_EQ(testsupport::messageTexts(output.text.substr(0, headerEnd)),
                std::vector<std::string>{header});
      // The dump is compared as raw text, so spacing, digit case and line ends all count.
      EXPECT_EQ(output.text.substr(headerEnd), expectedDump(data, output.lineEnd))
          << "length " << length;
    }
  }
}

TEST(DataMessage, NullDataWritesTheHeaderOnly) {
  ErrorHandlerConfig config = makeConfig(3, true, nullptr);
  ErrorHandler* handle = nullptr;
  const std::string console = captureConsole([&] {
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    // The length is still reported as 64 although there are no bytes to dump.
    EXPECT_EQ(logDataMsg(handle, nullptr, 64, "no buffer"), 0u);
  });
  destroyErrorHandler(&handle);
  EXPECT_EQ(testsupport::messageTexts(console),
            (std::vector<std::string>{"Error Log started", "no buffer (DATA length 64)"}));
}

TEST(HexDumpLine, FullLinesAndTheLastPartialLine) {
  const std::vector<std::uint8_t> data = patternOf(20);
  char out[256];
  // The return value is the number of bytes covered, which is how far a dump loop moves its
  // offset: 16 here, then the 4 that are left.
  EXPECT_EQ(formatHexDumpLine(data.data(), 20, 0, out, 255), 16u);
  EXPECT_STREQ(out, "0000-000f: 0b 30 55 7a 9f c4 e9 0e 33 58 7d a2 c7 ec 11 36");
  EXPECT_EQ(formatHexDumpLine(data.data(), 20, 16, out, 255), 4u);
  EXPECT_STREQ(out, "0010-0013: 5b 80 a5 ca");
}

TEST(HexDumpLine, OffsetsFromSixtyFourKiBWidenToFiveDigits) {
  const std::size_t length = 0x10000 + 20;
  const std::vector<std::uint8_t> data = patternOf(length);
  char out[256];
  struct Case {
    std::uint32_t offset;
    std::uint32_t outSize;
    std::uint32_t covered;
    const char* start;
  };
  // Each offset widens by itself: a line from 0xFFF8 ends at 0x10007, so four digits stand beside
  // five.
  for (const Case& c :
       {Case{0xFFF0, 255, 16, "fff0-ffff: "}, Case{0xFFF8, 255, 16, "fff8-10007: "},
        Case{0x10000, 255, 16, "10000-1000f: "}, Case{0x10010, 255, 4, "10010-10013: "},
        // The smallest output that holds one byte there: 12 + 3 characters and the NUL.
        Case{0x10000, 16, 1, "10000-10000: "}}) {
    EXPECT_EQ(formatHexDumpLine(data.data(), length, c.offset, out, c.outSize), c.covered)
        << "offset " << c.offset << " outSize " << c.outSize;
    EXPECT_EQ(std::string(out).rfind(c.start, 0), 0u) << out;
    // The expected start ends with the space that belongs to the first byte's three characters,
    // hence the 1 taken off. For "fff0-ffff: " this gives 11 - 1 + 48 = 58.
    EXPECT_EQ(std::strlen(out), std::strlen(c.start) - 1 + 3 * c.covered) << out;
  }
}

// Offsets of seven digits, from 0x1000000 on: the offsets leave room for
// fewer bytes than (outSize - 13) / 3, and at the smallest sizes for none,
// when the offsets alone are written, cut to fit.
TEST(HexDumpLine, SevenDigitOffsetsAtTheSmallestOutputSizes) {
  const std::uint32_t length = 0x1000000 + 4;
  std::vector<std::uint8_t> data(length);
  // The rest of the buffer is zero, so a line that crosses 0x1000000 shows 00 and then a0.
  for (std::uint32_t i = 0; i < 4; ++i) data[0x1000000 + i] = static_cast<std::uint8_t>(0xA0 + i);
  struct Case {
    std::uint32_t offset;
    std::uint32_t outSize;
    std::uint32_t covered;
    const char* text;
  };
  // One byte needs 16 + 3 characters and the NUL, so size 20 holds it, and a second byte needs 23,
  // although (20 - 13) / 3 would allow two. From 0xFFFFFF, the second byte widens the last offset
  // to seven digits and needs 22. At size 15, the colon is cut off to leave room for the NUL.
  for (const Case& c :
       {Case{0x1000000, 15, 0, "1000000-ffffff"}, Case{0x1000000, 19, 0, "1000000-ffffff:"},
        Case{0x1000000, 20, 1, "1000000-1000000: a0"},
        Case{0x1000000, 22, 1, "1000000-1000000: a0"},
        Case{0x1000000, 23, 2, "1000000-1000001: a0 a1"},
        Case{0x1000003, 255, 1, "1000003-1000003: a3"}, Case{0xFFFFFF, 20, 1, "ffffff-ffffff: 00"},
        Case{0xFFFFFF, 21, 1, "ffffff-ffffff: 00"},
        Case{0xFFFFFF, 22, 2, "ffffff-1000000: 00 a0"}}) {
    char out[256];
    // The fill makes a write past the given size visible at out[outSize], which stays inside the
    // array even for size 255.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(formatHexDumpLine(data.data(), length, c.offset, out, c.outSize), c.covered)
        << "offset " << c.offset << " outSize " << c.outSize;
    EXPECT_STREQ(out, c.text) << "offset " << c.offset << " outSize " << c.outSize;
    EXPECT_EQ(out[c.outSize], '#') << "written beyond outSize";
  }
}

TEST(HexDumpLine, SmallOutputSizes) {
  const std::vector<std::uint8_t> data = patternOf(40);
  char out[32];
  std::memset(out, '#', sizeof out);
  // Below 15 bytes nothing is written, not even a NUL, so the caller must not read the buffer as a
  // string.
  EXPECT_EQ(formatHexDumpLine(data.data(), 40, 0, out, 14), 0u);
  EXPECT_EQ(out[0], '#') << "untouched below 15 bytes";

  // 15 bytes leave room for no byte: the offsets alone, the last one below
  // the first, which ends a dump loop.
  EXPECT_EQ(formatHexDumpLine(data.data(), 40, 0, out, 15), 0u);
  // With no byte covered, the last offset is one below the first, and below 0 it wraps in 32 bits
  // to ffffffff. The 14 characters and the NUL fill the 15 bytes exactly.
  EXPECT_STREQ(out, "0000-ffffffff:");
  EXPECT_EQ(formatHexDumpLine(data.data(), 40, 16, out, 15), 0u);
  EXPECT_STREQ(out, "0010-000f:");

  EXPECT_EQ(formatHexDumpLine(data.data(), 40, 0, out, 16), 1u);
  EXPECT_STREQ(out, "0000-0000: 0b");
  // (19 - 13) / 3 allows two bytes, where size 16 allowed one.
  EXPECT_EQ(formatHexDumpLine(data.data(), 40, 0, out, 19), 2u);
  EXPECT_STREQ(out, "0000-0001: 0b 30");
}

TEST(HexDumpLine, RefusesWhatCoversNothing) {
  const std::vector<std::uint8_t> data = patternOf(8);
  // The text put in beforehand shows that a refused call leaves the output alone.
  char out[64] = "untouched";
  EXPECT_EQ(formatHexDumpLine(nullptr, 8, 0, out, sizeof out), 0u);
  EXPECT_EQ(formatHexDumpLine(data.data(), 0, 0, out, sizeof out), 0u);
  // An offset equal to the length is already past the last byte.
  EXPECT_EQ(formatHexDumpLine(data.data(), 8, 8, out, sizeof out), 0u);
  EXPECT_EQ(formatHexDumpLine(data.data(), 8, 0, nullptr, sizeof out), 0u);
  EXPECT_STREQ(out, "untouched");
}

TEST(HexDumpLine, NeverWritesBeyondOutSize) {
  const std::size_t length = 0x20000;
  const std::vector<std::uint8_t> data = patternOf(length);
  // Runs from no room at all to more than a full line needs: 16 bytes are allowed from size 61 on,
  // since (61 - 13) / 3 is 16.
  for (std::uint32_t outSize = 0; outSize <= 80; ++outSize) {
    // 0xFFFF makes the second byte's offset a digit wider, and 0x1FFFF is the last byte, so one
    // byte at most is left to cover there.
    for (std::uint32_t offset : {0u, 0x7FF8u, 0xFFFFu, 0x10000u, 0x1FFF0u, 0x1FFFFu}) {
      // Exactly outSize bytes of its own, so an overrun is a heap overflow
      // under the address sanitizer, and a guard zone after it otherwise.
      std::unique_ptr<char[]> out(new char[outSize + 16]);
      std::memset(out.get(), '#', outSize + 16);
      const std::uint32_t covered =
          formatHexDumpLine(data.data(), length, offset, out.get(), outSize);
      for (std::uint32_t i = outSize; i < outSize + 16; ++i) {
        ASSERT_EQ(out[i], '#') << "outSize " << outSize << " offset " << offset;
      }
      // These sizes leave the buffer without a NUL, so the string checks below don't apply to
      // them.
      if (outSize < 15) {
        EXPECT_EQ(covered, 0u);
        continue;
      }
      // The bounded search returns outSize itself when there is no NUL, which the next check turns
      // into a failure.
      const std::size_t written = ::strnlen(out.get(), outSize);
      ASSERT_LT(written, outSize) << "no NUL within outSize " << outSize;
      EXPECT_LE(covered, (outSize - 13) / 3);
      if (covered > 0) {
        // Each byte takes a space and two digits at the end of the line, so the first byte's space
        // is 3 * covered back from the end. In "0000-0001: 0b 30" that is 16 - 6, index 10.
        EXPECT_EQ(out[written - 3 * covered], ' ') << out.get();
      }
    }
  }
}
