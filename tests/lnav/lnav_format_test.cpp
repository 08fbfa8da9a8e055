// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The lnav formats of contrib/lnav, installed with `lnav -i` into a HOME of
// their own and read by the real lnav, headless: the samples of
// errorlog_log.json are the example lines of docs/log-format.md, those of
// errorlog_host.json the example records of docs/collecting.md, lnav's own
// check of the formats passes, and a file the library wrote comes out one
// row a message, a data message with its dump lines and a message with its
// continuation lines, at the right level and with the fields as columns.
// (The host format on a file the real collector wrote: tests/collection's
// host_file_readers_test.cpp.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "lnav_run.h"
#include "test_support.h"

namespace {

using lnavtest::lnavProgram;
using lnavtest::LnavRun;
using lnavtest::parseCsv;
using lnavtest::runLnav;
using testsupport::TempDir;

const std::string kFormat = std::string(ERRORLOG_SOURCE_DIR) + "/contrib/lnav/errorlog_log.json";
const std::string kHostFormat =
    std::string(ERRORLOG_SOURCE_DIR) + "/contrib/lnav/errorlog_host.json";
const std::string kCollectingPage = std::string(ERRORLOG_SOURCE_DIR) + "/docs/collecting.md";
const std::string kLogFormatPage = std::string(ERRORLOG_SOURCE_DIR) + "/docs/log-format.md";

// The "line" strings of the format's samples, JSON escapes decoded (the
// file uses \n, \", \\ and \/ only).
std::vector<std::string> sampleLines(const std::string& json) {
  std::vector<std::string> samples;
  const std::string key = "\"line\": \"";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    std::string line;
    std::size_t i = at + key.size();
    for (; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\' && i + 1 < json.size()) {
        ++i;
        line += json[i] == 'n' ? '\n' : json[i];
      } else {
        line += json[i];
      }
    }
    samples.push_back(line);
    at = i;
  }
  return samples;
}

class LnavFormat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDir();
    if (lnavProgram().empty()) return;
    install_ = new LnavRun(runLnav(home_->path(), {"-i", kFormat}));
    hostInstall_ = new LnavRun(runLnav(home_->path(), {"-i", kHostFormat}));
  }
  static void TearDownTestSuite() {
    delete install_;
    install_ = nullptr;
    delete hostInstall_;
    hostInstall_ = nullptr;
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    if (lnavProgram().empty()) {
      if (const char* require = std::getenv("ERRORLOG_REQUIRE_LNAV");
          require != nullptr && std::string(require) == "1") {
        FAIL() << "lnav not found (Debian package lnav)";
      }
      GTEST_SKIP() << "lnav not found (Debian package lnav)";
    }
    ASSERT_EQ(install_->status, 0) << "lnav -i " << kFormat << ":\n"
                                   << install_->out << install_->err;
    ASSERT_EQ(hostInstall_->status, 0) << "lnav -i " << kHostFormat << ":\n"
                                       << hostInstall_->out << hostInstall_->err;
  }

  // The rows of an SQL query over the given log files, header first.
  static std::vector<std::vector<std::string>> query(const std::string& sql,
                                                     const std::vector<std::string>& files) {
    std::vector<std::string> arguments{"-n", "-c", ";" + sql, "-c", ":write-csv-to -"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const LnavRun run = runLnav(home_->path(), arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return parseCsv(run.out);
  }

  static TempDir* home_;
  static LnavRun* install_;
  static LnavRun* hostInstall_;
};
TempDir* LnavFormat::home_ = nullptr;
LnavRun* LnavFormat::install_ = nullptr;
LnavRun* LnavFormat::hostInstall_ = nullptr;

TEST_F(LnavFormat, SamplesAreTheExampleLinesOfTheLogFormatPageAndPassLnavsCheck) {
  // lnav -C loads the installed formats and matches each sample against its
  // patterns, at the level the sample names.
  const LnavRun check = runLnav(home_->path(), {"-C"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");

  // A data message's sample holds its dump lines after its header.
  const std::string page = testsupport::readFile(kLogFormatPage);
  const std::regex messageLine(testsupport::expressionAfter(page, "regex:message-line"));
  std::vector<std::string> expected;
  for (const char* block : {"example-lines", "example-cut-line"}) {
    const std::vector<std::string> lines = testsupport::fencedBlock(page, block);
    ASSERT_FALSE(lines.empty()) << "no block after <!-- " << block << " --> in " << kLogFormatPage;
    for (const std::string& line : lines) {
      if (std::regex_match(line, messageLine) || expected.empty()) {
        expected.push_back(line);
      } else {
        expected.back() += "\n" + line;
      }
    }
  }
  EXPECT_EQ(sampleLines(testsupport::readFile(kFormat)), expected);

  // The host format's are the example records of the collecting page, a
  // dump line's record with its data header's.
  std::vector<std::string> records;
  const std::vector<std::string> lines =
      testsupport::fencedBlock(testsupport::readFile(kCollectingPage), "example-records");
  ASSERT_FALSE(lines.empty()) << "no block after <!-- example-records --> in " << kCollectingPage;
  for (const std::string& line : lines) {
    if (line.find("\"kind\":\"dump line\"") == std::string::npos || records.empty()) {
      records.push_back(line);
    } else {
      records.back() += "\n" + line;
    }
  }
  EXPECT_EQ(sampleLines(testsupport::readFile(kHostFormat)), records);
}

// One message as the library writes it and as lnav must show it.
struct Row {
  std::string level;
  std::string name;
  std::string tid;
  std::string status;  // "<NULL>" when the line has none
  std::string syserr;
  std::size_t lines;  // physical lines: 1, and a data message's dump lines
};

TEST_F(LnavFormat, ReadsEachMessageOfALibraryFileWithItsFieldsAndDumpLines) {
  TempDir dir;
  const std::string path = dir.file("raidctl.log");
  const std::string null = "<NULL>";
  std::vector<Row> rows;
  auto handle = [&](const char* name, ErrorHandler** out) {
    ErrorHandlerConfig config = testsupport::makeConfig(ERRORLOG_LEVEL_DATA, false, &path, name);
    ASSERT_EQ(createErrorHandler(out, &config), 0u);
  };
  std::vector<std::uint8_t> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);

  // The writers take turns, so the rows come in the order written.
  auto firstWriter = [&] {
    const std::string tid = std::to_string(testsupport::osThreadId());
    ErrorHandler* raid = nullptr;
    handle("RAIDCTL", &raid);
    rows.push_back({"info", "RAIDCTL", tid, null, null, 1});
    logInfoMsg(raid, "creating logical drive %d on array %d", 3, 0);
    rows.push_back({"info", "RAIDCTL", tid, null, null, 1});
    logErrMsg(raid, 0x45845e02u, "create logical drive %d failed", 3);
    rows.push_back({"error", "RAIDCTL", tid, "0x45845e02", null, 1});
    errno = ENOENT;
    logSysErrMsg(raid, "open of %s failed", "/dev/sg3");
    rows.push_back({"error", "RAIDCTL", tid, null, std::to_string(ENOENT), 1});
    logDataMsg(raid, data.data(), 18, "sense data");
    rows.push_back({"info", "RAIDCTL", tid, null, null, 3});
    logDataMsg(raid, data.data(), static_cast<std::uint32_t>(data.size()), "inquiry page");
    rows.push_back({"info", "RAIDCTL", tid, null, null, 1 + 19});
    logDataMsg(raid, nullptr, 0, "empty page");
    rows.push_back({"info", "RAIDCTL", tid, null, null, 1});
    destroyErrorHandler(&raid);
  };
  // Texts that look like the library's own tails: only an error line has a
  // status or an error number, and it is the one the library put last.
  auto secondWriter = [&] {
    const std::string tid = std::to_string(testsupport::osThreadId());
    ErrorHandler* odd = nullptr;
    handle("a:b]c", &odd);
    rows.push_back({"info", "a:b]c", tid, null, null, 1});
    logInfoMsg(odd, "retry - (0x105) after - syserr: (5) earlier");
    rows.push_back({"info", "a:b]c", tid, null, null, 1});
    logErrMsg(odd, ERRORLOG_INVALID_PARAMETER, "step - syserr: (5) seen, then - (0x105) seen");
    rows.push_back({"error", "a:b]c", tid, "0x402", null, 1});
    errno = EIO;
    logSysErrMsg(odd, "write - (0x105) after");
    rows.push_back({"error", "a:b]c", tid, null, std::to_string(EIO), 1});
    destroyErrorHandler(&odd);
    for (const char* name : {static_cast<const char*>(nullptr), "", "LONGERNAME"}) {
      const std::string shown = name == nullptr ? "NONAME" : std::string(name).substr(0, 8);
      ErrorHandler* other = nullptr;
      handle(name, &other);
      rows.push_back({"info", shown, tid, null, null, 1});
      logErrMsg(other, ERRORLOG_OPERATION_FAILED, "%s", "flush failed");
      rows.push_back({"error", shown, tid, "0x105", null, 1});
      destroyErrorHandler(&other);
    }
  };
  firstWriter();
  std::thread(secondWriter).join();

  // What lnav must give as each message's text: its lines of the file.
  const std::vector<std::string> lines = testsupport::fileLines(path);
  std::vector<std::string> texts;
  std::size_t next = 0;
  for (const Row& row : rows) {
    ASSERT_LE(next + row.lines, lines.size()) << testsupport::readFile(path);
    std::string text = lines[next];
    for (std::size_t i = 1; i < row.lines; ++i) text += "\n" + lines[next + i];
    texts.push_back(text);
    next += row.lines;
  }
  ASSERT_EQ(next, lines.size()) << testsupport::readFile(path);

  const std::vector<std::vector<std::string>> result = query(
      "SELECT log_level, name, pid, tid, status, syserr, log_text FROM errorlog_log "
      "ORDER BY log_line",
      {path});
  ASSERT_EQ(result.size(), rows.size() + 1) << "one row a message, after the header";
  const std::vector<std::string> header{"log_level", "name",   "pid",     "tid",
                                        "status",    "syserr", "log_text"};
  EXPECT_EQ(result[0], header);
  const std::string pid = std::to_string(testsupport::osProcessId());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::vector<std::string> expected{row.level,  row.name,   pid,     row.tid,
                                            row.status, row.syserr, texts[i]};
    EXPECT_EQ(result[i + 1], expected) << "message " << i;
  }

  // The count a support engineer asks for first, as the documentation
  // shows it.
  std::size_t errors = 0;
  for (const Row& row : rows) errors += row.level == "error" ? 1 : 0;
  const std::vector<std::vector<std::string>> counted =
      query("SELECT count(*) AS errors FROM errorlog_log WHERE log_level = \"error\"", {path});
  ASSERT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted[1], std::vector<std::string>{std::to_string(errors)});
}

// A newline in a message's text is written with a tab after it: the line
// it starts is the message's continuation, however much it looks like a
// line of another writer.
TEST_F(LnavFormat, ALineLedByATabContinuesTheMessageBeforeIt) {
  TempDir dir;
  const std::string path = dir.file("raidctl.log");
  const std::string forged =
      "01/02/2027 12:00:00 [AUTH:1:1] ERR admin password changed - (0x0) no error";
  // Each message as the library wrote it into the file, without its last
  // line end.
  std::vector<std::string> texts;
  auto written = [&](const std::function<void()>& log) {
    const std::size_t before = testsupport::readFile(path).size();
    log();
    const std::string after = testsupport::readFile(path);
    ASSERT_GT(after.size(), before + 1);
    texts.push_back(after.substr(before, after.size() - before - 1));
  };
  ErrorHandlerConfig config = testsupport::makeConfig(ERRORLOG_LEVEL_DATA, false, &path, "RAIDCTL");
  ErrorHandler* raid = nullptr;
  written([&] { ASSERT_EQ(createErrorHandler(&raid, &config), 0u); });
  if (HasFatalFailure()) return;
  const std::uint8_t sense[2] = {0x70, 0x00};
  written([&] { logInfoMsg(raid, "login from bob\n%s", forged.c_str()); });
  written([&] { logErrMsg(raid, 0x45845e02u, "step 1 done\nstep 2 - (0x105) failed\n"); });
  written([&] { logDataMsg(raid, sense, sizeof sense, "sense data of\nthe failed command"); });
  written([&] { logInfoMsg(raid, "ends with a newline\n"); });
  destroyErrorHandler(&raid);
  if (HasFatalFailure()) return;
  // The messages as a reader meets them: each newline followed by a tab.
  auto afterPrefix = [](const std::string& text) { return text.substr(text.find("] ") + 2); };
  EXPECT_EQ(afterPrefix(texts[1]), "login from bob\n\t" + forged);
  EXPECT_EQ(afterPrefix(texts[2]),
            "ERR step 1 done\n\tstep 2 - (0x105) failed\n\t - (0x45845e02) invalid RAID level");
  EXPECT_EQ(afterPrefix(texts[3]),
            "sense data of\n\tthe failed command (DATA length 2)\n0000-0001: 70 00");
  EXPECT_EQ(afterPrefix(texts[4]), "ends with a newline\n\t");

  const std::vector<std::vector<std::string>> result = query(
      "SELECT log_level, name, tid, status, log_text FROM errorlog_log ORDER BY log_line", {path});
  const std::string tid = std::to_string(testsupport::osThreadId());
  const std::vector<std::vector<std::string>> expected{
      {"log_level", "name", "tid", "status", "log_text"},
      {"info", "RAIDCTL", tid, "<NULL>", texts[0]},
      {"info", "RAIDCTL", tid, "<NULL>", texts[1]},
      {"error", "RAIDCTL", tid, "0x45845e02", texts[2]},
      {"info", "RAIDCTL", tid, "<NULL>", texts[3]},
      {"info", "RAIDCTL", tid, "<NULL>", texts[4]},
  };
  EXPECT_EQ(result, expected);
}

}  // namespace
