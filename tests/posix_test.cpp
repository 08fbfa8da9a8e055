// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// POSIX only: the log file's descriptor while a line is on its way. It is
// closed on exec even while its write blocks, an open that a signal
// interrupts is made again, and a process without standard output and
// standard error does not get its descriptor 2 back free after a line. A
// console pipe shared by processes gets every line whole, and each write of
// a data message is a block as docs/log-format.md describes it.
// FIFOs make each moment deterministic: an open for writing waits for a
// reader, and a write to a full FIFO waits for room. And the time stamp
// after every way a POSIX program changes its environment, or while
// another thread changes it, and the caller's errno after a zone change.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

constexpr int kChildUnsupported = 77;

// Waits, a millisecond at a time, until done() holds; false if it still
// does not after a long while (the test then fails instead of hanging).
template <class Condition>
bool waitFor(Condition done) {
  for (int i = 0; i < 30000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Appends what the non-blocking descriptor holds now; false at end of file.
bool readAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else {
      return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
  }
}

// Fills the FIFO, whose reading end is open, to its last byte.
bool fillFifo(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::vector<char> chunk(4096, '.');
  for (std::size_t piece : {chunk.size(), std::size_t{1}}) {
    while (::write(fd, chunk.data(), piece) > 0) {
    }
  }
  const bool full = errno == EAGAIN;
  // What was written stays in the FIFO while its reading end is open.
  ::close(fd);
  return full;
}

// The system call a thread of this process is blocked in and whether it
// sleeps; from /proc, where the kernel reports the thread's system call.
struct ThreadState {
  bool known = false;
  long syscall = -1;
  bool sleeping = false;
};

ThreadState stateOf(pid_t tid) {
  ThreadState state;
  const std::string task = "/proc/self/task/" + std::to_string(tid) + "/";
  const std::string syscallText = testsupport::readFile(task + "syscall");
  const std::string stat = testsupport::readFile(task + "stat");
  const std::size_t commandEnd = stat.rfind(')');
  if (syscallText.empty() || commandEnd == std::string::npos || commandEnd + 2 >= stat.size()) {
    return state;
  }
  state.known = true;
  // "running" while it runs, else the number first.
  state.syscall =
      syscallText[0] >= '0' && syscallText[0] <= '9' ? std::atol(syscallText.c_str()) : -1;
  state.sleeping = stat[commandEnd + 2] == 'S';
  return state;
}

bool isOpenCall(long number) {
#ifdef SYS_open
  if (number == SYS_open) return true;
#endif
  return number == SYS_openat;
}

std::atomic<int> signalsHandled{0};
void countSignal(int) { signalsHandled.fetch_add(1); }

// A log handle on a FIFO in a fresh folder, made while this test holds the
// FIFO's reading end, so that the handle's test open succeeds at once. The
// reading end is closed on exec, so a child can only find the library's
// descriptors.
class FifoLog {
 public:
  explicit FifoLog(const char* name) : path_(dir_.file("log.fifo")) {
    if (::mkfifo(path_.c_str(), 0600) != 0) return;
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ErrorHandlerConfig config = makeConfig(2, false, &path_, name);
    created_ = reader_ >= 0 && createErrorHandler(&handle_, &config) == 0;
  }
  ~FifoLog() {
    closeReader();
    destroyErrorHandler(&handle_);
  }
  FifoLog(const FifoLog&) = delete;
  FifoLog& operator=(const FifoLog&) = delete;

  bool ok() const { return created_; }
  const std::string& path() const { return path_; }
  const ErrorHandler* handle() const { return handle_; }
  int reader() const { return reader_; }
  void closeReader() {
    if (reader_ >= 0) ::close(reader_);
    reader_ = -1;
  }

 private:
  TempDir dir_;
  std::string path_;
  int reader_ = -1;
  ErrorHandler* handle_ = nullptr;
  bool created_ = false;
};

// One line logged on a thread of its own, which tells its id and when the
// call has returned.
class LoggingThread {
 public:
  LoggingThread(const ErrorHandler* handle, const char* text)
      : thread_([this, handle, text] {
          id_ = static_cast<pid_t>(testsupport::osThreadId());
          logInfoMsg(handle, "%s", text);
          done_ = true;
        }) {}
  ~LoggingThread() { join(); }
  LoggingThread(const LoggingThread&) = delete;
  LoggingThread& operator=(const LoggingThread&) = delete;

  pid_t id() const { return id_; }
  bool done() const { return done_; }
  pthread_t native() { return thread_.native_handle(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<pid_t> id_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it starts once the flags above exist
};

}  // namespace

TEST(LogFileDescriptor, IsNotInheritedByAProgramStartedWhileALineIsBlockedInItsWrite) {
  FifoLog log("EXEC");
  ASSERT_TRUE(log.ok());
  ASSERT_TRUE(fillFifo(log.path()));

  LoggingThread logger(log.handle(), "the blocked line");
  // Beside this test's end, the library's descriptor, and the logging
  // thread asleep in its write, which cannot finish before this test reads.
  const bool open = waitFor([&] {
    if (logger.done()) return true;
    if (logger.id() == 0 || testsupport::descriptorsOn(log.path()) != 2) return false;
    const ThreadState state = stateOf(logger.id());
    return !state.known || (state.syscall == SYS_write && state.sleeping);
  });
  const bool blocked = open && !logger.done();
  const int inherited = blocked ? testsupport::runChild({"descriptors-on", log.path()}) : -1;

  std::string received;
  bool more = true;
  while (more) {
    const bool done = logger.done();
    more = readAvailable(log.reader(), received) && !done;
    if (more) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  logger.join();
  readAvailable(log.reader(), received);

  ASSERT_TRUE(blocked) << "the line's write never blocked on the full FIFO";
  if (inherited == kChildUnsupported) GTEST_SKIP() << "the child cannot count its descriptors";
  EXPECT_EQ(inherited, 0) << "the child started during the write holds the log file open";
  EXPECT_NE(received.find("] the blocked line\n"), std::string::npos);
}

TEST(LogFileOpen, InterruptedByASignalIsMadeAgainAndTheLineArrives) {
  FifoLog log("EINTR");
  ASSERT_TRUE(log.ok());
  // With no reader, an open of the FIFO for writing waits.
  log.closeReader();

  // Without SA_RESTART the interrupted open fails with EINTR.
  struct sigaction action {};
  action.sa_handler = countSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  signalsHandled = 0;

  LoggingThread logger(log.handle(), "after the signal");
  bool unknown = false;
  const bool inOpen = waitFor([&] {
    if (logger.done()) return true;
    if (logger.id() == 0) return false;
    const ThreadState state = stateOf(logger.id());
    unknown = !state.known;
    return unknown || (isOpenCall(state.syscall) && state.sleeping);
  });
  const bool interrupted = inOpen && !unknown && !logger.done() &&
                           ::pthread_kill(logger.native(), SIGUSR1) == 0 &&
                           waitFor([] { return signalsHandled > 0; });
  // A reader at last: an open made again now succeeds and writes.
  const int lateReader = ::open(log.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  logger.join();
  std::string received;
  if (lateReader >= 0) readAvailable(lateReader, received);
  ::close(lateReader);
  ::sigaction(SIGUSR1, &previous, nullptr);

  if (unknown) GTEST_SKIP() << "/proc reports no thread's system call";
  ASSERT_TRUE(interrupted) << "the logging thread was never seen waiting in its open";
  EXPECT_EQ(signalsHandled, 1);
  EXPECT_EQ(testsupport::messageTexts(received), std::vector<std::string>{"after the signal"});
}

TEST(ClosedStandardStreams, AfterALineDescriptorTwoIsNotFreeForTheProgramsNextOpen) {
  TempDir dir;
  // Closed after the handle was made, so that the one line's file takes the
  // lowest of their numbers, and its replacement there must not leave
  // descriptor 2 free again: with both closed the file takes descriptor 1,
  // with standard error alone closed descriptor 2 itself.
  const std::vector<std::vector<int>> closings = {{STDOUT_FILENO, STDERR_FILENO}, {STDERR_FILENO}};
  for (const std::vector<int>& closed : closings) {
    SCOPED_TRACE("closed: " + std::to_string(closed.size()) + " descriptor(s)");
    const std::string path = dir.file("closed" + std::to_string(closed.size()) + ".log");
    const std::string other = dir.file("other" + std::to_string(closed.size()) + ".txt");
    // Exits 0, or 10 + the descriptor that the program's own open got.
    const int status = testsupport::runInForkedChild([&] {
      ErrorHandlerConfig config = makeConfig(2, false, &path, "CLOSED");
      ErrorHandler* handle = nullptr;
      if (createErrorHandler(&handle, &config) != 0) return 1;
      for (int fd : closed) ::close(fd);
      if (logInfoMsg(handle, "streams closed") != 0) return 2;
      destroyErrorHandler(&handle);
      const int next = ::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (next < 0) return 3;
      return next > STDERR_FILENO ? 0 : 10 + next;
    });
    ASSERT_NE(status, testsupport::kForkUnsupported);
    EXPECT_EQ(status, 0) << (status >= 10 ? "the program's next open got descriptor " +
                                                std::to_string(status - 10)
                                          : "a call failed");
    EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
              (std::vector<std::string>{"Error Log started", "streams closed"}));
  }
}

namespace {

// The descriptors of this process from 3 on, as /proc lists them.
int descriptorsAboveStandardOnes() {
  const std::filesystem::path fds("/proc/self/fd");
  std::error_code error;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    if (std::atoi(entry.path().filename().c_str()) > STDERR_FILENO) ++count;
  }
  return error ? -1 : count;
}

}  // namespace

// The null device that takes a closed standard number for good is opened on
// a descriptor of its own, which must not stay open once it has been copied
// there: a program would lose one descriptor for every number it closed.
TEST(ClosedStandardStreams, ThePlugOnAClosedNumberLeavesNoOtherDescriptorOpen) {
  TempDir dir;
  const std::vector<std::vector<int>> closings = {
      {STDIN_FILENO}, {STDOUT_FILENO}, {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}};
  int index = 0;
  for (const std::vector<int>& closed : closings) {
    SCOPED_TRACE("closed: " + std::to_string(closed.size()) + " descriptor(s), first " +
                 std::to_string(closed.front()));
    const std::string path = dir.file("plug" + std::to_string(index++) + ".log");
    // Exits 0, or 10 + the descriptors left open beyond those before.
    const int status = testsupport::runInForkedChild([&] {
      ErrorHandlerConfig config = makeConfig(2, false, &path, "PLUG");
      ErrorHandler* handle = nullptr;
      if (createErrorHandler(&handle, &config) != 0) return 1;
      const int before = descriptorsAboveStandardOnes();
      for (int fd : closed) ::close(fd);
      for (int n = 0; n < 3; ++n) {
        if (logInfoMsg(handle, "line %d", n) != 0) return 2;
      }
      const int after = descriptorsAboveStandardOnes();
      destroyErrorHandler(&handle);
      if (before < 0 || after < 0) return 3;
      for (int fd : closed) {
        if (::fcntl(fd, F_GETFD) < 0) return 4;  // the number was left free
      }
      return after == before ? 0 : 10 + (after - before);
    });
    ASSERT_NE(status, testsupport::kForkUnsupported);
    EXPECT_EQ(status, 0) << (status >= 10 ? std::to_string(status - 10) + " descriptor(s) left open"
                                          : "a call or a check failed");
    EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
              (std::vector<std::string>{"Error Log started", "line 0", "line 1", "line 2"}));
  }
}

// ------------------------------------------------------------ time zone

extern char** environ;

namespace {

// A zone the stamp is first made in, so that its text is what a stale
// stamp would show.
constexpr char kFirstZone[] = "HST10";

// A program's own buffer handed to putenv, rewritten later.
char putenvBuffer[64];

void putFirstZoneFromBuffer() {
  std::snprintf(putenvBuffer, sizeof putenvBuffer, "TZ=%s", kFirstZone);
  ::putenv(putenvBuffer);
}

// TZ as the environment's last entry, behind another one.
void setFirstZoneLast() {
  ::unsetenv("TZ");
  ::setenv("ERRORLOG_TEST_OTHER", "1", 1);
  ::setenv("TZ", kFirstZone, 1);
}

// A POSIX TZ whose zone name is long: the same start for both offsets.
std::string longZone(std::size_t nameLength, const char* offset) {
  return "<" + std::string(nameLength, 'A') + ">" + offset;
}

struct ZoneChange {
  const char* name;
  void (*before)();  // sets up the first zone
  void (*change)();  // then changes the environment within the same second
};

const ZoneChange kZoneChanges[] = {
    {"the putenv buffer's value rewritten in place", putFirstZoneFromBuffer,
     [] { std::strcpy(putenvBuffer + 3, "NST3:30"); }},
    {"the putenv buffer cleared in place", putFirstZoneFromBuffer, [] { putenvBuffer[0] = '\0'; }},
    {"the environment cleared in place ahead of TZ", setFirstZoneLast,
     [] { environ[0] = nullptr; }},
    {"unsetenv(\"TZ\")", setFirstZoneLast, [] { ::unsetenv("TZ"); }},
    {"unsetenv of another variable, then setenv(\"TZ\") where there was none",
     [] {
       ::unsetenv("TZ");
       ::setenv("ERRORLOG_TEST_OTHER", "1", 1);
     },
     [] {
       ::unsetenv("ERRORLOG_TEST_OTHER");
       ::setenv("TZ", kFirstZone, 1);
     }},
    {"TZ changed behind a TZDIR entry",
     [] {
       ::unsetenv("TZ");
       ::setenv("TZDIR", "/usr/share/zoneinfo", 1);
       ::setenv("TZ", kFirstZone, 1);
     },
     [] { ::setenv("TZ", "NST3:30", 1); }},
    {"long values alike in their first 60 characters",
     [] { ::setenv("TZ", longZone(60, "10").c_str(), 1); },
     [] { ::setenv("TZ", longZone(60, "-3").c_str(), 1); }},
    {"long values alike in their first 300 characters",
     [] { ::setenv("TZ", longZone(300, "10").c_str(), 1); },
     [] { ::setenv("TZ", longZone(300, "-3").c_str(), 1); }},
};

// The stamp of t as the C library converts it with the environment as it
// now is.
std::string libraryStamp(std::time_t t) {
  ::tzset();
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return text;
}

}  // namespace

TEST(TimeStamp, FollowsEveryWayAProgramChangesItsEnvironmentWithinOneSecond) {
  TempDir dir;
  int index = 0;
  for (const ZoneChange& change : kZoneChanges) {
    SCOPED_TRACE(change.name);
    // In a child of its own, so the environment here stays as it is; made
    // again on the rare run whose two lines fall into two seconds.
    constexpr int kCrossedASecond = 3;
    std::string path;
    int status = kCrossedASecond;
    for (int attempt = 0; attempt < 5 && status == kCrossedASecond; ++attempt) {
      path = dir.file("zone" + std::to_string(index++) + ".log");
      status = testsupport::runInForkedChild([&] {
        ErrorHandlerConfig config = makeConfig(2, false, &path, "ZONE");
        ErrorHandler* handle = nullptr;
        if (createErrorHandler(&handle, &config) != 0) return 1;
        change.before();
        const std::time_t start = std::time(nullptr);
        logInfoMsg(handle, "before");
        change.change();
        // The expected stamp rides in the line's own text.
        logInfoMsg(handle, "%s", libraryStamp(start).c_str());
        const bool sameSecond = std::time(nullptr) == start;
        destroyErrorHandler(&handle);
        return sameSecond ? 0 : kCrossedASecond;
      });
    }
    ASSERT_EQ(status, 0);
    const std::vector<testsupport::ParsedLine> lines = testsupport::parsedLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].stamp, lines[2].text) << "the change changes the local time";
    EXPECT_EQ(lines[2].stamp, lines[2].text);
  }
}

// The first conversion under a changed TZ looks for a zone file of that
// name, a rule such as IST-5:30 too, and sets errno when there is none; the
// caller's errno is what %m and the system-error line still show, on a
// file channel whose open fails as on one that works.
TEST(CallersErrno, IsWhatPercentMAndTheSystemErrorNumberShowAfterAZoneChange) {
  const char* const zones[] = {"IST-5:30", "CET-1CEST,M3.5.0,M10.5.0/3", "Missing/No_Such_Zone"};
  const std::string denied = std::strerror(EACCES);
  struct Call {
    const char* name;
    void (*log)(const ErrorHandler*);
    std::string text;
  };
  // %m is glibc's, which the format checks of a pedantic build refuse.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wpedantic"
  const Call calls[] = {
      {"logInfoMsg", [](const ErrorHandler* h) { logInfoMsg(h, "%m"); }, denied},
      {"logErrMsg", [](const ErrorHandler* h) { logErrMsg(h, 0x4020, "%m"); },
       "ERR " + denied + " - (0x4020) physical drive not found"},
      {"logSysErrMsg", [](const ErrorHandler* h) { logSysErrMsg(h, "%m"); },
       "ERR " + denied + " - syserr: (" + std::to_string(EACCES) + ") " + denied},
      {"logDataMsg", [](const ErrorHandler* h) { logDataMsg(h, nullptr, 0, "%m"); },
       denied + " (DATA length 0)"},
  };
#pragma GCC diagnostic pop
  TempDir dir;
  const std::string path = dir.file("errno.log");
  const std::string lostPath = dir.file("gone/errno.log");
  const int status = testsupport::runInForkedChild([&] {
    std::filesystem::create_directory(dir.file("gone"));
    ErrorHandlerConfig config = makeConfig(3, false, &path, "ERRNO");
    ErrorHandlerConfig lostConfig = makeConfig(3, false, &lostPath, "LOST");
    ErrorHandler* handle = nullptr;
    ErrorHandler* lost = nullptr;
    if (createErrorHandler(&handle, &config) != 0) return 1;
    if (createErrorHandler(&lost, &lostConfig) != 0) return 2;
    std::filesystem::remove_all(dir.file("gone"));
    // Every call meets a zone other than the one before it.
    for (const Call& call : calls) {
      for (const char* zone : zones) {
        ::setenv("TZ", zone, 1);
        errno = EACCES;
        call.log(handle);
        if (errno != EACCES) return 3;
        call.log(lost);
        if (errno != EACCES) return 4;
      }
    }
    destroyErrorHandler(&lost);
    destroyErrorHandler(&handle);
    return 0;
  });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> texts = testsupport::messageTexts(testsupport::readFile(path));
  ASSERT_EQ(texts.size(), 1 + std::size(calls) * std::size(zones));
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    for (std::size_t j = 0; j < std::size(zones); ++j) {
      EXPECT_EQ(texts[1 + i * std::size(zones) + j], calls[i].text)
          << calls[i].name << " under TZ=" << zones[j];
    }
  }
}

namespace {

// Set by a test: the next tzset() of this process first sets TZ to this
// zone, as another thread's setenv would between the moment the library
// reads TZ for a line and its conversion.
const char* zoneSetInNextTzset = nullptr;

}  // namespace

// This program's tzset comes before the C library's, for the library's
// calls too.
extern "C" void tzset() noexcept {
  using Tzset = void (*)();
  static const Tzset next = reinterpret_cast<Tzset>(::dlsym(RTLD_NEXT, "tzset"));
  if (const char* zone = std::exchange(zoneSetInNextTzset, nullptr)) ::setenv("TZ", zone, 1);
  next();
}

// A line converted while another thread changed TZ shows one zone or the
// other, and its stamp is never taken for a later line of the zone that was
// set when the line began: the zone that is set shows from the next line on.
TEST(TimeStamp, ConvertedWhileTZChangesIsNotKeptForTheZoneItWasNotConvertedIn) {
  struct Zone {
    const char* tz;
    long offsetSeconds;
  };
  constexpr Zone kBefore{"HST10", -10 * 3600};
  constexpr Zone kBetween{"NST3:30", -(3 * 3600 + 30 * 60)};
  TempDir dir;
  constexpr int kCrossedASecond = 3;
  std::string path;
  std::time_t start = 0;
  int status = kCrossedASecond;
  for (int attempt = 0; attempt < 5 && status == kCrossedASecond; ++attempt) {
    path = dir.file("race" + std::to_string(attempt) + ".log");
    start = std::time(nullptr);
    status = testsupport::runInForkedChild([&] {
      ErrorHandlerConfig config = makeConfig(2, false, &path, "ZONE");
      ErrorHandler* handle = nullptr;
      if (createErrorHandler(&handle, &config) != 0) return 1;
      ::setenv("TZ", kBefore.tz, 1);
      zoneSetInNextTzset = kBetween.tz;
      logInfoMsg(handle, "switched during the conversion");
      ::setenv("TZ", kBefore.tz, 1);
      logInfoMsg(handle, "switched back");
      destroyErrorHandler(&handle);
      return std::time(nullptr) == start ? 0 : kCrossedASecond;
    });
  }
  ASSERT_EQ(status, 0);
  const std::vector<testsupport::ParsedLine> lines = testsupport::parsedLines(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].stamp, testsupport::stampAt(start, kBetween.offsetSeconds));
  EXPECT_EQ(lines[2].stamp, testsupport::stampAt(start, kBefore.offsetSeconds))
      << "the stamp converted in " << kBetween.tz << " was kept for " << kBefore.tz;
}

// Two processes write data messages of 2,000 bytes (a header and 125 dump
// lines, more than a pipe takes whole in one write) to one console pipe,
// which holds a page and is read slowly, so both writers keep waiting for
// room. Every line must arrive whole, each dump line the next one of its own
// message.
TEST(ConsolePipe, DataMessagesOfTwoProcessesOnOneSlowlyReadPipeArriveInWholeLines) {
  constexpr int kProcesses = 2;
  constexpr int kMessages = 40;
  constexpr std::uint32_t kLength = 2000;
  TempDir dir;
  const std::string fifo = dir.file("console.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fcntl(fd, F_SETPIPE_SZ, 4096);
    char buffer[700];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
      if (got < 0 && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::close(fd);
  });
  {
    // Opened for writing through the FIFO's path, the pipe is shared by both.
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
      children.push_back(std::make_unique<testsupport::ChildProcess>(
          std::vector<std::string>{"console-dumps", std::to_string(p), std::to_string(kMessages),
                                   std::to_string(kLength)},
          fifo));
    }
    for (auto& child : children) EXPECT_EQ(child->wait(), 0);
  }
  reader.join();

  std::map<std::uint32_t, std::pair<std::string, std::size_t>> messages;  // lines, consumed
  std::size_t torn = 0;
  for (const std::string& line : testsupport::splitLines(received)) {
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    if (parsed.matched) {
      if (parsed.text.rfind("id", 0) == 0) {
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(parsed.text.substr(2)));
        messages[id].first = testsupport::dumpLines(testsupport::dumpData(id, kLength));
      }
      continue;
    }
    // A dump line's first two bytes name its message.
    const std::size_t bytes = line.find(": ");
    const auto message =
        bytes != std::string::npos && line.size() >= bytes + 7
            ? messages.find(static_cast<std::uint32_t>(
                  std::stoul(line.substr(bytes + 2, 2) + line.substr(bytes + 5, 2), nullptr, 16)))
            : messages.end();
    const std::string expected = line + "\n";
    if (message == messages.end() ||
        message->second.first.compare(message->second.second, expected.size(), expected) != 0) {
      if (++torn <= 3) ADD_FAILURE() << "torn or out of place: " << line;
      continue;
    }
    message->second.second += expected.size();
  }
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(kProcesses * kMessages));
  for (const auto& [id, message] : messages) {
    EXPECT_EQ(message.second, message.first.size()) << "message " << id << " incomplete";
  }
}

namespace {

// The number of dump lines docs/log-format.md gives, in its table after
// "<!-- block-lines -->", for the row whose first cell contains `row`; -1
// when there is none.
int documentedBlockLines(const std::string& row) {
  const std::string document = testsupport::readFile(
      (std::filesystem::path(testsupport::childProgram()).parent_path() / "log-format.md")
          .string());
  const std::size_t table = document.find("<!-- block-lines -->");
  if (table == std::string::npos) return -1;
  const std::regex cells(R"(^\| ([^|]*) \| [^0-9|]*([0-9]+)[^|]*\|$)");
  for (const std::string& line : testsupport::splitLines(document.substr(table))) {
    std::smatch match;
    if (std::regex_match(line, match, cells) && match[1].str().find(row) != std::string::npos) {
      return std::stoi(match[2]);
    }
  }
  return -1;
}

// The number of hexadecimal digits of each offset of a dump line.
std::size_t offsetDigits(const std::string& dumpLine) { return dumpLine.find('-'); }

}  // namespace

namespace {

// Set in a child: every write to the file with this inode is kept whole in
// fileWrites, so a test sees each append as the library made it.
std::atomic<ino_t> recordedInode{0};
std::vector<std::string> fileWrites;

}  // namespace

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static const auto next =
      reinterpret_cast<ssize_t (*)(int, const void*, std::size_t)>(::dlsym(RTLD_NEXT, "write"));
  struct stat status;
  if (recordedInode.load() != 0 && ::fstat(fd, &status) == 0 && status.st_ino == recordedInode) {
    fileWrites.emplace_back(static_cast<const char*>(data), size);
  }
  return next(fd, data, size);
}

// A block longer than a pipe keeps whole reaches a regular file by pwrite.
extern "C" ssize_t pwrite64(int fd, const void* data, std::size_t size, off64_t offset) {
  static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off64_t)>(
      ::dlsym(RTLD_NEXT, "pwrite64"));
  struct stat status;
  if (recordedInode.load() != 0 && ::fstat(fd, &status) == 0 && status.st_ino == recordedInode) {
    fileWrites.emplace_back(static_cast<const char*>(data), size);
  }
  return next(fd, data, size, offset);
}

extern "C" ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return pwrite64(fd, data, size, static_cast<off64_t>(offset));
}

// A data message with a header of the longest kind and a dump whose offsets
// reach six digits, seen write by write: each append to the file is a block
// that holds as many whole lines as fit in 8,192 bytes, as many as the
// document's table says, and standard output, a socket that keeps each
// write a record of its own, gets each block in pieces of whole lines that
// fit in 4,096 bytes.
TEST(DataMessageBlocks, HoldAsManyWholeLinesAsFitAndAsTheFormatDocumentSays) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
  std::vector<std::string> pieces;
  std::thread reader([&] {
    std::vector<char> buffer(1 << 16);
    ssize_t got;
    while ((got = ::recv(sockets[0], buffer.data(), buffer.size(), 0)) != 0) {
      if (got > 0) pieces.emplace_back(buffer.data(), static_cast<std::size_t>(got));
      if (got < 0 && errno != EINTR) break;
    }
  });
  TempDir dir;
  const std::string path = dir.file("blocks.log");
  const std::string appends = dir.file("appends");
  constexpr std::uint32_t kLength = 0x100000 + 0x1000;
  const std::vector<std::uint8_t> data = testsupport::dumpData(7, kLength);
  const int status = testsupport::runInForkedChild([&] {
    if (::dup2(sockets[1], STDOUT_FILENO) < 0) return 10;
    ErrorHandlerConfig config = makeConfig(3, true, &path, "BLOCKS");
    ErrorHandler* handle = nullptr;
    if (createErrorHandler(&handle, &config) != 0) return 11;
    struct stat file;
    if (::stat(path.c_str(), &file) != 0) return 12;
    recordedInode = file.st_ino;
    // Cut to the longest header line there is.
    const std::string text(300, 'h');
    if (logDataMsg(handle, data.data(), kLength, "%s", text.c_str()) != 0) return 13;
    recordedInode = 0;
    destroyErrorHandler(&handle);
    // Each append as its size and its text, for the parent.
    std::string record;
    for (const std::string& block : fileWrites)
      record += std::to_string(block.size()) + ":" + block;
    std::ofstream out(appends, std::ios::binary);
    out << record;
    return out.flush() ? 0 : 14;
  });
  ::close(sockets[1]);
  reader.join();
  ::close(sockets[0]);
  ASSERT_EQ(status, 0);

  std::vector<std::string> blocks;
  const std::string record = testsupport::readFile(appends);
  for (std::size_t at = 0; at < record.size();) {
    const std::size_t colon = record.find(':', at);
    ASSERT_NE(colon, std::string::npos);
    const std::size_t size = std::stoul(record.substr(at, colon - at));
    blocks.push_back(record.substr(colon + 1, size));
    at = colon + 1 + size;
  }
  ASSERT_GE(blocks.size(), 3u);

  const int firstLines = documentedBlockLines("the first");
  const int linesByDigits[] = {documentedBlockLines("four digits"),
                               documentedBlockLines("five digits"),
                               documentedBlockLines("six digits")};
  ASSERT_GT(firstLines, 0) << "no row for the first block in log-format.md";
  for (int lines : linesByDigits) ASSERT_GT(lines, 0) << "no row for further blocks";

  constexpr std::size_t kBlock = 8192;
  std::string dump;
  bool seen[3] = {false, false, false};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    const std::string& block = blocks[i];
    ASSERT_LE(block.size(), kBlock);
    ASSERT_EQ(block.back(), '\n');
    std::vector<std::string> lines = testsupport::splitLines(block);
    if (i == 0) {
      ASSERT_EQ(lines[0].size(), 255u) << "the header: " << lines[0];
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(1 + firstLines));
      lines.erase(lines.begin());
    }
    for (const std::string& line : lines) dump += line + "\n";
    if (i + 1 == blocks.size()) break;
    // The next block's first line would not have fitted.
    EXPECT_GT(block.size() + blocks[i + 1].find('\n') + 1, kBlock);
    const std::size_t digits = offsetDigits(lines.front());
    if (i > 0 && digits >= 4 && digits <= 6 && offsetDigits(lines.back()) == digits) {
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(linesByDigits[digits - 4]))
          << "offsets of " << digits << " digits";
      seen[digits - 4] = true;
    }
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "a further block of every width";
  EXPECT_TRUE(dump == testsupport::dumpLines(data)) << "the dump differs from its model";

  // The console: after the start line, the blocks again, each in pieces of
  // at most 4,096 bytes that end at a line end, a piece ending early only
  // where the next line would not have fitted or its block ends.
  constexpr std::size_t kPiece = 4096;
  ASSERT_GE(pieces.size(), blocks.size() + 1);
  EXPECT_EQ(testsupport::messageTexts(pieces[0]), std::vector<std::string>{"Error Log started"});
  std::size_t piece = 1;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    std::string joined;
    while (joined.size() < blocks[i].size() && piece < pieces.size()) {
      const std::string& text = pieces[piece++];
      ASSERT_LE(text.size(), kPiece);
      ASSERT_EQ(text.back(), '\n');
      joined += text;
      if (joined.size() < blocks[i].size()) {
        const std::size_t next = blocks[i].find('\n', joined.size());
        EXPECT_GT(text.size() + (next - joined.size()) + 1, kPiece) << "a piece ended early";
      }
    }
    EXPECT_TRUE(joined == blocks[i]) << "the console's pieces differ from the file's block";
  }
}
