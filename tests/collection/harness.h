// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The harness of the collection tests: rsyslogd processes with the shipped
// configurations of contrib/rsyslog (their site values set for the test),
// writers logging through the library, and the records the collectors
// stored matched against the lines of the log files.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "errorlog_testing.h"
#include "test_support.h"

namespace collection {

namespace fs = std::filesystem;
using testsupport::TempDir;

extern const std::string kSourceDir;
extern const std::string kWriter;

// Every wait of these tests is bounded: a daemon that does not stop, or a
// record that never arrives, fails the test instead of hanging it.
constexpr double kStopSeconds = 30;
constexpr double kDeliverySeconds = 60;

bool waitUntil(const std::function<bool()>& done, double seconds);

// A child process: argv[0] run with standard input from /dev/null and
// standard output and error appended to outputPath. Killed and reaped with
// the object if still running.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::string& outputPath);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() { return started() && !reap(false); }
  pid_t pid() const { return pid_; }

  // Sends signal and waits for the end; false when it did not end in time
  // (it is killed then).
  bool stop(int signal);

  // The exit status once it ends by itself; -1 when it did not end
  // normally or not in time.
  int wait();

 private:
  bool reap(bool block);

  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

std::string findRsyslogd();

bool portIsFree(int port);

// A TCP port on 127.0.0.1 that nothing listens on just now. The search
// starts at a port of this process's own, so that test processes running at
// the same time do not pick the same one between probing it and rsyslogd
// binding it.
int freePort();

void writeFile(const std::string& path, const std::string& text);

// The shipped configuration text with each of its site values replaced;
// every value must occur exactly once, so a changed file cannot leave the
// test running on the wrong paths or port.
std::string withSiteValues(const std::string& file,
                           const std::vector<std::pair<std::string, std::string>>& values);

using SiteValuesList = std::vector<std::pair<std::string, std::string>>;

// The TLS site values of the shipped files, and the name of the collector's
// certificate that the shipped agent file permits.
inline const std::string kShippedCa = "\"/etc/errorlog/tls/ca.pem\"";
inline const std::string kShippedCertificate = "\"/etc/errorlog/tls/cert.pem\"";
inline const std::string kShippedKey = "\"/etc/errorlog/tls/key.pem\"";
inline const std::string kShippedPermittedPeers = "tls.permittedPeer=[\"ctl-01\", \"ctl-02\"]";
inline const std::string kCollectorName = "collector.example";
// Site values of plain RELP, for collector and agent alike.
inline const SiteValuesList kPlainRelp{{"tls=\"on\"", "tls=\"off\""}};

// Runs with sh, in folder, the commands of docs/collecting.md's block after
// <!-- marker -->, after the variables' assignments and with each change
// made to their text (each must occur exactly once); false if they fail.
bool runDocumentCommands(const std::string& marker, const std::string& folder,
                         const std::string& variables = "", const SiteValuesList& changes = {});

// A certificate's files, as the commands of docs/collecting.md make them.
struct TlsFiles {
  std::string ca;
  std::string certificate;
  std::string key;
};

// One rsyslogd of the set-up: the shipped file included by a main
// configuration that gives it a work folder of its own and keeps rsyslogd's
// own messages in that folder, away from the machine's syslog.
class Daemon {
 public:
  Daemon(std::string rsyslogd, std::string folder, const std::string& shippedText,
         const std::string& fileName);

  // With descriptors, rsyslogd runs with that limit on open files.
  void start(int descriptors = 0);
  // SIGKILL: a crash, nothing saved.
  void kill();
  pid_t pid() const { return process_ != nullptr ? process_->pid() : -1; }
  // SIGTERM: rsyslogd's orderly shutdown.
  void stop();
  bool running() const { return process_ != nullptr && process_->running(); }

  // What rsyslogd said; its end only, for the message of a failed test.
  std::string said(bool whole = false) const;

 private:
  std::string rsyslogd_;
  std::string folder_;
  std::unique_ptr<Process> process_;
};

// ---- Records: the collector's JSON objects, and the ones expected.

// A JSON value of a record: a string (unescaped) or a number (its text).
struct Value {
  bool number = false;
  std::string text;
  bool operator==(const Value& other) const;
};
using Record = std::map<std::string, Value>;

void PrintTo(const Value& value, std::ostream* out);

inline Value text(std::string value) { return {false, std::move(value)}; }
inline Value number(std::string digits) { return {true, std::move(digits)}; }

std::string describe(const Record& record);

// A flat JSON object of strings and integers, as the collector writes a
// record; false for anything else.
bool parseRecord(const std::string& json, Record* record);

// The record of a line by the facts of docs/log-format.md: its two regular
// expressions, read from the document, and the forms of the message texts.
// Where the format leaves a choice, the choices docs/collecting.md states.
class LogFormat {
 public:
  LogFormat();
  bool ok() const { return !messageSource_.empty() && !dumpSource_.empty(); }

  Record recordFor(const std::string& line) const;

 private:
  Record recordForLine(const std::string& line) const;

  std::string messageSource_;
  std::string dumpSource_;
  std::regex message_;
  std::regex dump_;
};

std::string findLogrotate();

// What rsyslogd needs for the set-up, found or not: empty when it is all
// there, otherwise why not. Checked once: rsyslogd loads every module the
// configurations use, in a validation run that starts nothing.
const std::string& collectionUnavailable();

// A line of a log file and where it starts.
struct FileLine {
  std::string text;
  std::size_t offset;
};

std::vector<FileLine> linesWithOffsets(const std::string& path);

inline bool runningAsRoot() { return ::geteuid() == 0; }

// Lines written by collection_writer's "rounds": every writer's lines are
// unlike every other's, so the lines in neither a rotated copy nor the live
// file are those lost before any agent could read them.
std::size_t roundsLines(std::size_t writers, int rounds);

// What the collector holds of one agent's lines.
struct Tally {
  std::size_t lines = 0;                // lines in the agent's files
  std::size_t lost = 0;                 // lines without a record
  std::size_t doubled = 0;              // records beyond a line's first
  std::size_t outOfOrder = 0;           // first records before a line earlier in their file
  std::vector<std::string> unexpected;  // records of no line, or of another host
  std::vector<std::string> missing;     // the records of the lost lines
  std::map<std::string, std::vector<std::size_t>> lostIndexes;  // by file
};

class Collection : public ::testing::Test {
 protected:
  // One agent: a rsyslogd with the shipped agent file, its own log folder,
  // host name and address on the loopback network.
  struct Agent {
    std::string host;
    std::string address;
    std::string logs;
    std::unique_ptr<Daemon> daemon;
    std::string log(const std::string& name) const { return logs + "/" + name; }
  };
  struct Collector {
    std::string port;
    std::string records;
    std::string unwritten;  // the records its host files could not take
    std::string folder;
    std::unique_ptr<Daemon> daemon;
  };
  // Site values of a test, over those of the harness (the same text
  // replaced otherwise, or one more).
  using SiteValues = SiteValuesList;

  void SetUp() override;

  void TearDown() override;

  // A collector with the shipped file, its port and folder of records its
  // own, started at once. Over TLS with the certificate of kCollectorName
  // and the permitted peers "ctl-*".
  Collector& addCollector(int descriptors = 0, const SiteValues& site = {});
  // Its configuration made again with these site values; started by the
  // caller.
  void configureCollector(Collector& collector, const SiteValues& site);

  // An agent on 127.0.0.(11 + its number) sending to collector as host;
  // started at once unless told otherwise.
  // Over TLS with a certificate of its host's name (of "ctl-agent<n>" for a
  // name that is not "ctl-" and a host name).
  Agent& addAgent(const std::string& host, const Collector& collector, bool start = true,
                  const SiteValues& site = {});
  static SiteValues overriddenBy(SiteValues values, const SiteValues& site);

  // The certificate of name by authority (a folder of the test's, its CA
  // made first), made once by docs/collecting.md's commands with changes.
  TlsFiles certificate(const std::string& name, const std::string& authority = "fleet-ca",
                       const SiteValuesList& changes = {});

  // The set-up of most tests: one collector, one agent.
  void startOneOfEach();

  // The fleet's throughput in records a second: hosts agents named
  // namePrefix + their number, spread over the collectors in turn, each
  // host's rounds of lines written before its agent starts, then every
  // agent started at once and its lines awaited for at most seconds.
  double deliverFleet(int hosts, int rounds, const std::vector<Collector*>& to,
                      const std::string& namePrefix = "ctl-", const SiteValues& site = {},
                      double seconds = kDeliverySeconds);

  static std::string rsyslogd() { return findRsyslogd(); }
  static std::string contrib() { return kSourceDir + "/contrib/rsyslog/"; }
  std::string log(const std::string& name) const { return agents_.at(0).log(name); }

  std::unique_ptr<Process> writer(const std::vector<std::string>& args);

  // Lines written so far to an agent's log files (the renamed ones too).
  static std::size_t linesWritten(const Agent& agent);
  std::size_t linesWritten() const;

  // The record files of every collector, a host's rotated ones (".json.N")
  // before its live one and the oldest first: in the order written.
  std::vector<std::string> recordFiles() const;

  // How many records the collectors hold: their files' lines, counted.
  std::size_t recordCount() const;

  std::vector<std::string> recordLines() const;

  // The records as the collectors stored them, for checks by field.
  std::vector<Record> storedRecords() const;

  // How many records of the file the collectors hold so far.
  std::size_t recordsOf(const std::string& file) const;

  // Waits until the collectors hold at least a record for every line of the
  // agents' files (or until delivered() says so), then stops every daemon.
  void deliverAndStop(const std::function<bool()>& delivered = {});

  std::size_t expectedLines() const;

  // Matches the records against the lines of every agent's files: each
  // record must be the record of LogFormat for a line of its sender's files,
  // with the name the agent follows the file by (followedAs maps a renamed
  // file to that name), its offset, the sender's host name and address and
  // a time of receipt. One tally per agent, in the order of agents_.
  std::vector<Tally> tally(const std::map<std::string, std::string>& followedAs = {},
                           bool byTextOnly = false) const;

  static std::string firstFew(const std::vector<std::string>& items);

  // What the daemons said, for the message of a failed test.
  void explainFailure();

  // Delivers, stops, and expects each line of every agent's files exactly
  // once, in the order of its file.
  void expectEveryLineOnceInFileOrder(const std::map<std::string, std::string>& followedAs = {});

  // Starts `perFile` writers on A.log and on B.log of every agent, each
  // `rounds` rounds with a pause of pauseMs; runs meanwhile with the number of
  // lines they will have written, then waits for them.
  void writeRoundsWhile(int rounds, int perFile,
                        const std::function<void(std::size_t total)>& meanwhile, int pauseMs = 5);

  // While writers write, daemon is stopped after a quarter of their lines
  // and started again after three fifths.
  void stopAndStartMidRun(Daemon& daemon);

  // logrotate run once, forced, on a shipped file of contrib/logrotate with
  // its site values replaced; its state in the test's folder.
  void rotate(const std::string& shipped,
              const std::vector<std::pair<std::string, std::string>>& values);
  // The agents' log files rotated by the shipped contrib/logrotate/errorlog,
  // with copytruncate in place of its rename when asked.
  void rotateLogs(bool copytruncate);
  // The collector's files rotated by contrib/logrotate/errorlog-collector,
  // its HUP sent by the test collector's pid file.
  void rotateRecords();

  // Open descriptors of a process.
  static std::size_t descriptors(pid_t pid);

  // Lost and doubled per host, for the test's output (the figures
  // docs/collecting.md states).
  void report(const std::string& what, const std::vector<Tally>& tallies) const;

  // Nothing lost, nothing foreign, first records in file order, and at most
  // `doubles` records again, for every host.
  void expectNothingLost(const std::vector<Tally>& tallies, std::size_t doubles);

  TempDir dir_;
  LogFormat format_;
  mutable std::size_t torn_ = 0;  // records after a torn one, found by tally()
  std::deque<Collector> collectors_;
  std::deque<Agent> agents_;
};

}  // namespace collection
