// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The cases the benchmark (errorlog_bench) times and the line counter
// (errorlog_lines) counts, written once so both do exactly the same work.
#ifndef ERRORLOG_BENCH_CASES_H
#define ERRORLOG_BENCH_CASES_H

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "errorlog.h"

namespace benchcases {

// The component name of every handle, as in the README's example.
constexpr char kName[] = "RAIDCTL";

// A firmware error code: check condition, sense key 5, ASC 0x84, ASCQ 0x5E
// ("invalid RAID level").
constexpr StatusCode kFirmwareCode = 0x45845E02;

// The data of data messages: 64 bytes (four full dump lines, one block) or
// a page of 4,096 bytes (256 dump lines, two blocks).
constexpr std::uint32_t kDataLength = 64;
constexpr std::uint32_t kPageLength = 4096;
struct DataBlock {
  std::uint8_t bytes[kPageLength];
};
constexpr DataBlock makeData() {
  DataBlock block{};
  for (std::uint32_t i = 0; i < kPageLength; ++i)
    block.bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return block;
}
inline constexpr DataBlock kData = makeData();

// A typical informational message, a literal text with two integers: with
// the prefix of five- to seven-digit process and thread ids the line is
// about 95 bytes with its newline.
#define ERRORLOG_BENCH_INFO_FORMAT "logical drive %d on array %d online, write-back cache on"
#define ERRORLOG_BENCH_INFO_ARGS 3, 1

// A heavier one: five conversions, two of them strings.
#define ERRORLOG_BENCH_HEAVY_FORMAT "array %d online: %s, %u of %u drives, cache %s"
#define ERRORLOG_BENCH_HEAVY_ARGS 2, "RAID5", 8u, 8u, "write-back"

inline StatusCode logInfo(const ErrorHandler* handle) {
  return logInfoMsg(handle, ERRORLOG_BENCH_INFO_FORMAT, ERRORLOG_BENCH_INFO_ARGS);
}
inline StatusCode logInfoHeavy(const ErrorHandler* handle) {
  return logInfoMsg(handle, ERRORLOG_BENCH_HEAVY_FORMAT, ERRORLOG_BENCH_HEAVY_ARGS);
}
inline StatusCode logError(const ErrorHandler* handle) {
  return logErrMsg(handle, kFirmwareCode, "create logical drive %d failed", 3);
}
inline StatusCode logData(const ErrorHandler* handle) {
  return logDataMsg(handle, kData.bytes, kDataLength, "sense data of drive %d", 3);
}
inline StatusCode logDataPage(const ErrorHandler* handle) {
  return logDataMsg(handle, kData.bytes, kPageLength, "page of drive %d", 3);
}

inline ErrorHandlerConfig config(bool console, const char* path, std::uint8_t level = 3) {
  ErrorHandlerConfig settings{};
  settings.logToConsole = console ? 1 : 0;
  settings.logToFile = path != nullptr ? 1 : 0;
  settings.logFilePath = path;
  settings.logLevel = level;
  settings.handlerName = kName;
  return settings;
}

// The floor: what every file line costs at least, a ready-made line
// appended through one open (the library's flags), one write and one close.
inline void appendLine(const char* path, const char* line, std::size_t length) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (::write(fd, line, length) < 0) {
    // A lost line, as in the library: nothing to do.
  }
  ::close(fd);
}

// The line made the obvious way: time and
// localtime_r, the message and then the line with snprintf, getpid and
// gettid asked every line, then the floor's open, write and close.
inline void snprintfWay(const char* path) {
  char message[256];
  std::snprintf(message, sizeof message, ERRORLOG_BENCH_INFO_FORMAT, ERRORLOG_BENCH_INFO_ARGS);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char line[258];
  int length = std::snprintf(line, 256, "%02d/%02d/%04d %02d:%02d:%02d [%s:%d:%ld] %s",
                             local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                             local.tm_min, local.tm_sec, kName, static_cast<int>(::getpid()),
                             static_cast<long>(::syscall(SYS_gettid)), message);
  if (length < 0) return;
  if (length > 255) length = 255;
  line[length++] = '\n';
  appendLine(path, line, static_cast<std::size_t>(length));
}

// The same with the C library's streams: fopen("a"), fprintf, fclose.
inline void fopenWay(const char* path) {
  char message[256];
  std::snprintf(message, sizeof message, ERRORLOG_BENCH_INFO_FORMAT, ERRORLOG_BENCH_INFO_ARGS);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::FILE* file = std::fopen(path, "ae");
  if (file == nullptr) return;
  std::fprintf(file, "%02d/%02d/%04d %02d:%02d:%02d [%s:%d:%ld] %s\n", local.tm_mon + 1,
               local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
               kName, static_cast<int>(::getpid()), static_cast<long>(::syscall(SYS_gettid)),
               message);
  std::fclose(file);
}

}  // namespace benchcases

#endif  // ERRORLOG_BENCH_CASES_H
