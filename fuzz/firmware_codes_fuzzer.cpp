// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Firmware error codes from arbitrary completion status and sense data, and
// every export that reads a code, with description buffers of every size.
//
// Input: byte 0 the completion status, byte 1 flags (bit 0: pass a null
// sense pointer with the same length), the rest the sense data; senseLength
// is exactly the number of sense bytes, which live in a heap block of their
// own, so a read past them is a heap overflow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "errorlog.h"

namespace {

constexpr std::uint32_t kLargestBuffer = 80;
constexpr std::uint32_t kDescriptionSize = 60;  // 59 characters and the NUL
constexpr StatusCode kInvalidParameter = 0x0402;
constexpr StatusCode kBufferTooSmall = 0x0107;
constexpr char kUnwritten = '\x5A';

void require(bool condition) {
  if (!condition) std::abort();
}

void checkEveryReader(StatusCode code) {
  require(isVESKErrorCode(code) == ((code & 0xF0000000u) == 0x40000000u ? 1 : 0));
  require(getVESKErrorStatus(code) == (code & 0xFF));
  require(getVESKErrorAscq(code) == ((code >> 8) & 0xFF));
  require(getVESKErrorAsc(code) == ((code >> 16) & 0xFF));
  require(getVESKErrorSenseKey(code) == ((code >> 24) & 0x0F));

  const char* text = getErrorDescription(code);
  require(text != nullptr);
  require(std::strlen(text) < 256);

  for (std::uint32_t size = 0; size <= kLargestBuffer; ++size) {
    // Exactly size bytes: one more written is a heap overflow.
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), kUnwritten, size);
    const StatusCode result = getVESKErrorDescription(code, buffer.get(), size);
    if ((code & 0x40000000u) == 0) {
      require(result == kInvalidParameter);
    } else if (size < kDescriptionSize) {
      require(result == kBufferTooSmall);
    } else {
      require(result == 0);
      require(std::memchr(buffer.get(), '\0', size) == buffer.get() + kDescriptionSize - 1);
    }
    if (result != 0) {
      // A rejected call leaves the buffer as it was.
      for (std::uint32_t i = 0; i < size; ++i) require(buffer[i] == kUnwritten);
    }
  }
  require(getVESKErrorDescription(code, nullptr, kLargestBuffer) == kInvalidParameter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t status = data[0];
  const bool nullSense = (data[1] & 1) != 0;
  const std::uint32_t senseLength = static_cast<std::uint32_t>(size - 2);
  std::unique_ptr<std::uint8_t[]> sense(new std::uint8_t[senseLength]);
  if (senseLength > 0) std::memcpy(sense.get(), data + 2, senseLength);

  const StatusCode code = formVESKErrorCode(status, nullSense ? nullptr : sense.get(), senseLength);
  if (status == 0) {
    require(code == 0);
  } else {
    require(isVESKErrorCode(code) == 1);
    require(getVESKErrorStatus(code) == status);
    // No format takes a field from fewer than two bytes.
    if (nullSense || senseLength < 2) require((code & 0x0FFFFF00u) == 0);
  }
  checkEveryReader(code);

  // The first four input bytes as a code of any kind.
  StatusCode raw = 0;
  std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
  checkEveryReader(raw);
  return 0;
}
