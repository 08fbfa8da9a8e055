// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The status codes the library itself returns, and the layout of a firmware
// error code: one home for both, beside the catalogue that describes them
// (status_tables.cpp checks at build time that each code is in it).
#ifndef ERRORLOG_STATUS_CODES_H
#define ERRORLOG_STATUS_CODES_H

#include <cstdint>

#include "errorlog.h"

namespace errorlog {

enum : StatusCode {
  kStatusOk = ERRORLOG_OK,
  kStatusOutOfMemory = ERRORLOG_OUT_OF_MEMORY,
  kStatusSystemError = ERRORLOG_OPERATION_FAILED,
  kStatusBufferTooSmall = ERRORLOG_BUFFER_TOO_SMALL,
  kStatusNotImplemented = ERRORLOG_NOT_IMPLEMENTED,
  kStatusPathTooLong = ERRORLOG_PATH_TOO_LONG,
  kStatusInvalidParameter = ERRORLOG_INVALID_PARAMETER,
};

// Every code above, for the catalogue's build-time check that each has its text.
constexpr StatusCode kLibraryStatusCodes[] = {
    kStatusOk,
    kStatusOutOfMemory,
    kStatusSystemError,
    kStatusBufferTooSmall,
    kStatusNotImplemented,
    kStatusPathTooLong,
    kStatusInvalidParameter,
};

// A firmware error code: 0100 | sense key (bits 27-24) | ASC (23-16) |
// ASCQ (15-8) | completion status (7-0). Bit 31 marks a pending request,
// which outranks the firmware kind.
namespace firmware {

constexpr StatusCode kKindMask = ERRORLOG_FIRMWARE_MASK;
constexpr StatusCode kKind = ERRORLOG_FIRMWARE_BIT;  // the top four bits of every firmware code
constexpr StatusCode kBit = ERRORLOG_FIRMWARE_BIT;   // the one bit getVESKErrorDescription tests
constexpr StatusCode kPendingBit = ERRORLOG_PENDING_BIT;

constexpr bool isCode(StatusCode code) { return (code & kKindMask) == kKind; }

constexpr StatusCode compose(std::uint8_t senseKey, std::uint8_t asc, std::uint8_t ascq,
                             std::uint8_t status) {
  return kKind | static_cast<StatusCode>(senseKey & 0x0F) << 24 |
         static_cast<StatusCode>(asc) << 16 | static_cast<StatusCode>(ascq) << 8 | status;
}

constexpr std::uint8_t senseKey(StatusCode code) {
  return static_cast<std::uint8_t>(code >> 24 & 0x0F);
}
constexpr std::uint8_t asc(StatusCode code) { return static_cast<std::uint8_t>(code >> 16); }
constexpr std::uint8_t ascq(StatusCode code) { return static_cast<std::uint8_t>(code >> 8); }
constexpr std::uint8_t status(StatusCode code) { return static_cast<std::uint8_t>(code); }

}  // namespace firmware
}  // namespace errorlog

#endif  // ERRORLOG_STATUS_CODES_H
