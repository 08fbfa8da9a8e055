/* A caller's program built against an installed errorlog: logs to its
 * console and to consumer.log in the current folder through the installed
 * header and library. */
#include <errorlog.h>
#include <stdio.h>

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
