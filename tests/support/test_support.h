// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Helpers shared by the tests: temporary folders, files, child processes
// and captured standard output. Platform specifics live in the
// support_<platform>.cpp files.
#ifndef ERRORLOG_TEST_SUPPORT_H
#define ERRORLOG_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty folder of its own, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// The whole content of a file, byte for byte; empty when it does not exist.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// Splits text at '\n'; a last line without '\n' is kept as it is.
std::vector<std::string> splitLines(const std::string& text);

// The lines of text as splitLines gives them, each without the CR of a
// CR LF line end (Windows' text files and console).
std::vector<std::string> textLines(const std::string& text);

// The lines of a file, as textLines gives them.
std::vector<std::string> fileLines(const std::string& path);

// The line terminator of the platform's text files: "\n" or "\r\n".
const char* fileLineEnd();

// The process and calling thread ids as the operating system reports them,
// found independently of the library.
std::uint32_t osProcessId();
std::uint32_t osThreadId();

// The text the operating system gives for an error number (strerror or
// FormatMessage), as the library is expected to write it.
std::string osErrorText(int error);

// The error number of opening a file in a folder that does not exist.
int missingFolderError();

// Sets the calling thread's last operating-system error, which a system-error
// message reports, as a failed system call would: errno, or on Windows the
// thread's last error.
void setOsError(int error);

// Faults the platform can stage for real, for the tests of what the library
// does when its output fails. Where the platform cannot stage one, the
// function says so (an empty path, false) and the test skips.
//
// A path that opens for appending but on which every write fails because
// the device is full (ENOSPC): /dev/full on Linux; empty where there is none.
std::string fullDevicePath();

// Closes this process's standard output descriptor, leaving its number free
// for whatever the process opens next; stdout's FILE stays as it was. False,
// with nothing changed, where the platform has no such descriptor to close.
bool closeStandardOutput();

// Sends this process SIGALRM every `microseconds` from now on, caught by a
// handler that does nothing, installed without SA_RESTART: every system
// call it falls into that may fail with EINTR does. False where the
// platform has no such signal.
bool startAlarms(long microseconds);

// How many of this process's descriptors refer to the file at path; -1
// where the platform cannot tell.
int descriptorsOn(const std::string& path);

// The helper program errorlog_child, beside the test executable.
std::string childProgram();

// The file called name in the test executable's folder.
std::string besideTestProgram(const std::string& name);

// The function called name in the shared library or DLL at path, which is
// loaded for the rest of the process's life (dlopen with RTLD_LOCAL, or
// LoadLibrary); null when either cannot be found.
using AnyFunction = void (*)();
AnyFunction loadedFunction(const std::string& path, const char* name);

// A child process running errorlog_child with the given arguments, its
// standard output written to stdoutPath (discarded when empty). environment
// holds "NAME=VALUE" entries the child gets on top of this process's
// environment, each replacing a variable of the same name.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& args, const std::string& stdoutPath,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child and returns its exit status (-1 when it did not end
  // normally or could not be started).
  int wait();

 private:
  struct Impl;
  Impl* impl_;
};

// A pipe for a child's standard output: path() names its writing end, to
// be given to ChildProcess as stdoutPath (a FIFO on POSIX, a named pipe on
// Windows), and a thread of its own reads whatever comes through. finish(),
// called once the child has ended, returns all of it. supported() is false
// where the platform cannot make such a pipe.
class StdoutPipe {
 public:
  StdoutPipe();
  ~StdoutPipe();
  StdoutPipe(const StdoutPipe&) = delete;
  StdoutPipe& operator=(const StdoutPipe&) = delete;

  bool supported() const { return supported_; }
  const std::string& path() const { return path_; }
  std::string finish();

 private:
  struct Impl;
  Impl* impl_;
  std::string path_;
  bool supported_;
};

// Runs body in a child process made by fork(): a copy of this process
// running on a copy of the calling thread, its only thread. Returns the
// child's exit status, which is body's result (0 to 255); -1 when the child
// could not be made or did not end normally; kForkUnsupported where the
// platform has no fork().
constexpr int kForkUnsupported = -100;
int runInForkedChild(const std::function<int()>& body);

// The ways a program can make a child process that runs on a copy of its
// memory: fork(); _Fork(), which runs no fork handlers; and the clone and
// fork system calls made directly, past the C library.
enum class ForkKind { kFork, kUnderscoreFork, kCloneSystemCall, kForkSystemCall };
const char* forkKindName(ForkKind kind);

// As runInForkedChild, with the child made the given way; kForkUnsupported
// where the platform or the C library lacks that way.
int runInChildMadeBy(ForkKind kind, const std::function<int()>& body);

// Sets the process's time-zone setting (the TZ variable) to tz, then, when
// announce is true, tells the C library (tzset, or _tzset on Windows). False,
// with nothing changed, where the C library would not apply an unannounced
// change at all (Windows' runtime reads TZ only in _tzset).
bool setTimeZone(const std::string& tz, bool announce);

// Runs errorlog_child to completion; returns its exit status.
int runChild(const std::vector<std::string>& args, const std::string& stdoutPath = "");

// Redirects this process's standard output (descriptor 1) into a file for
// as long as the object lives; text() ends the capture and returns what was
// written.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  std::string text();

 private:
  void restore();
  TempDir dir_;
  int savedFd_;
  bool active_;
};

// Replaces standard output with a pipe that is already full, so the next
// write to standard output blocks until release() drains the pipe. Lets a
// test see what a call has done before its console write got through.
// supported() is false where the platform cannot provide such a pipe.
class BlockedStdout {
 public:
  BlockedStdout();
  ~BlockedStdout();
  BlockedStdout(const BlockedStdout&) = delete;
  BlockedStdout& operator=(const BlockedStdout&) = delete;

  bool supported() const { return supported_; }
  // Drains the pipe from a thread of its own while the writer goes on; call
  // finish() after the writer is done to get what reached the pipe after
  // the filler.
  void release();
  std::string finish();

 private:
  struct Impl;
  Impl* impl_;
  bool supported_;
};

}  // namespace testsupport

#endif  // ERRORLOG_TEST_SUPPORT_H
