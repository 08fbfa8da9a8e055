// Placeholder until the catalogue lands.
#include "status_catalogue.h"

namespace errorlog {
const char* lookupFirmwareMessage(StatusCode) { return nullptr; }
}  // namespace errorlog

extern "C" ERRORLOG_EXPORT const char* ERRORLOG_CALL getErrorDescription(StatusCode) {
  return "unknown error";
}
