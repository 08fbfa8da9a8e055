// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The platform layer of errorlog-describe on POSIX systems.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "describe_platform.h"

namespace describe {

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// POSIX streams never translate line ends.
void useBinaryStandardStreams() {}
void useBinaryStandardInput() {}

void failWritesToBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

bool writeFoundReaderGone(int error) { return error == EPIPE; }

const char* endOfInputKeys() { return "Ctrl-D"; }

const char* manualPlace() { return "man errorlog-describe"; }

bool inputWouldWait(std::FILE* stream) {
  const int descriptor = fileno(stream);
  if (descriptor < 0) return false;
  pollfd wanted{descriptor, POLLIN, 0};
  return poll(&wanted, 1, 0) == 0;
}

std::size_t readSome(std::FILE* stream, char* buffer, std::size_t size, int* error) {
  const int descriptor = fileno(stream);
  if (descriptor < 0) {
    // A stream without a descriptor (memory) never waits.
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, stream);
    if (got == 0 && std::ferror(stream)) *error = errno != 0 ? errno : EIO;
    return got;
  }
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      *error = errno;
      return 0;
    }
  }
}

}  // namespace describe
