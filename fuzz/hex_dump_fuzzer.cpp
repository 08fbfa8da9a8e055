// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// One hex-dump line from arbitrary data, length, offset and output size.
//
// The output buffer is a heap block of exactly outSize bytes. A dump line
// reads at most 16 bytes, all from offset on, so only those bytes are real:
// data points offset bytes before a heap block holding them, and any read
// outside them is a heap overflow. That lets offsets and lengths range over
// all 32 bits without a buffer of that size.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hex_dump.h"

namespace {

constexpr char kUnwritten = '\x5A';
constexpr std::uint32_t kLargestOutSize = 320;

void require(bool condition) {
  if (!condition) std::abort();
}

// "oooo-eeee:" for count bytes from offset, the end one below the start for
// no bytes, as the line must show it when it fits.
std::string header(std::uint32_t offset, std::uint32_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x-%04x:", static_cast<unsigned>(offset),
                static_cast<unsigned>(offset + count - 1));
  return text;
}

std::string bytesText(const std::uint8_t* bytes, std::uint32_t count) {
  std::string text;
  for (std::uint32_t i = 0; i < count; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned>(bytes[i]));
    text += byte;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  FuzzedDataProvider provider(input, size);
  const std::uint32_t length = provider.ConsumeIntegral<std::uint32_t>();
  const std::uint32_t offset = provider.ConsumeIntegral<std::uint32_t>();
  const std::uint32_t outSize = provider.ConsumeIntegralInRange<std::uint32_t>(0, kLargestOutSize);
  const std::uint8_t flags = provider.ConsumeIntegral<std::uint8_t>();
  const bool nullData = (flags & 1) != 0;
  const bool nullOut = (flags & 2) != 0;

  const std::uint32_t available =
      offset < length ? (length - offset < 16 ? length - offset : 16) : 0;
  std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[available]);
  const std::string bytes = provider.ConsumeBytesAsString(available);
  std::memset(window.get(), 0, available);
  std::memcpy(window.get(), bytes.data(), bytes.size());
  const std::uint8_t* data = nullData
                                 ? nullptr
                                 : reinterpret_cast<const std::uint8_t*>(
                                       reinterpret_cast<std::uintptr_t>(window.get()) - offset);

  std::unique_ptr<char[]> out(new char[outSize]);
  std::memset(out.get(), kUnwritten, outSize);
  const std::uint32_t covered =
      errorlog::formatHexDumpLine(data, length, offset, nullOut ? nullptr : out.get(), outSize);

  if (nullData || nullOut || length == 0 || offset >= length || outSize < 15) {
    require(covered == 0);
    for (std::uint32_t i = 0; i < outSize; ++i) require(out[i] == kUnwritten);
    return 0;
  }

  const char* end = static_cast<const char*>(std::memchr(out.get(), '\0', outSize));
  require(end != nullptr);
  const std::string text(static_cast<const char*>(out.get()), end);
  // Nothing is written behind the line's NUL.
  for (const char* p = end + 1; p < out.get() + outSize; ++p) require(*p == kUnwritten);

  std::uint32_t most = available;
  if (most > (outSize - 13) / 3) most = (outSize - 13) / 3;
  require(covered <= most);
  if (covered > 0) {
    require(text == header(offset, covered) + bytesText(window.get(), covered));
  } else {
    // Cut to fit, but always the start of the offsets.
    require(!text.empty() && header(offset, 0).compare(0, text.size(), text) == 0);
  }
  if (covered < most) {
    // Fewer bytes than the rules allow only where wide offsets leave no room
    // for one more.
    require(header(offset, covered + 1).size() + 3 * (covered + 1) + 1 > outSize);
  }
  return 0;
}
