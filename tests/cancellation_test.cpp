// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// A thread cancelled inside a logging call (deferred cancellation, at one of
// the call's blocking system calls) leaves nothing held: standard output's
// lock is free for every other thread and the program's own printf, and the
// log file's descriptor is closed. The thread unwinds through the C++ layer
// as through the C calls, and a cancellation that comes due after the
// call's write has returned ends the thread at its next cancellation point,
// never the process. Each case runs in a child process with an alarm, so a
// lock left held fails the case instead of hanging the suite.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>

#include "errorlog.h"
#include "errorlog.hpp"
#include "errorlog_testing.h"
#include "test_support.h"

namespace {

// Set on a thread that wants its cancellation requested by its next write
// once that write has returned.
thread_local bool cancelAfterWrite = false;

}  // namespace

// This program's write comes before the C library's, for the library's
// writes too: it makes the one write, then, on a thread that asked for it,
// requests the thread's cancellation, which acts at the next cancellation
// point, wherever in the library that is.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write next = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  const ssize_t written = next(fd, data, size);
  if (cancelAfterWrite) {
    cancelAfterWrite = false;
    const int error = errno;
    ::pthread_cancel(::pthread_self());
    errno = error;
  }
  return written;
}

namespace {

// Set on a thread that wants its cancellation requested as the log file's
// append opens /dev/null, or as it next closes a descriptor, to plug a
// closed standard descriptor.
enum class CancelInPlug { kNo, kAtOpenOfDevNull, kAtClose };
thread_local CancelInPlug cancelInPlug = CancelInPlug::kNo;

template <class Open>
int openAndMaybeCancel(const char* name, Open*& next, const char* path, int flags,
                       std::va_list args) {
  if (next == nullptr) next = reinterpret_cast<Open*>(::dlsym(RTLD_NEXT, name));
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
  if (cancelInPlug == CancelInPlug::kAtOpenOfDevNull && std::strcmp(path, "/dev/null") == 0) {
    cancelInPlug = CancelInPlug::kNo;
    ::pthread_cancel(::pthread_self());
  }
  return next(path, flags, mode);
}

using OpenFunction = int(const char*, int, ...);
OpenFunction* nextOpen = nullptr;
OpenFunction* nextOpen64 = nullptr;

// The handles the library has handed out through createErrorHandler and
// not had back through destroyErrorHandler, counted as the calls store and
// take them, also when a cancellation ends the call after the handle was
// stored.
std::atomic<int> liveHandles{0};

}  // namespace

// This program's open, open64 and close come before the C library's, for
// the library's calls too (on i386 its 64-bit offsets make open open64):
// on a thread that asked for it, they request the thread's cancellation,
// which acts at the call itself, a cancellation point, or at the next one.
extern "C" int open(const char* path, int flags, ...) {
  std::va_list args;
  va_start(args, flags);
  const int fd = openAndMaybeCancel("open", nextOpen, path, flags, args);
  va_end(args);
  return fd;
}
extern "C" int open64(const char* path, int flags, ...) {
  std::va_list args;
  va_start(args, flags);
  const int fd = openAndMaybeCancel("open64", nextOpen64, path, flags, args);
  va_end(args);
  return fd;
}
extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
  if (cancelInPlug == CancelInPlug::kAtClose) {
    cancelInPlug = CancelInPlug::kNo;
    ::pthread_cancel(::pthread_self());
  }
  return next(fd);
}

// And its createErrorHandler and destroyErrorHandler come before the
// library's for the C++ layer's calls here, to count the live handles.
extern "C" StatusCode createErrorHandler(ErrorHandler** handleOut,
                                         const ErrorHandlerConfig* config) {
  using Create = StatusCode (*)(ErrorHandler**, const ErrorHandlerConfig*);
  static const Create next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "createErrorHandler"));
  // Counted as the call leaves, by return or by unwinding.
  struct CountStored {
    ErrorHandler** out;
    ErrorHandler* before;
    ~CountStored() {
      if (out != nullptr && *out != nullptr && *out != before) ++liveHandles;
    }
  } count{handleOut, handleOut != nullptr ? *handleOut : nullptr};
  return next(handleOut, config);
}
extern "C" StatusCode destroyErrorHandler(ErrorHandler** handleInOut) {
  using Destroy = StatusCode (*)(ErrorHandler**);
  static const Destroy next = reinterpret_cast<Destroy>(::dlsym(RTLD_NEXT, "destroyErrorHandler"));
  if (handleInOut != nullptr && *handleInOut != nullptr) --liveHandles;
  return next(handleInOut);
}

using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

constexpr unsigned kAlarmSeconds = 20;

int openDescriptors() {
  int count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds) != nullptr) ++count;
    ::closedir(fds);
  }
  return count;
}

// Fills a pipe's buffer through a non-blocking descriptor, then makes the
// descriptor blocking again: its next write blocks until the pipe is read.
bool fillPipe(int writeEnd) {
  const int flags = ::fcntl(writeEnd, F_GETFL);
  if (flags < 0 || ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  const char block[4096] = {};
  while (::write(writeEnd, block, sizeof block) > 0) {
  }
  const bool full = errno == EAGAIN;
  return ::fcntl(writeEnd, F_SETFL, flags) == 0 && full;
}

void drain(int readEnd) {
  const int flags = ::fcntl(readEnd, F_GETFL);
  ::fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
  char block[4096];
  while (::read(readEnd, block, sizeof block) > 0) {
  }
  ::fcntl(readEnd, F_SETFL, flags);
}

std::string readAvailable(int readEnd) {
  const int flags = ::fcntl(readEnd, F_GETFL);
  ::fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
  std::string text;
  char block[4096];
  ssize_t got;
  while ((got = ::read(readEnd, block, sizeof block)) > 0) text.append(block, got);
  ::fcntl(readEnd, F_SETFL, flags);
  return text;
}

// Runs call on a thread of its own, gives it time to block, cancels it and
// waits for it. True when the thread ended cancelled, not by returning.
bool cancelWhileBlocked(const std::function<void()>& call) {
  pthread_t thread;
  const auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  if (::pthread_create(&thread, nullptr, run, const_cast<std::function<void()>*>(&call)) != 0) {
    return false;
  }
  ::usleep(200 * 1000);
  ::pthread_cancel(thread);
  void* result = nullptr;
  ::pthread_join(thread, &result);
  return result == PTHREAD_CANCELED;
}

// Runs call on a thread of its own whose first write requests the thread's
// cancellation; the thread then meets a cancellation point of its own after
// the call. True when the thread ended cancelled.
bool cancelAfterFirstWrite(const std::function<void()>& call) {
  pthread_t thread;
  const auto run = [](void* argument) -> void* {
    cancelAfterWrite = true;
    (*static_cast<const std::function<void()>*>(argument))();
    ::pthread_testcancel();
    return nullptr;
  };
  if (::pthread_create(&thread, nullptr, run, const_cast<std::function<void()>*>(&call)) != 0) {
    return false;
  }
  void* result = nullptr;
  ::pthread_join(thread, &result);
  return result == PTHREAD_CANCELED;
}

ErrorHandler* createHandle(const std::string* path, bool console, const char* name) {
  ErrorHandlerConfig config = makeConfig(ERRORLOG_LEVEL_DATA, console, path, name);
  ErrorHandler* handle = nullptr;
  return createErrorHandler(&handle, &config) == 0 ? handle : nullptr;
}

// The calls that write a line, through the C interface and the C++ layer.
struct LoggingCall {
  const char* what;
  std::function<void(const errorlog::Handler&, const char* text)> call;
};
const LoggingCall kLoggingCalls[] = {
    {"logInfoMsg",
     [](const errorlog::Handler& log, const char* text) { logInfoMsg(log.get(), "%s", text); }},
    {"Handler::info", [](const errorlog::Handler& log, const char* text) { log.info(text); }},
    {"Handler::error", [](const errorlog::Handler& log,
                          const char* text) { log.error(ERRORLOG_OPERATION_FAILED, text); }},
    {"Handler::systemError",
     [](const errorlog::Handler& log, const char* text) { log.systemError(text); }},
    {"Handler::data",
     [](const errorlog::Handler& log, const char* text) {
       const std::uint8_t bytes[40] = {};
       log.data(bytes, sizeof bytes, text);
     }},
    // The start line of a new console Handler.
    {"Handler's constructor",
     [](const errorlog::Handler&, const char*) {
       std::error_code failure;
       const errorlog::Handler made(makeConfig(ERRORLOG_LEVEL_DATA, true, nullptr, "NEW"), failure);
     }},
};

}  // namespace

TEST(Cancellation, OfAThreadBlockedOnTheConsoleLeavesStandardOutputFreeForEveryoneElse) {
  for (const LoggingCall& blocked : kLoggingCalls) {
    SCOPED_TRACE(blocked.what);
    TempDir dir;
    const std::string path = dir.file("after.log");
    const int status = testsupport::runInForkedChild([&] {
      ::alarm(kAlarmSeconds);
      int console[2];
      if (::pipe(console) != 0 || ::dup2(console[1], STDOUT_FILENO) < 0) return 10;
      const errorlog::Handler onConsole(makeConfig(ERRORLOG_LEVEL_DATA, true, nullptr, "CON"));
      ErrorHandler* inFile = createHandle(&path, false, "FILE");
      if (inFile == nullptr) return 11;
      drain(console[0]);
      if (!fillPipe(STDOUT_FILENO)) return 12;
      const int before = openDescriptors();
      const int handlesBefore = liveHandles;

      if (!cancelWhileBlocked([&] { blocked.call(onConsole, "blocked"); })) return 13;
      if (openDescriptors() != before) return 14;
      // A Handler whose constructor did not finish runs no destructor.
      if (liveHandles != handlesBefore) return 18;

      // Nobody reads the blocked line; the pipe is emptied only now, for
      // the lines that follow.
      drain(console[0]);
      pthread_t other;
      const auto logAfter = [](void* log) -> void* {
        static_cast<const errorlog::Handler*>(log)->info("after the cancellation");
        return nullptr;
      };
      if (::pthread_create(&other, nullptr, logAfter, const_cast<errorlog::Handler*>(&onConsole)) !=
          0) {
        return 15;
      }
      ::pthread_join(other, nullptr);
      std::printf("printf goes on\n");
      std::fflush(stdout);
      logInfoMsg(inFile, "file goes on");
      const std::string printed = readAvailable(console[0]);
      if (printed.find("] after the cancellation\n") == std::string::npos) return 16;
      if (printed.find("printf goes on\n") == std::string::npos) return 17;
      destroyErrorHandler(&inFile);
      return 0;
    });
    EXPECT_EQ(status, 0) << "-1: the child hung (alarm) or crashed";
    if (status != 0) continue;
    EXPECT_NE(testsupport::readFile(path).find("] file goes on\n"), std::string::npos);
  }
}

TEST(Cancellation, OfAThreadBlockedInTheLogFilesOpenOrWriteLeavesNoDescriptorOpen) {
  TempDir dir;
  // A FIFO as the log file: its open blocks while nobody has it open for
  // reading, its write while its buffer is full.
  const std::string path = dir.file("fifo.log");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  for (const bool blockInWrite : {false, true}) {
    SCOPED_TRACE(blockInWrite ? "write" : "open");
    const int status = testsupport::runInForkedChild([&] {
      ::alarm(kAlarmSeconds);
      // A reader while the handle is made, which opens the file to test it.
      const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      if (reader < 0) return 10;
      ErrorHandler* handle = createHandle(&path, false, "FIFO");
      if (handle == nullptr) return 11;
      int filler = -1;
      if (blockInWrite) {
        filler = ::open(path.c_str(), O_WRONLY);
        if (filler < 0 || !fillPipe(filler)) return 12;
      } else {
        ::close(reader);
      }
      const int before = openDescriptors();
      if (!cancelWhileBlocked([&] { logInfoMsg(handle, "%s", "blocked"); })) return 13;
      if (openDescriptors() != before) return 14;
      destroyErrorHandler(&handle);
      return 0;
    });
    EXPECT_EQ(status, 0) << "-1: the child hung (alarm) or crashed";
  }
}

// A cancellation requested while the line's write was under way comes due
// after it: the rest of the call (closing the file, standard output's lock,
// the file after the console) goes on until the next cancellation point,
// where the thread ends and unwinds through the caller's frames. Standard
// output is a file here, so no write blocks.
TEST(Cancellation, DueAfterTheWriteEndsTheThreadAndNothingElse) {
  struct Case {
    const char* what;
    bool console;
  };
  const Case cases[] = {{"file", false}, {"console, then the file", true}};
  for (const Case& c : cases) {
    for (const LoggingCall& call : {kLoggingCalls[0], kLoggingCalls[1]}) {
      SCOPED_TRACE(std::string(c.what) + ", " + call.what);
      TempDir dir;
      const std::string path = dir.file("cancelled.log");
      const std::string consolePath = dir.file("console.txt");
      const int status = testsupport::runInForkedChild([&] {
        ::alarm(kAlarmSeconds);
        const int console = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (console < 0 || ::dup2(console, STDOUT_FILENO) < 0) return 10;
        ::close(console);
        const errorlog::Handler log(makeConfig(ERRORLOG_LEVEL_DATA, c.console, &path, "CAN"));
        const int before = openDescriptors();

        if (!cancelAfterFirstWrite([&] { call.call(log, "cancelled"); })) return 13;
        if (openDescriptors() != before) return 14;
        log.info("after the cancellation");
        std::printf("printf goes on\n");
        std::fflush(stdout);
        return 0;
      });
      EXPECT_EQ(status, 0) << "-1: the child hung (alarm) or crashed";
      if (status != 0) continue;
      const std::string file = testsupport::readFile(path);
      const std::string printed = testsupport::readFile(consolePath);
      // The line got out whole where it was written before the
      // cancellation point: on the console when it is on, else in the file.
      const std::string& first = c.console ? printed : file;
      EXPECT_NE(first.find("] cancelled\n"), std::string::npos) << first;
      EXPECT_NE(file.find("] after the cancellation\n"), std::string::npos) << file;
      EXPECT_NE(printed.find("printf goes on\n"), std::string::npos) << printed;
    }
  }
}

// A process that closed standard input gets the log file on descriptor 0,
// which the append moves away and plugs with /dev/null. Opening /dev/null
// and closing its spare descriptor are cancellation points of the C
// library: a cancellation requested there leaves descriptor 0 plugged, the
// log file's descriptors all closed, and nothing else open.
TEST(Cancellation, RequestedWhileTheAppendPlugsAClosedStandardDescriptorLeavesItPlugged) {
  const std::pair<CancelInPlug, const char*> moments[] = {
      {CancelInPlug::kAtOpenOfDevNull, "at the open of /dev/null"},
      {CancelInPlug::kAtClose, "at the close of its spare descriptor"}};
  for (const auto& [moment, what] : moments) {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string path = dir.file("plug.log");
    const int status = testsupport::runInForkedChild([&] {
      ::alarm(kAlarmSeconds);
      ErrorHandler* handle = createHandle(&path, false, "PLUG");
      if (handle == nullptr) return 10;
      struct stat null;
      if (::stat("/dev/null", &null) != 0) return 11;
      ::close(STDIN_FILENO);
      const int before = openDescriptors();

      pthread_t thread;
      struct Call {
        ErrorHandler* handle;
        CancelInPlug moment;
      } call{handle, moment};
      const auto run = [](void* argument) -> void* {
        const Call& call = *static_cast<const Call*>(argument);
        cancelInPlug = call.moment;
        logInfoMsg(call.handle, "%s", "plugged");
        cancelInPlug = CancelInPlug::kNo;
        ::pthread_testcancel();
        return nullptr;
      };
      if (::pthread_create(&thread, nullptr, run, &call) != 0) return 12;
      void* result = nullptr;
      ::pthread_join(thread, &result);
      if (result != PTHREAD_CANCELED) return 13;

      struct stat zero;
      if (::fstat(STDIN_FILENO, &zero) != 0) return 14;  // free again
      if (zero.st_rdev != null.st_rdev || !S_ISCHR(zero.st_mode)) return 15;
      if (testsupport::descriptorsOn(path) != 0) return 16;
      if (openDescriptors() != before + 1) return 17;
      destroyErrorHandler(&handle);
      return 0;
    });
    EXPECT_EQ(status, 0) << "-1: the child hung (alarm) or crashed";
  }
}
