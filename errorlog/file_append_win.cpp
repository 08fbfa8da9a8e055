// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Windows implementation of the platform layer: appending to a log
// file.
#include <windows.h>

#include <cstring>

#include "platform.h"
#include "platform_win_internal.h"

namespace errorlog {
namespace platform {
namespace {

// Every writer of a log file holds an exclusive lock on this one byte for
// the length of its write. Windows itself places each write of an
// append-only handle at the end of the file as a whole, but wine 8 carries
// it out as "query the size, then write there", so without the lock lines
// of concurrent writers overwrite and tear one another, even between
// threads of one process. The byte lies far beyond any real file size, so
// the lock never covers data that a reader or another program might lock,
// and below 2^63, so offset and length stay valid as signed 64-bit values,
// as some file systems require of a lock range.
constexpr unsigned long long kAppendLockOffset = 0x7FFFFFFF00000000ull;

// The CR LF form of the most the library appends at once is at most twice
// as long, and is built on the stack: the handle stays the library's only
// allocation.
constexpr std::size_t kConvertScratch = 2 * kLargestOutput;

// How much of a torn write's end is compared with the end of the file
// before the file is cut back.
constexpr DWORD kTornTailCompared = 512;

bool worthRetrying(const char* path, DWORD error) {
  if (error == ERROR_SHARING_VIOLATION) return true;
  // A file being deleted can be neither opened nor asked for its
  // attributes. A name whose attributes can be read is denied for good (a
  // folder, a read-only file, the file's permissions): trying again would
  // only delay the line.
  return error == ERROR_ACCESS_DENIED && ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

AppendOpen openForAppend(const char* path) {
  AppendOpen open{INVALID_HANDLE_VALUE, 0, 0};
  DWORD wait = 1;
  for (;;) {
    ++open.attempts;
    // FILE_READ_DATA because LockFileEx is documented to need read or write
    // access; never FILE_WRITE_DATA, which would let a write land elsewhere
    // than at the end.
    open.file = ::CreateFileA(path, FILE_APPEND_DATA | FILE_READ_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (open.file != INVALID_HANDLE_VALUE) return open;
    open.error = ::GetLastError();
    if (open.attempts > kOpenRetries || !worthRetrying(path, open.error)) return open;
    ::Sleep(wait);
    wait *= 2;
  }
}

namespace {

// A write that placed only `written` bytes of `bytes` at the end of the file
// (a full disk) leaves a line without its end, onto which the next line that
// fits would be glued. While those bytes are still the last of the file,
// the file is cut back to where they began, so it holds only whole lines;
// bytes another program appended after them are never removed. The append
// handle cannot move the end of the file, so a handle of the same file with
// write access does it, while the append lock still keeps
// every other writer of this library waiting.
void cutBackTornWrite(HANDLE file, const char* bytes, DWORD written) {
  const HANDLE editor = ::ReOpenFile(file, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (editor == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  if (::GetFileSizeEx(editor, &size) && size.QuadPart >= static_cast<LONGLONG>(written)) {
    const unsigned long long start = static_cast<unsigned long long>(size.QuadPart) - written;
    char tail[kTornTailCompared];
    const DWORD compared = written < kTornTailCompared ? written : kTornTailCompared;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((start + written - compared) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>((start + written - compared) >> 32);
    DWORD read = 0;
    // The last bytes of the file must be the last bytes that were written.
    if (::ReadFile(editor, tail, compared, &read, &at) && read == compared &&
        std::memcmp(tail, bytes + written - compared, compared) == 0) {
      LARGE_INTEGER end;
      end.QuadPart = static_cast<LONGLONG>(start);
      if (::SetFilePointerEx(editor, end, nullptr, FILE_BEGIN)) ::SetEndOfFile(editor);
    }
  }
  ::CloseHandle(editor);
}

// Writes the bytes in one WriteFile while holding the append lock. A lock
// that is refused (a file system without byte-range locks) does not cost the
// line: the write still goes to the end of the file in one call. A torn write
// is then left as it is: without the lock, another writer could append
// between the check and the cut, and its line would be cut off with ours.
DWORD writeLocked(HANDLE file, const char* bytes, DWORD count) {
  OVERLAPPED range{};
  range.Offset = static_cast<DWORD>(kAppendLockOffset & 0xFFFFFFFFu);
  range.OffsetHigh = static_cast<DWORD>(kAppendLockOffset >> 32);
  // The handle is synchronous, so LockFileEx returns once the lock is held.
  const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range) != FALSE;

  DWORD result = 0;
  DWORD written = 0;
  if (!::WriteFile(file, bytes, count, &written, nullptr)) {
    result = ::GetLastError();
  } else if (written != count) {
    // The rest is not written after it, where another writer's line may
    // already stand.
    result = ERROR_DISK_FULL;
  }
  // A failed write may still have placed part of the bytes.
  if (locked && written != 0 && written < count) cutBackTornWrite(file, bytes, written);
  if (locked) ::UnlockFileEx(file, 0, 1, 0, &range);
  return result;
}

}  // namespace

// The file is reached through a handle of its own, never through a C runtime
// descriptor, so it cannot take the number of a standard stream the process
// has closed: a descriptor closed through the runtime (_close) fails every
// later write instead of passing it to whatever handle comes next.
int appendToFile(const char* path, const char* data, std::size_t size) {
  if (path == nullptr || (data == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;

  // Text mode: every '\n' is stored as CR LF, as fopen(path, "a") would.
  // The whole converted text must go out in one WriteFile, so it is built
  // before the file is opened.
  if (size > kLargestOutput) return ERROR_INSUFFICIENT_BUFFER;
  char buffer[kConvertScratch];
  char* out = buffer;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') *out++ = '\r';
    *out++ = data[i];
  }

  const DWORD converted = static_cast<DWORD>(out - buffer);

  const AppendOpen open = openForAppend(path);
  if (open.file == INVALID_HANDLE_VALUE) return static_cast<int>(open.error);
  const DWORD result = converted > 0 ? writeLocked(open.file, buffer, converted) : 0;
  ::CloseHandle(open.file);
  return static_cast<int>(result);
}

}  // namespace platform
}  // namespace errorlog
