// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The platform layer of errorlog-describe on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "describe_platform.h"

namespace describe {

bool standardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

// Text mode would turn CR LF into LF on reading, LF into CR LF on writing,
// and end the input at a Ctrl-Z byte.
void useBinaryStandardStreams() {
  std::fflush(stdout);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void useBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

// Windows has no SIGPIPE: such a write fails already.
void failWritesToBrokenPipes() {}

bool writeFoundReaderGone(int error) {
  const DWORD system = GetLastError();
  // A pipe being closed (ERROR_NO_DATA), closed (ERROR_BROKEN_PIPE), or
  // without its reader (ERROR_PIPE_NOT_CONNECTED, as wine reports it).
  return error == EPIPE || system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE ||
         system == ERROR_PIPE_NOT_CONNECTED;
}

// The console's end of input is a line of its own that holds Ctrl-Z.
const char* endOfInputKeys() { return "Ctrl-Z, then Enter"; }

const char* manualPlace() {
  return "docs\\errorlog-describe.txt in the errorlog folder that holds this program's bin folder";
}

bool inputWouldWait(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: return false;
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      // A pipe whose writer has gone has its end to read: no wait.
      if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == 0) return false;
      return available == 0;
    }
    default: return true;
  }
}

std::size_t readSome(std::FILE* stream, char* buffer, std::size_t size, int* error) {
  const int descriptor = _fileno(stream);
  const unsigned int most = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<unsigned int>(size);
  const int got = _read(descriptor, buffer, most);
  if (got < 0) {
    *error = errno;
    return 0;
  }
  return static_cast<std::size_t>(got);
}

}  // namespace describe
