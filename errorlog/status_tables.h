// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The two tables of the status code catalogue: every status code with its
// text, and every firmware result with its ASC, ASCQ and text.
//
// Every text is part of the interface: callers and readers of old logs match
// on the exact words, misspellings included, so no text may be corrected.
#ifndef ERRORLOG_STATUS_TABLES_H
#define ERRORLOG_STATUS_TABLES_H

#include <cstddef>
#include <cstdint>

#include "errorlog.h"

namespace errorlog {

struct StatusCodeEntry {
  StatusCode code;
  const char* text;
};

// A firmware result, identified by its ASC and ASCQ together.
struct FirmwareMessageEntry {
  std::uint8_t asc;
  std::uint8_t ascq;
  const char* text;
};

// The sort key of the firmware message table.
constexpr std::uint16_t firmwareMessageKey(std::uint8_t asc, std::uint8_t ascq) {
  return static_cast<std::uint16_t>(asc << 8 | ascq);
}

// Results with an ASCQ up to this value are common to every ASC: they are
// found by the ASCQ alone and stored under ASC 0.
constexpr std::uint8_t kLastCommonAscq = 0x4F;

constexpr std::size_t kStatusCodeCount = 140;
constexpr std::size_t kFirmwareMessageCount = 144;

// The two tables, each sorted by strictly ascending key (status_tables.cpp
// checks it at build time), defined in status_tables.cpp: the library's one
// copy, which errorlog-describe compiles too, to list them without a new
// export. Texts are constant and live as long as the library.
extern const StatusCodeEntry kStatusCodes[kStatusCodeCount];
extern const FirmwareMessageEntry kFirmwareMessages[kFirmwareMessageCount];

// Where the status code table holds the texts that getErrorDescription gives
// beyond a code's own (status_tables.cpp checks them at build time).
constexpr std::size_t kUnknownErrorIndex = 1;     // 0x0001, "unknown error"
constexpr std::size_t kFirmwareErrorIndex = 138;  // 0x40000000, an unlisted firmware result
constexpr std::size_t kPendingIndex = 139;        // 0x80000000, "request is pending"

}  // namespace errorlog

#endif  // ERRORLOG_STATUS_TABLES_H
