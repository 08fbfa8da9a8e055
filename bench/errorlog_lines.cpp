// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Writes COUNT lines of one kind, for counting what a line costs from
// outside: system calls under strace, user-space instructions under
// callgrind. Two runs of different COUNT give the cost of a line as the
// difference of their totals over the difference in lines, so the cost of
// starting the program cancels out.
//
//   errorlog_lines KIND COUNT PATH
//
// KIND is one of
//   floor     the ready-made line (as the library writes it) appended with
//             open, write, close
//   info      logInfoMsg with a typical message, file channel
//   heavy     logInfoMsg with a message of five conversions, file channel
//   err       logErrMsg with the firmware code 0x45845E02, file channel
//   data      logDataMsg of 64 bytes (a header and four dump lines, one block)
//   page      logDataMsg of 4,096 bytes (a header and 256 dump lines, two blocks)
//   console   logInfoMsg, console channel, standard output sent to /dev/null
//   snprintf  the obvious way: snprintf, getpid/gettid, open, write, close
//   fopen     fopen("a"), fprintf, fclose
// PATH is the log file (not used by console).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_cases.h"
#include "errorlog.h"

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: errorlog_lines floor|info|heavy|err|data|page|console|snprintf|fopen COUNT PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string kind = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const char* path = argv[3];
  if (count < 0) return usage();

  if (kind == "console") {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) return 2;
    ::close(null);
  }

  ErrorHandler* handle = nullptr;
  if (kind == "info" || kind == "heavy" || kind == "err" || kind == "data" || kind == "page" ||
      kind == "console" || kind == "floor") {
    ErrorHandlerConfig settings =
        benchcases::config(kind == "console", kind == "console" ? nullptr : path);
    if (createErrorHandler(&handle, &settings) != 0) return 3;
  }

  if (kind == "floor") {
    // The line the library writes, taken from the file after one call.
    benchcases::logInfo(handle);
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return 3;
    char line[300] = "";
    while (std::fgets(line, sizeof line, file) != nullptr) {
    }
    std::fclose(file);
    const std::size_t length = std::strlen(line);
    for (long i = 0; i < count; ++i) benchcases::appendLine(path, line, length);
  } else if (kind == "info" || kind == "console") {
    for (long i = 0; i < count; ++i) benchcases::logInfo(handle);
  } else if (kind == "heavy") {
    for (long i = 0; i < count; ++i) benchcases::logInfoHeavy(handle);
  } else if (kind == "err") {
    for (long i = 0; i < count; ++i) benchcases::logError(handle);
  } else if (kind == "data") {
    for (long i = 0; i < count; ++i) benchcases::logData(handle);
  } else if (kind == "page") {
    for (long i = 0; i < count; ++i) benchcases::logDataPage(handle);
  } else if (kind == "snprintf") {
    for (long i = 0; i < count; ++i) benchcases::snprintfWay(path);
  } else if (kind == "fopen") {
    for (long i = 0; i < count; ++i) benchcases::fopenWay(path);
  } else {
    return usage();
  }
  destroyErrorHandler(&handle);
  return 0;
}
