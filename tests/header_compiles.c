/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/* The public header on its own, compiled as strict C99 with every warning
 * an error; every export is referenced so a changed signature shows, and
 * NULL, size_t and the named constants come from the header alone. */
#include "errorlog.h"

#if ERRORLOG_VERSION_MAJOR < 1 || ERRORLOG_VERSION_MINOR < 0 || ERRORLOG_VERSION_PATCH < 0
#error "the version macros serve in #if"
#endif
#if ERRORLOG_INVALID_PARAMETER != 0x0402 || ERRORLOG_LEVEL_DATA != 3
#error "the named constants serve in #if"
#endif

typedef StatusCode (*LogInfoFn)(const ErrorHandler*, const char*, ...);

static int isCallersFault(StatusCode code) {
  switch (code) {
    case ERRORLOG_INVALID_PARAMETER:
    case ERRORLOG_PATH_TOO_LONG:
    case ERRORLOG_BUFFER_TOO_SMALL: return 1;
    case ERRORLOG_OK:
    case ERRORLOG_OUT_OF_MEMORY:
    case ERRORLOG_OPERATION_FAILED:
    case ERRORLOG_NOT_IMPLEMENTED:
    default: return 0;
  }
}

int errorlogHeaderCompilesAsC(void) {
  ErrorHandlerConfig config = {0};
  ErrorHandler* handle = NULL;
  LogInfoFn info = logInfoMsg;
  char text[60];
  const size_t textSize = sizeof text;
  const uint8_t sense[18] = {0};
  StatusCode code = formVESKErrorCode(2, sense, sizeof sense);
  config.logLevel = ERRORLOG_LEVEL_DATA;
  (void)createErrorHandler(&handle, &config);
  (void)info(handle, "%d", 1);
  (void)logErrMsg(handle, code, "%s", getErrorDescription(code));
  (void)logSysErrMsg(handle, "%u", 2u);
  (void)logDataMsg(handle, sense, sizeof sense, "%c", 'x');
  (void)modifyErrorHandler(handle, &config);
  (void)getVESKErrorDescription(code, text, (uint32_t)textSize);
  (void)destroyErrorHandler(&handle);
  return isCallersFault(code) + isVESKErrorCode(code) + getVESKErrorAsc(code) +
         getVESKErrorAscq(code) + getVESKErrorSenseKey(code) + getVESKErrorStatus(code);
}
