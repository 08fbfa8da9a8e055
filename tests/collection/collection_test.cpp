// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The rsyslog set-up of contrib/rsyslog and the rotations of
// contrib/logrotate, run for real: agent and collector rsyslogd processes,
// each in the foreground with the shipped configuration (its site values set
// for the test), a work folder of its own, the collectors on ports of
// 127.0.0.1 and each agent on an address of its own, logrotate itself, and
// writers logging through the library. Every line of the log files must
// reach the collector exactly once, in file order, as the record that the
// regular expressions of docs/log-format.md make of it, so the rule base
// cannot drift from that document; where a daemon is killed, what was lost
// and doubled is counted per host.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include "harness.h"

namespace {

using namespace collection;

TEST_F(Collection, EveryKindOfLineArrivesOnceWithTheFieldsOfTheLogFormatDocument) {
  startOneOfEach();
  ASSERT_EQ(writer({"edges", log("edges.log")})->wait(), 0);
  // Text the library did not write, in the middle of its lines.
  {
    std::ofstream stray(log("edges.log"), std::ios::app | std::ios::binary);
    stray << "stray text written by another program\n"
          << "0000-000f: not bytes\n"
          << "2026-12-22 15:38:30 [ISO:1:2] a date of another form\n"
          << "12/22/2026 15:38:30 [LONGERNAME:1:2] a name of nine characters or more\n";
  }
  ASSERT_EQ(writer({"edges", log("edges.log")})->wait(), 0);
  expectEveryLineOnceInFileOrder();

  // The fields by name, as docs/collecting.md lists them.
  const std::vector<Record> stored = storedRecords();
  auto recordWhere = [&](const std::string& field, const std::function<bool(const Value&)>& is) {
    for (const Record& record : stored) {
      const auto it = record.find(field);
      if (it != record.end() && is(it->second)) return record;
    }
    ADD_FAILURE() << "no record with such a " << field;
    return Record{};
  };
  auto with = [&](const std::string& field, const Value& value) {
    return recordWhere(field, [&](const Value& found) { return found == value; });
  };
  auto field = [](const Record& record, const std::string& name) {
    const auto it = record.find(name);
    return it != record.end() ? it->second : text("<no field " + name + ">");
  };
  const Record error = with("message", text("create logical drive 3 failed"));
  EXPECT_EQ(field(error, "kind"), text("error"));
  EXPECT_EQ(field(error, "status"), text("0x45845e02"));
  EXPECT_EQ(field(error, "status_text"), text("invalid RAID level"));
  EXPECT_EQ(field(error, "name"), text("RAIDCTL"));
  EXPECT_EQ(field(error, "file"), text(log("edges.log")));
  EXPECT_EQ(field(error, "host"), text("ctl-07"));
  EXPECT_EQ(field(error, "from"), text(agents_[0].address));
  const Record syserr = with("message", text("open of /dev/sg3 failed"));
  EXPECT_EQ(field(syserr, "kind"), text("system error"));
  EXPECT_EQ(field(syserr, "syserr"), number("2"));
  EXPECT_EQ(field(syserr, "syserr_text"), text(testsupport::osErrorText(2)));
  const Record data = with("message", text("sense data of the failed command"));
  EXPECT_EQ(field(data, "kind"), text("data header"));
  EXPECT_EQ(field(data, "data_length"), number("18"));
  const Record dump = with("bytes", text("70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00"));
  EXPECT_EQ(field(dump, "kind"), text("dump line"));
  EXPECT_EQ(field(dump, "first"), text("0000"));
  EXPECT_EQ(field(dump, "last"), text("000f"));
  EXPECT_EQ(field(with("first", text("10000")), "kind"), text("dump line"));
  EXPECT_EQ(field(with("message", text("ERR but no status")), "kind"), text("information"));
  for (const char* line : {"stray text written by another program", "0000-000f: not bytes"}) {
    EXPECT_EQ(field(with("line", text(line)), "kind"), text("unparsed")) << line;
  }
  EXPECT_EQ(field(with("message", text("first part")), "kind"), text("information"));
  EXPECT_EQ(field(with("text", text("second part")), "kind"), text("continuation"));
  const Record colon = recordWhere(
      "line", [](const Value& line) { return line.text.find(" [a:b:") != std::string::npos; });
  EXPECT_EQ(field(colon, "kind"), text("unparsed"));

  // The host's file as Debian's logs: root:adm 0640.
  const group* adm = ::getgrnam("adm");
  struct stat file {};
  ASSERT_EQ(::stat((collectors_[0].records + "/ctl-07.json").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0640u);
  if (runningAsRoot() && adm != nullptr) {
    EXPECT_EQ(file.st_uid, 0u);
    EXPECT_EQ(file.st_gid, adm->gr_gid);
  }
}

TEST_F(Collection, SeveralWritersOnTwoFilesWithARenameMidRunArriveOnceInFileOrder) {
  startOneOfEach();
  const int rounds = 200;
  const std::string gate = dir_.file("gate");
  std::vector<std::unique_ptr<Process>> writers;
  for (int tag = 0; tag < 5; ++tag) {
    const std::string file = tag < 3 ? "A.log" : "B.log";
    writers.push_back(writer({"rounds", log(file), "W" + std::to_string(tag), std::to_string(tag),
                              std::to_string(rounds), "0", gate}));
  }
  // Half of every writer's lines are in, the writers wait, and the agent
  // has begun on A.log (a file renamed away before the agent ever saw it is
  // not read): A.log is renamed away, as logrotate does, and the writers'
  // next lines make a new A.log.
  ASSERT_TRUE(waitUntil(
      [&] {
        for (int tag = 0; tag < 5; ++tag) {
          if (!testsupport::fileExists(gate + "." + std::to_string(tag))) return false;
        }
        return recordsOf(log("A.log")) > 0;
      },
      kDeliverySeconds));
  ASSERT_EQ(::rename(log("A.log").c_str(), log("A.log.1").c_str()), 0);
  writeFile(gate, "");
  for (auto& process : writers) EXPECT_EQ(process->wait(), 0) << "a writer failed";
  ASSERT_TRUE(testsupport::fileExists(log("A.log")));
  expectEveryLineOnceInFileOrder({{"A.log.1", "A.log"}});
}

// Over TLS the collector's orderly stop cuts off the confirmations of
// records it had written, which come again (at most the RELP window);
// over plain RELP nothing is doubled.
TEST_F(Collection, CollectorStoppedAndStartedMidRunLosesNothing) {
  startOneOfEach();
  stopAndStartMidRun(*collectors_[0].daemon);
  deliverAndStop();
  const std::vector<Tally> tallies = tally();
  report("collector stopped and started over TLS", tallies);
  expectNothingLost(tallies, 128);
}

TEST_F(Collection, CollectorStoppedAndStartedMidRunOverPlainRelpLosesAndDoublesNothing) {
  addAgent("ctl-07", addCollector(0, kPlainRelp), true, kPlainRelp);
  stopAndStartMidRun(*collectors_[0].daemon);
  expectEveryLineOnceInFileOrder();
}

TEST_F(Collection, AgentStoppedAndStartedMidRunLosesAndDoublesNothing) {
  startOneOfEach();
  stopAndStartMidRun(*agents_[0].daemon);
  expectEveryLineOnceInFileOrder();
}

// Rotation by the shipped logrotate files while writers write: the log
// files renamed away (the agent reads each to its end, and the writers'
// next lines make the new ones), then the collector's files renamed away
// and rsyslog told with a HUP.
TEST_F(Collection, RotatedByTheShippedLogrotateFilesWhileWritersWriteNothingIsLost) {
  startOneOfEach();
  writeRoundsWhile(300, 2, [&](std::size_t total) {
    // A file renamed away before the agent ever saw it is not read.
    ASSERT_TRUE(waitUntil(
        [&] {
          return linesWritten() >= total / 3 && recordsOf(log("A.log")) > 0 &&
                 recordsOf(log("B.log")) > 0;
        },
        kDeliverySeconds));
    rotateLogs(false);
    ASSERT_TRUE(waitUntil([&] { return linesWritten() >= total * 2 / 3; }, kDeliverySeconds));
    rotateRecords();
  });
  ASSERT_TRUE(testsupport::fileExists(log("A.log.1")));
  ASSERT_TRUE(testsupport::fileExists(collectors_[0].records + "/ctl-07.json.1"));
  // After the HUP the collector writes a new file, made as the first: the
  // HUP is taken in its own time, so lines are written until it appears.
  const std::string fresh = collectors_[0].records + "/ctl-07.json";
  EXPECT_TRUE(waitUntil(
      [&] {
        writer({"rounds", log("C.log"), "C", "9", "1", "0"})->wait();
        return testsupport::fileExists(fresh);
      },
      kDeliverySeconds))
      << "nothing written after the HUP";
  expectEveryLineOnceInFileOrder({{"A.log.1", "A.log"}, {"B.log.1", "B.log"}});
  const group* adm = ::getgrnam("adm");
  struct stat made {};
  ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
  if (runningAsRoot() && adm != nullptr) {
    EXPECT_EQ(made.st_gid, adm->gr_gid);
  }
}

// copytruncate, which the shipped file advises against, loses the lines
// written between its copy and its truncation, in neither file. The agent
// must lose no more than those and the lines it had not read at the
// truncation (which are in the copy only): everything written after it
// arrives. Matched by text, every line being unlike the others: rsyslog
// gives the first line after a truncation the offset its reading had
// reached before it.
TEST_F(Collection, CopytruncateLosesNoMoreThanItsOwnWindowAndTheUnreadEndOfTheCopy) {
  startOneOfEach();
  const int rounds = 300;
  const std::string gate = dir_.file("gate");
  std::vector<std::unique_ptr<Process>> writers;
  for (int tag = 0; tag < 4; ++tag) {
    writers.push_back(writer({"rounds", log(tag < 2 ? "A.log" : "B.log"), "W" + std::to_string(tag),
                              std::to_string(tag), std::to_string(rounds), "5", gate}));
  }
  const std::size_t written = roundsLines(writers.size(), rounds);
  // Half of every writer's lines are in and the agent reads both files (a
  // file it never saw it cannot lose); the writers go on as logrotate runs.
  ASSERT_TRUE(waitUntil(
      [&] {
        for (int tag = 0; tag < 4; ++tag) {
          if (!testsupport::fileExists(gate + "." + std::to_string(tag))) return false;
        }
        return recordsOf(log("A.log")) > 0 && recordsOf(log("B.log")) > 0;
      },
      kDeliverySeconds));
  writeFile(gate, "");
  rotateLogs(true);
  for (auto& process : writers) EXPECT_EQ(process->wait(), 0) << "a writer failed";
  ASSERT_TRUE(testsupport::fileExists(log("A.log.1")));
  // Lines of the copies may be lost: delivered once the last line of each
  // file has its record (the agent reads a file in order).
  deliverAndStop([&] {
    const std::vector<Record> stored = storedRecords();
    for (const char* name : {"A.log", "B.log"}) {
      const std::vector<FileLine> lines = linesWithOffsets(log(name));
      if (lines.empty()) return false;
      Record last = format_.recordFor(lines.back().text);
      last["file"] = text(log(name));
      const bool found = std::any_of(stored.begin(), stored.end(), [&](Record record) {
        for (const char* field : {"host", "from", "received", "offset"}) record.erase(field);
        return record == last;
      });
      if (!found) return false;
    }
    return true;
  });
  const std::vector<Tally> tallies = tally({{"A.log.1", "A.log"}, {"B.log.1", "B.log"}}, true);
  const Tally& t = tallies[0];
  const std::size_t dropped = written - t.lines;  // in neither the copy nor the file
  std::size_t unreadInCopies = 0;
  std::size_t changedAfterTruncation = 0;
  for (const auto& [file, indexes] : t.lostIndexes) {
    if (fs::path(file).extension() == ".log") {
      changedAfterTruncation += indexes.size();
    } else {
      unreadInCopies += indexes.size();
    }
  }
  // A line that imfile reads in the moment it finds the file truncated can
  // come with a record that matches no line (seen: one line, in about one
  // run of eight). Nothing else written after the truncation may be missing.
  EXPECT_LE(changedAfterTruncation, 2u)
      << changedAfterTruncation << " lines written after the truncation lost";
  // The agent may have read a line that the truncation then removed from
  // the file after the copy: a record of a line in neither file; and each
  // line changed at the truncation has a record of its own that matches none.
  EXPECT_LE(t.unexpected.size(), dropped + changedAfterTruncation) << firstFew(t.unexpected);
  EXPECT_EQ(t.doubled, 0u);
  const std::string out =
      "copytruncate: " + std::to_string(written) + " lines written, " + std::to_string(dropped) +
      " in neither file (" + std::to_string(t.unexpected.size()) + " of them read by the agent), " +
      std::to_string(unreadInCopies) + " more lost by the agent, " +
      std::to_string(changedAfterTruncation) + " written after the truncation arrived changed";
  std::printf("%s\n", out.c_str());
  RecordProperty("copytruncate", out);
  explainFailure();
}

// kill -9 of the collector while three hosts send as fast as they can, so
// that it is behind: every record it confirmed is in its file; what was on
// its way unconfirmed comes again, at most the RELP window (128) per host
// and kill.
TEST_F(Collection, CollectorKilledWhileSeveralHostsSendLosesNothingItConfirmed) {
  Collector& collector = addCollector();
  for (const char* host : {"ctl-01", "ctl-02", "ctl-03"}) addAgent(host, collector);
  const int kills = 2;
  const int rounds = 1500;
  const std::size_t total = roundsLines(agents_.size() * 2, rounds);
  writeRoundsWhile(
      rounds, 1, [](std::size_t) {}, 0);
  for (int k = 1; k <= kills; ++k) {
    ASSERT_TRUE(
        waitUntil([&] { return recordCount() >= total * k / (kills + 2); }, kDeliverySeconds));
    collector.daemon->kill();
    collector.daemon->start();
  }
  deliverAndStop();
  const std::vector<Tally> tallies = tally();
  report("collector killed twice", tallies);
  std::printf("records written in part before a kill: %zu\n", torn_);
  expectNothingLost(tallies, kills * 128);
}

// kill -9 of every agent while its host writes some 2,000 lines a second:
// an agent keeps nothing but imfile's positions and reads again from there;
// at most 1,000 lines of each file arrive twice.
TEST_F(Collection, AgentsKilledWhileTheyReadLoseNothing) {
  Collector& collector = addCollector();
  for (const char* host : {"ctl-01", "ctl-02", "ctl-03"}) addAgent(host, collector);
  writeRoundsWhile(500, 1, [&](std::size_t total) {
    ASSERT_TRUE(waitUntil([&] { return recordCount() >= total / 3; }, kDeliverySeconds));
    for (Agent& agent : agents_) agent.daemon->kill();
    for (Agent& agent : agents_) agent.daemon->start();
  });
  deliverAndStop();
  const std::vector<Tally> tallies = tally();
  report("agents killed", tallies);
  for (std::size_t a = 0; a < agents_.size(); ++a) {
    // Killed while rewriting a position, an agent reads that file again.
    const bool reread =
        agents_[a].daemon->said(true).find("error reading state file") != std::string::npos;
    if (reread) std::printf("%s read a file again from its start\n", agents_[a].address.c_str());
    EXPECT_LE(tallies[a].doubled, reread ? tallies[a].lines : 2 * 1000) << agents_[a].address;
  }
  expectNothingLost(tallies, tallies.empty() ? 0 : tallies[0].lines);
}

// Hosts cloned from one image carry one name: their records share a file,
// and the address each came from tells them apart, each host's lines once
// and in order.
TEST_F(Collection, HostsOfOneNameAreToldApartByTheAddressTheySendFrom) {
  Collector& collector = addCollector();
  for (int i = 0; i < 3; ++i) addAgent("ctl-clone", collector);
  writeRoundsWhile(100, 1, [](std::size_t) {});
  expectEveryLineOnceInFileOrder();
  EXPECT_EQ(recordFiles().size(), 1u);
}

// The fleet's throughput: hosts whose lines are all written before their
// agents start, sent to one collector, then as many hosts split between
// two collectors. One collector writes with one thread, whatever the number
// of hosts; a second collector is the way past that. Each host's lines
// arrive once and in order either way.
TEST_F(Collection, AFleetSentToOneCollectorAndSplitBetweenTwo) {
  const int hosts = 6;
  const int rounds = 2000;
  Collector& one = addCollector();
  const double onOne = deliverFleet(hosts, rounds, {&one});
  Collector& second = addCollector();
  Collector& third = addCollector();
  const double onTwo = deliverFleet(hosts, rounds, {&second, &third});
  const std::string out =
      "fleet of " + std::to_string(hosts) + " hosts: " + std::to_string(static_cast<long>(onOne)) +
      " records/s to one collector, " + std::to_string(static_cast<long>(onTwo)) +
      " split between two (" + std::to_string(onTwo / onOne).substr(0, 4) + "x)";
  std::printf("%s\n", out.c_str());
  RecordProperty("fleet", out);
  expectEveryLineOnceInFileOrder();
}

}  // namespace
