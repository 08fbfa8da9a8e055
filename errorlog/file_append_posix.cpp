// POSIX (Linux) implementation of the platform layer: appending to a log
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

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
  // A cut that fails leaves the part, as if there had been no cut; a cast
  // to void would not quiet the C library's warn_unused_result.
  const int cut = ::ftruncate(fd, end - static_cast<off_t>(written));
  (void)cut;
}

}  // namespace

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

}  // namespace platform
}  // namespace errorlog
