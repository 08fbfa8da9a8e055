// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The handle record behind the opaque ErrorHandler of the public header.
#ifndef ERRORLOG_HANDLE_H
#define ERRORLOG_HANDLE_H

#include <cstddef>
#include <cstdint>

#include "errorlog.h"

namespace errorlog {

constexpr std::size_t kNameCapacity = 8;    // characters, without the NUL
constexpr std::size_t kPathCapacity = 255;  // characters, without the NUL

enum Channel : std::uint8_t {
  kChannelConsole = 0x01,
  kChannelExtra1 = 0x02,  // accepted and kept; writes nothing
  kChannelFile = 0x04,
  kChannelExtra2 = 0x08,  // accepted and kept; writes nothing
};

}  // namespace errorlog

// Zero-filled at creation and never changed afterwards, so any number of
// threads may read it at once without a lock.
struct ErrorHandler {
  char handlerName[errorlog::kNameCapacity + 1];
  std::uint8_t channels;
  std::uint8_t logLevel;
  char logFilePath[errorlog::kPathCapacity + 1];  // empty when the file channel is off
  std::uint8_t nameLength;                        // cached strlen(handlerName)
};

namespace errorlog {

// True when the handle writes anywhere: lines for a handle with neither the
// console nor the file channel need not be built at all.
inline bool hasOutput(const ErrorHandler& handle) {
  return (handle.channels & (kChannelConsole | kChannelFile)) != 0;
}

}  // namespace errorlog

#endif  // ERRORLOG_HANDLE_H
