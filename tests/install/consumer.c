/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/* A caller's program built against an installed errorlog: logs to its
 * console and to consumer.log in the current folder through the installed
 * header and library. */
#include <errorlog.h>
#include <stdio.h>

/* Built against the static library, the caller must be given the
 * definition that keeps Windows from looking for a DLL's imports. */
#if defined(ERRORLOG_EXPECT_STATIC) && !defined(ERRORLOG_STATIC)
#error "ERRORLOG_STATIC is not defined for a caller of the static library"
#endif

int main(void) {
  ErrorHandlerConfig config = {0};
  config.logToConsole = 1;
  config.logToFile = 1;
  config.logFilePath = "consumer.log";
  config.logLevel = 1;
  config.handlerName = "CONSUMER";

  ErrorHandler* log = NULL;
  StatusCode status = createErrorHandler(&log, &config);
  if (status != 0) {
    fprintf(stderr, "createErrorHandler: %s\n", getErrorDescription(status));
    return 1;
  }
  (void)logErrMsg(log, 0x45845e02, "create logical drive %d failed", 3);
  (void)destroyErrorHandler(&log);
  return 0;
}
