// Placeholder until the messages land.
#include "errorlog.h"
extern "C" {
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logInfoMsg(const ErrorHandler*, const char*, ...) { return 0; }
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logErrMsg(const ErrorHandler*, StatusCode, const char*, ...) { return 0; }
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logSysErrMsg(const ErrorHandler*, const char*, ...) { return 0; }
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logDataMsg(const ErrorHandler*, const uint8_t*, uint32_t, const char*, ...) { return 0; }
}
