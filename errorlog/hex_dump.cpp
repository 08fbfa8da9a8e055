#include "hex_dump.h"

#include <cstddef>
#include <cstring>

#include "digits.h"

namespace errorlog {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Offsets in lower-case hex, at least four digits (at most eight).
std::size_t putOffset(char* out, std::uint32_t value) {
  return putUnsigned(out, value, 16, false, 4);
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
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t byte = data[offset + i];
    cursor[0] = ' ';
    cursor[1] = kHexDigits[byte >> 4];
    cursor[2] = kHexDigits[byte & 0xF];
    cursor += 3;
  }
  *cursor = '\0';
  return count;
}

}  // namespace errorlog
