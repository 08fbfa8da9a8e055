// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// POSIX (Linux) implementation of the platform layer: appending to a log
// file.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "digits.h"
#include "line_pieces.h"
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
//
// The open and the close are cancellation points, and the caller's
// descriptor still holds the standard number meanwhile: a cancellation
// acting there would close that number again on the way out and leave the
// moved descriptor and /dev/null's open. So the thread takes no
// cancellation here; one requested meanwhile acts at its next cancellation
// point.
void plugStandardDescriptor(int fd) {
  int cancelState;
  (void)::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || ::dup2(null, fd) < 0) ::close(fd);
  // Opened on another closed standard number, it plugs that one too.
  if (null > STDERR_FILENO) ::close(null);
  (void)::pthread_setcancelstate(cancelState, nullptr);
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

// The same for a block appended by pwrite (appendBlock), after which the
// descriptor's offset tells nothing: the torn part is cut off only while
// the file still ends in it, which its last bytes, read back through a
// descriptor of their own (the log file's is open for writing only), show.
// Where the file cannot be read back the part stays. Out of line, so that
// its frame is on the stack only on this rare path.
[[gnu::noinline]] void cutBackTornBlock(int fd, const char* data, std::size_t written) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(written)) return;
  constexpr char kSelf[] = "/proc/self/fd/";
  char self[sizeof kSelf + kMaxDigits];
  std::memcpy(self, kSelf, sizeof kSelf - 1);
  self[sizeof kSelf - 1 + putUnsigned(self + sizeof kSelf - 1, static_cast<unsigned>(fd))] = '\0';
  Descriptor reader;
  reader.fd = ::open(self, O_RDONLY | O_CLOEXEC);
  if (reader.fd < 0) return;
  // The last bytes are compared, up to kCompared of them, a chunk at a time.
  constexpr std::size_t kCompared = 512;
  const std::size_t compared = written < kCompared ? written : kCompared;
  const off_t end = status.st_size;
  char chunk[64];
  for (std::size_t done = 0; done < compared;) {
    const std::size_t length = compared - done < sizeof chunk ? compared - done : sizeof chunk;
    const off_t at = end - static_cast<off_t>(compared - done);
    if (::pread(reader.fd, chunk, length, at) != static_cast<ssize_t>(length) ||
        std::memcmp(chunk, data + written - (compared - done), length) != 0) {
      return;
    }
    done += length;
  }
  const int cut = ::ftruncate(fd, end - static_cast<off_t>(written));
  (void)cut;  // as in cutBackTornWrite
}

// Writes data whole, one write(): what the single lines and the short
// blocks take, which even a FIFO keeps whole.
int appendWhole(int fd, const char* data, std::size_t size) {
  ssize_t written;
  do {
    written = ::write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return errno;
  if (static_cast<std::size_t>(written) == size) return 0;
  // The kernel ends a write short at a full device or the file-size limit.
  cutBackTornWrite(fd, static_cast<std::size_t>(written));
  return ENOSPC;
}

// Writes whole lines in pieces a FIFO keeps whole, each its own write, so
// that neither another writer nor a signal can tear a line: a piece is
// written whole or, interrupted before it could start, not at all and
// again. A piece not taken whole ends the rest.
int appendInPieces(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t piece = wholeLinesWithin(data, size, kLargestPipeWrite);
    ssize_t written;
    do {
      written = ::write(fd, data, piece);
    } while (written < 0 && errno == EINTR);
    if (written < 0) return errno;
    if (static_cast<std::size_t>(written) != piece) return EIO;
    data += piece;
    size -= piece;
  }
  return 0;
}

// A block longer than a FIFO keeps whole goes to a regular file in one
// write all the same, and to anything else in pieces, without asking the
// system what the file is: pwrite on a descriptor opened with O_APPEND
// appends at the end of the file on Linux, whatever the offset says (as
// write does, atomically), and fails with ESPIPE, writing nothing, on a
// FIFO, a terminal or anything else that cannot seek.
int appendBlock(int fd, const char* data, std::size_t size) {
  ssize_t written;
  do {
    written = ::pwrite(fd, data, size, 0);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == ESPIPE) return appendInPieces(fd, data, size);
  if (written < 0) return errno;
  if (static_cast<std::size_t>(written) == size) return 0;
  cutBackTornBlock(fd, data, static_cast<std::size_t>(written));
  return ENOSPC;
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
  return size <= kLargestPipeWrite ? appendWhole(file.fd, data, size)
                                   : appendBlock(file.fd, data, size);
}

}  // namespace platform
}  // namespace errorlog
