// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The C++ layer of errorlog.hpp over the shared library, built as C++17 and
// as C++20: ownership, both ways of reporting a failed creation, the error
// category, and messages written as text, never as formats.
#include "errorlog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "errorlog_testing.h"
#include "test_support.h"

namespace {

using errorlog::Handler;
using errorlog::Level;
using errorlog::Settings;
using errorlog::Status;
using testsupport::TempDir;

// A copy would leave two Handlers owning one handle, each destroying it. These three asserts are
// checked while compiling, so a broken promise stops the build before a test runs.
static_assert(!std::is_copy_constructible_v<Handler> && !std::is_copy_assignable_v<Handler>);
static_assert(std::is_nothrow_move_constructible_v<Handler> &&
              std::is_nothrow_move_assignable_v<Handler>);
// Being a condition enum makes `code == Status::x` compare an error_code with an error_condition.
// Were Status an error code enum as well, that comparison would be ambiguous and the tests below
// would not compile.
static_assert(std::is_error_condition_enum_v<Status> && !std::is_error_code_enum_v<Status>);

// The default level, data, lets every message kind through, so a text absent from the file was
// refused rather than filtered.
Settings fileSettings(const std::string& path, Level level = Level::data) {
  Settings settings;
  settings.name = "CXX";
  settings.filePath = path;
  settings.level = level;
  return settings;
}

// The texts of the lines in the file at path, the start line left out.
std::vector<std::string> textsAfterStart(const std::string& path) {
  // Reports through EXPECT because the ASSERT macros need a function returning void. A file
  // without lines therefore records a failure and gives an empty vector. Only the first start line
  // is removed; a second handle on the same file leaves its own in the result.
  std::vector<std::string> texts = testsupport::messageTexts(testsupport::readFile(path));
  EXPECT_FALSE(texts.empty());
  if (!texts.empty()) {
    EXPECT_EQ(texts.front(), "Error Log started");
    texts.erase(texts.begin());
  }
  return texts;
}

TEST(StatusCategory, EveryCodeKeepsItsValueAndCatalogueText) {
  // The last two codes have the top bit set, while error_code holds an int: 0x80000005 is kept as
  // -2147483643 and must come back unchanged through the cast.
  const StatusCode codes[] = {0x0000,     0x0402,     0x0002,     0x4020,
                              0x45845e02, 0x7fffffff, 0x80000005, 0xffffffff};
  for (const StatusCode code : codes) {
    SCOPED_TRACE(code);
    const std::error_code ec = errorlog::make_error_code(code);
    EXPECT_STREQ(ec.category().name(), "errorlog");
    // Standard categories are equal only when they are the same object, so the address is what
    // counts; a second instance would make equal codes compare unequal.
    EXPECT_EQ(&ec.category(), &errorlog::status_category());
    EXPECT_EQ(static_cast<StatusCode>(ec.value()), code);
    EXPECT_EQ(ec.message(), getErrorDescription(code));
    EXPECT_EQ(static_cast<bool>(ec), code != 0);
  }
}

TEST(StatusCategory, NamedStatusesAreTheLibrarysCodes) {
  const std::pair<Status, StatusCode> named[] = {
      {Status::ok, ERRORLOG_OK},
      {Status::outOfMemory, ERRORLOG_OUT_OF_MEMORY},
      {Status::operationFailed, ERRORLOG_OPERATION_FAILED},
      {Status::bufferTooSmall, ERRORLOG_BUFFER_TOO_SMALL},
      {Status::notImplemented, ERRORLOG_NOT_IMPLEMENTED},
      {Status::pathTooLong, ERRORLOG_PATH_TOO_LONG},
      {Status::invalidParameter, ERRORLOG_INVALID_PARAMETER},
  };
  for (const auto& [status, code] : named) {
    SCOPED_TRACE(code);
    EXPECT_EQ(static_cast<StatusCode>(status), code);
    EXPECT_EQ(errorlog::make_error_code(status), errorlog::make_error_code(code));
    EXPECT_EQ(errorlog::make_error_condition(status), errorlog::make_error_condition(code));
    EXPECT_TRUE(errorlog::make_error_code(code) == status);
    // The neighbouring number must not match: a comparison that took any failure for any status
    // would pass the line above but fail here.
    EXPECT_FALSE(errorlog::make_error_code(code + 1) == status);
  }
  // The category tells equal numbers apart.
  EXPECT_NE(std::error_code(0x0402, std::generic_category()), Status::invalidParameter);
}

// Each message kind writes its text as it stands: '%' and conversions are
// not interpreted, a view ends where it ends, an over-long text is cut.
TEST(HandlerMessages, TextIsWrittenAsItStands) {
  const std::string manyPercents(400, '%');
  const std::uint8_t bytes[] = {0x01, 0x25, 0x73};
  // One row for each call: what is written through a fresh Handler, and the lines the file must
  // then hold after the start line.
  struct Case {
    const char* what;
    std::function<std::error_code(const Handler&)> call;
    std::vector<std::string> texts;
  };
  // The 14-character view stops before a comma, not a NUL, so code that read on to the terminator
  // would write ", more" too. The view with a NUL inside is 5 long, yet its line ends at the NUL.
  // Data given as a null pointer with length 18 still gets its message line, but no dump line.
  const Case cases[] = {
      {"info with conversions",
       [](const Handler& h) { return h.info("100% done %s %n %d %%"); },
       {"100% done %s %n %d %%"}},
      {"view into a longer text",
       [](const Handler& h) { return h.info(std::string_view("array 0 online, more", 14)); },
       {"array 0 online"}},
      {"empty view", [](const Handler& h) { return h.info(std::string_view()); }, {""}},
      {"NUL inside the text",
       [](const Handler& h) { return h.info(std::string_view("ab\0cd", 5)); },
       {"ab"}},
      {"error",
       [](const Handler& h) { return h.error(0x45845e02, "create %s failed at 5%"); },
       {"ERR create %s failed at 5% - (0x45845e02) invalid RAID level"}},
      {"data",
       [&](const Handler& h) { return h.data(bytes, sizeof bytes, "dump %x%"); },
       {"dump %x% (DATA length 3)", "<raw> 0000-0002: 01 25 73"}},
      {"data without bytes",
       [](const Handler& h) { return h.data(nullptr, 18, "sense %p"); },
       {"sense %p (DATA length 18)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("cxx.log");
    {
      // The inner block destroys the Handler before the file is read back.
      const Handler log(fileSettings(path));
      EXPECT_EQ(c.call(log), Status::ok);
    }
    EXPECT_EQ(textsAfterStart(path), c.texts);
  }

  TempDir dir;
  const std::string path = dir.file("cut.log");
  {
    const Handler log(fileSettings(path));
    // Used as a printf format, 400 percent signs would shrink to 200, since each pair prints one;
    // the check for more than 200 below tells that apart from a text that was merely cut.
    log.info(manyPercents);
  }
  const std::vector<std::string> texts = textsAfterStart(path);
  ASSERT_EQ(texts.size(), 1u);
  const std::string& cut = texts[0];
  // Also keeps `cut.size() - 3` below from wrapping around. The exact limit is left open: whatever
  // the length, the last three characters must be dots and the rest percent signs.
  ASSERT_GT(cut.size(), 200u);
  EXPECT_EQ(cut, std::string(cut.size() - 3, '%') + "...");
}

// The wrapper must not disturb the thread's last error before the library
// reads it.
TEST(HandlerMessages, SystemErrorReportsTheLastOsError) {
  TempDir dir;
  const std::string path = dir.file("syserr.log");
  {
    const Handler log(fileSettings(path, Level::error));
    // Set after the Handler is made, because creating it may itself change the thread's last
    // error.
    testsupport::setOsError(2);
    EXPECT_EQ(log.systemError("open of %s failed"), Status::ok);
  }
  const std::vector<std::string> texts = textsAfterStart(path);
  ASSERT_EQ(texts.size(), 1u);
  // `rfind` with position 0 tests for a prefix. The system's own wording after "(2) " differs
  // between platforms and is not compared.
  EXPECT_EQ(texts[0].rfind("ERR open of %s failed - syserr: (2) ", 0), 0u) << texts[0];
}

TEST(HandlerMessages, DataLongerThan32BitsIsRefusedUnwritten) {
  // Where size_t has 32 bits, the cast below would itself turn the length into 5 and the refusal
  // could not be tested.
  if (sizeof(std::size_t) <= sizeof(std::uint32_t)) GTEST_SKIP() << "32-bit size_t";
  TempDir dir;
  const std::string path = dir.file("data.log");
  {
    const Handler log(fileSettings(path));
    // Cut to 32 bits, this length would read 5.
    const std::uint64_t length = (std::uint64_t{1} << 32) + 5;
    // The null pointer goes with a length of 4294967301, so the refusal has to come before any
    // byte is read.
    EXPECT_EQ(log.data(nullptr, static_cast<std::size_t>(length), "big"), Status::invalidParameter);
  }
  // An empty result still requires the start line, which shows that the log was working and only
  // the message was refused.
  EXPECT_EQ(textsAfterStart(path), std::vector<std::string>{});
}

// Settings reach the configuration: name, console, file and level.
TEST(HandlerSettings, EachSettingTakesEffect) {
  // `consoleTexts` includes the start line, while `fileTexts` omits it because textsAfterStart
  // takes it off.
  struct Case {
    const char* what;
    std::string name;
    bool console;
    bool file;
    Level level;
    std::vector<std::string> consoleTexts, fileTexts;
    std::string shownName;
  };
  // All rows make the same three calls, so the differences come from the settings alone. The start
  // line appears even at level none. A name is shown with at most eight characters, CONTROLLER as
  // CONTROLL, and an empty one as NONAME.
  const Case cases[] = {
      {"file only, every level",
       "RAIDCTL",
       false,
       true,
       Level::data,
       {},
       {"info", "ERR error - (0x0) no error", "data (DATA length 0)"},
       "RAIDCTL"},
      {"console only, errors",
       "RAIDCTL",
       true,
       false,
       Level::error,
       {"Error Log started", "ERR error - (0x0) no error"},
       {},
       "RAIDCTL"},
      {"both, information",
       "CONTROLLER",
       true,
       true,
       Level::info,
       {"Error Log started", "info", "ERR error - (0x0) no error"},
       {"info", "ERR error - (0x0) no error"},
       "CONTROLL"},
      {"no name, level none", "", false, true, Level::none, {}, {}, "NONAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Settings settings;
    settings.name = c.name;
    settings.console = c.console;
    settings.filePath = c.file ? dir.file("settings.log") : "";
    settings.level = c.level;
    // The Handler lives wholly inside the capture, so its start line is caught and it is gone
    // before the file is read.
    const std::string console = testsupport::captureConsole([&] {
      const Handler log(settings);
      log.info("info");
      log.error(0, "error");
      log.data(nullptr, 0, "data");
    });
    EXPECT_EQ(testsupport::messageTexts(console), c.consoleTexts);
    if (c.file) {
      EXPECT_EQ(textsAfterStart(settings.filePath), c.fileTexts);
      const std::vector<std::string> lines = testsupport::fileLines(settings.filePath);
      // Guards `lines[0]`; on failure it leaves the whole test, so later rows do not run.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(testsupport::parseLine(lines[0]).name, c.shownName);
    }
  }
}

// A failed creation throws std::system_error from one form and sets the
// code in the other, leaving the Handler empty; both give the same code.
TEST(HandlerCreation, FailureThrowsOrSetsTheCode) {
  TempDir dir;
  const std::string written = dir.file("written.log");
  struct Case {
    const char* what;
    Settings settings;
    Status expected;
  };
  Settings nulInPath = fileSettings(written);
  // The NUL is added as a one-character string because a literal starting with it would append
  // nothing. Read up to the NUL, the path names written.log; read in full, its ".." leads to
  // other.log.
  nulInPath.filePath += std::string(1, '\0') + "/../other.log";
  Settings nulInName = fileSettings(dir.file("named.log"));
  // The length 8 is needed to carry the NUL and the three letters after it; without it the name
  // would be just "RAID".
  nulInName.name = std::string("RAID\0CTL", 8);
  const Case cases[] = {
      {"path too long", fileSettings(dir.file(std::string(300, 'p'))), Status::pathTooLong},
      {"folder missing", fileSettings(dir.file("missing/x.log")), Status::operationFailed},
      {"NUL in the path", nulInPath, Status::invalidParameter},
      {"NUL in the name", nulInName, Status::invalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::captureConsole([&] {
      std::error_code failure;
      const Handler log(c.settings, failure);
      EXPECT_EQ(failure, c.expected);
      EXPECT_FALSE(log);
      EXPECT_EQ(log.get(), nullptr);
      // An empty Handler answers a message with a status instead of passing over it silently or
      // crashing.
      EXPECT_EQ(log.info("x"), Status::invalidParameter);

      try {
        const Handler thrown(c.settings);
        // Reached only if the constructor returned, which would otherwise let the case pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), c.expected);
      }
    });
  }
  // Neither the file before the NUL nor the one named after it was made.
  EXPECT_FALSE(testsupport::fileExists(written));
  EXPECT_FALSE(testsupport::fileExists(dir.file("other.log")));
  // The path here was good, so a bad name has to be refused before the file is created.
  EXPECT_FALSE(testsupport::fileExists(dir.file("named.log")));

  // Success clears a code left from before.
  std::error_code failure = errorlog::make_error_code(Status::invalidParameter);
  const Handler log(fileSettings(dir.file("fine.log")), failure);
  EXPECT_FALSE(failure);
  EXPECT_TRUE(log);
}

TEST(HandlerCreation, FromAConfigInBothForms) {
  TempDir dir;
  const std::string path = dir.file("config.log");
  const std::string tooLong = dir.file(std::string(300, 'p'));
  ErrorHandlerConfig config = testsupport::makeConfig(ERRORLOG_LEVEL_INFO, false, &path, "CFG");
  {
    std::error_code failure;
    const Handler log(config, failure);
    EXPECT_FALSE(failure);
    log.info("one");
    const Handler thrown(config);
    thrown.info("two");
  }
  // Both Handlers are open on the file together. The second one's start line falls between the two
  // messages and stays in the list, which also shows that opening it did not empty the file.
  EXPECT_EQ(textsAfterStart(path), (std::vector<std::string>{"one", "Error Log started", "two"}));

  // The config holds a bare pointer, so `tooLong` is a named string that outlives both creations
  // below.
  config.logFilePath = tooLong.c_str();
  std::error_code failure;
  const Handler log(config, failure);
  EXPECT_EQ(failure, Status::pathTooLong);
  EXPECT_FALSE(log);
  EXPECT_THROW(Handler{config}, std::system_error);
}

// Moving hands the one handle on; the moved-from Handler is empty, and an
// assigned-to Handler destroys its own first (the sanitizer builds catch a
// leak or a double destroy).
TEST(HandlerOwnership, MovesHandTheHandleOn) {
  TempDir dir;
  const std::string first = dir.file("first.log");
  const std::string second = dir.file("second.log");
  Handler a(fileSettings(first));
  // Kept only to compare identity as the handle travels from a to b, c and `empty`; it is never
  // destroyed through this pointer.
  ErrorHandler* const handle = a.get();
  ASSERT_NE(handle, nullptr);

  Handler b(std::move(a));
  EXPECT_EQ(b.get(), handle);
  EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_EQ(a.info("lost"), Status::invalidParameter);
  EXPECT_EQ(b.info("via b"), Status::ok);

  Handler c(fileSettings(second));
  // c gives up its handle on second.log here, so "via c" must land in first.log.
  c = std::move(b);
  EXPECT_EQ(c.get(), handle);
  EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move)
  c.info("via c");

  Handler& alias = c;
  // A self-move, made through a reference. An assignment that destroyed its own handle without
  // first checking for this case would lose the one it is meant to keep.
  c = std::move(alias);
  EXPECT_EQ(c.get(), handle);

  Handler empty;
  EXPECT_FALSE(empty);
  empty = std::move(c);
  EXPECT_EQ(empty.get(), handle);
  // Assigning an empty Handler destroys the handle at the end of its journey, before the file is
  // read. "lost" is missing from the expected lines because a was already empty.
  empty = Handler();
  EXPECT_FALSE(empty);
  EXPECT_EQ(textsAfterStart(first), (std::vector<std::string>{"via b", "via c"}));
}

TEST(HandlerOwnership, GetServesThePrintfStyleCalls) {
  TempDir dir;
  const std::string path = dir.file("get.log");
  {
    const Handler log(fileSettings(path));
    // `get` only lends the handle, and log still destroys it. Unlike `info`, this call does
    // interpret its text: "%d drives" with 4 becomes "4 drives".
    EXPECT_EQ(logInfoMsg(log.get(), "%d drives", 4), ERRORLOG_OK);
  }
  EXPECT_EQ(textsAfterStart(path), std::vector<std::string>{"4 drives"});
}

#if __cplusplus >= 202002L
TEST(HandlerSettings, NameTheirFieldsInCxx20) {
  TempDir dir;
  const std::string path = dir.file("designated.log");
  {
    // Designated initializers need Settings to stay an aggregate with name, filePath and level
    // declared in this order; a constructor or a reordering would break this build only. The
    // console field, not named here, keeps its default.
    const Handler log({.name = "DESIG", .filePath = path, .level = Level::info});
    log.info("up");
  }
  EXPECT_EQ(textsAfterStart(path), std::vector<std::string>{"up"});
}
#endif

}  // namespace
