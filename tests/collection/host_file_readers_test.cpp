// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The readers of what the collector stores, on a host file that the real
// agent and collector wrote: lnav with the formats of contrib/lnav (the
// host file with errorlog_host, the raw log with errorlog_log), each row
// compared with the line that was logged, and the queries that
// docs/support.md shows; errorlog-describe's --log and --summary, whose
// answers over the host file are those over the log that was written. A message's continuation line (led by a tab) is
// read as part of the message before it by every reader, so a forged line
// in a message's text is nobody's line of its own.
#include <gtest/gtest.h>

#include "errorlog.h"
#include "harness.h"
#include "lnav_run.h"

namespace {

using namespace collection;

const std::string kForged =
    "01/02/2027 12:00:00 [AUTH:1:1] ERR admin password changed - (0x0) no error";

class HostFileReaders : public Collection {
 protected:
  void SetUp() override {
    Collection::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (lnavtest::lnavProgram().empty()) {
      const char* require = std::getenv("ERRORLOG_REQUIRE_LNAV");
      if (require != nullptr && std::string(require) == "1") {
        FAIL() << "lnav not found (Debian package lnav)";
      }
      GTEST_SKIP() << "lnav not found (Debian package lnav)";
    }
    home_ = dir_.file("home");
    fs::create_directories(home_);
    for (const char* format : {"errorlog_log.json", "errorlog_host.json"}) {
      const std::string path = kSourceDir + "/contrib/lnav/" + format;
      const lnavtest::LnavRun install = lnavtest::runLnav(home_, {"-i", path});
      ASSERT_EQ(install.status, 0) << "lnav -i " << path << ":\n" << install.out << install.err;
    }
  }

  // The rows of an SQL query over the given files, header first.
  std::vector<std::vector<std::string>> query(const std::string& sql,
                                              const std::string& file) const {
    const lnavtest::LnavRun run =
        lnavtest::runLnav(home_, {"-n", "-c", ";" + sql, "-c", ":write-csv-to -", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return lnavtest::parseCsv(run.out);
  }

  // errorlog-describe's standard output, and its exit status.
  std::pair<std::string, int> describeTool(const std::vector<std::string>& arguments) {
    static int runs = 0;
    const std::string out = dir_.file("describe" + std::to_string(++runs) + ".out");
    std::vector<std::string> argv{ERRORLOG_DESCRIBE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process tool(argv, out);
    const int status = tool.wait();
    return {testsupport::readFile(out), status};
  }

  std::string home_;
};

// The text with every occurrence of from taken out.
std::string without(std::string text, const std::string& from) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.erase(at, from.size());
  }
  return text;
}

// The annotation lines of errorlog-describe --log (indented by four
// spaces), in order.
std::vector<std::string> annotations(const std::string& output) {
  std::vector<std::string> found;
  for (const std::string& line : testsupport::splitLines(output)) {
    if (line.rfind("    ", 0) == 0) found.push_back(line);
  }
  return found;
}

// Writes, through the library, a message of every kind to path; and three
// messages with a newline in their text, each continued by a tab: one with
// a forged line, an error whose status part follows the newline, and one
// that ends with its newline.
void logEveryKind(const std::string& path) {
  ErrorHandlerConfig config = testsupport::makeConfig(ERRORLOG_LEVEL_DATA, false, &path, "RAIDCTL");
  ErrorHandler* raid = nullptr;
  ASSERT_EQ(createErrorHandler(&raid, &config), 0u);
  logInfoMsg(raid, "creating logical drive %d on array %d", 3, 0);
  logErrMsg(raid, 0x45845e02u, "create logical drive %d failed", 3);
  testsupport::setOsError(2);
  logSysErrMsg(raid, "open of %s failed", "/dev/sg3");
  const std::uint8_t sense[18] = {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00,
                                  0x00, 0x00, 0x00, 0x84, 0x5e, 0x00, 0x00, 0x00, 0x00};
  logDataMsg(raid, sense, sizeof sense, "sense data of the failed command");
  logDataMsg(raid, sense, 0, "empty page");
  std::thread([&] { logErrMsg(raid, 0x4020u, "drive %d of array %d", 5, 1); }).join();
  // Messages whose text holds a newline, which the library continues with a
  // tab: a forged line, an error whose status part follows the newline, and
  // one that ends with its newline.
  logInfoMsg(raid, "login from bob\n%s", kForged.c_str());
  logErrMsg(raid, 0x43110002u, "drive 7\nnot ready");
  logInfoMsg(raid, "ends with a newline\n");
  logInfoMsg(raid, "quote \" backslash \\ slash /");
  destroyErrorHandler(&raid);
}

// A value of a record, "<NULL>" as lnav shows a missing one.
std::string field(const Record& record, const std::string& name) {
  const auto it = record.find(name);
  return it != record.end() ? it->second.text : "<NULL>";
}

TEST_F(HostFileReaders, LnavReadsTheHostFileARowAMessageWithItsFieldsAndTheLinesThatFollowIt) {
  startOneOfEach();
  const std::string raw = log("raidctl.log");
  logEveryKind(raw);
  if (HasFatalFailure()) return;
  {
    std::ofstream stray(raw, std::ios::app | std::ios::binary);
    stray << "stray text written by another program\n";
  }
  expectEveryLineOnceInFileOrder();
  const std::string hostFile = collectors_.at(0).records + "/ctl-07.json";
  ASSERT_TRUE(testsupport::fileExists(hostFile));

  // The collector holds the forged line as the continuation of its message,
  // and no record of AUTH.
  const std::vector<Record> stored = storedRecords();
  std::vector<std::string> continuations;
  for (const Record& record : stored) {
    EXPECT_NE(field(record, "name"), "AUTH") << describe(record);
    if (field(record, "kind") == "continuation") continuations.push_back(field(record, "text"));
  }
  EXPECT_EQ(continuations,
            (std::vector<std::string>{kForged, "not ready - (0x43110002) success", ""}));

  // A row for each record of a message line (and of the stray line), at the
  // line's own time (the time of receipt for the stray one), with the lines
  // of the dump lines and continuations after it.
  struct Expected {
    std::vector<std::string> row;
    std::size_t lines;
  };
  std::vector<Expected> expected;
  for (const Record& record : stored) {
    const std::string kind = field(record, "kind");
    if (kind == "dump line" || kind == "continuation") {
      ASSERT_FALSE(expected.empty());
      ++expected.back().lines;
      continue;
    }
    std::string time = field(record, "logged");
    if (kind == "unparsed") {
      const std::string received = field(record, "received");
      time = received.substr(0, 10) + "T" + received.substr(11, 12);
    } else {
      time += ".000";
    }
    time[10] = ' ';
    const bool error = kind == "error" || kind == "system error";
    expected.push_back({{time, error ? "error" : "info", "ctl-07", agents_[0].address,
                         field(record, "name"), field(record, "pid"), field(record, "tid"), kind,
                         field(record, "status"), field(record, "syserr"),
                         kind == "unparsed" ? field(record, "line") : field(record, "message")},
                        1});
  }
  ASSERT_EQ(expected.size(), 12u) << "the messages logged and the stray line";
  const std::vector<std::vector<std::string>> rows = query(
      "SELECT log_time, log_level, host, from_address, name, pid, tid, kind, status, "
      "syserr, text, log_text FROM errorlog_host ORDER BY log_line",
      hostFile);
  ASSERT_EQ(rows.size(), expected.size() + 1) << "a row a message, after the header";
  const std::vector<std::string> header{"log_time", "log_level", "host", "from_address",
                                        "name",     "pid",       "tid",  "kind",
                                        "status",   "syserr",    "text", "log_text"};
  EXPECT_EQ(rows[0], header);
  const std::vector<std::string> recordLines = testsupport::fileLines(hostFile);
  std::size_t next = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::vector<std::string> row = rows[i + 1];
    ASSERT_EQ(row.size(), header.size());
    std::string lines;
    for (std::size_t n = 0; n < expected[i].lines; ++n) {
      lines += (n == 0 ? "" : "\n") + recordLines.at(next + n);
    }
    next += expected[i].lines;
    EXPECT_EQ(row.back(), lines) << "row " << i << ": its record and the lines after it";
    row.pop_back();
    EXPECT_EQ(row, expected[i].row) << "row " << i;
  }

  // The queries of docs/support.md.
  const std::vector<std::vector<std::string>> errors =
      query("SELECT count(*) FROM errorlog_host WHERE log_level = 'error'", hostFile);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], std::vector<std::string>{"3"});
  const std::vector<std::vector<std::string>> byStatus = query(
      "SELECT host, status, count(*) AS count FROM errorlog_host WHERE status IS NOT NULL "
      "GROUP BY host, status ORDER BY count DESC, status",
      hostFile);
  const std::vector<std::vector<std::string>> statuses{
      {"host", "status", "count"}, {"ctl-07", "0x4020", "1"}, {"ctl-07", "0x45845e02", "1"}};
  EXPECT_EQ(byStatus, statuses);

  // The raw log in lnav: the forged line is part of its message too.
  const std::vector<std::vector<std::string>> rawRows =
      query("SELECT name, log_level FROM errorlog_log WHERE log_text LIKE '%login from bob%'", raw);
  const std::vector<std::vector<std::string>> forgedRow{{"name", "log_level"}, {"RAIDCTL", "info"}};
  EXPECT_EQ(rawRows, forgedRow);
  const std::vector<std::vector<std::string>> authRows =
      query("SELECT count(*) FROM errorlog_log WHERE name = 'AUTH'", raw);
  ASSERT_EQ(authRows.size(), 2u);
  EXPECT_EQ(authRows[1], std::vector<std::string>{"0"});
  explainFailure();
}

TEST_F(HostFileReaders, DescribeAnswersOverTheHostFileAsOverTheLogThatWasWritten) {
  startOneOfEach();
  const std::string raw = log("raidctl.log");
  logEveryKind(raw);
  if (HasFatalFailure()) return;
  expectEveryLineOnceInFileOrder();
  const std::string hostFile = collectors_.at(0).records + "/ctl-07.json";

  // --log --errors: the same annotations, in the same order; the error
  // lines kept are the records of the error lines; the forged line is
  // nobody's error.
  const auto [rawErrors, rawStatus] = describeTool({"--log", raw, "--errors"});
  const auto [hostErrors, hostStatus] = describeTool({"--log", hostFile, "--errors"});
  EXPECT_EQ(rawStatus, 0);
  EXPECT_EQ(hostStatus, 0);
  EXPECT_FALSE(annotations(rawErrors).empty()) << rawErrors;
  EXPECT_EQ(annotations(hostErrors), annotations(rawErrors)) << rawErrors << "\n" << hostErrors;
  std::size_t errorRecords = 0;
  for (const std::string& line : testsupport::splitLines(hostErrors)) {
    Record record;
    if (line.rfind("    ", 0) == 0 || !parseRecord(line, &record)) continue;
    const std::string kind = field(record, "kind");
    // The error with a newline in its text is an information record "ERR
    // ..." and its continuation to the collector.
    const bool multiLineError =
        (kind == "information" && field(record, "message").rfind("ERR ", 0) == 0) ||
        kind == "continuation";
    EXPECT_TRUE(kind == "error" || kind == "system error" || kind == "data header" ||
                kind == "dump line" || multiLineError)
        << line;
    errorRecords += kind == "error" || kind == "system error" || kind == "information" ? 1 : 0;
  }
  EXPECT_EQ(errorRecords, 4u);
  EXPECT_NE(hostErrors.find("asc 0x11 ascq 0x00: Unrecovered read error"), std::string::npos)
      << hostErrors;
  for (const std::string& output : {rawErrors, hostErrors}) {
    EXPECT_EQ(output.find("admin password changed"), std::string::npos) << output;
  }

  // --summary: each code with its count, text, first and last time, from
  // either file; the host file's writers are named with their host.
  const auto [rawSummary, rawSummaryStatus] = describeTool({"--summary", raw});
  const auto [hostSummary, hostSummaryStatus] = describeTool({"--summary", hostFile});
  EXPECT_EQ(rawSummaryStatus, 0);
  EXPECT_EQ(hostSummaryStatus, 0);
  for (const char* code : {"0x45845e02 invalid RAID level", "0x4020 ", "0x43110002 success"}) {
    EXPECT_NE(rawSummary.find(code), std::string::npos) << rawSummary;
  }
  EXPECT_NE(hostSummary.find("RAIDCTL on ctl-07"), std::string::npos) << hostSummary;
  EXPECT_EQ(without(hostSummary, " on ctl-07"), rawSummary);
  explainFailure();
}

}  // namespace
