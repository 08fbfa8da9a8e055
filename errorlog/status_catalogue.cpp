// The lookups of the status code catalogue, and the build's checks of its
// two tables (status_tables.h).
#include "status_catalogue.h"

#include <algorithm>
#include <iterator>

namespace errorlog {

namespace {

constexpr bool statusCodesAscend() {
  for (std::size_t i = 1; i < std::size(kStatusCodes); ++i) {
    if (kStatusCodes[i - 1].code >= kStatusCodes[i].code) return false;
  }
  return true;
}

constexpr bool firmwareMessagesAscend() {
  for (std::size_t i = 1; i < std::size(kFirmwareMessages); ++i) {
    const FirmwareMessageEntry& prev = kFirmwareMessages[i - 1];
    const FirmwareMessageEntry& next = kFirmwareMessages[i];
    if (firmwareMessageKey(prev.asc, prev.ascq) >= firmwareMessageKey(next.asc, next.ascq)) {
      return false;
    }
  }
  return true;
}

// Common ASCQs are looked up under ASC 0 only, so an entry with a common
// ASCQ under any other ASC could never be found.
constexpr bool firmwareMessagesReachable() {
  for (const FirmwareMessageEntry& entry : kFirmwareMessages) {
    if (entry.ascq <= kLastCommonAscq && entry.asc != 0) return false;
  }
  return true;
}

template <typename Entry, std::size_t N>
constexpr bool allTextsPresent(const Entry (&table)[N]) {
  for (const Entry& entry : table) {
    if (entry.text == nullptr || entry.text[0] == '\0') return false;
  }
  return true;
}

static_assert(std::size(kStatusCodes) == kStatusCodeCount, "status code count");
static_assert(std::size(kFirmwareMessages) == kFirmwareMessageCount, "firmware message count");
static_assert(statusCodesAscend(), "status codes must strictly ascend: no duplicates, no disorder");
static_assert(firmwareMessagesAscend(),
              "firmware messages must strictly ascend by ASC and ASCQ: no duplicates");
static_assert(firmwareMessagesReachable(), "every firmware message must be reachable");
static_assert(allTextsPresent(kStatusCodes) && allTextsPresent(kFirmwareMessages),
              "every entry needs its text");

// The position of a code that the lookups depend on, fixed at build time.
constexpr std::size_t statusIndex(StatusCode code) {
  for (std::size_t i = 0; i < std::size(kStatusCodes); ++i) {
    if (kStatusCodes[i].code == code) return i;
  }
  return std::size(kStatusCodes);
}

constexpr StatusCode kUnknownErrorCode = 0x00000001;

constexpr std::size_t kUnknownErrorIndex = statusIndex(kUnknownErrorCode);
// The texts of a firmware result the table lacks and of a pending request
// stand under the kind's bits alone.
constexpr std::size_t kFirmwareErrorIndex = statusIndex(firmware::kKind);
constexpr std::size_t kPendingIndex = statusIndex(firmware::kPendingBit);
static_assert(kUnknownErrorIndex < kStatusCodeCount, "the table must hold \"unknown error\"");
static_assert(kFirmwareErrorIndex < kStatusCodeCount,
              "the table must hold the text of unlisted firmware results");
static_assert(kPendingIndex < kStatusCodeCount, "the table must hold the pending text");

constexpr bool libraryCodesListed() {
  for (StatusCode code : kLibraryStatusCodes) {
    if (statusIndex(code) == std::size(kStatusCodes)) return false;
  }
  return true;
}
static_assert(libraryCodesListed(), "every code the library returns must have its text");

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
