// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The library's own formatting of the plain printf conversions gives exactly
// what the C library's gives, and every other form is the C library's own.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::FileHandle;
using testsupport::ParsedLine;
using testsupport::parsedLines;
using testsupport::TempDir;

namespace {

// Logs each message and keeps what the C library's snprintf makes of the
// same format and arguments, to compare line by line afterwards.
class SameAsSnprintf {
 public:
  // The handle is opened on the same path that check reads back later.
  explicit SameAsSnprintf(const std::string& path) : path_(path), handle_(path, "FMT") {}

  template <class... Args>
  void add(const char* format, Args... args) {
    // The same format and arguments go first to snprintf and then to the library. With a
    // three-letter name the prefix takes 28 characters plus the digits of the two ids, so a text
    // of at most 189 stays well within the 255 of a line and is not cut.
    char expected[512];
    const int length = std::snprintf(expected, sizeof expected, format, args...);
    ASSERT_GE(length, 0) << format;
    ASSERT_LT(length, 190) << "keep the cases short enough for one line: " << format;
    formats_.push_back(format);
    expected_.push_back(expected);  // up to the first NUL, as the line
    ASSERT_EQ(logInfoMsg(handle_.get(), format, args...), 0u) << format;
  }

  // Reads the file while handle_ still has it open, so it relies on each message being in the file
  // once logInfoMsg has returned. Line i + 1 belongs to case i because the start line comes first.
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
  same.add("two%cNULs%cend", 0, 0);  // the message ends at the first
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
  // The first conversion is plain and the second is not, so 2 must still go to %5d and "three" to
  // %s, with no argument used twice or skipped.
  same.add("plain %d then %5d and %s", 1, 2, "three");
  same.add("%#x %#o %o %#X", 255u, 8u, 8u, 0xABu);
  same.add("%.3s|%10s|%-10s|%.0s|", "abcdef", "right", "left", "gone");
  // Each star takes an int argument of its own before the value: 2 limits the string to "ab", and
  // 6 is the width for 7.
  same.add("%.*s and %*d", 2, "abcdef", 6, 7);
  same.add("%.2s|%.5s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
  same.add("%p %p", reinterpret_cast<void*>(0x1234), static_cast<void*>(nullptr));
  same.add("%u %lu %llu %zu %hu %hhu then %3u", 1u, 2UL, 3ULL, static_cast<std::size_t>(4), 5u, 6u,
           7u);
  // Precision 0 with the value 0 prints no digits at all, so the line is "|005|00a|b".
  same.add("%.0d|%.3d|%.3x|%x", 0, 5, 10u, 11u);
  same.add("%jd %td", static_cast<intmax_t>(-9), static_cast<std::ptrdiff_t>(-8));
  // Numbered arguments are a POSIX extension and are taken out of order here, giving "hello
  // world".
  same.add("%2$s %1$s", "world", "hello");
  // Wide characters and strings, which only the C library converts.
  same.add("%ls|%lc|%3lc|%.2ls|%s", L"wide", static_cast<std::wint_t>(L'w'),
           static_cast<std::wint_t>(L'x'), L"abc", "narrow");
  same.check();
}

// Logs the same overlong text once with the plain %s and once with %5s. A width of 5 changes
// nothing for 400 characters, so both lines must be cut to the same text.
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
    // Adds up the parts in front of the text: the stamp, " [", the name, ":", the pid, ":", the
    // tid and "] ".
    const std::size_t prefix = lines[i].stamp.size() + 2 + lines[i].name.size() + 1 +
                               lines[i].pid.size() + 1 + lines[i].tid.size() + 2;
    EXPECT_EQ(prefix + text.size(), 255u);
    EXPECT_EQ(text.substr(0, 5), "head ");
    // An x before the dots shows that the cut fell inside the long argument, so nothing of " tail
    // 5" is left.
    EXPECT_EQ(text.substr(text.size() - 4), "x...");
  }
  EXPECT_EQ(lines[1].text, lines[2].text);
}
