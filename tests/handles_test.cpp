// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Creating and destroying handles, and the start line each handle writes.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::captureConsole;
using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

using testsupport::kInvalidParameter;
using testsupport::kPathTooLong;
using testsupport::kSystemError;

// The tests run with TZ set to India's zone, five and a half hours ahead of
// UTC all year; the expected stamps are worked out from UTC by hand so that
// the library's own use of the time zone is what is checked.
constexpr long kZoneOffsetSeconds = 5 * 3600 + 30 * 60;

// Builds the "process:thread" part of a line's prefix. The thread id is that of the caller, so
// this must run on the thread that created the handle for the two to match.
std::string idsOfThisThread() {
  return std::to_string(testsupport::osProcessId()) + ":" +
         std::to_string(testsupport::osThreadId());
}

// A path of exactly `length` characters naming a file in dir.
std::string pathOfLength(const TempDir& dir, std::size_t length) {
  // An empty name gives the folder's path with its separator, and the rest is filled with one long
  // file name. With a 30-character prefix and a length of 255, 225 letters are added. The length
  // must not be below the prefix's size, because the subtraction is unsigned.
  std::string path = dir.file("");
  return path + std::string(length - path.size(), 'p');
}

// Counts the folder's direct entries without descending, which is enough to show that a refused or
// pathless handle left no file behind.
std::size_t entriesIn(const TempDir& dir) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace

TEST(StartLine, HasLocalTimeNameProcessAndThreadOnConsoleAndInFile) {
  TempDir dir;
  const std::string path = dir.file("start.log");
  ErrorHandlerConfig config = makeConfig(0, true, &path, "STARTER");
  ErrorHandler* handle = nullptr;
  // The clock is read on both sides of the creation, so a second that ticks over in between still
  // gives an accepted stamp.
  const std::time_t before = std::time(nullptr);
  const std::string console =
      captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  const std::time_t after = std::time(nullptr);
  destroyErrorHandler(&handle);

  const std::string tail = " [STARTER:" + idsOfThisThread() + "] Error Log started";
  // Guards the subtraction below: with output shorter than the tail and its newline, the unsigned
  // length would wrap around.
  ASSERT_GT(console.size(), tail.size() + 1);
  // What stands before the tail and the closing newline is the stamp, of the form "03/17/2040
  // 09:00:45".
  const std::string stamp = console.substr(0, console.size() - tail.size() - 1);
  EXPECT_EQ(testsupport::stampsBetween(before, after, kZoneOffsetSeconds).count(stamp), 1u)
      << console;
  EXPECT_EQ(console, stamp + tail + "\n");
  // The file must carry the very stamp the console showed, so both outputs have to come from one
  // reading of the clock. Only the line end may differ between them.
  EXPECT_EQ(testsupport::readFile(path), stamp + tail + testsupport::fileLineEnd());
}

// Makes the order visible by stalling the console write and looking at the file meanwhile. If the
// file were written first, it would already hold the line at that moment.
TEST(StartLine, ReachesTheConsoleBeforeTheFile) {
  TempDir dir;
  const std::string path = dir.file("order.log");
  ErrorHandlerConfig config = makeConfig(1, true, &path);
  ErrorHandler* handle = nullptr;
  testsupport::BlockedStdout blocked;
  if (!blocked.supported()) GTEST_SKIP() << "no blocking pipe for standard output here";

  // Creation needs a thread of its own: it can't return until the output is released, and the
  // release comes further down on this thread.
  std::thread creator([&] { createErrorHandler(&handle, &config); });
  // The creator is stuck in its console write; the file must not have the
  // line yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A creator thread that starts late also leaves the file empty, so timing alone can't fail a
  // library that keeps the order.
  const std::string fileWhileBlocked = testsupport::readFile(path);
  // The release has to come before the join, or the join would wait for a thread that can't move
  // on. After the join, the handle that thread stored can be read here.
  blocked.release();
  creator.join();
  const std::string console = blocked.finish();
  destroyErrorHandler(&handle);

  // The checks wait until standard output is back, since GoogleTest prints its failures there.
  EXPECT_EQ(fileWhileBlocked, "");
  EXPECT_NE(console.find("Error Log started\n"), std::string::npos);
  EXPECT_NE(testsupport::readFile(path).find("Error Log started"), std::string::npos);
}

TEST(StartLine, IsWrittenWhateverTheLevelButOnlyToRealChannels) {
  TempDir dir;
  const std::string path = dir.file("level0.log");
  ErrorHandlerConfig config = makeConfig(0, true, &path);
  ErrorHandler* handle = nullptr;
  const std::string console = captureConsole([&] {
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    // A message above the handle's level is dropped but still reported as success. Level 1 lets
    // errors through, 2 adds information and 3 adds data; 0 leaves just the start line.
    EXPECT_EQ(logErrMsg(handle, 0x4020, "dropped"), 0u);
    EXPECT_EQ(logInfoMsg(handle, "dropped"), 0u);
  });
  destroyErrorHandler(&handle);
  // Comparing the whole list catches an extra line as well as a missing one.
  EXPECT_EQ(testsupport::messageTexts(console), std::vector<std::string>{"Error Log started"});
  EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
            std::vector<std::string>{"Error Log started"});
}

// Without a configuration there is no channel, so creation succeeds and yields a usable handle,
// but even the start line has nowhere to go.
TEST(Create, NullConfigGivesASilentNamelessHandle) {
  ErrorHandler* handle = nullptr;
  const std::string console = captureConsole([&] {
    ASSERT_EQ(createErrorHandler(&handle, nullptr), 0u);
    EXPECT_EQ(logErrMsg(handle, 1, "dropped"), 0u);
  });
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(console, "");
  destroyErrorHandler(&handle);
}

TEST(Create, NameDefaultsToNonameAndIsCutToEightCharacters) {
  struct Case {
    const char* given;
    const char* shown;
  };
  // A null name and an empty one differ: null is replaced by the default, while empty stays empty.
  // Eight characters pass whole, and the sixteen-character name loses its second half.
  for (const Case& c : {Case{nullptr, "NONAME"}, Case{"", ""}, Case{"ABCDEFGH", "ABCDEFGH"},
                        Case{"ABCDEFGHIJKLMNOP", "ABCDEFGH"}}) {
    // Level 2 lets the information line through, so the name is checked on a later message as well
    // as on the start line.
    ErrorHandlerConfig config = makeConfig(2, true, nullptr, c.given);
    ErrorHandler* handle = nullptr;
    const std::string console = captureConsole([&] {
      ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
      logInfoMsg(handle, "after");
    });
    destroyErrorHandler(&handle);
    const auto lines = testsupport::splitLines(console);
    // Must be fatal, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2u) << console;
    for (const std::string& line : lines) {
      EXPECT_EQ(testsupport::parseLine(line).name, c.shown) << line;
    }
    EXPECT_EQ(testsupport::parseLine(lines[1]).text, "after");
  }
}

TEST(Create, AcceptsAPathOf255CharactersAndRefuses256) {
  TempDir dir;
  const std::string longest = pathOfLength(dir, 255);
  ErrorHandlerConfig config = makeConfig(1, false, &longest);
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  destroyErrorHandler(&handle);
  // Reading back under the full name shows that the path was used whole and not shortened.
  EXPECT_NE(testsupport::readFile(longest).find("Error Log started"), std::string::npos);

  // A second folder keeps the file just written out of the entry count below.
  TempDir other;
  const std::string tooLong = pathOfLength(other, 256);
  // The console is on here, so its silence shows that the length is checked before the start line
  // goes out.
  config = makeConfig(1, true, &tooLong);
  // A non-null marker that is compared but not dereferenced. It shows that a failed creation
  // leaves the caller's variable as it was, which a null start value couldn't tell from being set
  // to null.
  ErrorHandler* const untouched = reinterpret_cast<ErrorHandler*>(&config);
  handle = untouched;
  const std::string console =
      captureConsole([&] { EXPECT_EQ(createErrorHandler(&handle, &config), kPathTooLong); });
  EXPECT_EQ(handle, untouched);
  EXPECT_EQ(console, "");
  EXPECT_EQ(entriesIn(other), 0u);
}

TEST(Create, PathInAMissingFolderPrintsTheOsErrorAndFails) {
  TempDir dir;
  // The folder "missing" is not created, so opening the file fails: the library doesn't make
  // folders for its log.
  const std::string path = dir.file("missing/sub.log");
  const std::string expected =
      "createErrorHandler failed - (" + std::to_string(testsupport::missingFolderError()) + ")\n";
  // The failure line is expected with the console channel off as well as on, and with no start
  // line beside it.
  for (const char* console : {"0", "1"}) {
    const std::string out = dir.file(std::string("stdout") + console + ".txt");
    EXPECT_EQ(testsupport::runChild({"start", path, console, "CHILD"}, out), 0x05) << console;
    EXPECT_EQ(testsupport::readFile(out), expected) << "console " << console;
  }

  // The same failure inside this process, where the status code and the untouched handle variable
  // can be seen directly.
  ErrorHandlerConfig config = makeConfig(1, false, &path);
  ErrorHandler* const untouched = reinterpret_cast<ErrorHandler*>(&config);
  ErrorHandler* handle = untouched;
  const std::string console =
      captureConsole([&] { EXPECT_EQ(createErrorHandler(&handle, &config), kSystemError); });
  EXPECT_EQ(handle, untouched);
  EXPECT_EQ(console, expected);
}

TEST(Create, TheFailureLineIsOutEvenWhenTheProgramLeavesAtOnce) {
  // Redirected to a file or a pipe, standard output is fully buffered, and
  // neither _Exit nor abort flushes it: the line survives only if creation
  // flushed it itself. (Wine's C runtime flushes printf's output at once,
  // so there this holds whatever the library does.)
  TempDir dir;
  const std::string path = dir.file("missing/leave.log");
  const std::string expected =
      "createErrorHandler failed - (" + std::to_string(testsupport::missingFolderError()) + ")\n";
  for (const char* how : {"_Exit", "abort"}) {
    SCOPED_TRACE(how);
    const std::string out = dir.file(std::string("stdout-") + how + ".txt");
    const int status = testsupport::runChild({"fail-and-leave", path, how}, out);
    // Only _Exit hands over a status the program chose; how an abort is reported depends on the
    // platform.
    if (std::string(how) == "_Exit") {
      EXPECT_EQ(status, 0x05);
    }
    EXPECT_EQ(testsupport::readFile(out), expected) << "standard output on a file";

    testsupport::StdoutPipe pipe;
    if (!pipe.supported()) {
      ADD_FAILURE() << "no pipe for the child's standard output";
      // Moves on to the next way of leaving, so one missing pipe doesn't hide the result of the
      // other.
      continue;
    }
    testsupport::runChild({"fail-and-leave", path, how}, pipe.path());
    EXPECT_EQ(pipe.finish(), expected) << "standard output on a pipe";
  }
}

TEST(Create, AppendsToAnExistingFileWithoutTruncatingIt) {
  TempDir dir;
  const std::string path = dir.file("existing.log");
  {
    // Binary mode keeps the newline a single byte on Windows too, which the fixed offset of 16
    // below relies on.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("earlier content\n", file);
    std::fclose(file);
  }
  ErrorHandlerConfig config = makeConfig(1, false, &path);
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  destroyErrorHandler(&handle);
  const std::string content = testsupport::readFile(path);
  // Searching backwards from position 0 can match just at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(content.rfind("earlier content\n", 0), 0u) << content;
  // The earlier text is 15 characters and a newline, so the library's own lines begin at offset
  // 16.
  EXPECT_EQ(testsupport::messageTexts(content.substr(16)),
            std::vector<std::string>{"Error Log started"});
}

TEST(Create, FileChannelWithoutAPathCreatesNothing) {
  TempDir dir;
  ErrorHandlerConfig config = makeConfig(3, false, nullptr);
  // Set by hand so that the file channel is asked for explicitly while the path is null. Creation
  // and logging must both still report success.
  config.logToFile = 1;
  ErrorHandler* handle = nullptr;
  const std::string console = captureConsole([&] {
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    EXPECT_EQ(logInfoMsg(handle, "nowhere"), 0u);
  });
  destroyErrorHandler(&handle);
  EXPECT_EQ(console, "");
  EXPECT_EQ(entriesIn(dir), 0u);
}

TEST(Create, OnlyTheValueOneTurnsAChannelOn) {
  // 2 and 0xFF show that the flags are compared with 1 and not merely tested for being nonzero.
  for (std::uint8_t value : {0, 1, 2, 0xFF}) {
    TempDir dir;
    const std::string path = dir.file("channel.log");
    ErrorHandlerConfig config = makeConfig(3, false, &path);
    config.logToConsole = value;
    config.logToFile = value;
    ErrorHandler* handle = nullptr;
    const std::string console = captureConsole([&] {
      ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
      EXPECT_EQ(logInfoMsg(handle, "line"), 0u);
    });
    destroyErrorHandler(&handle);
    // With the channel on, there are two lines: the start line and the information line, which
    // level 3 lets through.
    const std::size_t expectedLines = value == 1 ? 2 : 0;
    EXPECT_EQ(testsupport::splitLines(console).size(), expectedLines) << int(value);
    EXPECT_EQ(testsupport::splitLines(testsupport::readFile(path)).size(), expectedLines)
        << int(value);
    // An empty file would also give zero lines, so its absence is checked separately: a channel
    // that is off must not even create it.
    EXPECT_EQ(testsupport::fileExists(path), value == 1) << int(value);
  }
}

TEST(Create, HandlesWithOnlyTheExtraChannelsWriteNothing) {
  struct Case {
    std::uint8_t extra1, extra2;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    // Level 255 is above the data level, 3, so no message is dropped for its level and the silence
    // comes from the channels.
    ErrorHandlerConfig config = makeConfig(255, false, nullptr);
    config.extraChannel1 = c.extra1;
    config.extraChannel2 = c.extra2;
    ErrorHandler* handle = nullptr;
    const std::uint8_t data[4] = {1, 2, 3, 4};
    const std::string console = captureConsole([&] {
      ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
      EXPECT_EQ(logInfoMsg(handle, "info"), 0u);
      EXPECT_EQ(logErrMsg(handle, 0x4020, "error"), 0u);
      EXPECT_EQ(logSysErrMsg(handle, "syserr"), 0u);
      EXPECT_EQ(logDataMsg(handle, data, sizeof data, "data"), 0u);
    });
    destroyErrorHandler(&handle);
    EXPECT_EQ(console, "");
  }
}

TEST(Lifecycle, NullArgumentsAndRepeatedDestroy) {
  ErrorHandlerConfig config = makeConfig(1, false, nullptr);
  EXPECT_EQ(createErrorHandler(nullptr, &config), kInvalidParameter);
  // A null argument is refused, whereas a pointer to a handle that is already null is accepted
  // further down.
  EXPECT_EQ(destroyErrorHandler(nullptr), kInvalidParameter);

  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  // The same code comes back for valid arguments and for null ones, so no argument check comes
  // first with a code of its own.
  EXPECT_EQ(modifyErrorHandler(handle, &config), 0x0109u);
  EXPECT_EQ(modifyErrorHandler(nullptr, nullptr), 0x0109u);
  // Destroying sets the caller's variable to null, and that is what makes the second call below a
  // success that does nothing.
  EXPECT_EQ(destroyErrorHandler(&handle), 0u);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(destroyErrorHandler(&handle), 0u);
  EXPECT_EQ(handle, nullptr);
}

TEST(FileChannel, ADeletedLogFileIsCreatedAgain) {
  TempDir dir;
  const std::string path = dir.file("deleted.log");
  ErrorHandlerConfig config = makeConfig(2, false, &path);
  ErrorHandler* handle = nullptr;
  ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
  // On POSIX, a file kept open would go on taking lines after its name was removed, and the path
  // would stay missing. The check below passes only if the path is opened again for the new line.
  ASSERT_TRUE(std::filesystem::remove(path));
  EXPECT_EQ(logInfoMsg(handle, "after the delete"), 0u);
  destroyErrorHandler(&handle);
  // The new file has no start line, since that belongs to the creation of the handle and not of
  // the file.
  EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
            std::vector<std::string>{"after the delete"});
}

TEST(FileChannel, LinesAreLostSilentlyWhileTheFolderIsGoneAndTheConsoleGoesOn) {
  TempDir dir;
  const std::string folder = dir.file("logs");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/gone.log";
  ErrorHandlerConfig config = makeConfig(2, true, &path);
  ErrorHandler* handle = nullptr;
  const std::string console = captureConsole([&] {
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    std::filesystem::remove_all(folder);
    // The loss isn't reported to the caller: the call succeeds although the file can't be opened.
    EXPECT_EQ(logInfoMsg(handle, "lost in the file"), 0u);
    EXPECT_EQ(logErrMsg(handle, 0x4020, "lost too"), 0u);
    // The test restores the folder itself; the next message then creates the file in it.
    std::filesystem::create_directory(folder);
    EXPECT_EQ(logInfoMsg(handle, "back again"), 0u);
  });
  destroyErrorHandler(&handle);
  // The start line, the two lines lost to the file and the last one.
  EXPECT_EQ(testsupport::messageTexts(console).size(), 4u) << console;
  // Lost lines are not kept for later: after the folder returns, the file begins with the next
  // message.
  EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
            std::vector<std::string>{"back again"});
}

TEST(Console, LinesFollowWhatTheProgramPrintedBeforeThroughStdout) {
  ErrorHandlerConfig config = makeConfig(2, true, nullptr, "ORDER");
  ErrorHandler* handle = nullptr;
  const std::string console = captureConsole([&] {
    // No newline here, so the text may still sit in the stdout buffer when the handle is created.
    // A library writing past that buffer would put its start line ahead of it.
    std::printf("printed before, ");
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    std::printf("between\n");
    logInfoMsg(handle, "after");
    std::printf("printed after\n");
  });
  destroyErrorHandler(&handle);
  const auto lines = testsupport::splitLines(console);
  ASSERT_EQ(lines.size(), 4u) << console;
  EXPECT_EQ(lines[0].rfind("printed before, ", 0), 0u) << console;
  // "printed before, " is 16 characters long, and the start line follows it on the same physical
  // line.
  EXPECT_EQ(testsupport::parseLine(lines[0].substr(16)).text, "Error Log started");
  EXPECT_EQ(lines[1], "between");
  EXPECT_EQ(testsupport::parseLine(lines[2]).text, "after");
  EXPECT_EQ(lines[3], "printed after");
}
