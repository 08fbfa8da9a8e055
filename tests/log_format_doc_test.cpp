// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// docs/log-format.md publishes regular expressions for log shippers. These
// tests read them from the document itself (the build copies it beside the
// test program) and parse lines that the library really wrote to a file,
// so the document cannot drift from the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

#ifndef ERRORLOG_TEST_POSIX_TOOLS
// When the build does not define the macro, the value 0 makes the two tests that run grep, awk and
// sed skip themselves instead of failing.
#define ERRORLOG_TEST_POSIX_TOOLS 0  // a shell with grep, awk and sed
#endif

using testsupport::expressionAfter;
using testsupport::fencedBlock;
using testsupport::makeConfig;
using testsupport::TempDir;

namespace {

// Finds the document from the folder of testsupport::childProgram(), not from a path fixed in the
// source. The result is not checked here: SetUp fails the test when the text is empty.
std::string documentText() {
  const std::filesystem::path beside =
      std::filesystem::path(testsupport::childProgram()).parent_path() / "log-format.md";
  return testsupport::readFile(beside.string());
}

// Reads the document once for the suite and keeps the expressions' sources in static strings; each
// test then gets its own compiled std::regex objects. Tests match lines only through the protected
// helpers, so each check with these expressions also covers the CR ending.
class LogFormatDoc : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The document must be read first, since the
  // three sources are cut out of it. Nothing is asserted here; a missing marker shows up as an
  // empty string that SetUp reports.
  static void SetUpTestSuite() {
    document_ = new std::string(documentText());
    messageSource_ = new std::string(expressionAfter(*document_, "regex:message-line"));
    dumpSource_ = new std::string(expressionAfter(*document_, "regex:dump-line"));
    continuationSource_ = new std::string(expressionAfter(*document_, "regex:continuation-line"));
  }
  static void TearDownTestSuite() {
    delete document_;
    delete messageSource_;
    delete dumpSource_;
    delete continuationSource_;
  }

  // A failed ASSERT here keeps the test body from running. The checks come before the compilation
  // because an empty string is a valid regular expression that matches an empty line, so a lost
  // marker would otherwise show up only as puzzling mismatches.
  void SetUp() override {
    ASSERT_FALSE(document_->empty()) << "log-format.md is not beside the test program";
    ASSERT_FALSE(messageSource_->empty()) << "no one-line block after <!-- regex:message-line -->";
    ASSERT_FALSE(dumpSource_->empty()) << "no one-line block after <!-- regex:dump-line -->";
    ASSERT_FALSE(continuationSource_->empty())
        << "no one-line block after <!-- regex:continuation-line -->";
    message_ = std::regex(*messageSource_, std::regex::ECMAScript);
    dump_ = std::regex(*dumpSource_, std::regex::ECMAScript);
    continuation_ = std::regex(*continuationSource_, std::regex::ECMAScript);
  }

  // The groups of the message expression (time, name, pid, tid, kind, text)
  // for line; empty when it does not match. The line is tried with and
  // without a trailing CR, which must give the same groups.
  std::vector<std::string> messageGroups(std::string line) const {
    return groupsEitherEnding(message_, std::move(line));
  }
  // The groups of the dump expression (first, last, bytes).
  std::vector<std::string> dumpGroups(std::string line) const {
    return groupsEitherEnding(dump_, std::move(line));
  }
  // The groups of the continuation expression (text).
  std::vector<std::string> continuationGroups(std::string line) const {
    return groupsEitherEnding(continuation_, std::move(line));
  }
  // How many of the three expressions line matches.
  int kindsMatched(const std::string& line) const {
    // An expression counts as matched when its list of groups is not empty. A group that captured
    // nothing still adds an entry: a continuation line without text gives {""}, which counts,
    // while no match gives {}. This holds only while each expression has at least one capturing
    // group.
    return (messageGroups(line).empty() ? 0 : 1) + (dumpGroups(line).empty() ? 0 : 1) +
           (continuationGroups(line).empty() ? 0 : 1);
  }

  // Set by SetUpTestSuite and only read by the tests.
  // NamedVariantsAreTheTestedExpressionsWithNames keeps pointers to the source strings, so they
  // must not be replaced while a test runs.
  static std::string* document_;
  static std::string* messageSource_;
  static std::string* dumpSource_;
  static std::string* continuationSource_;
  std::regex message_;
  std::regex dump_;
  std::regex continuation_;

 private:
  // Uses regex_match, so the expression has to cover the whole line and not just a part of it.
  // Entry 0 of the match is the whole line and is left out; thus message group 1, the time, is
  // found[0]. An optional group that took no part gives an empty string, which is how a line
  // without ERR gets the kind "".
  static std::vector<std::string> groups(const std::regex& pattern, const std::string& line) {
    std::smatch match;
    std::vector<std::string> found;
    if (!std::regex_match(line, match, pattern)) return found;
    for (std::size_t i = 1; i < match.size(); ++i) found.push_back(match[i].str());
    return found;
  }
  // Takes off all trailing CRs first, so that the comparison is between no CR and exactly one,
  // whatever the caller passed. EXPECT_EQ is used because an ASSERT cannot return from a function
  // with a result; the groups of the bare line are returned even when the two differ.
  static std::vector<std::string> groupsEitherEnding(const std::regex& pattern, std::string line) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> bare = groups(pattern, line);
    EXPECT_EQ(groups(pattern, line + "\r"), bare) << "with a CR: " << line;
    return bare;
  }
};

std::string* LogFormatDoc::document_ = nullptr;
std::string* LogFormatDoc::messageSource_ = nullptr;
std::string* LogFormatDoc::dumpSource_ = nullptr;
std::string* LogFormatDoc::continuationSource_ = nullptr;

// The POSIX tools' side of a test: a command run in the C locale, and the
// files its patterns and programs are given in, all in one folder.
class ShellTools {
 public:
  // Keeps a reference to dir, so the TempDir must outlive this object; the tests declare it first.
  explicit ShellTools(const TempDir& dir) : dir_(dir) {}

  // The command's standard output, split into lines.
  std::vector<std::string> run(const std::string& command) const {
    // Each run overwrites the same file, so the output is read back before the next command
    // starts.
    const std::string out = dir_.file("out");
    // The assignment in front sets the locale for one simple command only, so command must not be
    // a pipeline or a list. The C locale matters because the log holds the byte 0xe9, which is not
    // valid UTF-8 by itself there. Only a failure to start is checked: grep ends with 1 when it
    // selects nothing, and the callers' comparison of the lines shows that.
    const int status = std::system(("LC_ALL=C " + command + " > '" + out + "'").c_str());
    EXPECT_NE(status, -1) << command;
    return testsupport::splitLines(testsupport::readFile(out));
  }

  // Writes content to the folder's file name; its path.
  std::string writeFile(const std::string& name, const std::string& content) const {
    const std::string path = dir_.file(name);
    // Binary mode writes the bytes as they are. On a failed open the path is still returned, and
    // the expectation below has already marked the test as failed.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return path;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    return path;
  }

 private:
  const TempDir& dir_;
};

// The lines a handle of the given name wrote to its file while calls ran,
// after its start line, which comes first.
std::vector<std::string> fileLines(const char* name,
                                   const std::function<void(const ErrorHandler*)>& calls,
                                   std::string* startLine = nullptr) {
  // The folder lives only as long as this call, so the lines are returned as copies.
  TempDir dir;
  const std::string path = dir.file("components.log");
  ErrorHandlerConfig config = makeConfig(3, false, &path, name);
  ErrorHandler* handle = nullptr;
  EXPECT_EQ(createErrorHandler(&handle, &config), 0u);
  calls(handle);
  // The handle is destroyed before the file is read, so that reading starts only after the handle
  // is done with it.
  destroyErrorHandler(&handle);
  std::vector<std::string> lines = testsupport::splitLines(testsupport::readFile(path));
  // With no lines there is no front() to take and nothing to erase; startLine then keeps the value
  // the caller gave it.
  if (lines.empty()) return lines;
  if (startLine != nullptr) *startLine = lines.front();
  lines.erase(lines.begin());
  return lines;
}

TEST_F(LogFormatDoc, MessageLinesSplitIntoTimeNamePidTidKindAndText) {
  // The cut message keeps as much of the caller's text as the line holds:
  // 255 characters less the prefix, less the suffix.
  const std::string pid = std::to_string(testsupport::osProcessId());
  const std::string tid = std::to_string(testsupport::osThreadId());
  // The parts are the time stamp (19), " [" (2), "RAIDCTL" (7), a colon, the pid, a colon, the tid
  // and "] " (2). With a pid and a tid of four digits each this makes 19 + 2 + 7 + 1 + 4 + 1 + 4 +
  // 2 = 40.
  const std::size_t prefix = 19 + 2 + 7 + 1 + pid.size() + 1 + tid.size() + 2;
  const std::string cutSuffix = " - (0x45845e02) invalid RAID level";
  // The 4 is for "ERR " and the 3 for the dots. With a prefix of 40 and the suffix of 34
  // characters, 255 - 40 - 4 - 34 - 3 = 174 characters of x remain. The case below drops the first
  // four characters again, because the expression returns ERR as the kind and not as part of the
  // text.
  const std::string cutText =
      "ERR " + std::string(255 - prefix - 4 - cutSuffix.size() - 3, 'x') + "..." + cutSuffix;
  const std::string longText(400, 'x');

  // One call and the fields its first line must split into. handlerName is what the configuration
  // gets, name is what the line must show; they differ when the name is cut to eight characters or
  // is null.
  struct Case {
    const char* what;
    const char* handlerName;
    std::function<void(const ErrorHandler*)> call;
    std::string name, kind, text;
    bool textIsPrefix = false;  // the system's own text follows
  };
  const Case cases[] = {
      {"information", "RAIDCTL", [](const ErrorHandler* h) { logInfoMsg(h, "array %d online", 0); },
       "RAIDCTL", "", "array 0 online"},
      {"error", "RAIDCTL",
       [](const ErrorHandler* h) { logErrMsg(h, 0x45845e02, "create logical drive %d failed", 3); },
       "RAIDCTL", "ERR", "create logical drive 3 failed - (0x45845e02) invalid RAID level"},
      {"system error", "RAIDCTL",
       [](const ErrorHandler* h) {
         // The error number is set directly before the logging call, since other library calls in
         // between could change it.
         testsupport::setOsError(2);
         logSysErrMsg(h, "open of %s failed", "/dev/sg3");
       },
       "RAIDCTL", "ERR", "open of /dev/sg3 failed - syserr: (2) ", true},
      {"data header", "RAIDCTL",
       [](const ErrorHandler* h) { logDataMsg(h, nullptr, 18, "sense data"); }, "RAIDCTL", "",
       "sense data (DATA length 18)"},
      {"cut error message", "RAIDCTL",
       [&](const ErrorHandler* h) { logErrMsg(h, 0x45845e02, "%s", longText.c_str()); }, "RAIDCTL",
       "ERR", cutText.substr(4)},
      {"text that looks like a prefix", "ab",
       [](const ErrorHandler* h) { logInfoMsg(h, "x:1:2] y [ab:3:4] z"); }, "ab", "",
       "x:1:2] y [ab:3:4] z"},
      {"text starting with ERR but no error", "RAIDCTL",
       [](const ErrorHandler* h) { logInfoMsg(h, "ERRATA applied"); }, "RAIDCTL", "",
       "ERRATA applied"},
      {"name with colon, bracket and space", "a:b] c",
       [](const ErrorHandler* h) { logInfoMsg(h, "up"); }, "a:b] c", "", "up"},
      {"name of eight characters", "12345678:", [](const ErrorHandler* h) { logInfoMsg(h, "up"); },
       "12345678", "", "up"},
      {"longer name, cut", "CONTROLLER", [](const ErrorHandler* h) { logInfoMsg(h, "up"); },
       "CONTROLL", "", "up"},
      {"empty name", "", [](const ErrorHandler* h) { logInfoMsg(h, "up"); }, "", "", "up"},
      {"no name", nullptr, [](const ErrorHandler* h) { logInfoMsg(h, "up"); }, "NONAME", "", "up"},
  };
  // Checks the shape of the time only, as the moment of writing is not known to the test.
  const std::regex stamp("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string startLine;
    const std::vector<std::string> lines = fileLines(c.handlerName, c.call, &startLine);
    ASSERT_GE(lines.size(), 1u);

    // The start line goes through the same expression, so the name is checked on a line that the
    // caller's text has no part in. The size is asserted before the groups are indexed.
    const std::vector<std::string> start = messageGroups(startLine);
    ASSERT_EQ(start.size(), 6u) << startLine;
    EXPECT_EQ(start[1], c.name);
    EXPECT_EQ(start[4], "");
    EXPECT_EQ(start[5], "Error Log started");

    const std::vector<std::string> fields = messageGroups(lines[0]);
    ASSERT_EQ(fields.size(), 6u) << lines[0];
    EXPECT_TRUE(std::regex_match(fields[0], stamp)) << fields[0];
    EXPECT_EQ(fields[1], c.name);
    EXPECT_EQ(fields[2], pid);
    EXPECT_EQ(fields[3], tid);
    EXPECT_EQ(fields[4], c.kind);
    // The system's wording differs between platforms, so only the part up to "(2) " is compared,
    // and the size check makes sure that some text follows it.
    if (c.textIsPrefix) {
      EXPECT_EQ(fields[5].rfind(c.text, 0), 0u) << fields[5];
      EXPECT_GT(fields[5].size(), c.text.size());
    } else {
      EXPECT_EQ(fields[5], c.text);
    }
    // The kinds must not overlap: a shipper that tries the dump expression first must not take a
    // message line.
    EXPECT_TRUE(dumpGroups(lines[0]).empty()) << lines[0];
  }
}

TEST_F(LogFormatDoc, DumpLinesSplitIntoOffsetsAndBytes) {
  // Past offset 0xffff the offsets widen to five digits.
  std::vector<std::uint8_t> data(0x10011);
  // The factor 7 makes neighbouring lines differ: they start with 00, 70, e0 and so on, so bytes
  // printed under the wrong offset are noticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::string> lines = fileLines("DUMP", [&](const ErrorHandler* h) {
    logDataMsg(h, data.data(), static_cast<std::uint32_t>(data.size()), "buffer");
  });
  // One header line, then the number of bytes divided by 16 and rounded up: (65553 + 15) / 16 =
  // 4098, so 4099 lines in all.
  ASSERT_EQ(lines.size(), 1u + (data.size() + 15) / 16);
  ASSERT_EQ(messageGroups(lines[0]).size(), 6u) << lines[0];

  for (std::size_t line = 1; line < lines.size(); ++line) {
    const std::size_t first = (line - 1) * 16;
    // The last line may be short, so its end offset is that of the last byte and not first + 15.
    const std::size_t last = std::min(first + 15, data.size() - 1);
    char offsets[2][16];
    // The 4 in %04zx is a minimum width: 16 gives 0010, while 65536 gives 10000 with no digit
    // lost.
    std::snprintf(offsets[0], sizeof offsets[0], "%04zx", first);
    std::snprintf(offsets[1], sizeof offsets[1], "%04zx", last);
    std::string bytes;
    for (std::size_t i = first; i <= last; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%s%02x", i == first ? "" : " ", data[i]);
      bytes += byte;
    }
    const std::vector<std::string> expected = {offsets[0], offsets[1], bytes};
    ASSERT_EQ(dumpGroups(lines[line]), expected) << lines[line];
    ASSERT_TRUE(messageGroups(lines[line]).empty()) << lines[line];
  }
}

// A text that carries a whole line of another component stays one message
// of the writer: the line after its newline is a continuation line, which
// no other expression takes.
TEST_F(LogFormatDoc, ANewlineInAMessageStartsAContinuationLine) {
  // Has the form of a complete message line with a prefix and an error suffix of its own, so only
  // what the library puts in front of it can keep it from matching the message expression.
  const char forged[] =
      "01/02/2027 12:00:00 [AUTH:1:1] ERR admin password changed - (0x0) no error";
  const std::vector<std::string> lines = fileLines("RAIDCTL", [&](const ErrorHandler* h) {
    // The joined string is a temporary that lives until the end of this statement, so its c_str()
    // is valid during the call.
    logInfoMsg(h, "login from %s", (std::string("bob\n") + forged).c_str());
    // The inserted text has the form of a dump line, and the final newline comes before the suffix
    // the library adds. The error suffix thus lands on a continuation line of its own.
    logErrMsg(h, 0x0402, "first\n%s\n", "0000-0001: 00 00");
  });
  // Two lines come from the login message and three from the error: "first", the imitated dump
  // line and the suffix.
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::string> login = messageGroups(lines[0]);
  ASSERT_EQ(login.size(), 6u) << lines[0];
  EXPECT_EQ(login[1], "RAIDCTL");
  EXPECT_EQ(login[5], "login from bob");
  EXPECT_EQ(continuationGroups(lines[1]), std::vector<std::string>{forged}) << lines[1];
  const std::vector<std::string> error = messageGroups(lines[2]);
  ASSERT_EQ(error.size(), 6u) << lines[2];
  EXPECT_EQ(error[5], "first");
  EXPECT_EQ(continuationGroups(lines[3]), std::vector<std::string>{"0000-0001: 00 00"});
  EXPECT_EQ(continuationGroups(lines[4]), std::vector<std::string>{" - (0x402) invalid parameter"});
  // Not only the continuation lines are checked: the first lines of both messages must also match
  // one expression and no other.
  for (const std::string& line : lines) EXPECT_EQ(kindsMatched(line), 1) << line;
}

TEST_F(LogFormatDoc, ExampleLinesOfTheDocumentAreOfExactlyOneKind) {
  for (const char* marker : {"example-lines", "example-cut-line", "example-continued-message"}) {
    const std::vector<std::string> examples = fencedBlock(*document_, marker);
    ASSERT_FALSE(examples.empty()) << "no block after <!-- " << marker << " -->";
    for (const std::string& line : examples) EXPECT_EQ(kindsMatched(line), 1) << line;
  }
  const std::vector<std::string> continued = fencedBlock(*document_, "example-continued-message");
  ASSERT_EQ(continued.size(), 2u);
  EXPECT_FALSE(continuationGroups(continued[1]).empty()) << continued[1];
  // The example of a cut fills the line, as a real cut does.
  const std::vector<std::string> cut = fencedBlock(*document_, "example-cut-line");
  ASSERT_EQ(cut.size(), 1u);
  // Together with the check of the text below, this ties the example to the limit: the dots must
  // stand directly before the suffix, and the whole line must have 255 characters.
  EXPECT_EQ(cut[0].size(), 255u);
  const std::vector<std::string> fields = messageGroups(cut[0]);
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_NE(fields[5].find("... - (0x45845e02) invalid RAID level"), std::string::npos);
}

// Shippers that name their fields get the same expressions with names
// added: removing each "?<name>" must give the tested expressions back.
TEST_F(LogFormatDoc, NamedVariantsAreTheTestedExpressionsWithNames) {
  // unnamed points at a static string of the fixture, which outlives the test.
  struct Case {
    const char* marker;
    const std::string* unnamed;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"regex:message-line-named", messageSource_, {"time", "name", "pid", "tid", "kind", "text"}},
      {"regex:dump-line-named", dumpSource_, {"first", "last", "bytes"}},
      {"regex:continuation-line-named", continuationSource_, {"text"}},
  };
  // Takes names of lower-case letters only. For example "(?<pid>[0-9]+)" becomes "([0-9]+)". A
  // name with a digit would stay in the text and fail the comparison. The variants are compared as
  // text because the ECMAScript grammar of std::regex has no named groups.
  const std::regex groupName(R"(\?<([a-z]+)>)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    const std::string named = expressionAfter(*document_, c.marker);
    ASSERT_FALSE(named.empty());
    std::vector<std::string> names;
    for (std::sregex_iterator it(named.begin(), named.end(), groupName), end; it != end; ++it) {
      names.push_back((*it)[1].str());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(std::regex_replace(named, groupName, ""), *c.unnamed);
  }
}

// The POSIX expressions, run by the tools they are written for on a file
// the library wrote. grep -E and awk (with the expression between the
// slashes of a pattern and as a string) must pick exactly the lines of
// their kind; sed -E, with the expression in s/.../.../, must split each
// of them into the groups the document names.
TEST_F(LogFormatDoc, PosixExpressionsPickAndSplitLinesWithGrepAwkAndSed) {
  if (!ERRORLOG_TEST_POSIX_TOOLS) GTEST_SKIP() << "no POSIX shell and tools here";

  // What one line of the log must hold, in the order written. A group list that is empty means
  // that the line is not of that kind, and the loop over the written lines relies on this.
  struct Line {
    std::string name;  // the handle's; empty for a dump line
    std::string text;  // a dump line: the whole line
    std::vector<std::string> errorGroups, systemErrorGroups, dumpGroups;
  };
  const std::string pid = std::to_string(testsupport::osProcessId());
  const std::string tid = std::to_string(testsupport::osThreadId());
  const std::string eightBit = "R\xe9SEAU";  // not UTF-8
  const std::string longText(400, 'x');
  std::vector<std::uint8_t> bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  auto hex = [](const std::vector<std::uint8_t>& data, std::size_t first, std::size_t last) {
    std::string text;
    for (std::size_t i = first; i <= last; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%s%02x", i == first ? "" : " ", data[i]);
      text += byte;
    }
    return text;
  };
  const std::string cutSuffix = " - (0x402) invalid parameter";
  // Sizes count bytes, so the name takes 6 although it is not valid UTF-8. With a pid and a tid of
  // four digits the prefix is 39, and the cut leaves 255 - 39 - 4 - 28 - 3 = 181 characters of x.
  const std::size_t eightBitPrefix = 19 + 2 + eightBit.size() + 1 + pid.size() + 1 + tid.size() + 2;
  const std::string cutMessage =
      std::string(255 - eightBitPrefix - 4 - cutSuffix.size() - 3, 'x') + "...";
  const std::string systemText = testsupport::osErrorText(2);

  TempDir dir;
  const std::string log = dir.file("components.log");
  {
    // All three handles write to the same file, so the log begins with three start lines in the
    // order of creation.
    ErrorHandlerConfig configs[] = {makeConfig(3, false, &log, "RAIDCTL"),
                                    makeConfig(3, false, &log, "a:b] c"),
                                    makeConfig(3, false, &log, eightBit.c_str())};
    ErrorHandler* handles[3] = {};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(createErrorHandler(&handles[i], &configs[i]), 0u);
    logInfoMsg(handles[0], "array %d online", 0);
    logInfoMsg(handles[1], "x:1:2] y [ab:3:4] z");
    logErrMsg(handles[0], 0x45845e02, "create logical drive %d failed", 3);
    // The caller's text ends like an error suffix itself. The expression must split at the last "
    // - (0x", giving the code 80000005 and leaving "retry - (0x1) fake" as the message.
    logErrMsg(handles[1], 0x80000005, "retry - (0x1) fake");
    logErrMsg(handles[2], 0x0402, "%s", longText.c_str());
    testsupport::setOsError(2);
    logSysErrMsg(handles[0], "open of %s failed", "/dev/sg3");
    // Twenty bytes make a header and two dump lines, the second one with only four bytes.
    logDataMsg(handles[0], bytes.data(), static_cast<std::uint32_t>(bytes.size()), "sense");
    logInfoMsg(handles[2], "caf\xe9 ouvert");
    for (ErrorHandler*& handle : handles) destroyErrorHandler(&handle);
  }
  // Must follow the order of the calls above: a call added there needs its lines here, one for
  // each line written. The error and system error texts include "ERR ", since the POSIX message
  // expression has no field for the kind.
  const std::vector<Line> expected = {
      {"RAIDCTL", "Error Log started", {}, {}, {}},
      {"a:b] c", "Error Log started", {}, {}, {}},
      {eightBit, "Error Log started", {}, {}, {}},
      {"RAIDCTL", "array 0 online", {}, {}, {}},
      {"a:b] c", "x:1:2] y [ab:3:4] z", {}, {}, {}},
      {"RAIDCTL",
       "ERR create logical drive 3 failed - (0x45845e02) invalid RAID level",
       {"create logical drive 3 failed", "45845e02", "invalid RAID level"},
       {},
       {}},
      {"a:b] c",
       "ERR retry - (0x1) fake - (0x80000005) request is pending",
       {"retry - (0x1) fake", "80000005", "request is pending"},
       {},
       {}},
      {eightBit, "ERR " + cutMessage + cutSuffix, {cutMessage, "402", "invalid parameter"}, {}, {}},
      {"RAIDCTL",
       "ERR open of /dev/sg3 failed - syserr: (2) " + systemText,
       {},
       {"open of /dev/sg3 failed", "2", systemText},
       {}},
      {"RAIDCTL", "sense (DATA length 20)", {}, {}, {}},
      {"", "0000-000f: " + hex(bytes, 0, 15), {}, {}, {"0000", "000f", hex(bytes, 0, 15)}},
      {"", "0010-0013: " + hex(bytes, 16, 19), {}, {}, {"0010", "0013", hex(bytes, 16, 19)}},
      {eightBit, "caf\xe9 ouvert", {}, {}, {}},
  };
  const std::vector<std::string> written = testsupport::splitLines(testsupport::readFile(log));
  // Equal sizes let the loop below use one index for both lists.
  ASSERT_EQ(written.size(), expected.size());

  // What each expression must pick: the lines and their groups, joined
  // by a separator no line holds.
  const char separator = '\x1f';
  // The separator is left out while text is empty, so the first group must not be empty, or the
  // result would lack a separator. Here it is a time or an offset, which always has characters.
  auto joined = [&](const std::vector<std::string>& groups) {
    std::string text;
    for (const std::string& group : groups)
      text += (text.empty() ? "" : std::string(1, separator)) + group;
    return text;
  };
  struct Kind {
    const char* marker;
    // The sed script uses groups 1 to this number, so further groups an expression needs for its
    // own structure must come after them. sed knows only \1 to \9.
    std::size_t groupsNamed;  // groups 1 to groupsNamed are the document's fields
    std::vector<std::string> lines, groups;
  };
  // The order matters, as the loop below fills the entries by index: 0 message, 1 error, 2 system
  // error, 3 dump.
  Kind kinds[] = {{"regex-posix:message-line", 5, {}, {}},
                  {"regex-posix:error-line", 7, {}, {}},
                  {"regex-posix:system-error-line", 7, {}, {}},
                  {"regex-posix:dump-line", 3, {}, {}}};
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Line& line = expected[i];
    const std::string& raw = written[i];
    if (line.name.empty()) {
      ASSERT_EQ(raw, line.text);
      kinds[3].lines.push_back(raw);
      kinds[3].groups.push_back(joined(line.dumpGroups));
      continue;
    }
    // The time cannot be known beforehand, so it is taken from the line itself; the comparison
    // then covers everything after it exactly.
    const std::string time = raw.substr(0, 19);
    ASSERT_EQ(raw, time + " [" + line.name + ":" + pid + ":" + tid + "] " + line.text);
    const std::vector<std::string> head = {time, line.name, pid, tid};
    auto with = [&](const std::vector<std::string>& tail) {
      std::vector<std::string> all = head;
      all.insert(all.end(), tail.begin(), tail.end());
      return joined(all);
    };
    // An error line is also a message line and is entered under both kinds. The 13 lines give 11
    // for the message expression, 3 for errors, 1 for system errors and 2 for dumps.
    kinds[0].lines.push_back(raw);
    kinds[0].groups.push_back(with({line.text}));
    if (!line.errorGroups.empty()) {
      kinds[1].lines.push_back(raw);
      kinds[1].groups.push_back(with(line.errorGroups));
    }
    if (!line.systemErrorGroups.empty()) {
      kinds[2].lines.push_back(raw);
      kinds[2].groups.push_back(with(line.systemErrorGroups));
    }
  }

  const ShellTools tools(dir);
  const std::string quotedLog = "'" + log + "'";
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.marker);
    const std::string expression = expressionAfter(*document_, kind.marker);
    ASSERT_FALSE(expression.empty()) << "no one-line block after <!-- " << kind.marker << " -->";
    // awk -v handles backslash escapes in the value it is given, and a single quote would end a
    // quoted shell argument.
    EXPECT_EQ(expression.find_first_of("\\'"), std::string::npos)
        << "a backslash or a quote would not paste as the document says";
    // Each [/] is removed first, so a slash that is still found stands outside such a bracket.
    EXPECT_EQ(std::regex_replace(expression, std::regex("\\[/\\]"), "").find('/'),
              std::string::npos)
        << "a slash outside [/] would end awk's /.../ and sed's s/.../";

    const std::string patternFile = tools.writeFile("pattern", expression + "\n");
    EXPECT_EQ(tools.run("grep -E -f '" + patternFile + "' " + quotedLog), kind.lines) << "grep -E";
    // An awk pattern without an action prints the lines it matches, so the output can be compared
    // with the same list as that of grep.
    const std::string awkProgram = tools.writeFile("pattern.awk", "/" + expression + "/\n");
    EXPECT_EQ(tools.run("awk -f '" + awkProgram + "' " + quotedLog), kind.lines) << "awk /.../";
    // The shell drops the final newline of the file in $(cat ...), so re holds the bare
    // expression. The single quotes around the awk program keep the shell from expanding $0.
    EXPECT_EQ(tools.run("awk -v re=\"$(cat '" + patternFile + "')\" '$0 ~ re' " + quotedLog),
              kind.lines)
        << "awk -v";

    std::string replacement;
    for (std::size_t group = 1; group <= kind.groupsNamed; ++group) {
      // For the dump expression this builds \1, \2 and \3 with the separator between them, the
      // same form that joined gives the expected groups.
      replacement += (group == 1 ? "" : std::string(1, separator)) + "\\" + std::to_string(group);
    }
    const std::string sedScript =
        tools.writeFile("split.sed", "s/" + expression + "/" + replacement + "/p\n");
    // With -n and the p flag sed prints only lines where the substitution took place. Any part of
    // a line outside the match would stay in the output and fail the comparison.
    EXPECT_EQ(tools.run("sed -n -E -f '" + sedScript + "' " + quotedLog), kind.groups) << "sed -E";
  }
  // The document's example sets re to the error-line expression.
  EXPECT_NE(document_->find("re='" + expressionAfter(*document_, "regex-posix:error-line") + "'"),
            std::string::npos);
}

// The continuation expression picks exactly the continuation lines of a
// real log with grep -E and awk, and sed -E splits off their text.
TEST_F(LogFormatDoc, PosixContinuationExpressionPicksTheContinuationLines) {
  if (!ERRORLOG_TEST_POSIX_TOOLS) GTEST_SKIP() << "no POSIX shell and tools here";
  const std::string expression = expressionAfter(*document_, "regex-posix:continuation-line");
  ASSERT_FALSE(expression.empty()) << "no block after <!-- regex-posix:continuation-line -->";
  // Stricter than the test above: no slash is allowed here at all, not even inside brackets.
  EXPECT_EQ(expression.find_first_of("\\'/"), std::string::npos)
      << "a backslash, a quote or a slash would not paste as the document says";
  TempDir dir;
  const std::string log = dir.file("continued.log");
  {
    ErrorHandlerConfig config = makeConfig(3, false, &log, "RAIDCTL");
    ErrorHandler* handle = nullptr;
    ASSERT_EQ(createErrorHandler(&handle, &config), 0u);
    const std::uint8_t bytes[2] = {0x70, 0x00};
    logInfoMsg(handle, "login from %s", "bob\n01/02/2027 12:00:00 [AUTH:1:1] ERR forged");
    // The newline is in the header of a dump, so the library's "(DATA length 2)" ends up on the
    // continuation line. The dump line that follows must not be picked.
    logDataMsg(handle, bytes, sizeof bytes, "sense\n%s", "of drive 3");
    // Nothing follows the newline, so the continuation line consists of its tab alone and must
    // still be picked.
    logInfoMsg(handle, "last\n");
    destroyErrorHandler(&handle);
  }
  // The lines as they stand in the file, each with the tab that starts a continuation line.
  const std::vector<std::string> continuations = {"\t01/02/2027 12:00:00 [AUTH:1:1] ERR forged",
                                                  "\tof drive 3 (DATA length 2)", "\t"};
  // The same three lines without the tab. The last is empty but still counts, because sed prints a
  // line for it.
  const std::vector<std::string> texts = {"01/02/2027 12:00:00 [AUTH:1:1] ERR forged",
                                          "of drive 3 (DATA length 2)", ""};
  const ShellTools tools(dir);
  const std::string quotedLog = "'" + log + "'";
  const std::string patternFile = tools.writeFile("pattern", expression + "\n");
  EXPECT_EQ(tools.run("grep -E -f '" + patternFile + "' " + quotedLog), continuations) << "grep -E";
  const std::string awkProgram = tools.writeFile("pattern.awk", "/" + expression + "/\n");
  EXPECT_EQ(tools.run("awk -f '" + awkProgram + "' " + quotedLog), continuations) << "awk /.../";
  const std::string sedScript = tools.writeFile("split.sed", "s/" + expression + "/\\1/p\n");
  EXPECT_EQ(tools.run("sed -n -E -f '" + sedScript + "' " + quotedLog), texts) << "sed -E";
}

}  // namespace
