// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "test_support.h"

// Runs the test support on POSIX calls: children are spawned or forked, and standard output is
// redirected at descriptor level. StdoutPipe and BlockedStdout each hand their reading to a thread
// that appends to a string in Impl, and finish joins that thread before it returns the string.
// Every redirection flushes stdio before it swaps descriptor 1, so buffered text lands on the side
// where it was printed. Waits for children retry on EINTR, which the alarms of startAlarms can
// cause.
extern char** environ;

namespace testsupport {

const char* fileLineEnd() { return "\n"; }

std::uint32_t osProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t osThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

std::string osErrorText(int error) { return std::strerror(error); }

int missingFolderError() { return ENOENT; }

void setOsError(int error) { errno = error; }

std::string fullDevicePath() { return "/dev/full"; }

bool closeStandardOutput() {
  // Text still buffered would have no descriptor to go to after the close.
  std::fflush(stdout);
  return ::close(STDOUT_FILENO) == 0;
}

namespace {
// The handler has to exist although it does nothing: SIGALRM's default action ends the process,
// and an ignored signal interrupts no call.
void ignoreAlarm(int) {}
}  // namespace

bool startAlarms(long microseconds) {
  struct sigaction action {};
  action.sa_handler = ignoreAlarm;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART, a blocking call that an alarm interrupts can fail with EINTR instead of
  // being resumed.
  action.sa_flags = 0;
  if (::sigaction(SIGALRM, &action, nullptr) != 0) return false;
  // The first value is the interval, the second the delay to the first alarm. The microseconds
  // part must stay below a million: 2500000 becomes 2 s and 500000 us. Zero disarms the timer.
  const itimerval every{{microseconds / 1000000, microseconds % 1000000},
                        {microseconds / 1000000, microseconds % 1000000}};
  return ::setitimer(ITIMER_REAL, &every, nullptr) == 0;
}

// Counts by device and inode, so a descriptor opened through another name of the same file counts
// too. Returns -1 when path or the descriptor list cannot be read, as distinct from 0 for no
// descriptor.
int descriptorsOn(const std::string& path) {
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return -1;
  DIR* const fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    struct stat file;
    // The descriptor that reads this directory is itself listed there and is left out.
    if (fd != ::dirfd(fds) && ::fstat(fd, &file) == 0 && file.st_dev == target.st_dev &&
        file.st_ino == target.st_ino) {
      ++count;
    }
  }
  ::closedir(fds);
  return count;
}

std::string besideTestProgram(const std::string& name) {
  char self[PATH_MAX];
  // readlink adds no terminator, so one byte is kept back for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return name;
  self[length] = '\0';
  return (std::filesystem::path(self).parent_path() / name).string();
}

std::string childProgram() { return besideTestProgram("errorlog_child"); }

AnyFunction loadedFunction(const std::string& path, const char* name) {
  // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded later. The
  // library is not closed here, so the returned address stays valid.
  void* const library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // POSIX guarantees that a function's address survives this round trip.
  return reinterpret_cast<AnyFunction>(::dlsym(library, name));
}

struct ChildProcess::Impl {
  pid_t pid = -1;
};

// A failed spawn does not throw: pid stays -1 and wait() returns -1. An empty stdoutPath discards
// the child's output.
ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& stdoutPath,
                           const std::vector<std::string>& environment)
    : impl_(new Impl) {
  const std::string program = childProgram();
  std::vector<char*> argv;
  // posix_spawn takes pointers to non-const characters but leaves them unchanged. The pointers
  // lead into program and args, which outlive the call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // This process's variables, less those that environment replaces.
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    bool replaced = false;
    for (const std::string& setting : environment) {
      const std::size_t nameEnd = setting.find('=');
      // The comparison includes the "=", so "TZ=UTC" replaces "TZ=CET" but not "TZDIR=/x". A
      // setting without "=" replaces nothing and is still appended.
      if (nameEnd != std::string::npos &&
          entry.compare(0, nameEnd + 1, setting, 0, nameEnd + 1) == 0) {
        replaced = true;
      }
    }
    if (!replaced) envp.push_back(*variable);
  }
  for (const std::string& setting : environment) {
    envp.push_back(const_cast<char*>(setting.c_str()));
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string target = stdoutPath.empty() ? "/dev/null" : stdoutPath;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, target.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (::posix_spawn(&impl_->pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
      0) {
    impl_->pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  wait();
  delete impl_;
}

// Gives the exit status, or -1 for a child that never started, was already waited for or was ended
// by a signal.
int ChildProcess::wait() {
  if (impl_->pid < 0) return -1;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(impl_->pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  // Once reaped, the pid may be given to another process; forgetting it keeps the destructor from
  // waiting a second time.
  impl_->pid = -1;
  if (result < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Until the join, received belongs to the reader thread; only done is shared while it runs.
struct StdoutPipe::Impl {
  TempDir dir;
  std::string received;
  std::atomic<bool> done{false};
  std::thread reader;
};

// If the FIFO cannot be made, no reader starts and finish() returns an empty string.
StdoutPipe::StdoutPipe() : impl_(new Impl), supported_(false) {
  path_ = impl_->dir.file("stdout.fifo");
  if (::mkfifo(path_.c_str(), 0600) != 0) return;
  // The open waits for the child's end.
  impl_->reader = std::thread([impl = impl_, path = path_] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      impl->done = true;
      return;
    }
    char buffer[4096];
    ssize_t got;
    // A read of 0 means that the last writer has closed its end.
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (got > 0) {
        impl->received.append(buffer, static_cast<std::size_t>(got));
      } else if (errno != EINTR) {
        break;
      }
    }
    ::close(fd);
    impl->done = true;
  });
  supported_ = true;
}

std::string StdoutPipe::finish() {
  if (impl_->reader.joinable()) {
    // A child that never opened its end leaves the reader waiting in its
    // open: a writer that opens and closes again releases it. Where the
    // reader has its end already this adds nothing; the open fails while
    // no reader has the FIFO open, before the reader's open and after its
    // close.
    while (!impl_->done) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->reader.join();
  }
  // A later call, such as the destructor's, finds no joinable reader and returns the same text.
  supported_ = false;
  return impl_->received;
}

StdoutPipe::~StdoutPipe() {
  finish();
  delete impl_;
}

namespace {

// A copy of this process made the given way: the child's pid in the parent,
// 0 in the child, -1 on failure, -2 where the way is missing.
pid_t forkBy(ForkKind kind) {
  // Only fork() runs the handlers registered with pthread_atfork; the other ways bypass them.
  switch (kind) {
    case ForkKind::kFork: return ::fork();
    case ForkKind::kUnderscoreFork:
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
      return ::_Fork();
#else
      return -2;
#endif
    case ForkKind::kCloneSystemCall:
      // No new stack: like fork, the child continues on a copy of this one.
      return static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, 0));
    case ForkKind::kForkSystemCall:
#ifdef SYS_fork
      return static_cast<pid_t>(::syscall(SYS_fork));
#else
      return -2;
#endif
  }
  return -2;
}

}  // namespace

const char* forkKindName(ForkKind kind) {
  switch (kind) {
    case ForkKind::kFork: return "fork()";
    case ForkKind::kUnderscoreFork: return "_Fork()";
    case ForkKind::kCloneSystemCall: return "syscall(SYS_clone, SIGCHLD)";
    case ForkKind::kForkSystemCall: return "syscall(SYS_fork)";
  }
  return "?";
}

int runInChildMadeBy(ForkKind kind, const std::function<int()>& body) {
  // Nothing buffered in this process is written a second time by the child.
  std::fflush(nullptr);
  const pid_t pid = forkBy(kind);
  // Tested before the general failure below, since -2 is negative too.
  if (pid == -2) return kForkUnsupported;
  if (pid < 0) return -1;
  if (pid == 0) {
    const int result = body();
    // _exit does not flush stdio, so what body printed is written out here.
    std::fflush(nullptr);
    // Straight out: no exit handler of the test framework runs in the copy.
    ::_exit(result & 0xFF);
  }
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runInForkedChild(const std::function<int()>& body) {
  return runInChildMadeBy(ForkKind::kFork, body);
}

bool setTimeZone(const std::string& tz, bool announce) {
  if (::setenv("TZ", tz.c_str(), 1) != 0) return false;
  // Without announce only the environment changes, and the C library is not told here.
  if (announce) ::tzset();
  return true;
}

// Redirecting the descriptor, not the stream, also catches output written past stdio. The flush
// sends earlier text to the old target.
StdoutCapture::StdoutCapture() : savedFd_(-1), active_(false) {
  std::fflush(stdout);
  const int fd = ::open(dir_.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  savedFd_ = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  active_ = true;
}

void StdoutCapture::restore() {
  // Both text() and the destructor come here; only the first call restores.
  if (!active_) return;
  std::fflush(stdout);
  ::dup2(savedFd_, STDOUT_FILENO);
  ::close(savedFd_);
  active_ = false;
}

struct BlockedStdout::Impl {
  int readFd = -1;
  int savedFd = -1;
  std::size_t filler = 0;
  std::string received;
  std::thread reader;
};

// Fills a pipe to the brim and puts it in place of standard output, so that the next write there
// blocks until release() starts reading.
BlockedStdout::BlockedStdout() : impl_(new Impl), supported_(false) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const char chunk[512] = {0};
  for (;;) {
    const ssize_t written = ::write(fds[1], chunk, sizeof chunk);
    if (written > 0) {
      impl_->filler += static_cast<std::size_t>(written);
      continue;
    }
    // A write this small goes into a pipe whole or not at all, so EAGAIN can leave a gap of under
    // 512 bytes.
    if (written < 0 && errno == EAGAIN) break;
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  // A last byte at a time until not even one fits.
  while (::write(fds[1], chunk, 1) == 1) ++impl_->filler;
  ::fcntl(fds[1], F_SETFL, 0);
  // Must come before the swap: flushed afterwards, older text would block on the full pipe.
  std::fflush(stdout);
  impl_->savedFd = ::dup(STDOUT_FILENO);
  ::dup2(fds[1], STDOUT_FILENO);
  ::close(fds[1]);
  impl_->readFd = fds[0];
  supported_ = true;
}

void BlockedStdout::release() {
  // A second call would start a second reader, so it does nothing.
  if (!supported_ || impl_->reader.joinable()) return;
  impl_->reader = std::thread([impl = impl_] {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(impl->readFd, buffer, sizeof buffer)) > 0) {
      impl->received.append(buffer, static_cast<std::size_t>(got));
    }
  });
}

std::string BlockedStdout::finish() {
  if (!supported_) return "";
  // The reader has to run before the flush, which could otherwise wait forever on the full pipe.
  // Restoring descriptor 1 then closes this process's last writing end, and that lets the reader's
  // loop end and the join return.
  release();
  std::fflush(stdout);
  ::dup2(impl_->savedFd, STDOUT_FILENO);
  ::close(impl_->savedFd);
  impl_->reader.join();
  ::close(impl_->readFd);
  supported_ = false;
  // The filler comes out first and is cut off: with 65536 filler bytes and 65556 received, the
  // last 20 are returned.
  return impl_->received.size() > impl_->filler ? impl_->received.substr(impl_->filler) : "";
}

BlockedStdout::~BlockedStdout() {
  finish();
  delete impl_;
}

}  // namespace testsupport
