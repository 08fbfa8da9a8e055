// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The Windows log file's open, shared by its implementation and its tests.
#ifndef ERRORLOG_PLATFORM_WIN_INTERNAL_H
#define ERRORLOG_PLATFORM_WIN_INTERNAL_H

#include <windows.h>

namespace errorlog {
namespace platform {

// An open that meets a sharing violation (another program holds the file
// without sharing it) or a pending delete (the file was deleted while
// someone still had it open; Windows reports ERROR_ACCESS_DENIED for it,
// wine opens the doomed file instead) is tried again this many times, after
// waits doubling from 1 ms: about 30 ms in all before the line is given up.
// Every other failure, a folder or a read-only file among them, gives up at
// once.
constexpr int kOpenRetries = 5;

struct AppendOpen {
  HANDLE file;   // INVALID_HANDLE_VALUE when every attempt failed
  DWORD error;   // the last failed attempt's error; 0 when the first one opened
  int attempts;  // opens tried, 1 to kOpenRetries + 1
};

// Opens path for appending, creating it when missing. Every write of the
// handle goes to the end of the file, whatever the file position says. The
// handle is not inheritable (no security attributes), so a child process
// started by another thread meanwhile never receives it. A successful open
// of an existing file also sets the last error (to ERROR_ALREADY_EXISTS),
// which is never reported.
AppendOpen openForAppend(const char* path);

}  // namespace platform
}  // namespace errorlog

#endif  // ERRORLOG_PLATFORM_WIN_INTERNAL_H
