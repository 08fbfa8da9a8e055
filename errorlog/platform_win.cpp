// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Windows implementation of the platform layer: error texts, the console and
// the error state. The ids are process_ids_win.cpp's.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "errorlog_assert.h"
#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

// The system's text for an error, as FormatMessageA returns it: inserts such
// as "%1" stay as they stand, because no insert arguments exist to be read.
constexpr DWORD kMessageFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// System texts are short; a text longer than this is fetched into a buffer
// the system allocates, so no text is ever cut below what `size` allows.
constexpr std::size_t kMessageScratch = 1024;

}  // namespace

int lastError() { return static_cast<int>(::GetLastError()); }

std::size_t errorText(int error, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  const DWORD number = static_cast<DWORD>(error);

  // FormatMessageA fails on a buffer too small for the whole text, after
  // writing part of it, so the text is never formatted into out directly.
  char scratch[kMessageScratch];
  const char* text = scratch;
  char* allocated = nullptr;
  DWORD length = ::FormatMessageA(kMessageFlags, nullptr, number, 0, scratch,
                                  static_cast<DWORD>(sizeof scratch), nullptr);
  if (length == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    length = ::FormatMessageA(kMessageFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, number, 0,
                              reinterpret_cast<char*>(&allocated), 0, nullptr);
    text = allocated;
  }
  std::size_t copied = 0;
  if (length != 0 && text != nullptr) {
    copied = length < size - 1 ? static_cast<std::size_t>(length) : size - 1;
    std::memcpy(out, text, copied);
  }
  out[copied] = '\0';
  if (allocated != nullptr) ::LocalFree(allocated);
  return copied;
}

StandardOutputLock::StandardOutputLock() { ::_lock_file(stdout); }
StandardOutputLock::~StandardOutputLock() { ::_unlock_file(stdout); }

// A pipe (anonymous or named) is what several processes may share as their
// console; a disk file or a console window is not torn between writers.
bool standardOutputIsPipe() {
  const int fd = ::_fileno(stdout);
  const intptr_t handle = fd >= 0 ? ::_get_osfhandle(fd) : -1;
  if (handle == -1) return true;
  const DWORD type = ::GetFileType(reinterpret_cast<HANDLE>(handle));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_UNKNOWN;
}

bool writeStandardOutput(const char* data, std::size_t size) {
  ERRORLOG_ASSERT(size <= kLargestOutput);
  // Through the C runtime's stream, which holds its lock for the write and
  // translates each '\n' for a text-mode standard output.
  const bool written = std::fwrite(data, 1, size, stdout) == size;
  return std::fflush(stdout) == 0 && written;
}

SavedErrors saveErrors() {
  // GetLastError first: nothing here may change it before it is read.
  const DWORD lastError = ::GetLastError();
  return SavedErrors{errno, static_cast<std::uint32_t>(lastError)};
}

void restoreErrors(const SavedErrors& saved) {
  errno = saved.errnoValue;
  // Last: restoring errno may go through the runtime, which may set it.
  ::SetLastError(static_cast<DWORD>(saved.lastError));
}

}  // namespace platform
}  // namespace errorlog
