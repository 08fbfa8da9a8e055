// A thread cancelled inside a logging call (deferred cancellation, at one of
// the call's blocking system calls) leaves nothing held: standard output's
// lock is free for every other thread and the program's own printf, and the
// log file's descriptor is closed. Each case runs in a child process with an
// alarm, so a lock left held fails the case instead of hanging the suite.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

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

struct Call {
  const ErrorHandler* handle;
  const char* text;
};

void* logOnce(void* argument) {
  const Call* call = static_cast<const Call*>(argument);
  logInfoMsg(call->handle, "%s", call->text);
  return nullptr;
}

// Starts a thread that logs once, gives it time to block, cancels it and
// waits for it. True when the thread ended cancelled, not by returning.
bool cancelWhileBlocked(const ErrorHandler* handle, const char* text) {
  Call call{handle, text};
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, &logOnce, &call) != 0) return false;
  ::usleep(200 * 1000);
  ::pthread_cancel(thread);
  void* result = nullptr;
  ::pthread_join(thread, &result);
  return result == PTHREAD_CANCELED;
}

ErrorHandler* createHandle(const std::string* path, bool console, const char* name) {
  ErrorHandlerConfig config = makeConfig(2, console, path, name);
  ErrorHandler* handle = nullptr;
  return createErrorHandler(&handle, &config) == 0 ? handle : nullptr;
}

}  // namespace

TEST(Cancellation, OfAThreadBlockedOnTheConsoleLeavesStandardOutputFreeForEveryoneElse) {
  TempDir dir;
  const std::string path = dir.file("after.log");
  const int status = testsupport::runInForkedChild([&] {
    ::alarm(kAlarmSeconds);
    int console[2];
    if (::pipe(console) != 0 || ::dup2(console[1], STDOUT_FILENO) < 0) return 10;
    ErrorHandler* onConsole = createHandle(nullptr, true, "CON");
    ErrorHandler* inFile = createHandle(&path, false, "FILE");
    if (onConsole == nullptr || inFile == nullptr) return 11;
    drain(console[0]);
    if (!fillPipe(STDOUT_FILENO)) return 12;
    const int before = openDescriptors();

    if (!cancelWhileBlocked(onConsole, "blocked")) return 13;
    if (openDescriptors() != before) return 14;

    // Nobody reads the blocked line; the pipe is emptied only now, for
    // the lines that follow.
    drain(console[0]);
    Call after{onConsole, "after the cancellation"};
    pthread_t other;
    if (::pthread_create(&other, nullptr, &logOnce, &after) != 0) return 15;
    ::pthread_join(other, nullptr);
    std::printf("printf goes on\n");
    std::fflush(stdout);
    logInfoMsg(inFile, "file goes on");
    const std::string printed = readAvailable(console[0]);
    if (printed.find("] after the cancellation\n") == std::string::npos) return 16;
    if (printed.find("printf goes on\n") == std::string::npos) return 17;
    destroyErrorHandler(&onConsole);
    destroyErrorHandler(&inFile);
    return 0;
  });
  ASSERT_EQ(status, 0) << "-1: the child hung (alarm) or crashed";
  EXPECT_NE(testsupport::readFile(path).find("] file goes on\n"), std::string::npos);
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
      if (!cancelWhileBlocked(handle, "blocked")) return 13;
      if (openDescriptors() != before) return 14;
      destroyErrorHandler(&handle);
      return 0;
    });
    EXPECT_EQ(status, 0) << "-1: the child hung (alarm) or crashed";
  }
}
