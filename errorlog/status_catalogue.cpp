// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The lookups of the status code catalogue in its two tables
// (status_tables.cpp).
#include "status_catalogue.h"

#include <algorithm>
#include <iterator>

namespace errorlog {

namespace {

// The text of code, or null when the table lacks it.
const char* findStatusText(StatusCode code) noexcept {
  const StatusCodeEntry* const end = std::end(kStatusCodes);
  const StatusCodeEntry* const found = std::lower_bound(
      std::begin(kStatusCodes), end, code,
      [](const StatusCodeEntry& entry, StatusCode key) { return entry.code < key; });
  return found != end && found->code == code ? found->text : nullptr;
}

}  // namespace

const char* lookupFirmwareMessage(StatusCode code) noexcept {
  const std::uint8_t asc = firmware::asc(code);
  const std::uint8_t ascq = firmware::ascq(code);
  const std::uint16_t key = ascq <= kLastCommonAscq ? ascq : firmwareMessageKey(asc, ascq);
  const FirmwareMessageEntry* const end = std::end(kFirmwareMessages);
  const FirmwareMessageEntry* const found =
      std::lower_bound(std::begin(kFirmwareMessages), end, key,
                       [](const FirmwareMessageEntry& entry, std::uint16_t wanted) {
                         return firmwareMessageKey(entry.asc, entry.ascq) < wanted;
                       });
  if (found == end || firmwareMessageKey(found->asc, found->ascq) != key) return nullptr;
  return found->text;
}

}  // namespace errorlog

extern "C" {

// Never null: every 32-bit value has a text. Bit 31 outranks everything
// else, so a pending code is never taken for a firmware error code.
ERRORLOG_EXPORT const char* ERRORLOG_CALL getErrorDescription(StatusCode code) {
  using namespace errorlog;
  if ((code & firmware::kPendingBit) != 0) return kStatusCodes[kPendingIndex].text;
  if (firmware::isCode(code)) {
    const char* const message = lookupFirmwareMessage(code);
    return message != nullptr ? message : kStatusCodes[kFirmwareErrorIndex].text;
  }
  const char* const text = findStatusText(code);
  return text != nullptr ? text : kStatusCodes[kUnknownErrorIndex].text;
}

}  // extern "C"
