// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Windows implementation of the test support platform functions.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "test_support.h"

namespace testsupport {
namespace {

// One argument quoted so that the C runtime's command-line parser of the
// child gives it back unchanged: backslashes are literal except before a
// quote, where each must be doubled and the quote escaped.
void appendQuoted(std::string& commandLine, const std::string& argument) {
  if (!commandLine.empty()) commandLine += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    commandLine += argument;
    return;
  }
  commandLine += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      commandLine.append(backslashes * 2 + 1, '\\');
    } else {
      commandLine.append(backslashes, '\\');
    }
    backslashes = 0;
    commandLine += c;
  }
  // Before the closing quote, every backslash is doubled.
  commandLine.append(backslashes * 2, '\\');
  commandLine += '"';
}

// An inheritable handle for a standard stream of a child: the file at path
// opened for writing (truncated), or the null device for reading or writing.
HANDLE openInheritable(const char* path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  return ::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The table of open descriptors through which a C runtime hands its
// descriptors, and their text or binary mode, to a child it starts (the
// layout its spawn functions use and its start-up code reads): a count, a
// flag byte per descriptor, then the handles. Descriptors 0, 1 and 2 are
// passed open and binary, so the child's standard output stores exactly the
// characters the child printed, as StdoutCapture does in this process;
// without the table the child's runtime would open them in text mode and
// turn every "\n" into CR LF.
class DescriptorTable {
 public:
  DescriptorTable(HANDLE input, HANDLE output, HANDLE error) {
    const unsigned count = kCount;
    std::memcpy(bytes_, &count, sizeof count);
    const HANDLE handles[kCount] = {input, output, error};
    for (unsigned i = 0; i < kCount; ++i) {
      bytes_[sizeof count + i] = handles[i] != nullptr ? kOpen : 0;
      std::memcpy(bytes_ + sizeof count + kCount + i * sizeof(HANDLE), &handles[i], sizeof(HANDLE));
    }
  }
  LPBYTE data() { return bytes_; }
  WORD size() const { return static_cast<WORD>(sizeof bytes_); }

 private:
  static constexpr unsigned kCount = 3;
  static constexpr unsigned char kOpen = 0x01;  // open, binary, a plain file
  unsigned char bytes_[sizeof(unsigned) + kCount * (1 + sizeof(HANDLE))];
};

void closeIfValid(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

}  // namespace

const char* fileLineEnd() { return "\r\n"; }

std::uint32_t osProcessId() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::uint32_t osThreadId() { return static_cast<std::uint32_t>(::GetCurrentThreadId()); }

std::string osErrorText(int error) {
  // Asked for as the library asks: the system's text in the language the
  // system chooses, inserts left as they stand, trailing line break kept.
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result;
  if (length != 0 && text != nullptr) result.assign(text, length);
  if (text != nullptr) ::LocalFree(text);
  return result;
}

int missingFolderError() { return ERROR_PATH_NOT_FOUND; }

void setOsError(int error) { ::SetLastError(static_cast<DWORD>(error)); }

// Windows has no device that fails every write as full: the tests that
// need one skip.
std::string fullDevicePath() { return ""; }

// Descriptor 1 of the C runtime; its number falls free, and standard output
// fails from then on (EBADF), as with a closed descriptor on POSIX.
bool closeStandardOutput() {
  std::fflush(stdout);
  return ::_close(1) == 0;
}

int runInForkedChild(const std::function<int()>&) { return kForkUnsupported; }

const char* forkKindName(ForkKind) { return "fork"; }

int runInChildMadeBy(ForkKind, const std::function<int()>&) { return kForkUnsupported; }

bool setTimeZone(const std::string& tz, bool announce) {
  if (!announce) return false;
  if (::_putenv_s("TZ", tz.c_str()) != 0) return false;
  ::_tzset();
  return true;
}

// Windows has no SIGALRM.
bool startAlarms(long) { return false; }

// The C runtime's descriptors are no kernel objects to compare.
int descriptorsOn(const std::string&) { return -1; }

std::string besideTestProgram(const std::string& name) {
  std::string self(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, &self[0], static_cast<DWORD>(self.size()));
    if (length == 0) return name;
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  return (std::filesystem::path(self).parent_path() / name).string();
}

std::string childProgram() { return besideTestProgram("errorlog_child.exe"); }

AnyFunction loadedFunction(const std::string& path, const char* name) {
  const HMODULE library = ::LoadLibraryA(path.c_str());
  if (library == nullptr) return nullptr;
  return reinterpret_cast<AnyFunction>(::GetProcAddress(library, name));
}

struct ChildProcess::Impl {
  HANDLE process = nullptr;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& stdoutPath,
                           const std::vector<std::string>& environment)
    : impl_(new Impl) {
  const std::string program = childProgram();
  std::string commandLine;
  appendQuoted(commandLine, program);
  for (const std::string& arg : args) appendQuoted(commandLine, arg);

  // The child's environment block: this process's variables, less those that
  // environment replaces (names compared without regard to case, as Windows
  // does), then environment's own. Null: the child inherits this process's.
  std::vector<char> environmentBlock;
  if (!environment.empty()) {
    auto sameName = [](const std::string& entry, const std::string& setting) {
      const std::size_t nameEnd = setting.find('=');
      if (nameEnd == std::string::npos || entry.size() <= nameEnd || entry[nameEnd] != '=') {
        return false;
      }
      return ::_strnicmp(entry.c_str(), setting.c_str(), nameEnd) == 0;
    };
    char* const current = ::GetEnvironmentStringsA();
    for (const char* entry = current; entry != nullptr && *entry != '\0';
         entry += std::strlen(entry) + 1) {
      bool replaced = false;
      for (const std::string& setting : environment) {
        replaced = replaced || sameName(entry, setting);
      }
      if (!replaced) {
        environmentBlock.insert(environmentBlock.end(), entry, entry + std::strlen(entry) + 1);
      }
    }
    if (current != nullptr) ::FreeEnvironmentStringsA(current);
    for (const std::string& setting : environment) {
      environmentBlock.insert(environmentBlock.end(), setting.begin(), setting.end());
      environmentBlock.push_back('\0');
    }
    environmentBlock.push_back('\0');
  }

  const HANDLE input = openInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  // A named pipe (StdoutPipe) is opened as it exists; a file is made anew.
  const bool toPipe = stdoutPath.rfind("\\\\.\\pipe\\", 0) == 0;
  const HANDLE output = stdoutPath.empty()
                            ? openInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING)
                            : openInheritable(stdoutPath.c_str(), GENERIC_WRITE,
                                              toPipe ? OPEN_EXISTING : CREATE_ALWAYS);
  // The child's diagnostics go where this process's do.
  HANDLE error = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE), ::GetCurrentProcess(),
                    &error, 0, TRUE, DUPLICATE_SAME_ACCESS);

  if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE) {
    // Only the three stream handles are passed on, not whatever else another
    // thread of the test holds inheritable at this moment.
    HANDLE inherited[3] = {input, output, error};
    const DWORD inheritedCount = error != nullptr ? 3 : 2;
    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<char> attributeStorage(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
    const bool listed = attributeSize != 0 && ::InitializeProcThreadAttributeList(
                                                  attributes, 1, 0, &attributeSize) != FALSE;
    const bool restricted =
        listed &&
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                    inheritedCount * sizeof(HANDLE), nullptr, nullptr) != FALSE;

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = restricted ? sizeof startup : sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error != nullptr ? error : output;
    startup.lpAttributeList = restricted ? attributes : nullptr;
    DescriptorTable descriptors(input, output, error);
    startup.StartupInfo.cbReserved2 = descriptors.size();
    startup.StartupInfo.lpReserved2 = descriptors.data();

    PROCESS_INFORMATION started{};
    std::vector<char> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back('\0');
    if (::CreateProcessA(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE,
                         restricted ? EXTENDED_STARTUPINFO_PRESENT : 0,
                         environmentBlock.empty() ? nullptr : environmentBlock.data(), nullptr,
                         &startup.StartupInfo, &started)) {
      ::CloseHandle(started.hThread);
      impl_->process = started.hProcess;
    }
    if (listed) ::DeleteProcThreadAttributeList(attributes);
  }
  closeIfValid(input);
  closeIfValid(output);
  closeIfValid(error);
}

ChildProcess::~ChildProcess() {
  wait();
  delete impl_;
}

int ChildProcess::wait() {
  if (impl_->process == nullptr) return -1;
  DWORD code = 0;
  const bool ended = ::WaitForSingleObject(impl_->process, INFINITE) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(impl_->process, &code) != FALSE;
  ::CloseHandle(impl_->process);
  impl_->process = nullptr;
  // A process ended by an exception exits with its status code (0xC0000005
  // and the like), which is no exit status of the program's own.
  if (!ended || code >= 0x80000000u) return -1;
  return static_cast<int>(code);
}

struct StdoutPipe::Impl {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  std::string received;
  std::atomic<bool> done{false};
  std::thread reader;
};

StdoutPipe::StdoutPipe() : impl_(new Impl), supported_(false) {
  static std::atomic<unsigned> counter{0};
  path_ = "\\\\.\\pipe\\errorlog-stdout-" + std::to_string(osProcessId()) + "-" +
          std::to_string(counter++);
  impl_->pipe = ::CreateNamedPipeA(
      path_.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
      0, nullptr);
  if (impl_->pipe == INVALID_HANDLE_VALUE) return;
  impl_->reader = std::thread([impl = impl_] {
    // Whether the child connected before this call, or connected, wrote
    // and left already, what it wrote is read here until the pipe breaks.
    ::ConnectNamedPipe(impl->pipe, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(impl->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      impl->received.append(buffer, got);
    }
    impl->done = true;
  });
  supported_ = true;
}

std::string StdoutPipe::finish() {
  if (impl_->reader.joinable()) {
    // A child that never connected leaves the reader waiting for it: a
    // client that connects and closes again releases it. While the child's
    // end is connected the pipe is busy and the open fails until the reader
    // is done.
    while (!impl_->done) {
      const HANDLE client =
          ::CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (client != INVALID_HANDLE_VALUE) {
        ::CloseHandle(client);
        break;
      }
      ::Sleep(1);
    }
    impl_->reader.join();
  }
  closeIfValid(impl_->pipe);
  impl_->pipe = INVALID_HANDLE_VALUE;
  supported_ = false;
  return impl_->received;
}

StdoutPipe::~StdoutPipe() {
  finish();
  delete impl_;
}

// The capture file is binary, and so is descriptor 1 while it points there
// (the runtime's _dup2 copies the mode along), so the capture holds exactly
// the characters the program handed to standard output.
StdoutCapture::StdoutCapture() : savedFd_(-1), active_(false) {
  std::fflush(stdout);
  const int fd = ::_open(dir_.file("stdout.txt").c_str(),
                         _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return;
  savedFd_ = ::_dup(1);
  if (savedFd_ < 0 || ::_dup2(fd, 1) != 0) {
    if (savedFd_ >= 0) ::_close(savedFd_);
    savedFd_ = -1;
    ::_close(fd);
    return;
  }
  ::_close(fd);
  active_ = true;
}

void StdoutCapture::restore() {
  if (!active_) return;
  std::fflush(stdout);
  ::_dup2(savedFd_, 1);
  ::_close(savedFd_);
  active_ = false;
}

struct BlockedStdout::Impl {
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  int savedFd = -1;
  std::size_t filler = 0;
  std::string received;
  std::thread reader;
};

// A named pipe whose writing end is non-blocking while it is filled to the
// last byte, and blocking afterwards, so the next write to standard output
// waits for the reader. Anonymous pipes cannot be filled without blocking.
BlockedStdout::BlockedStdout() : impl_(new Impl), supported_(false) {
  static std::atomic<unsigned> counter{0};
  const std::string name = "\\\\.\\pipe\\errorlog-test-" + std::to_string(osProcessId()) + "-" +
                           std::to_string(counter++);
  const HANDLE writeEnd = ::CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
      0, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) return;
  impl_->readEnd = ::CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (impl_->readEnd == INVALID_HANDLE_VALUE) {
    ::CloseHandle(writeEnd);
    return;
  }
  const char chunk[512] = {0};
  for (DWORD piece : {static_cast<DWORD>(sizeof chunk), DWORD{1}}) {
    for (;;) {
      DWORD written = 0;
      if (!::WriteFile(writeEnd, chunk, piece, &written, nullptr) || written == 0) break;
      impl_->filler += written;
    }
  }
  DWORD blocking = PIPE_READMODE_BYTE | PIPE_WAIT;
  const int fd =
      impl_->filler > 0 && ::SetNamedPipeHandleState(writeEnd, &blocking, nullptr, nullptr)
          ? ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY)
          : -1;
  if (fd < 0) {
    ::CloseHandle(writeEnd);
    ::CloseHandle(impl_->readEnd);
    impl_->readEnd = INVALID_HANDLE_VALUE;
    return;
  }
  std::fflush(stdout);
  impl_->savedFd = ::_dup(1);
  ::_dup2(fd, 1);
  ::_close(fd);
  supported_ = true;
}

void BlockedStdout::release() {
  if (!supported_ || impl_->reader.joinable()) return;
  impl_->reader = std::thread([impl = impl_] {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(impl->readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      impl->received.append(buffer, got);
    }
  });
}

std::string BlockedStdout::finish() {
  if (!supported_) return "";
  release();
  std::fflush(stdout);
  // Closing the last writing end ends the reader's loop.
  ::_dup2(impl_->savedFd, 1);
  ::_close(impl_->savedFd);
  impl_->reader.join();
  ::CloseHandle(impl_->readEnd);
  impl_->readEnd = INVALID_HANDLE_VALUE;
  supported_ = false;
  return impl_->received.size() > impl_->filler ? impl_->received.substr(impl_->filler) : "";
}

BlockedStdout::~BlockedStdout() {
  finish();
  delete impl_;
}

}  // namespace testsupport
