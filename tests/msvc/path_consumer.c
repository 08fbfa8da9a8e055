/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/* Creates a handle whose log file is "café-utf8.log" spelt in UTF-8, in the
 * current folder, and writes its start line there. Built twice: as it
 * stands, its ANSI code page is the system's, which reads the bytes C3 A9
 * as two characters; with utf8.manifest, UTF-8 is its ANSI code page and the
 * name is the one spelt. Exits 0 when the handle was made. */
#include <stdio.h>

#include "errorlog.h"

int main(void) {
  ErrorHandlerConfig config = {0};
  ErrorHandler* log = NULL;
  StatusCode status;
  config.logToFile = 1;
  config.logLevel = ERRORLOG_LEVEL_ERROR;
  config.logFilePath = "caf\xC3\xA9-utf8.log";
  config.handlerName = "PATH";
  status = createErrorHandler(&log, &config);
  if (status != ERRORLOG_OK) {
    fprintf(stderr, "createErrorHandler: %s\n", getErrorDescription(status));
    return 1;
  }
  destroyErrorHandler(&log);
  return 0;
}
