// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "hex_dump.h"

#include <cstddef>
#include <cstring>

#include "errorlog_assert.h"

namespace errorlog {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// " xx" for every byte value, each in four bytes, so that a byte's text is
// one copy of four bytes; the fourth is overwritten by what follows.
struct ByteTexts {
  char text[256][4];
};
constexpr ByteTexts makeByteTexts() {
  ByteTexts texts{};
  for (int byte = 0; byte < 256; ++byte) {
    texts.text[byte][0] = ' ';
    texts.text[byte][1] = kHexDigits[byte >> 4];
    texts.text[byte][2] = kHexDigits[byte & 0xF];
  }
  return texts;
}
constexpr ByteTexts kByteTexts = makeByteTexts();

// Offsets in lower-case hex, at least four digits (at most eight): by
// shifts, as every dump line writes two of them.
std::size_t putOffset(char* out, std::uint32_t value) {
  std::size_t digits = 4;
  while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  for (std::size_t i = digits; i-- > 0; value >>= 4) out[i] = kHexDigits[value & 0xF];
  return digits;
}

// "oooo-eeee:" for a line of count bytes from offset; a line of no bytes
// ends one below where it starts.
std::size_t putHeader(char* out, std::uint32_t offset, std::uint32_t count) {
  std::size_t length = putOffset(out, offset);
  out[length++] = '-';
  length += putOffset(out + length, offset + count - 1);
  out[length++] = ':';
  return length;
}

}  // namespace

void putFullDumpLines(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count,
                      char* out) {
  ERRORLOG_ASSERT(offset % kDumpBytesPerLine == 0);
  ERRORLOG_ASSERT(offset <= 0x10000 && count <= (0x10000 - offset) / kDumpBytesPerLine);
  ERRORLOG_ASSERT(data != nullptr || count == 0);
  for (; count > 0; --count, offset += kDumpBytesPerLine, out += kFullDumpLine) {
    // The two hex digits of a byte are the last two characters of its text.
    // A line's offsets share their high byte, as a line starts at a
    // multiple of 16.
    char high[2];
    std::memcpy(high, kByteTexts.text[offset >> 8] + 1, 2);
    const std::uint32_t low = offset & 0xF0;
    std::memcpy(out, high, 2);
    std::memcpy(out + 2, kByteTexts.text[low] + 1, 2);
    out[4] = '-';
    std::memcpy(out + 5, high, 2);
    std::memcpy(out + 7, kByteTexts.text[low | 0x0F] + 1, 2);
    out[9] = ':';
    const std::uint8_t* const bytes = data + offset;
    char* const cursor = out + 10;
    // Each copy's fourth byte is overwritten by the next text; the last
    // one's by the line end.
#pragma GCC unroll 16
    for (std::uint32_t i = 0; i < kDumpBytesPerLine; ++i) {
      std::memcpy(cursor + 3 * i, kByteTexts.text[bytes[i]], 4);
    }
    out[kFullDumpLine - 1] = '\n';
  }
}

std::uint32_t formatHexDumpLine(const std::uint8_t* data, std::uint32_t length,
                                std::uint32_t offset, char* out, std::uint32_t outSize) {
  if (data == nullptr || length == 0 || offset >= length || out == nullptr || outSize < 15) {
    return 0;
  }
  std::uint32_t count = (outSize - 13) / 3;
  if (count > kDumpBytesPerLine) count = kDumpBytesPerLine;
  if (count > length - offset) count = length - offset;

  char header[2 * 8 + 2];
  std::size_t headerLength = putHeader(header, offset, count);
  // Offsets of five or more digits widen the header beyond what the byte
  // count above allows for; fewer bytes keep the line within outSize. A
  // smaller count can also shorten the end offset and so make room again,
  // hence one byte less at a time.
  while (count > 0 && headerLength + 3 * count + 1 > outSize) {
    --count;
    headerLength = putHeader(header, offset, count);
  }

  if (headerLength > outSize - 1) headerLength = outSize - 1;
  std::memcpy(out, header, headerLength);
  char* cursor = out + headerLength;
  // The fourth byte of the last copy lands where the NUL goes, which the
  // count above leaves room for.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memcpy(cursor, kByteTexts.text[data[offset + i]], 4);
    cursor += 3;
  }
  *cursor = '\0';
  return count;
}

}  // namespace errorlog
