// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Every logging call on a thread made with the least stack the system
// allows (PTHREAD_STACK_MIN), below a frame of the caller's own of 1 KiB.
// The stack is the test's own mapping with an inaccessible page below it,
// so a call that needs more ends the child process; the stack is filled
// with a pattern first, so what a call used shows afterwards.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ERRORLOG_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ERRORLOG_TEST_SANITIZED 1
#endif
#endif
#ifndef ERRORLOG_TEST_SANITIZED
#define ERRORLOG_TEST_SANITIZED 0
#endif
// The stated need is that of an optimised build; an unoptimised one keeps
// more in its frames, and is measured as a sanitized one is.
#if !defined(__OPTIMIZE__)
#undef ERRORLOG_TEST_SANITIZED
#define ERRORLOG_TEST_SANITIZED 1
#endif

// The most stack a call of the library takes below its caller's frame, as
// docs/using.md states it: a data message's block of 8 KiB of lines, the
// frame of the call that formatted its header line above it and the
// block's output below it. A sanitized or unoptimised build takes more, so
// there the calls only have to run, on stacks four times as large.
constexpr std::size_t kStatedStackNeed = 9 * 1024 + 512;
// (PTHREAD_STACK_MIN may be a call of sysconf.)
const std::size_t kStackSize =
    static_cast<std::size_t>(PTHREAD_STACK_MIN) * (ERRORLOG_TEST_SANITIZED ? 4 : 1);
constexpr unsigned char kPaint = 0xA5;

ErrorHandler* handle = nullptr;
std::string logPath;

// The calls, each the first of its kind on its thread.
enum class Call {
  kCreate,
  kInfo,
  kInfoByTheCLibrary,
  kError,
  kSystemError,
  kData64,
  kData4096,
  kDestroy
};
constexpr Call kCalls[] = {Call::kCreate,   Call::kInfo,        Call::kInfoByTheCLibrary,
                           Call::kError,    Call::kSystemError, Call::kData64,
                           Call::kData4096, Call::kDestroy};
const char* nameOf(Call call) {
  switch (call) {
    case Call::kCreate: return "createErrorHandler";
    case Call::kInfo: return "logInfoMsg";
    case Call::kInfoByTheCLibrary: return "logInfoMsg with flags and widths";
    case Call::kError: return "logErrMsg";
    case Call::kSystemError: return "logSysErrMsg";
    case Call::kData64: return "logDataMsg, 64 bytes";
    case Call::kData4096: return "logDataMsg, 4,096 bytes";
    case Call::kDestroy: return "destroyErrorHandler";
  }
  return "?";
}

struct Run {
  Call call;
  char* callStart;  // the library's call begins below this
};

// The call's need is counted from this function's frame address down, so
// it includes the little this function keeps in its own frame.
[[gnu::noinline]] void makeCall(Run& run) {
  run.callStart = static_cast<char*>(__builtin_frame_address(0));
  const Call call = run.call;
  static std::uint8_t data[4096];
  for (std::size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  switch (call) {
    case Call::kCreate: {
      ErrorHandlerConfig config = makeConfig(3, true, &logPath, "SMALL");
      (void)createErrorHandler(&handle, &config);
      break;
    }
    case Call::kInfo:
      (void)logInfoMsg(handle, "drive %d of array %u online: %s", 3, 1u, "yes");
      break;
    case Call::kInfoByTheCLibrary:
      (void)logInfoMsg(handle, "%-12s|%08x|%+5lld|%.3s", "drive", 0xbeefu, 42LL, "array");
      break;
    case Call::kError: (void)logErrMsg(handle, 0x45845E02u, "create logical drive %d", 3); break;
    case Call::kSystemError:
      testsupport::setOsError(2);
      (void)logSysErrMsg(handle, "open of %s", "/dev/sg3");
      break;
    case Call::kData64: (void)logDataMsg(handle, data, 64, "sense data %d", 64); break;
    case Call::kData4096: (void)logDataMsg(handle, data, 4096, "page %d", 4096); break;
    case Call::kDestroy: (void)destroyErrorHandler(&handle); break;
  }
}

void* runCall(void* argument) {
  Run& run = *static_cast<Run*>(argument);
  volatile char frame[1024];
  for (std::size_t i = 0; i < sizeof frame; ++i) frame[i] = 0;
  makeCall(run);
  frame[0] = frame[sizeof frame - 1];
  return nullptr;
}

// What stackUsedBy returns when the thread could not be made: a call may
// well use no stack below its caller's frame (destroying a handle on i386).
constexpr std::size_t kNoThread = static_cast<std::size_t>(-1);

// Runs the call on a fresh small stack; returns the bytes it used below
// the caller's frame, kNoThread when the thread could not be made.
std::size_t stackUsedBy(Call call) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* const mapping = ::mmap(nullptr, kStackSize + page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return kNoThread;
  char* const low = static_cast<char*>(mapping) + page;
  ::mprotect(mapping, page, PROT_NONE);
  std::memset(low, kPaint, kStackSize);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, low, kStackSize);
  Run run{call, nullptr};
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, runCall, &run) == 0;
  pthread_attr_destroy(&attributes);
  std::size_t used = kNoThread;
  if (started) {
    pthread_join(thread, nullptr);
    const char* deepest = low;
    while (deepest < run.callStart && static_cast<unsigned char>(*deepest) == kPaint) ++deepest;
    used = static_cast<std::size_t>(run.callStart - deepest);
  }
  ::munmap(mapping, kStackSize + page);
  return used;
}

}  // namespace

TEST(SmallStacks, EveryKindOfCallRunsOnTheLeastStackAThreadMayHave) {
  TempDir dir;
  logPath = dir.file("small.log");
  const std::string consolePath = dir.file("console.txt");
  // In a child of its own, whose first use of the library (the time zone,
  // the ids) happens on the small stack too, and whose crash the test sees.
  const int status = testsupport::runInForkedChild([&] {
    if (std::freopen(consolePath.c_str(), "w", stdout) == nullptr) return 20;
    int failures = 0;
    for (Call call : kCalls) {
      const std::size_t used = stackUsedBy(call);
      std::fprintf(stderr, "%-34s %6zu bytes of stack\n", nameOf(call), used);
      if (used == kNoThread) return 21;
      if (!ERRORLOG_TEST_SANITIZED && used > kStatedStackNeed) ++failures;
    }
    std::fflush(stdout);
    return failures;
  });
  ASSERT_EQ(status, 0) << "a call crashed (-1) or needed more than " << kStatedStackNeed
                       << " bytes (the number of such calls)";

  // Every line arrived, on both channels.
  const std::vector<std::string> fileLines = testsupport::fileLines(logPath);
  const std::size_t expected = 1 + 4 + (1 + 4) + (1 + 256);
  EXPECT_EQ(fileLines.size(), expected);
  EXPECT_EQ(testsupport::fileLines(consolePath), fileLines);
}
