/* The public header on its own, compiled as strict C99 with every warning
 * an error; every export is referenced so a changed signature shows. */
#include "errorlog.h"

typedef StatusCode (*LogInfoFn)(const ErrorHandler*, const char*, ...);

int errorlogHeaderCompilesAsC(void) {
  ErrorHandlerConfig config = {0};
  ErrorHandler* handle = 0;
  LogInfoFn info = logInfoMsg;
  char text[60];
  const uint8_t sense[18] = {0};
  StatusCode code = formVESKErrorCode(2, sense, sizeof sense);
  (void)createErrorHandler(&handle, &config);
  (void)info(handle, "%d", 1);
  (void)logErrMsg(handle, code, "%s", getErrorDescription(code));
  (void)logSysErrMsg(handle, "%u", 2u);
  (void)logDataMsg(handle, sense, sizeof sense, "%c", 'x');
  (void)modifyErrorHandler(handle, &config);
  (void)getVESKErrorDescription(code, text, sizeof text);
  (void)destroyErrorHandler(&handle);
  return isVESKErrorCode(code) + getVESKErrorAsc(code) + getVESKErrorAscq(code) +
         getVESKErrorSenseKey(code) + getVESKErrorStatus(code);
}
