// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Every logging call with arbitrary bytes as the "%s" argument, as the
// handle's name and as the status code (and the OS error number of the
// system-error message), on a handle writing to the console and to a file
// in a temporary folder. Every call must return 0 and every line in the file
// must be at most 255 characters and its newline.
//
// Name, argument and dump data each live in a heap block of exactly their
// size, so a read past them is a heap overflow.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "errorlog.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLineCapacity = 255;

void require(bool condition) {
  if (!condition) std::abort();
}

// A folder of this run's own, removed at exit.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path = fs::temp_directory_path() /
           ("errorlog-fuzz-" + std::to_string(stamp) + "-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const ScratchFolder& scratch() {
  static const ScratchFolder folder;
  return folder;
}

// A NUL-terminated copy in a block of exactly its size.
std::unique_ptr<char[]> exactString(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void requireWholeShortLines(const std::string& content) {
  require(!content.empty() && content.back() == '\n');
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\n', start);
    require(end - start <= kLineCapacity);
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The console copy of every line is written, and thrown away here.
  require(std::freopen("/dev/null", "w", stdout) != nullptr);
  scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  FuzzedDataProvider provider(input, size);
  const StatusCode code = provider.ConsumeIntegral<StatusCode>();
  const int osError = provider.ConsumeIntegral<int>();
  const bool nullName = provider.ConsumeBool();
  const std::unique_ptr<char[]> name = exactString(provider.ConsumeRandomLengthString(24));
  const std::string argument = provider.ConsumeRemainingBytesAsString();
  const std::unique_ptr<char[]> text = exactString(argument);
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[argument.size()]);
  std::memcpy(data.get(), argument.data(), argument.size());

  const std::string path = (scratch().path / "messages.log").string();
  ErrorHandlerConfig config{};
  config.logToConsole = 1;
  config.logToFile = 1;
  config.logFilePath = path.c_str();
  config.logLevel = 3;
  config.handlerName = nullName ? nullptr : name.get();
  ErrorHandler* handle = nullptr;
  require(createErrorHandler(&handle, &config) == 0);

  require(logInfoMsg(handle, "%s", text.get()) == 0);
  require(logErrMsg(handle, code, "%s", text.get()) == 0);
  errno = osError;
  require(logSysErrMsg(handle, "%s", text.get()) == 0);
  require(logDataMsg(handle, data.get(), static_cast<std::uint32_t>(argument.size()), "%s",
                     text.get()) == 0);
  require(logErrMsg(handle, code, "%s: %s", name.get(), text.get()) == 0);
  require(destroyErrorHandler(&handle) == 0);

  std::ifstream file(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  file.close();
  requireWholeShortLines(content);
  std::remove(path.c_str());
  return 0;
}
