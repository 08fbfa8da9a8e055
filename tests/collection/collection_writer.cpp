// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Writes log lines through the library for the collection tests. Usage:
//
//   collection_writer rounds PATH NAME TAG ROUNDS PAUSE_MS [GATE]
//       one handle named NAME on the file PATH (level 3, no console); each
//       round writes one message of every kind, in this order:
//         "info r<round>"
//         "ERR error r<round> - (0x45845e02) ..." or "(0x4020)" on odd rounds
//         "ERR syserr r<round> - syserr: (2) ..." or "(13)" on odd rounds
//         "data r<round> (DATA length 20)" and its two dump lines, whose
//         first bytes are TAG (0 to 255) and the round, so every line of a
//         writer with a TAG of its own is unlike every other line
//       then sleeps PAUSE_MS. With GATE, after half the rounds it creates
//       the file "GATE.TAG" and waits (60 s at most) for the file GATE.
//       Writes 1 + 6 * ROUNDS lines; exits 0 when every call returned 0.
//   collection_writer edges PATH
//       the cases the parsing of a line has to tell apart: the example
//       lines of docs/log-format.md, empty messages of every kind, messages
//       that look like other kinds, a cut message, offsets past 0xffff,
//       odd names, a message with newlines, bytes that need escaping.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "test_support.h"

namespace {

class Handle {
 public:
  Handle(const char* path, const char* name) {
    ErrorHandlerConfig config{};
    config.logToFile = 1;
    config.logFilePath = path;
    config.logLevel = 3;
    config.handlerName = name;
    created_ = createErrorHandler(&handle_, &config);
  }
  ~Handle() { destroyErrorHandler(&handle_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  const ErrorHandler* get() const { return handle_; }
  StatusCode created() const { return created_; }

 private:
  ErrorHandler* handle_ = nullptr;
  StatusCode created_ = 0;
};

bool waitForFile(const std::string& path) {
  for (int i = 0; i < 6000; ++i) {
    if (testsupport::fileExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int rounds(const char* path, const char* name, int tag, int count, int pauseMs, const char* gate) {
  Handle handle(path, name);
  StatusCode failed = handle.created();
  for (int r = 0; failed == 0 && r < count; ++r) {
    if (gate != nullptr && r == count / 2) {
      const std::string ready = std::string(gate) + "." + std::to_string(tag);
      std::FILE* marker = std::fopen(ready.c_str(), "w");
      if (marker == nullptr) return 2;
      std::fclose(marker);
      if (!waitForFile(gate)) return 3;
    }
    const bool odd = r % 2 != 0;
    std::uint8_t data[20];
    for (std::size_t i = 0; i < sizeof data; ++i) {
      data[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(r));
    }
    for (std::size_t line : {0u, 16u}) {
      data[line] = static_cast<std::uint8_t>(tag);
      data[line + 1] = static_cast<std::uint8_t>(r >> 8);
      data[line + 2] = static_cast<std::uint8_t>(r);
    }
    failed |= logInfoMsg(handle.get(), "info r%d", r);
    failed |= logErrMsg(handle.get(), odd ? 0x4020 : 0x45845e02, "error r%d", r);
    testsupport::setOsError(odd ? 13 : 2);
    failed |= logSysErrMsg(handle.get(), "syserr r%d", r);
    failed |= logDataMsg(handle.get(), data, sizeof data, "data r%d", r);
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return failed == 0 ? 0 : 1;
}

int edges(const char* path) {
  StatusCode failed = 0;
  {
    // The example of docs/log-format.md.
    Handle raidctl(path, "RAIDCTL");
    const std::uint8_t sense[18] = {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00,
                                    0x00, 0x00, 0x00, 0x84, 0x5e, 0x00, 0x00, 0x00, 0x00};
    const ErrorHandler* h = raidctl.get();
    failed |= raidctl.created();
    failed |= logInfoMsg(h, "creating logical drive %d on array %d, RAID level %d", 3, 0, 7);
    failed |= logErrMsg(h, 0x45845e02, "create logical drive %d failed", 3);
    testsupport::setOsError(2);
    failed |= logSysErrMsg(h, "open of %s failed", "/dev/sg3");
    failed |= logDataMsg(h, sense, sizeof sense, "sense data of the failed command");

    // Empty messages of every kind, and messages that look like another.
    failed |= logInfoMsg(h, "%s", "");
    failed |= logErrMsg(h, 0, "%s", "");
    testsupport::setOsError(2);
    failed |= logSysErrMsg(h, "%s", "");
    failed |= logDataMsg(h, sense, 0, "%s", "");
    failed |= logInfoMsg(h, "ERRATA applied");
    failed |= logInfoMsg(h, "ERR but no status");
    failed |= logInfoMsg(h, "x (DATA length 5) y");
    failed |= logInfoMsg(h, "ERR");
    failed |= logDataMsg(h, nullptr, 18, "no data behind the length");

    // A message cut to fit the line, and offsets of five digits.
    const std::string longText(400, 'x');
    failed |= logErrMsg(h, 0x45845e02, "%s", longText.c_str());
    std::vector<std::uint8_t> big(0x10011);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13);
    failed |= logDataMsg(h, big.data(), static_cast<std::uint32_t>(big.size()), "big buffer");

    // Bytes that JSON escapes, and bytes that are not UTF-8.
    failed |= logInfoMsg(h, "quote \" backslash \\ tab \t slash / cafe\xe9 \x01");
    // A message with newlines: the rest goes on in continuation lines, the
    // last of them, after the trailing newline, holding only its tab.
    failed |= logInfoMsg(h, "first part\nsecond part\n");
  }
  for (const char* name : {"", "a b] c", "12345678", "CONTROLLER", "a:b"}) {
    Handle named(path, name);
    failed |= named.created() | logInfoMsg(named.get(), "named");
  }
  {
    Handle unnamed(path, nullptr);
    failed |= unnamed.created() | logInfoMsg(unnamed.get(), "unnamed");
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "rounds" && (argc == 7 || argc == 8)) {
    return rounds(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                  argc == 8 ? argv[7] : nullptr);
  }
  if (command == "edges" && argc == 3) return edges(argv[2]);
  std::fprintf(stderr, "collection_writer: bad arguments\n");
  return 100;
}
