// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// What each kind of reader gets of data messages whose block is longer
// than a pipe keeps whole (4,096 bytes), and of console pieces that fail or
// are interrupted: a console pipe shared by the threads of one process, a
// regular file that several processes' consoles append to (a shell's
// ">>"), a terminal they share, and a log file that is a FIFO, written by
// several processes, one of them interrupted by signals all the time.
// Every reader is a real FIFO, terminal or file and every writer a real
// child process (one made by fork() where a fault or a pause is staged in
// it); FIFOs are read slowly, so writers keep waiting for room and meet
// each other there.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::TempDir;

namespace {

// A FIFO read a few hundred bytes at a time, with a pause after each read,
// through a pipe of one page. This object keeps a writing end open too, so
// writers that come and go (a log file opened for every line) never leave
// the reader at the end of the file before finish().
class SlowFifo {
 public:
  explicit SlowFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    readFd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (readFd_ < 0) return;
    (void)::fcntl(readFd_, F_SETPIPE_SZ, 4096);
    writeFd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (writeFd_ < 0) return;
    (void)::fcntl(readFd_, F_SETFL, 0);
    reader_ = std::thread([this] {
      char buffer[700];
      ssize_t got;
      while ((got = ::read(readFd_, buffer, sizeof buffer)) != 0) {
        if (got > 0) received_.append(buffer, static_cast<std::size_t>(got));
        if (got < 0 && errno != EINTR) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  ~SlowFifo() { finish(); }
  SlowFifo(const SlowFifo&) = delete;
  SlowFifo& operator=(const SlowFifo&) = delete;

  bool ready() const { return reader_.joinable(); }

  // Once every writer is done: all that came through.
  std::string finish() {
    if (writeFd_ >= 0) ::close(writeFd_);
    writeFd_ = -1;
    if (reader_.joinable()) reader_.join();
    if (readFd_ >= 0) ::close(readFd_);
    readFd_ = -1;
    return received_;
  }

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  std::thread reader_;
  std::string received_;
};

// The data messages of the console-dumps and file-dumps children (header
// "id<id> (DATA length <n>)", the dump of dumpData(id, n)) as a reader
// finds them in text.
struct DumpReading {
  std::size_t messages = 0;
  std::size_t torn = 0;        // lines that are no whole line of their message, in its order
  std::size_t incomplete = 0;  // messages whose dump did not arrive whole
  std::size_t broken = 0;      // messages another line fell into
  std::string firstTorn;
  std::string firstBroken;
};

DumpReading readDumps(const std::string& text) {
  struct Message {
    std::string expected;
    std::size_t consumed = 0;
    bool broken = false;
  };
  std::map<std::uint32_t, Message> messages;
  static const std::regex header(R"(^id(\d+) \(DATA length (\d+)\)$)");
  DumpReading reading;
  std::uint32_t previous = UINT32_MAX;
  for (const std::string& line : testsupport::splitLines(text)) {
    const testsupport::ParsedLine parsed = testsupport::parseLine(line);
    std::smatch match;
    if (parsed.matched) {
      previous = UINT32_MAX;
      if (!std::regex_match(parsed.text, match, header)) continue;
      const auto id = static_cast<std::uint32_t>(std::stoul(match[1]));
      messages[id].expected = testsupport::dumpLines(
          testsupport::dumpData(id, static_cast<std::uint32_t>(std::stoul(match[2]))));
      previous = id;
      continue;
    }
    // A dump line: its first two bytes name its message.
    const std::size_t bytes = line.find(": ");
    const auto message =
        bytes != std::string::npos && line.size() >= bytes + 7 && line.size() <= 10 + 16 * 3
            ? messages.find(static_cast<std::uint32_t>(
                  std::stoul(line.substr(bytes + 2, 2) + line.substr(bytes + 5, 2), nullptr, 16)))
            : messages.end();
    const std::string expected = line + "\n";
    if (message == messages.end() ||
        message->second.expected.compare(message->second.consumed, expected.size(), expected) !=
            0) {
      if (reading.torn++ == 0) reading.firstTorn = line;
      previous = UINT32_MAX;
      continue;
    }
    if (previous != message->first && !message->second.broken) {
      message->second.broken = true;
      if (reading.broken++ == 0) {
        reading.firstBroken = "message " + std::to_string(message->first) + " after " +
                              std::to_string(message->second.consumed / 59) + " dump lines";
      }
    }
    message->second.consumed += expected.size();
    previous = message->first;
  }
  reading.messages = messages.size();
  for (const auto& [id, message] : messages) {
    if (message.consumed != message.expected.size()) ++reading.incomplete;
  }
  return reading;
}

// The largest data message whose block, header included, stays within
// 8,192 bytes: 134 dump lines, as docs/log-format.md says.
constexpr std::uint32_t kOneBlock = 2144;

std::vector<std::string> args(std::initializer_list<std::string> list) { return list; }

}  // namespace

namespace {

// Set in a child: every unlock of a stream by the library is followed by a
// pause, in which another thread waiting for the stream takes it, as a
// loaded machine would let it now and then.
std::atomic<bool> pauseAfterUnlock{false};

}  // namespace

extern "C" void funlockfile(FILE* stream) {
  static const auto next = reinterpret_cast<void (*)(FILE*)>(::dlsym(RTLD_NEXT, "funlockfile"));
  next(stream);
  if (pauseAfterUnlock.load()) std::this_thread::sleep_for(std::chrono::microseconds(300));
}

// Four threads of one process share a console pipe; each data message's
// block is longer than the pipe keeps whole, so it goes in two pieces, and
// the process keeps its console between them: no other thread's line falls
// into a message, however long a thread leaves the console free.
TEST(ConsoleReaders, APipeSharedByThreadsOfOneProcessGetsEachBlockUnbroken) {
  TempDir dir;
  const std::string path = dir.file("console.fifo");
  SlowFifo console(path);
  ASSERT_TRUE(console.ready());
  constexpr int kThreads = 4;
  constexpr int kMessages = 10;
  const int status = testsupport::runInForkedChild([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 10;
    ::close(fd);
    ErrorHandlerConfig config = testsupport::makeConfig(3, true, nullptr, "C1");
    ErrorHandler* handle = nullptr;
    if (createErrorHandler(&handle, &config) != 0) return 11;
    pauseAfterUnlock = true;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int n = 0; n < kMessages; ++n) {
          const auto id = static_cast<std::uint32_t>(1000 + t * 100 + n);
          const std::vector<std::uint8_t> data = testsupport::dumpData(id, kOneBlock);
          if (logDataMsg(handle, data.data(), kOneBlock, "id%u", id) != 0) ++failed;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    pauseAfterUnlock = false;
    destroyErrorHandler(&handle);
    return failed.load() == 0 ? 0 : 12;
  });
  EXPECT_EQ(status, 0);
  const DumpReading reading = readDumps(console.finish());
  EXPECT_EQ(reading.messages, static_cast<std::size_t>(kThreads * kMessages));
  EXPECT_EQ(reading.torn, 0u) << "first: " << reading.firstTorn;
  EXPECT_EQ(reading.incomplete, 0u);
  EXPECT_EQ(reading.broken, 0u) << "first: " << reading.firstBroken;
}

namespace {

// Set in a child: the write to standard output with this number, counted
// from the moment it is set, fails as on a full device.
std::atomic<int> failingStdoutWrite{0};
std::atomic<int> stdoutWrites{0};

}  // namespace

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static const auto next =
      reinterpret_cast<ssize_t (*)(int, const void*, std::size_t)>(::dlsym(RTLD_NEXT, "write"));
  if (fd == STDOUT_FILENO && failingStdoutWrite.load() != 0 &&
      ++stdoutWrites == failingStdoutWrite.load()) {
    errno = EIO;
    return -1;
  }
  return next(fd, data, size);
}

// A console piece that is lost ends its message on the console: neither
// the rest of its block nor a later block follows, where their dump lines
// would read as the data of the next message. The next message comes
// whole. Staged on a pipe, whose blocks go in pieces: of a message of
// several blocks, the second piece of the first block fails.
TEST(ConsoleReaders, ALostPieceEndsItsMessageOnTheConsole) {
  TempDir dir;
  const std::string path = dir.file("console.fifo");
  SlowFifo console(path);
  ASSERT_TRUE(console.ready());
  constexpr std::uint32_t kLength = 10000;
  const int status = testsupport::runInForkedChild([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 10;
    ::close(fd);
    ErrorHandlerConfig config = testsupport::makeConfig(3, true, nullptr, "LOST");
    ErrorHandler* handle = nullptr;
    if (createErrorHandler(&handle, &config) != 0) return 11;
    const std::vector<std::uint8_t> lost = testsupport::dumpData(1, kLength);
    const std::vector<std::uint8_t> next = testsupport::dumpData(2, kOneBlock);
    stdoutWrites = 0;
    failingStdoutWrite = 2;
    const bool logged = logDataMsg(handle, lost.data(), kLength, "id1") == 0 &&
                        logDataMsg(handle, next.data(), kOneBlock, "id2") == 0;
    failingStdoutWrite = 0;
    destroyErrorHandler(&handle);
    return logged ? 0 : 12;
  });
  EXPECT_EQ(status, 0);
  const std::string received = console.finish();
  const DumpReading reading = readDumps(received);
  EXPECT_EQ(reading.messages, 2u);
  EXPECT_EQ(reading.torn, 0u) << "a later piece or block of the lost message: "
                              << reading.firstTorn;
  EXPECT_EQ(reading.incomplete, 1u) << "the first message, and only it, ends early";
  // What arrived of the first message is its first piece: the header and
  // the dump lines that fit in 4,096 bytes with it.
  const std::size_t header = received.find("id1 (DATA length");
  const std::size_t second = received.find('\n', received.find("id2 (DATA length")) + 1;
  ASSERT_NE(header, std::string::npos);
  const std::size_t firstPiece = received.rfind('\n', header) + 1;
  const std::size_t nextHeader = received.rfind('\n', second - 2) + 1;
  EXPECT_LE(nextHeader - firstPiece, 4096u);
  EXPECT_GT(nextHeader - firstPiece + 59, 4096u);
}

// A console write that a signal interrupts before it could start (a full
// pipe, a handler installed without SA_RESTART) is made again: the line
// arrives once the pipe has room.
TEST(ConsoleReaders, AWriteInterruptedByASignalIsMadeAgain) {
  const int status = testsupport::runInForkedChild([] {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (::sigaction(SIGUSR1, &action, nullptr) != 0) return 10;
    testsupport::BlockedStdout blocked;
    if (!blocked.supported()) return 77;
    ErrorHandlerConfig config = testsupport::makeConfig(2, true, nullptr, "SIG");
    ErrorHandler* handle = nullptr;
    std::atomic<bool> done{false};
    std::thread writer([&] {
      if (createErrorHandler(&handle, &config) == 0) {
        (void)logInfoMsg(handle, "through the signals");
      }
      done = true;
    });
    // Signals all the while the write waits for room, and a while after
    // the pipe is drained.
    for (int i = 0; i < 100; ++i) {
      ::pthread_kill(writer.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    blocked.release();
    for (int i = 0; i < 1000 && !done; ++i) {
      ::pthread_kill(writer.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    destroyErrorHandler(&handle);
    const std::vector<std::string> texts = testsupport::messageTexts(blocked.finish());
    const std::vector<std::string> expected = {"Error Log started", "through the signals"};
    return texts == expected ? 0 : 20 + static_cast<int>(texts.size());
  });
  if (status == 77) GTEST_SKIP() << "no full pipe to stand in for standard output";
  EXPECT_EQ(status, 0) << (status >= 20 ? std::to_string(status - 20) + " line(s) arrived" : "");
}

// Three processes of three threads append their consoles to one regular
// file, as "program >> console.txt" does: a write there is never torn, so a
// block goes in one write, and a data message that fits one block stands
// whole, as in the log file.
TEST(ConsoleReaders, ARegularFileThatProcessesAppendToGetsEachBlockInOnePiece) {
  TempDir dir;
  const std::string path = dir.file("console.txt");
  constexpr int kProcesses = 3;
  constexpr int kThreads = 3;
  constexpr int kMessages = 20;
  {
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
      children.push_back(std::make_unique<testsupport::ChildProcess>(
          args({"console-dumps", std::to_string(p + 1), std::to_string(kMessages),
                std::to_string(kOneBlock), std::to_string(kThreads), path}),
          ""));
    }
    for (auto& child : children) EXPECT_EQ(child->wait(), 0);
  }
  const DumpReading reading = readDumps(testsupport::readFile(path));
  EXPECT_EQ(reading.messages, static_cast<std::size_t>(kProcesses * kThreads * kMessages));
  EXPECT_EQ(reading.torn, 0u) << "first: " << reading.firstTorn;
  EXPECT_EQ(reading.incomplete, 0u);
  EXPECT_EQ(reading.broken, 0u) << "first: " << reading.firstBroken;
}

// Three processes of three threads share a terminal as their console: the
// terminal's driver takes each write whole, so a block goes in one write
// there too. The terminal is a pseudo-terminal in raw mode, read through
// its master side.
TEST(ConsoleReaders, ATerminalSharedByProcessesGetsEachBlockInOnePiece) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  }
  const std::string slavePath = ::ptsname(master);
  // Held open until the writers are done, so the master reads to the end.
  const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[700];
    ssize_t got;
    // EIO once the last writer of the slave side is gone.
    while ((got = ::read(master, buffer, sizeof buffer)) != 0) {
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
      if (got < 0 && errno != EINTR) break;
    }
  });
  constexpr int kProcesses = 3;
  constexpr int kThreads = 3;
  constexpr int kMessages = 10;
  {
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
      children.push_back(std::make_unique<testsupport::ChildProcess>(
          args({"console-dumps", std::to_string(p + 1), std::to_string(kMessages),
                std::to_string(kOneBlock), std::to_string(kThreads)}),
          slavePath));
    }
    for (auto& child : children) EXPECT_EQ(child->wait(), 0);
  }
  ::close(slave);
  reader.join();
  ::close(master);
  const DumpReading reading = readDumps(received);
  EXPECT_EQ(reading.messages, static_cast<std::size_t>(kProcesses * kThreads * kMessages));
  EXPECT_EQ(reading.torn, 0u) << "first: " << reading.firstTorn;
  EXPECT_EQ(reading.incomplete, 0u);
  EXPECT_EQ(reading.broken, 0u) << "first: " << reading.firstBroken;
}

// A log file that is a FIFO, as a collector may read: three processes write
// data messages of one block and of several blocks into it, one of them
// interrupted by SIGALRM every 100 us, its handler without SA_RESTART.
// Every line arrives whole and every dump complete; other writers' lines
// may stand between two pieces of a block.
TEST(FileReaders, AFifoLogFileGetsOnlyWholeLinesFromWritersAndSignals) {
  TempDir dir;
  const std::string path = dir.file("log.fifo");
  SlowFifo fifo(path);
  ASSERT_TRUE(fifo.ready());
  struct Writer {
    std::uint32_t length;
    int messages;
    long alarmMicroseconds;
  };
  const Writer writers[] = {{kOneBlock, 30, 100}, {kOneBlock, 30, 0}, {10000, 8, 0}};
  {
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    int process = 0;
    for (const Writer& writer : writers) {
      children.push_back(std::make_unique<testsupport::ChildProcess>(
          args({"file-dumps", path, std::to_string(++process), std::to_string(writer.messages),
                std::to_string(writer.length), std::to_string(writer.alarmMicroseconds)}),
          ""));
    }
    for (auto& child : children) EXPECT_EQ(child->wait(), 0);
  }
  const DumpReading reading = readDumps(fifo.finish());
  EXPECT_EQ(reading.messages, 30u + 30u + 8u);
  EXPECT_EQ(reading.torn, 0u) << "first: " << reading.firstTorn;
  EXPECT_EQ(reading.incomplete, 0u);
}
