// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Linux (glibc) implementation of the platform layer: error texts, the
// console and the error state. The ids are process_ids_linux.cpp's.
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "errorlog_assert.h"
#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

// strerror_r exists in two flavours; overloads pick the right one.
[[maybe_unused]] const char* strerrorResult(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerrorResult(const char* result, const char*) { return result; }

}  // namespace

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

// A pipe takes a write of up to PIPE_BUF bytes whole, never mixed with
// another process's write; a longer one may be torn at any byte.
static_assert(kLargestPipeWrite <= PIPE_BUF, "each piece reaches a pipe whole");

// Released also when the thread is cancelled while a write blocks (a
// console pipe nobody reads): every later printf of the program would wait
// for it for ever.
StandardOutputLock::StandardOutputLock() { ::flockfile(stdout); }
StandardOutputLock::~StandardOutputLock() { ::funlockfile(stdout); }

// A regular file takes a write whole (with O_APPEND, as ">>" opens it, at
// the end of the file, whoever else appends), and so does a terminal, whose
// driver serialises whole writes; a pipe, a FIFO and a stream socket do
// not. The descriptor is stdout's as the stream has it now.
bool standardOutputIsPipe() {
  const int fd = ::fileno(stdout);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0) return true;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

bool writeStandardOutput(const char* data, std::size_t size) {
  ERRORLOG_ASSERT(size <= kLargestOutput);
  // Under stdout's own lock: what the process printed before is flushed
  // first, and other threads' printf output waits, so lines stay whole and
  // in order. The line itself then goes to the descriptor directly, which
  // spares it the copy through the stream's buffer that an immediate flush
  // would undo anyway.
  // A buffer that holds nothing needs no flush, and asking costs a fraction
  // of one.
  const StandardOutputLock lock;
  const bool flushed = ::__fpending(stdout) == 0 || std::fflush(stdout) == 0;
  const int fd = flushed ? ::fileno_unlocked(stdout) : -1;
  if (fd < 0) {
    // No descriptor behind stdout (a stream of the program's own making),
    // or a flush that failed: the stream handles the line as any other.
    const bool written = std::fwrite(data, 1, size, stdout) == size;
    return std::fflush(stdout) == 0 && written;
  }
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

SavedErrors saveErrors() { return SavedErrors{errno, 0}; }

void restoreErrors(const SavedErrors& saved) { errno = saved.errnoValue; }

}  // namespace platform
}  // namespace errorlog
