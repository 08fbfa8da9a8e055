// The catalogue of status codes and firmware messages.
#ifndef ERRORLOG_STATUS_CATALOGUE_H
#define ERRORLOG_STATUS_CATALOGUE_H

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

// The two tables, each sorted by strictly ascending key (the build checks
// it). Texts are constant and live as long as the library.
constexpr std::size_t kStatusCodeCount = 140;
constexpr std::size_t kFirmwareMessageCount = 144;
extern const StatusCodeEntry kStatusCodes[];
extern const FirmwareMessageEntry kFirmwareMessages[];

// The firmware message for the ASC and ASCQ of a firmware error code, or
// null when the table has none. Common results (ASCQ 0x4F or less) are
// found by the ASCQ alone, whatever the ASC. Reads only bits 8 to 23.
const char* lookupFirmwareMessage(StatusCode code) noexcept;

}  // namespace errorlog

#endif  // ERRORLOG_STATUS_CATALOGUE_H
