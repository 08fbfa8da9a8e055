// POSIX (Linux) implementation of the platform layer.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

// getpid() and gettid() are real system calls, as costly as a quarter of a
// whole log line, so each thread keeps its own two ids, tagged with the
// generation of the process they were asked in. A child process runs on a
// copy of its parent's memory, thread caches included, however it was made
// (fork(), _Fork(), which runs no fork handlers, clone() without CLONE_VM, a
// raw fork system call), so the generation lives in a page the kernel clears
// in every child (MADV_WIPEONFORK, Linux 4.14): a child finds it zero, takes
// a generation none of its copied caches holds, and every thread asks its
// ids again. Without that page the ids are asked for every line.
struct IdCache {
  std::uint64_t generation;  // 0: nothing cached
  ProcessThreadIds ids;
};
thread_local IdCache idCache;

// Hands out generations; not wiped, so a child continues its parent's count
// and never reuses a generation that a copied cache holds.
std::atomic<std::uint64_t> lastGeneration{0};

// Mapped on first use and never unmapped: a thread may still log while the
// process ends, and a page per load of the library is all that a program
// that unloads and reloads it keeps.
std::atomic<std::uint64_t>* mapForkDetector() {
#ifdef MADV_WIPEONFORK
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const std::size_t size = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 4096;
  void* page = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return nullptr;
  if (::madvise(page, size, MADV_WIPEONFORK) != 0) {
    ::munmap(page, size);
    return nullptr;
  }
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "a plain word in the page");
  return new (page) std::atomic<std::uint64_t>(0);
#else
  return nullptr;
#endif
}

// Nonzero, and different in a child from every generation of its parent; 0
// when no fork detector is available.
std::uint64_t processGeneration() {
  static std::atomic<std::uint64_t>* const detector = mapForkDetector();
  if (detector == nullptr) return 0;
  std::uint64_t generation = detector->load(std::memory_order_relaxed);
  if (generation == 0) {
    const std::uint64_t fresh = lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    // Threads of a new child race here; one generation wins for all.
    generation = detector->compare_exchange_strong(generation, fresh, std::memory_order_relaxed)
                     ? fresh
                     : generation;
  }
  return generation;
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

// A descriptor of the log file, closed when the call leaves, also when its
// thread is cancelled in the open's or the write's cancellation point. The
// close is the bare system call, which is no cancellation point: a
// cancellation can neither leave it half done nor start inside this
// destructor, where it would end the process.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Not retried on EINTR: on Linux the descriptor is released regardless.
  ~Descriptor() {
    if (fd >= 0) (void)::syscall(SYS_close, fd);
  }
};

// Standard output's stream lock, released when the call leaves, also when
// its thread is cancelled while the write blocks (a console pipe nobody
// reads): every later printf of the program would wait for it for ever.
struct StdoutLock {
  StdoutLock() { ::flockfile(stdout); }
  ~StdoutLock() { ::funlockfile(stdout); }
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;
};

// A write that placed only `written` bytes at the end of the file (a full
// device, the file-size limit) leaves a line without its end, onto which the
// next line that fits would be glued. While those bytes are still the last
// of the file, the file is cut back to where they began, so it holds only
// whole lines. With O_APPEND the descriptor's offset stands just past them;
// a file that has grown beyond it holds another writer's bytes after them,
// which are never removed. Another writer appending between the check and
// the cut is the one window left: writers do not lock the file, so nothing
// can close it.
void cutBackTornWrite(int fd, std::size_t written) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat status;
  if (end < static_cast<off_t>(written) || ::fstat(fd, &status) != 0 || status.st_size != end) {
    return;
  }
  (void)::ftruncate(fd, end - static_cast<off_t>(written));
}

// getenv("TZ") scans the whole environment, as costly as a third of a line,
// yet the environment rarely changes. Each thread remembers where its last
// scan found TZ, or where it found the environment's end without it, and
// scans again only when that place no longer holds what it held then: the
// C library's setenv, putenv and unsetenv all change it (a new or replaced
// entry, a new array, entries moved down over a removed one). The text an
// entry points to is compared by the caller.
struct ZoneLookup {
  char** environment;
  std::size_t index;  // of TZ's entry, or of the terminating null
  const char* entry;  // TZ's entry, null when TZ was not found
  const char* last;   // the entry before the terminating null, if any
};
thread_local ZoneLookup zoneLookup;

}  // namespace

ProcessThreadIds currentIds() {
  const std::uint64_t generation = processGeneration();
  if (generation == 0 || idCache.generation != generation) {
    idCache.ids.processId = static_cast<std::uint32_t>(::getpid());
    idCache.ids.threadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    idCache.generation = generation;
  }
  return idCache.ids;
}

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
  Descriptor file;
  do {
    file.fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) return errno;
  if (file.fd <= STDERR_FILENO) {
    // A process that closed its standard streams gets the log file on one of
    // their numbers; another thread's console output would land in it.
    const int moved = ::fcntl(file.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int moveError = errno;
    plugStandardDescriptor(file.fd);
    file.fd = moved;
    if (moved < 0) return moveError;
  }
  if (size == 0) return 0;

  // One write: with O_APPEND the kernel places the whole buffer at the end
  // of the file atomically, so lines of concurrent writers never mix. The
  // rest of a short write is not written after it, where another writer's
  // line may already stand.
  ssize_t written;
  do {
    written = ::write(file.fd, data, size);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return errno;
  if (static_cast<std::size_t>(written) == size) return 0;
  // The kernel ends a write short at a full device or the file-size limit.
  cutBackTornWrite(file.fd, static_cast<std::size_t>(written));
  return ENOSPC;
}

void writeStandardOutput(const char* data, std::size_t size) {
  // Under stdout's own lock: what the process printed before is flushed
  // first, and other threads' printf output waits, so lines stay whole and
  // in order. The line itself then goes to the descriptor directly, which
  // spares it the copy through the stream's buffer that an immediate flush
  // would undo anyway.
  const StdoutLock lock;
  const int fd = std::fflush(stdout) == 0 ? ::fileno(stdout) : -1;
  if (fd < 0) {
    // No descriptor behind stdout (a stream of the program's own making),
    // or a flush that failed: the stream handles the line as any other.
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
    return;
  }
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

const char* timeZoneSetting() {
  ZoneLookup& lookup = zoneLookup;
  char** const environment = environ;
  if (environment != nullptr && environment == lookup.environment) {
    if (lookup.entry != nullptr) {
      if (environment[lookup.index] == lookup.entry) return lookup.entry + 3;
    } else if (environment[lookup.index] == nullptr &&
               (lookup.index == 0 || environment[lookup.index - 1] == lookup.last)) {
      return nullptr;
    }
  }
  lookup = ZoneLookup{environment, 0, nullptr, nullptr};
  if (environment == nullptr) return nullptr;
  std::size_t index = 0;
  for (; environment[index] != nullptr; ++index) {
    const char* const entry = environment[index];
    if (entry[0] == 'T' && entry[1] == 'Z' && entry[2] == '=') {
      lookup.index = index;
      lookup.entry = entry;
      return entry + 3;
    }
  }
  lookup.index = index;
  lookup.last = index > 0 ? environment[index - 1] : nullptr;
  return nullptr;
}

bool localTime(std::int64_t t, std::tm* out) {
  const std::time_t converted = static_cast<std::time_t>(t);
  if (static_cast<std::int64_t>(converted) != t) return false;
  // localtime() takes up a changed TZ at every call, localtime_r() only
  // after tzset(): so that a program sees the zone it set at once, however
  // it set it, the setting is read again first.
  ::tzset();
  return ::localtime_r(&converted, out) != nullptr;
}

SavedErrors saveErrors() { return SavedErrors{errno, 0}; }

void restoreErrors(const SavedErrors& saved) { errno = saved.errnoValue; }

}  // namespace platform
}  // namespace errorlog
