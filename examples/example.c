/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/*
 * The road of one typical event: a component's SCSI command to the
 * controller ends with check condition, and the component logs what the
 * firmware said, to its console and its log file.
 *
 *   errorlog_example [LOG_FILE]      (default: errorlog-example.log)
 */
#include <stdio.h>

#include "errorlog.h"

enum { kScsiStatusCheckCondition = 0x02 };

int main(int argc, char** argv) {
  const char* logPath = argc > 1 ? argv[1] : "errorlog-example.log";

  ErrorHandlerConfig config = {0};
  config.logToConsole = 1;
  config.logToFile = 1;
  config.logFilePath = logPath;
  config.logLevel = 3; /* errors, information and data */
  config.handlerName = "RAIDCTL";

  ErrorHandler* log = NULL;
  StatusCode status = createErrorHandler(&log, &config);
  if (status != 0) {
    fprintf(stderr, "cannot log to %s: %s\n", logPath, getErrorDescription(status));
    return 1;
  }

  logInfoMsg(log, "creating logical drive %d on array %d, RAID level %d", 3, 0, 7);

  /* The controller rejects the command: check condition, with fixed-format
   * sense data saying ILLEGAL REQUEST, ASC 0x84, ASCQ 0x5E. */
  const uint8_t sense[18] = {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
                             0x00, 0x00, 0x00, 0x84, 0x5E, 0x00, 0x00, 0x00, 0x00};
  StatusCode code = formVESKErrorCode(kScsiStatusCheckCondition, sense, sizeof sense);

  logErrMsg(log, code, "create logical drive %d failed", 3);
  logDataMsg(log, sense, sizeof sense, "sense data of the failed command");

  char fields[60];
  if (getVESKErrorDescription(code, fields, sizeof fields) == 0) {
    logInfoMsg(log, "firmware code 0x%08x: %s", (unsigned)code, fields);
  }

  destroyErrorHandler(&log);
  printf("log written to %s\n", logPath);
  return 0;
}
