// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Helper program the tests start as a child process, so that standard
// output, exit and several writing processes are real. Usage:
//
//   errorlog_child start PATH CONSOLE NAME
//       creates a handle (file PATH unless "-", console when CONSOLE is 1,
//       level 3), destroys it; exits with the low byte of the status code.
//   errorlog_child writers PATH NAME THREADS LINES
//       THREADS threads each write LINES numbered lines to PATH through one
//       handle of their own: "<NAME> t<thread> n<line> <padding>".
//   errorlog_child sharers PATH CLOSE THREADS LINES
//       closes standard output first when CLOSE is 1 (exits 77 where the
//       platform cannot), creates one handle on the console and PATH
//       (level 3, name "S"), and lets THREADS threads write LINES rounds
//       through it, one message of every kind a round:
//         "t<thread> n<line> info", "ERR t<thread> n<line> err - (0x4020) ...",
//         "ERR t<thread> n<line> syserr - syserr: (2) ...",
//         "t<thread> n<line> data (DATA length 4)" and its dump line
//         "0000-0003: <thread> <line, two bytes> aa";
//       exits 0 when every call returned 0.
//   errorlog_child fail-and-leave PATH HOW
//       creates a handle on the file PATH, which must fail to open, and
//       leaves at once, flushing nothing: by _Exit with the low byte of the
//       status code when HOW is "_Exit", by abort() when HOW is "abort".
//   errorlog_child console-dumps PROCESS COUNT LENGTH [THREADS [APPEND-TO]]
//       writes COUNT data messages of LENGTH bytes to the console only (name
//       "C<PROCESS>"), message n with the data of dumpData(PROCESS * 1000 + n)
//       and the text "id<id>"; exits 0 when every call returned 0. With
//       THREADS, that many threads share the handle, thread t's message n
//       being id PROCESS * 1000 + t * 100 + n (COUNT at most 100); with
//       APPEND-TO, standard output is first reopened for appending to that
//       file, as a shell's ">>" would.
//   errorlog_child file-dumps PATH PROCESS COUNT LENGTH ALARM-US
//       writes COUNT data messages of LENGTH bytes to the file PATH only
//       (name "F<PROCESS>"), as console-dumps does, while SIGALRM arrives
//       every ALARM-US microseconds (none when 0), its handler installed
//       without SA_RESTART; exits 0 when every call returned 0.
//   errorlog_child data-message PATH LENGTH TEXT
//       writes one data message of LENGTH bytes (the data of dumpData(1))
//       with the text TEXT to the file PATH only (name "LOST"); exits with
//       the low byte of the first status code that is not 0.
//   errorlog_child descriptors-on PATH
//       exits with the number of its descriptors that refer to the file
//       PATH (as inherited from whoever started it); 77 where the platform
//       cannot tell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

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

constexpr int kUnsupported = 77;

int sharers(const char* path, bool closeStdout, int threads, int lines) {
  if (closeStdout && !testsupport::closeStandardOutput()) return kUnsupported;
  ErrorHandlerConfig config = configFor(path, true, "S");
  ErrorHandler* handle = nullptr;
  const StatusCode created = createErrorHandler(&handle, &config);
  if (created != 0) return exitCodeFor(created);
  std::vector<std::thread> workers;
  std::vector<StatusCode> failures(static_cast<std::size_t>(threads), 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=, &failures] {
      StatusCode failed = 0;
      for (int n = 0; n < lines; ++n) {
        const std::uint8_t data[4] = {static_cast<std::uint8_t>(t),
                                      static_cast<std::uint8_t>(n >> 8),
                                      static_cast<std::uint8_t>(n), 0xAA};
        failed |= logInfoMsg(handle, "t%d n%d info", t, n);
        failed |= logErrMsg(handle, 0x4020, "t%d n%d err", t, n);
        testsupport::setOsError(2);
        failed |= logSysErrMsg(handle, "t%d n%d syserr", t, n);
        failed |= logDataMsg(handle, data, sizeof data, "t%d n%d data", t, n);
      }
      failures[static_cast<std::size_t>(t)] = failed;
    });
  }
  for (std::thread& worker : workers) worker.join();
  destroyErrorHandler(&handle);
  // The failures of a thread are or-ed together, so no code survives to
  // report: 1 says that some call failed.
  for (StatusCode status : failures) {
    if (status != 0) return 1;
  }
  return 0;
}

[[noreturn]] void failAndLeave(const char* path, const char* how) {
  ErrorHandlerConfig config = configFor(path, false, "LEAVE");
  ErrorHandler* handle = nullptr;
  const StatusCode status = createErrorHandler(&handle, &config);
  if (std::strcmp(how, "abort") == 0) std::abort();
  std::_Exit(exitCodeFor(status));
}

}  // namespace

int dumpers(const char* path, int process, int threads, int rounds) {
  std::vector<std::thread> workers;
  std::vector<StatusCode> failures(static_cast<std::size_t>(threads), 0);
  const std::string name = "D" + std::to_string(process);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=, &failures] {
      ErrorHandlerConfig config = configFor(path, false, name.c_str());
      ErrorHandler* handle = nullptr;
      StatusCode failed = createErrorHandler(&handle, &config);
      for (int n = 0; failed == 0 && n < rounds; ++n) {
        failed |= logInfoMsg(handle, "t%d n%d info", t, n);
        for (std::size_t s = 0; s < std::size(testsupport::kDumpLengths); ++s) {
          const std::uint32_t id = testsupport::dumpId(process, t, n, s);
          const std::vector<std::uint8_t> data =
              testsupport::dumpData(id, testsupport::kDumpLengths[s]);
          failed |= logDataMsg(handle, data.data(), static_cast<std::uint32_t>(data.size()),
                               "id%u t%d n%d", id, t, n);
        }
      }
      failures[static_cast<std::size_t>(t)] = failed;
      destroyErrorHandler(&handle);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (StatusCode status : failures) {
    if (status != 0) return 1;
  }
  return 0;
}

int lines(const char* path, int first, int count) {
  ErrorHandlerConfig config = configFor(path, false, "LINES");
  ErrorHandler* handle = nullptr;
  StatusCode failed = createErrorHandler(&handle, &config);
  const std::uint8_t data[48] = {0x70, 0x00, 0x05};
  for (int n = first; failed == 0 && n < first + count; ++n) {
    const std::string text(static_cast<std::size_t>(7 + (n * 37) % 150),
                           static_cast<char>('a' + n % 26));
    failed = n % 5 == 4 ? logDataMsg(handle, data, sizeof data, "n%d %s", n, text.c_str())
                        : logInfoMsg(handle, "n%d %s", n, text.c_str());
  }
  destroyErrorHandler(&handle);
  return exitCodeFor(failed);
}

// Each thread writes count data messages through the handle; the ids as
// console-dumps describes them. Returns 0 when every call returned 0.
int writeDumps(const ErrorHandler* handle, int process, int threads, int count,
               std::uint32_t length) {
  std::vector<std::thread> workers;
  std::vector<StatusCode> failures(static_cast<std::size_t>(threads), 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=, &failures] {
      StatusCode failed = 0;
      for (int n = 0; failed == 0 && n < count; ++n) {
        const std::uint32_t id = static_cast<std::uint32_t>(process * 1000 + t * 100 + n);
        const std::vector<std::uint8_t> data = testsupport::dumpData(id, length);
        failed = logDataMsg(handle, data.data(), length, "id%u", id);
      }
      failures[static_cast<std::size_t>(t)] = failed;
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (StatusCode status : failures) {
    if (status != 0) return exitCodeFor(status);
  }
  return 0;
}

int consoleDumps(int process, int count, std::uint32_t length, int threads, const char* appendTo) {
  if (appendTo != nullptr && std::freopen(appendTo, "a", stdout) == nullptr) return 101;
  const std::string name = "C" + std::to_string(process);
  ErrorHandlerConfig config = configFor("-", true, name.c_str());
  ErrorHandler* handle = nullptr;
  StatusCode failed = createErrorHandler(&handle, &config);
  const int result =
      failed == 0 ? writeDumps(handle, process, threads, count, length) : exitCodeFor(failed);
  destroyErrorHandler(&handle);
  return result;
}

int fileDumps(const char* path, int process, int count, std::uint32_t length,
              long alarmMicroseconds) {
  if (alarmMicroseconds > 0 && !testsupport::startAlarms(alarmMicroseconds)) return kUnsupported;
  const std::string name = "F" + std::to_string(process);
  ErrorHandlerConfig config = configFor(path, false, name.c_str());
  ErrorHandler* handle = nullptr;
  StatusCode failed = createErrorHandler(&handle, &config);
  const int result =
      failed == 0 ? writeDumps(handle, process, 1, count, length) : exitCodeFor(failed);
  destroyErrorHandler(&handle);
  return result;
}

int dataMessage(const char* path, std::uint32_t length, const char* text) {
  ErrorHandlerConfig config = configFor(path, false, "LOST");
  ErrorHandler* handle = nullptr;
  StatusCode failed = createErrorHandler(&handle, &config);
  const std::vector<std::uint8_t> data = testsupport::dumpData(1, length);
  if (failed == 0) failed = logDataMsg(handle, data.data(), length, "%s", text);
  destroyErrorHandler(&handle);
  return exitCodeFor(failed);
}

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "start" && argc == 5) return start(argv[2], argv[3], argv[4]);
  if (command == "writers" && argc == 6) {
    return writers(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (command == "sharers" && argc == 6) {
    return sharers(argv[2], std::strcmp(argv[3], "1") == 0, std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (command == "fail-and-leave" && argc == 4) failAndLeave(argv[2], argv[3]);
  if (command == "lines" && argc == 5) {
    return lines(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (command == "dumpers" && argc == 6) {
    return dumpers(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (command == "console-dumps" && argc >= 5 && argc <= 7) {
    return consoleDumps(std::atoi(argv[2]), std::atoi(argv[3]),
                        static_cast<std::uint32_t>(std::atoi(argv[4])),
                        argc > 5 ? std::atoi(argv[5]) : 1, argc > 6 ? argv[6] : nullptr);
  }
  if (command == "file-dumps" && argc == 7) {
    return fileDumps(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                     static_cast<std::uint32_t>(std::atoi(argv[5])), std::atol(argv[6]));
  }
  if (command == "data-message" && argc == 5) {
    return dataMessage(argv[2], static_cast<std::uint32_t>(std::atoi(argv[3])), argv[4]);
  }
  if (command == "descriptors-on" && argc == 3) {
    const int count = testsupport::descriptorsOn(argv[2]);
    return count < 0 ? kUnsupported : count;
  }
  std::fprintf(stderr, "errorlog_child: bad arguments\n");
  return 100;
}
