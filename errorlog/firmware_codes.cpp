// Placeholder until the firmware codes land.
#include "errorlog.h"

extern "C" {
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL formVESKErrorCode(uint8_t, const uint8_t*, uint32_t) {
  return 0;
}
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL isVESKErrorCode(StatusCode) { return 0; }
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAsc(StatusCode) { return 0; }
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAscq(StatusCode) { return 0; }
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorSenseKey(StatusCode) { return 0; }
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorStatus(StatusCode) { return 0; }
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL getVESKErrorDescription(StatusCode, char*, uint32_t) {
  return 0x0109;
}
}
