// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// A line the log file cannot take whole (a full device, the process's
// file-size limit) leaves nothing of itself behind: the file holds only
// whole lines, and once there is room again the next lines arrive whole.
// Staged for real: a child process with RLIMIT_FSIZE and SIGXFSZ ignored,
// and, when the tests run as root, a tmpfs of a few pages that fills up.
// Another writer's line that lands between the short write and the cut is
// staged in this program's lseek, which the library's call binds to.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::makeConfig;
using testsupport::parseLine;
using testsupport::TempDir;

namespace {

// Lines of many lengths, so that a limit falls inside some line.
std::string payload(int n) {
  return std::string(static_cast<std::size_t>(7 + (n * 37) % 150), 'a' + n % 26);
}

// Every byte of the file belongs to a whole, well-formed line, and a data
// message stands whole, its header followed by all its dump lines. The
// message lines' texts go to messages, in the file's order.
void expectOnlyWholeLines(const std::string& path, std::vector<std::string>* messages) {
  const std::string content = testsupport::readFile(path);
  ASSERT_FALSE(content.empty());
  ASSERT_EQ(content.back(), '\n') << "the file ends inside a line";
  static const std::regex dumpLine(R"(^[0-9a-f]{4}-[0-9a-f]{4}:( [0-9a-f]{2}){1,16}$)");
  static const std::regex dataHeader(R"(^.* \(DATA length (\d+)\)$)");
  std::size_t dumpLinesDue = 0;
  for (const std::string& line : testsupport::splitLines(content)) {
    if (dumpLinesDue > 0) {
      ASSERT_TRUE(std::regex_match(line, dumpLine)) << "data message cut short before: " << line;
      --dumpLinesDue;
      continue;
    }
    const testsupport::ParsedLine parsed = parseLine(line);
    ASSERT_TRUE(parsed.matched) << "torn line: " << line;
    std::smatch match;
    if (std::regex_match(parsed.text, match, dataHeader)) {
      dumpLinesDue = (std::stoul(match[1]) + 15) / 16;
    }
    if (messages != nullptr) messages->push_back(parsed.text);
  }
  EXPECT_EQ(dumpLinesDue, 0u) << "the file ends inside a data message";
}

// Ignored, SIGXFSZ lets a write end short (or fail with EFBIG) instead of
// ending the process.
bool limitFileSize(rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit fileSize{limit, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
}

bool liftFileSizeLimit() {
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_FSIZE, &unlimited) == 0;
}

// Set: the next lseek appends this line to the file first, through a
// descriptor of its own and past the file-size limit, as another process
// would.
std::atomic<const char*> lineBeforeNextSeek{nullptr};
std::atomic<const char*> fileOfThatLine{nullptr};

}  // namespace

// lseek64 is the 64-bit call on every target (and lseek itself where off_t
// is 64 bits wide); the library calls one of the two.
extern "C" off64_t lseek64(int fd, off64_t offset, int whence) {
  static const auto next =
      reinterpret_cast<off64_t (*)(int, off64_t, int)>(::dlsym(RTLD_NEXT, "lseek64"));
  if (const char* line = lineBeforeNextSeek.exchange(nullptr)) {
    const int other = ::open(fileOfThatLine.load(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (other >= 0 && liftFileSizeLimit()) {
      (void)!::write(other, line, std::strlen(line));
    }
    if (other >= 0) ::close(other);
  }
  return next(fd, offset, whence);
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
  return static_cast<off_t>(lseek64(fd, offset, whence));
}

TEST(TornWrites, AnotherWritersLineThatFollowsTheTornPartIsKept) {
  TempDir dir;
  const std::string path = dir.file("other.log");
  const std::string otherLine = "another writer's line\n";
  constexpr rlim_t kLimit = 200;
  const int status = testsupport::runInForkedChild([&] {
    if (!limitFileSize(kLimit)) return 10;
    ErrorHandlerConfig config = makeConfig(2, false, &path, "TORN");
    ErrorHandler* handle = nullptr;
    if (createErrorHandler(&handle, &config) != 0) return 11;
    fileOfThatLine = path.c_str();
    lineBeforeNextSeek = otherLine.c_str();
    logInfoMsg(handle, "%s", std::string(200, 'x').c_str());
    destroyErrorHandler(&handle);
    return lineBeforeNextSeek.load() == nullptr ? 0 : 12;
  });
  ASSERT_EQ(status, 0) << (status == 12 ? "the library asked no lseek after its short write" : "");
  // The torn part stays in front of it: only the last bytes of a file are
  // ever cut.
  const std::string content = testsupport::readFile(path);
  ASSERT_EQ(content.size(), kLimit + otherLine.size());
  EXPECT_EQ(content.substr(kLimit), otherLine);
  EXPECT_EQ(testsupport::messageTexts(content.substr(0, content.find('\n') + 1)),
            std::vector<std::string>{"Error Log started"});
}

TEST(TornWrites, AtTheFileSizeLimitTheFileKeepsOnlyWholeLinesAndLaterLinesArriveWhole) {
  TempDir dir;
  // The first two below the first line, which leaves the file empty until
  // the limit is lifted.
  for (const rlim_t limit :
       {rlim_t{1}, rlim_t{30}, rlim_t{1000}, rlim_t{1733}, rlim_t{4096 + 61}}) {
    const bool startFits = limit >= 100;
    SCOPED_TRACE("limit " + std::to_string(limit));
    const std::string path = dir.file("limit" + std::to_string(limit) + ".log");
    const int status = testsupport::runInForkedChild([&] {
      if (!limitFileSize(limit)) return 10;
      ErrorHandlerConfig config = makeConfig(2, false, &path, "LIMIT");
      ErrorHandler* handle = nullptr;
      if (createErrorHandler(&handle, &config) != 0) return 11;
      // Every fifth a data message, a block of a header and three dump lines.
      const std::uint8_t data[48] = {0x70, 0x00, 0x05};
      for (int n = 0; n < 60; ++n) {
        if (n % 5 == 4) {
          logDataMsg(handle, data, sizeof data, "n%d %s", n, payload(n).c_str());
        } else {
          logInfoMsg(handle, "n%d %s", n, payload(n).c_str());
        }
      }
      // Room again: the limit is lifted.
      if (!liftFileSizeLimit()) return 12;
      for (int n = 0; n < 3; ++n) logInfoMsg(handle, "after n%d", n);
      destroyErrorHandler(&handle);
      return 0;
    });
    ASSERT_EQ(status, 0);
    std::vector<std::string> messages;
    expectOnlyWholeLines(path, &messages);
    ASSERT_GE(messages.size(), startFits ? 4u : 3u);
    if (startFits) {
      EXPECT_EQ(messages[0], "Error Log started");
    }
    // Lines that fitted under the limit, in order, then the three after it.
    int last = -1;
    for (std::size_t i = startFits ? 1 : 0; i + 3 < messages.size(); ++i) {
      const int n = std::stoi(messages[i].substr(1));
      EXPECT_GT(n, last);
      const std::string text = "n" + std::to_string(n) + " " + payload(n);
      EXPECT_EQ(messages[i], n % 5 == 4 ? text + " (DATA length 48)" : text);
      last = n;
    }
    EXPECT_LT(last, 59) << "the limit never fell inside a line";
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(messages[messages.size() - 3 + n], "after n" + std::to_string(n));
    }
  }
}

// A data message too long for one block, whose first block the file cannot
// take while a later, shorter one would fit: once a block is lost, the rest
// of its message must not follow, where its dump lines would read as the
// data of the message before. The limit leaves room for less than a block;
// of the lengths, some end in a block that would fit.
TEST(TornWrites, ADataMessageWhoseFirstBlockIsLostLeavesNoneOfItsLaterBlocks) {
  TempDir dir;
  for (const std::uint32_t length : {3000u, 4500u, 6000u, 7000u}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::string path = dir.file("lost" + std::to_string(length) + ".log");
    const int status = testsupport::runInForkedChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      ErrorHandlerConfig config = makeConfig(3, false, &path, "LOST");
      ErrorHandler* handle = nullptr;
      if (createErrorHandler(&handle, &config) != 0) return 11;
      const std::vector<std::uint8_t> data = testsupport::dumpData(1, length);
      logDataMsg(handle, data.data(), 20, "first message");
      const rlimit fileSize{testsupport::readFile(path).size() + 3500, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 10;
      logDataMsg(handle, data.data(), length, "second message");
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &unlimited) != 0) return 12;
      logInfoMsg(handle, "after");
      destroyErrorHandler(&handle);
      return 0;
    });
    ASSERT_EQ(status, 0);
    std::vector<std::string> messages;
    expectOnlyWholeLines(path, &messages);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error Log started",
                                                  "first message (DATA length 20)", "after"}));
  }
}

// A tmpfs of four pages under a fresh folder, unmounted when the object goes.
class SmallDevice {
 public:
  SmallDevice() {
    if (::geteuid() != 0) {
      reason_ = "needs root to mount a small tmpfs";
      return;
    }
    if (::mount("errorlog-test", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=16k,mode=0700") != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDevice() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDevice(const SmallDevice&) = delete;
  SmallDevice& operator=(const SmallDevice&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string reason_;
};

TEST(TornWrites, OnADeviceThatSeveralWritersFillTheFileKeepsOnlyWholeLines) {
  SmallDevice device;
  if (!device.mounted()) GTEST_SKIP() << device.reason();
  // A file that takes part of the room, removed later to free it again.
  const std::string filler = device.file("filler");
  {
    std::FILE* file = std::fopen(filler.c_str(), "w");
    ASSERT_NE(file, nullptr);
    const std::string page(4096, 'f');
    std::fputs(page.c_str(), file);
    std::fclose(file);
  }
  const std::string path = device.file("full.log");
  // Three processes of four threads, far more lines than the device holds.
  std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
  for (const char* name : {"W1", "W2", "W3"}) {
    writers.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"writers", path, name, "4", "100"}, ""));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->wait(), 0);
  expectOnlyWholeLines(path, nullptr);

  ASSERT_EQ(std::remove(filler.c_str()), 0);
  ErrorHandlerConfig config = makeConfig(2, false, &path, "AFTER");
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  for (int n = 0; n < 5; ++n) logInfoMsg(handle, "after n%d %s", n, payload(n).c_str());
  destroyErrorHandler(&handle);

  std::vector<std::string> messages;
  expectOnlyWholeLines(path, &messages);
  ASSERT_GE(messages.size(), 6u);
  EXPECT_EQ(messages[messages.size() - 6], "Error Log started");
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(messages[messages.size() - 5 + n], "after n" + std::to_string(n) + " " + payload(n));
  }
}
