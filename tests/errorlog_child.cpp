// Helper program the tests start as a child process, so that standard
// output, exit and several writing processes are real. Usage:
//
//   errorlog_child start PATH CONSOLE NAME
//       creates a handle (file PATH unless "-", console when CONSOLE is 1,
//       level 3), destroys it; exits with the low byte of the status code.
//   errorlog_child writers PATH NAME THREADS LINES
//       THREADS threads each write LINES numbered lines to PATH through one
//       handle of their own: "<NAME> t<thread> n<line> <padding>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"

namespace {

int exitCodeFor(StatusCode status) { return static_cast<int>(status & 0xFF); }

ErrorHandlerConfig configFor(const char* path, bool console, const char* name) {
  ErrorHandlerConfig config{};
  config.logToConsole = console ? 1 : 0;
  config.logToFile = std::strcmp(path, "-") == 0 ? 0 : 1;
  config.logFilePath = config.logToFile ? path : nullptr;
  config.logLevel = 3;
  config.handlerName = name;
  return config;
}

int start(const char* path, const char* console, const char* name) {
  ErrorHandlerConfig config = configFor(path, std::strcmp(console, "1") == 0, name);
  ErrorHandler* handle = nullptr;
  const StatusCode status = createErrorHandler(&handle, &config);
  destroyErrorHandler(&handle);
  return exitCodeFor(status);
}

int writers(const char* path, const char* name, int threads, int lines) {
  std::vector<std::thread> workers;
  std::vector<StatusCode> failures(static_cast<std::size_t>(threads), 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=, &failures] {
      ErrorHandlerConfig config = configFor(path, false, name);
      ErrorHandler* handle = nullptr;
      StatusCode status = createErrorHandler(&handle, &config);
      for (int n = 0; status == 0 && n < lines; ++n) {
        status = logInfoMsg(handle, "%s t%d n%d %s", name, t, n,
                            "................................................");
      }
      failures[static_cast<std::size_t>(t)] = status;
      destroyErrorHandler(&handle);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (StatusCode status : failures) {
    if (status != 0) return exitCodeFor(status);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "start" && argc == 5) return start(argv[2], argv[3], argv[4]);
  if (command == "writers" && argc == 6) {
    return writers(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  }
  std::fprintf(stderr, "errorlog_child: bad arguments\n");
  return 100;
}
