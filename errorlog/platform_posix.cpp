// POSIX (Linux) implementation of the platform layer.
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

// getpid() and gettid() are real system calls, as costly as a quarter of a
// whole log line, so each thread keeps its own two ids. A fork() leaves the
// child running on a copy of the forking thread with that thread's cache, so
// the child handler clears it there; no other thread exists in the child.
struct IdCache {
  bool valid;
  ProcessThreadIds ids;
};
thread_local IdCache idCache;

void forgetIdsAfterFork() { idCache.valid = false; }

ProcessThreadIds cachedIds() {
  if (!idCache.valid) {
    // Registered on first use, not at load time; registration is thread-safe
    // through the static's guard and happens once per process image.
    static const bool forkHandlerRegistered =
        pthread_atfork(nullptr, nullptr, &forgetIdsAfterFork) == 0;
    (void)forkHandlerRegistered;
    idCache.ids.processId = static_cast<std::uint32_t>(::getpid());
    idCache.ids.threadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    idCache.valid = true;
  }
  return idCache.ids;
}

// strerror_r exists in two flavours; overloads pick the right one.
[[maybe_unused]] const char* strerrorResult(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerrorResult(const char* result, const char*) { return result; }

// Closing the log file's descriptor on a standard stream's number would free
// the number again, and every line would reopen the file there, each time
// catching console lines of other threads. /dev/null takes the number for
// good instead (atomically, by dup2), so the stream's output is lost as it
// was on the closed descriptor and no later file lands there. /dev/null
// stays inheritable, as a standard stream is. Where it cannot be opened the
// descriptor is just closed.
void plugStandardDescriptor(int fd) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || ::dup2(null, fd) < 0) ::close(fd);
  // Opened on another closed standard number, it plugs that one too.
  if (null > STDERR_FILENO) ::close(null);
}

}  // namespace

ProcessThreadIds currentIds() { return cachedIds(); }

int lastError() { return errno; }

std::size_t errorText(int error, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // Null for numbers the system has no text for, where strerror would
  // invent "Unknown error N".
  const char* text = ::strerrordesc_np(error);
#else
  char scratch[256];
  const char* text = strerrorResult(::strerror_r(error, scratch, sizeof scratch), scratch);
#endif
  if (text == nullptr) {
    out[0] = '\0';
    return 0;
  }
  std::size_t length = ::strnlen(text, size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return length;
}

int appendToFile(const char* path, const char* data, std::size_t size) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (fd <= STDERR_FILENO) {
    // A process that closed its standard streams gets the log file on one of
    // their numbers; another thread's console output would land in it.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int moveError = errno;
    plugStandardDescriptor(fd);
    if (moved < 0) return moveError;
    fd = moved;
  }

  int result = 0;
  if (size > 0) {
    // One write: with O_APPEND the kernel places the whole buffer at the end
    // of the file atomically, so lines of concurrent writers never mix. The
    // rest of a short write is not written after it, where another writer's
    // line may already stand.
    ssize_t written;
    do {
      written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
      result = errno;
    } else if (static_cast<std::size_t>(written) != size) {
      result = ENOSPC;
    }
  }
  // Not retried on EINTR: on Linux the descriptor is released regardless.
  ::close(fd);
  return result;
}

void writeStandardOutput(const char* data, std::size_t size) {
  // Under stdout's own lock: what the process printed before is flushed
  // first, and other threads' printf output waits, so lines stay whole and
  // in order. The line itself then goes to the descriptor directly, which
  // spares it the copy through the stream's buffer that an immediate flush
  // would undo anyway.
  ::flockfile(stdout);
  const int fd = std::fflush(stdout) == 0 ? ::fileno(stdout) : -1;
  if (fd < 0) {
    // No descriptor behind stdout (a stream of the program's own making),
    // or a flush that failed: the stream handles the line as any other.
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
  } else {
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  ::funlockfile(stdout);
}

bool localTime(std::int64_t t, std::tm* out) {
  const std::time_t converted = static_cast<std::time_t>(t);
  if (static_cast<std::int64_t>(converted) != t) return false;
  return ::localtime_r(&converted, out) != nullptr;
}

SavedErrors saveErrors() { return SavedErrors{errno, 0}; }

void restoreErrors(const SavedErrors& saved) { errno = saved.errnoValue; }

}  // namespace platform
}  // namespace errorlog
