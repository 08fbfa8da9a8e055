// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// What only Windows has: CR LF line ends in the log file, Windows' error
// numbers and the system's own texts for them, and other processes moving
// and deleting the log file while it is written.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

using testsupport::captureConsole;
using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

using testsupport::kSystemError;

// text as a text-mode file stores it: every '\n' as CR LF.
std::string asFileText(const std::string& text) {
  // Only '\n' is changed, so a '\r' already in the text stays: "a\r\n" becomes "a\r\r\n". The
  // system error test depends on this, as the system's texts bring their own CR LF.
  std::string stored;
  for (const char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

// The text of a line after its "MM/DD/YYYY HH:MM:SS [name:pid:tid] " prefix.
std::string afterPrefix(const std::string& line) {
  // Cuts at the first "] " only, so text of several lines keeps everything after the first prefix,
  // line breaks included. A line without a prefix comes back marked, which makes the comparison
  // fail and show that line.
  const std::size_t end = line.find("] ");
  return end == std::string::npos ? "<no prefix> " + line : line.substr(end + 2);
}

}  // namespace

TEST(WindowsLogFile, LinesEndInCrLfAndNothingElse) {
  TempDir dir;
  const std::string path = dir.file("crlf.log");
  ErrorHandlerConfig config = makeConfig(3, true, &path, "CRLF");
  ErrorHandler* handle = nullptr;
  // The first three bytes are LF, CR, LF and the sixteen not listed are zero. Were the dump to
  // write bytes raw, the counts of line ends at the end of this test would no longer fit.
  const std::uint8_t data[20] = {0x0A, 0x0D, 0x0A, 0x41};
  // Creation runs inside the same capture as the messages, so that the console text also holds
  // what creation logs and can be compared with the whole file.
  const std::string console = captureConsole([&] {
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    logInfoMsg(handle, "info %d", 1);
    logErrMsg(handle, 0x4020, "err");
    logInfoMsg(handle, "first part\nsecond part");
    logInfoMsg(handle, "a carriage return\r in the middle");
    logDataMsg(handle, data, sizeof data, "data");
  });
  destroyErrorHandler(&handle);
  const std::string content = testsupport::readFile(path);

  // The console gets the characters the library wrote; the file gets the
  // same with each newline stored as CR LF, and no other change.
  ASSERT_EQ(testsupport::splitLines(console).size(), 9u) << console;
  EXPECT_EQ(content, asFileText(console));
  ASSERT_GE(content.size(), 2u);
  EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
  for (std::size_t i = 0; i < content.size(); ++i) {
    // The test for i > 0 comes first because a newline at index 0 has no character before it to
    // look at.
    if (content[i] == '\n') {
      EXPECT_TRUE(i > 0 && content[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  // Nine line ends, and the one carriage return of the message kept as it is.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 9);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\r'), 10);
}

TEST(WindowsSystemErrors, SyserrLineCarriesTheSystemTextWithoutItsLineBreak) {
  TempDir dir;
  const std::string missingFile = dir.file("no-such-file.txt");
  const std::string missingFolder = dir.file("no-such-folder\\file.txt");
  struct Case {
    const char* name;
    DWORD expectedError;
    std::function<void()> fail;  // leaves expectedError as the last error
  };
  const auto openFails = [](const std::string& path) {
    return [path] {
      const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    };
  };
  const Case cases[] = {
      {"missing file", ERROR_FILE_NOT_FOUND, openFails(missingFile)},
      {"missing folder", ERROR_PATH_NOT_FOUND, openFails(missingFolder)},
      {"access denied", ERROR_ACCESS_DENIED, [] { ::SetLastError(ERROR_ACCESS_DENIED); }},
  };
  for (const Case& c : cases) {
    const std::string systemText = testsupport::osErrorText(static_cast<int>(c.expectedError));
    // FormatMessageA's system texts end with their own CR LF, which the
    // line leaves out: its own line end follows.
    ASSERT_GE(systemText.size(), 3u) << c.name;
    ASSERT_EQ(systemText.substr(systemText.size() - 2), "\r\n") << c.name;
    const std::string shown = systemText.substr(0, systemText.size() - 2);

    const std::string path = dir.file(std::string("syserr-") + c.name + ".log");
    ErrorHandlerConfig config = makeConfig(1, true, &path);
    ErrorHandler* handle = nullptr;
    captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
    DWORD errorSeen = 0;
    DWORD errorAfter = 0;
    const std::string console = captureConsole([&] {
      c.fail();
      errorSeen = ::GetLastError();
      logSysErrMsg(handle, "cannot open %s", "it");
      errorAfter = ::GetLastError();
    });
    destroyErrorHandler(&handle);
    ASSERT_EQ(errorSeen, c.expectedError) << c.name;

    const std::string message =
        "ERR cannot open it - syserr: (" + std::to_string(c.expectedError) + ") " + shown + "\n";
    EXPECT_EQ(afterPrefix(console), message) << c.name;
    const std::string file = testsupport::readFile(path);
    EXPECT_EQ(afterPrefix(file.substr(file.find("\r\n") + 2)), asFileText(message)) << c.name;
    // The caller can still inspect the error it logged.
    EXPECT_EQ(errorAfter, c.expectedError) << c.name;
  }
}

TEST(WindowsSystemErrors, AnErrorWithoutSystemTextEndsWithItsNumber) {
  // Bit 29 marks an application's own error codes, for which the system has
  // no text.
  const int error = 0x20001234;
  // A precondition: if the system had a text for this number, the expected line below would be
  // wrong.
  ASSERT_EQ(testsupport::osErrorText(error), "");
  ErrorHandlerConfig config = makeConfig(1, true, nullptr);
  ErrorHandler* handle = nullptr;
  captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  const std::string console = captureConsole([&] {
    testsupport::setOsError(error);
    logSysErrMsg(handle, "custom");
  });
  destroyErrorHandler(&handle);
  // 0x20001234 is 536870912 + 4660 = 536875572. The space after the bracket is written even though
  // no text follows it.
  EXPECT_EQ(afterPrefix(console), "ERR custom - syserr: (536875572) \n");
}

TEST(WindowsSystemErrors, ErrorsFrom0x80000000OnArePrintedSigned) {
  struct Case {
    DWORD error;
    const char* printed;
  };
  ErrorHandlerConfig config = makeConfig(1, true, nullptr);
  ErrorHandler* handle = nullptr;
  captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  for (const Case& c : {Case{0x80000000u, "-2147483648"}, Case{0x8007000Eu, "-2147024882"},
                        Case{0xFFFFFFFFu, "-1"}}) {
    const std::string console = captureConsole([&] {
      ::SetLastError(c.error);
      logSysErrMsg(handle, "signed");
    });
    std::string shown = testsupport::osErrorText(static_cast<int>(c.error));
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    EXPECT_EQ(afterPrefix(console),
              std::string("ERR signed - syserr: (") + c.printed + ") " + shown + "\n");
  }
  destroyErrorHandler(&handle);
}

TEST(WindowsCreate, AnUnopenableLogFilePrintsTheWindowsErrorAndFails) {
  TempDir dir;
  const std::string folder = dir.file("a-folder");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  struct Case {
    std::string path;
    int error;
  };
  // Three ways for an open to fail: the parent folder doesn't exist, the path is itself a folder,
  // and the name contains '|', which Windows doesn't allow in file names.
  const Case cases[] = {
      {dir.file("missing\\sub.log"), ERROR_PATH_NOT_FOUND},
      {folder, ERROR_ACCESS_DENIED},
      {dir.file("bad|name.log"), ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    // The failure has to be printed with console output switched off as well, because without a
    // handle there is no log to tell of it.
    for (const bool onConsole : {false, true}) {
      ErrorHandlerConfig config = makeConfig(1, onConsole, &c.path);
      // A recognisable non-null value that is only compared, never followed. It shows that a
      // failed creation leaves the caller's pointer as it was; starting from null couldn't tell
      // that from a pointer reset to null.
      ErrorHandler* const untouched = reinterpret_cast<ErrorHandler*>(&config);
      ErrorHandler* handle = untouched;
      StatusCode status = 0;
      const std::string console =
          captureConsole([&] { status = createErrorHandler(&handle, &config); });
      EXPECT_EQ(status, kSystemError) << c.path;
      EXPECT_EQ(handle, untouched) << c.path;
      EXPECT_EQ(console, "createErrorHandler failed - (" + std::to_string(c.error) + ")\n")
          << c.path << " console " << onConsole;
    }
  }
  // The failed open must not have created the missing parent folder either.
  EXPECT_FALSE(testsupport::fileExists(dir.file("missing")));
}

TEST(WindowsLogFile, AFileHeldWithoutSharingFailsCreationAndLosesLinesUntilReleased) {
  TempDir dir;
  const std::string path = dir.file("held.log");
  // A share mode of 0 makes other opens fail with a sharing violation until the handle is closed.
  // OPEN_ALWAYS serves both uses below: the first call creates the file, the second opens the
  // existing one.
  const auto holdExclusively = [&] {
    return ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  };
  ErrorHandlerConfig config = makeConfig(2, true, &path, "HELD");
  ErrorHandler* handle = nullptr;

  HANDLE holder = holdExclusively();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string console =
      captureConsole([&] { EXPECT_EQ(createErrorHandler(&handle, &config), kSystemError); });
  // 32 is ERROR_SHARING_VIOLATION.
  EXPECT_EQ(console, "createErrorHandler failed - (32)\n");
  EXPECT_EQ(handle, nullptr);
  ::CloseHandle(holder);

  captureConsole([&] { ASSERT_EQ(createErrorHandler(&handle, &config), 0u); });
  // This can succeed only because the live handler doesn't keep the log file open between lines;
  // otherwise the exclusive open would itself be refused.
  holder = holdExclusively();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The call still returns 0: the line reaches the console, and its loss from the file isn't
  // reported to the caller.
  console = captureConsole([&] { EXPECT_EQ(logInfoMsg(handle, "while held"), 0u); });
  ::CloseHandle(holder);
  // The same handle writes to the file again once it is released, without being created anew.
  captureConsole([&] { EXPECT_EQ(logInfoMsg(handle, "after release"), 0u); });
  destroyErrorHandler(&handle);

  EXPECT_EQ(testsupport::messageTexts(console), std::vector<std::string>{"while held"});
  EXPECT_EQ(testsupport::messageTexts(testsupport::readFile(path)),
            (std::vector<std::string>{"Error Log started", "after release"}));
}

TEST(WindowsLogFile, NoLineIsTornWhileAnotherProcessRenamesAndDeletesTheFile) {
  constexpr int kProcesses = 3;
  constexpr int kThreads = 2;
  constexpr int kLines = 1500;
  TempDir dir;
  const std::string path = dir.file("moving.log");

  std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
  // The writers are named W0 to W2, and each runs two threads of 1500 lines.
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"writers", path, "W" + std::to_string(p), std::to_string(kThreads),
                                 std::to_string(kLines)},
        ""));
  }

  // This process takes the file away whenever it exists until the writers
  // are done, in turn renaming it (the renamed file is kept and checked) and
  // deleting it, both while writers may have it open.
  std::atomic<bool> writersDone{false};
  std::vector<std::string> kept;
  // kept and deletes need no lock: only the mover thread touches them until it is joined, and only
  // this thread does afterwards.
  int deletes = 0;
  const auto renameAway = [&] {
    // The number in the name grows only after a successful rename, so a failed one tries the same
    // name again. With flags of 0 an existing target would not be replaced.
    const std::string target = dir.file("kept-" + std::to_string(kept.size()) + ".log");
    if (::MoveFileExA(path.c_str(), target.c_str(), 0)) kept.push_back(target);
  };
  std::thread mover([&] {
    // Sleep stands in the loop's step so that the continue for an absent file waits too, instead
    // of spinning.
    for (bool renameNext = true; !writersDone.load(); ::Sleep(2)) {
      if (!testsupport::fileExists(path)) continue;
      if (renameNext) {
        renameAway();
      } else if (::DeleteFileA(path.c_str())) {
        ++deletes;
      }
      // The turn passes on even when the rename or delete failed, but not when there was no file
      // to act on.
      renameNext = !renameNext;
    }
  });
  // A failed ASSERT would leave the test with the mover still running, and destroying an unjoined
  // std::thread ends the whole program; EXPECT lets the flag and the join follow.
  for (auto& child : children) EXPECT_EQ(child->wait(), 0);
  writersDone = true;
  mover.join();
  // Once more after the writers, so a rename is always checked.
  if (testsupport::fileExists(path)) renameAway();
  // Without a kept file the checks below would have nothing to look at and pass.
  EXPECT_FALSE(kept.empty()) << deletes << " deletes";

  // Lines may be lost with a deleted file, but every line that survives is
  // whole, and none is written twice or out of its writer's order.
  const std::regex body(R"(^(W\d) t(\d+) n(\d+) \.{48}$)");
  // Shared by all kept files, so a line that turns up in two of them counts as written twice.
  std::set<std::tuple<std::string, int, int>> seen;
  std::size_t lines = 0;
  for (const std::string& file : kept) {
    const std::string content = testsupport::readFile(file);
    // An empty file has no last two characters, and substr would throw.
    if (content.empty()) continue;
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n") << file << ": last line torn";
    // Order is checked within each file alone, so this map starts afresh for each.
    std::map<std::pair<std::string, int>, int> lastInFile;
    for (std::string line : testsupport::splitLines(content)) {
      // Splitting leaves the CR of each CR LF at the end of the line; it is required, then removed
      // before parsing.
      ASSERT_TRUE(!line.empty() && line.back() == '\r') << file << ": torn line " << line;
      line.pop_back();
      const testsupport::ParsedLine parsed = testsupport::parseLine(line);
      ASSERT_TRUE(parsed.matched) << file << ": torn line " << line;
      // Start lines carry no writer, thread or number to check.
      if (parsed.text == "Error Log started") continue;
      std::smatch match;
      // The writer named in the text must also be the name in the prefix, which exposes a line
      // pieced together from two processes.
      ASSERT_TRUE(std::regex_match(parsed.text, match, body) && match[1] == parsed.name)
          << file << ": torn line " << line;
      const std::string writer = match[1];
      const int thread = std::stoi(match[2]);
      const int number = std::stoi(match[3]);
      EXPECT_TRUE(seen.emplace(writer, thread, number).second) << "written twice: " << line;
      auto last = lastInFile.emplace(std::make_pair(writer, thread), -1).first;
      EXPECT_GT(number, last->second) << file << ": out of order: " << line;
      last->second = number;
      ++lines;
    }
  }
  EXPECT_GT(lines, 0u);
  // At most 3 * 2 * 1500 = 9000 lines can survive.
  EXPECT_LE(lines, static_cast<std::size_t>(kProcesses * kThreads * kLines));
}
