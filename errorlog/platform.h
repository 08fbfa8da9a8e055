// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The operating system services the library needs, behind one small
// interface. Each platform implements it in files of its own, one per
// concern (platform_*.cpp: error texts, console, error state;
// process_ids_*.cpp; file_append_*.cpp; time_zone_*.cpp); the build picks
// one platform's (Linux or Windows). Nothing here throws, and
// every function may be called from any thread at any time.
#ifndef ERRORLOG_PLATFORM_H
#define ERRORLOG_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace errorlog {
namespace platform {

// A number identifying the calling process, and one identifying the calling
// thread among all threads of the system (the id debuggers and process
// listings show). Both are correct in a child process from its first line,
// however the child was made. Asked for every line, so it must be cheap.
struct ProcessThreadIds {
  std::uint32_t processId;
  std::uint32_t threadId;
};
ProcessThreadIds currentIds();

// The calling thread's last operating-system error number: errno on POSIX,
// GetLastError() on Windows.
int lastError();

// The operating system's own text for an error number, written into out
// (size bytes, always NUL-terminated when size > 0, cut to fit) exactly as
// the system gives it, trailing line break included where the system adds
// one. Returns the number of characters written; 0 when the system has no
// text for the number or size is 0.
std::size_t errorText(int error, char* out, std::size_t size);

// The most bytes the library hands to appendToFile in one call: one line, or
// one block of whole lines, which still fits on the stack of a thread made
// with the least stack the system allows. A platform that must convert the
// text for its files (CR LF line ends) does so within a buffer on the stack
// sized by it.
constexpr std::size_t kLargestOutput = 8192;

// No more than a pipe or FIFO keeps whole in one write, never mixed with
// another writer's bytes (PIPE_BUF on Linux). Where the console or the log
// file is one, a longer block goes out in pieces of whole lines within
// this, so writers sharing it never tear each other's lines.
constexpr std::size_t kLargestPipeWrite = 4096;

// Opens path for appending (creating it when missing, never truncating,
// shared with other readers and writers), appends the size bytes at data as
// one write at the end of the file, and closes it. data is text whose lines
// end in '\n'; where the platform's text files end lines with CR LF, each
// '\n' is stored as CR LF. size 0 only tests that the file can be opened;
// more than kLargestOutput bytes may be refused. Where the path is no
// regular file but a FIFO, which keeps only kLargestPipeWrite bytes of a
// write whole, data longer than that goes in pieces of whole lines within
// it, each its own write: other writers' lines may fall between two pieces,
// never into a line.
// No descriptor or handle of the file is inherited by child processes or
// outlives the call. Where the file would take the number of a standard
// stream the process has closed, the null device keeps that number from
// then on, so console output does not keep landing in log files. When the
// file takes only part of the data (a full device, a file-size limit), the
// part is cut off again while it is still the end of the file, so the file
// never keeps a torn line. Returns 0, or the operating-system error number
// of the failed step.
int appendToFile(const char* path, const char* data, std::size_t size);

// Writes size bytes (at most kLargestOutput) to standard output at once, in
// order with whatever the process printed through the C library's stdout
// before, and as one piece with respect to other threads writing through
// stdout. False when not all of it was written (a closed or full standard
// output).
bool writeStandardOutput(const char* data, std::size_t size);

// Standard output's stream lock, held by the calling thread while the
// object lives, so that several writeStandardOutput calls reach the console
// with no other thread's output between them. The lock is the C library's
// own, which the thread may take again within, and which is released also
// when the thread is cancelled inside.
class StandardOutputLock {
 public:
  StandardOutputLock();
  ~StandardOutputLock();
  StandardOutputLock(const StandardOutputLock&) = delete;
  StandardOutputLock& operator=(const StandardOutputLock&) = delete;
};

// Whether standard output is, at this moment, a pipe, FIFO or socket, whose
// readers may find another process's bytes inside a write longer than
// kLargestPipeWrite; true too when that cannot be told. Asks the system
// every time: standard output can be redirected (dup2) at any moment, and
// nothing cheaper than asking would notice.
bool standardOutputIsPipe();

// The local broken-down time of t (seconds since 1970 UTC) as the host's
// time-zone setting gives it, as the C library's localtime would convert it
// at this moment; false when t cannot be converted.
bool localTime(std::int64_t t, std::tm* out);

// The text of the process's time-zone setting (the TZ variable) as it is at
// this call, null when it is not set. As long as it stays the same, localTime converts a time as
// it did before, so a cache of converted times is keyed on it.
const char* timeZoneSetting();

// The error state a caller may still want to inspect after a logging call:
// errno, and on Windows also the thread's last error.
struct SavedErrors {
  int errnoValue;
  std::uint32_t lastError;
};
SavedErrors saveErrors();
void restoreErrors(const SavedErrors& saved);

// Keeps the caller's error state across a call of the library: a caller may
// log a failure and then still inspect the error that caused it.
class PreservedErrors {
 public:
  PreservedErrors() : saved_(saveErrors()) {}
  ~PreservedErrors() { restoreErrors(saved_); }
  PreservedErrors(const PreservedErrors&) = delete;
  PreservedErrors& operator=(const PreservedErrors&) = delete;

 private:
  SavedErrors saved_;
};

}  // namespace platform
}  // namespace errorlog

#endif  // ERRORLOG_PLATFORM_H
