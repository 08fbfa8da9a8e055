// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The collector as a fleet's admin runs it: a record that cannot be written
// for a reason of its own (its host's name, its host's file) holds up no
// other host and is kept where docs/collecting.md says; the collector's
// files rotated by the shipped logrotate file without systemd, through the
// collector's pid file; the health command's verdicts on a running fleet;
// a file system filling up under the guard; the unit template's instances.
// Real rsyslogd, logrotate and writers, as in collection_test.cpp.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "harness.h"

namespace {

using namespace collection;

// The unwritten file's lines: the action's error file, one JSON object a
// line whose template0 is the record as it would have been written and
// template1 the host file it was meant for.
struct Unwritten {
  Record record;
  std::string file;
};

std::vector<Unwritten> unwrittenRecords(const std::string& path) {
  std::vector<Unwritten> found;
  for (const std::string& line : testsupport::fileLines(path)) {
    Record entry;
    Unwritten unwritten;
    if (!parseRecord(line, &entry)) {
      ADD_FAILURE() << "not a JSON object: " << line;
      continue;
    }
    std::string recordText = entry["template0"].text;
    if (!recordText.empty() && recordText.back() == '\n') recordText.pop_back();
    EXPECT_TRUE(parseRecord(recordText, &unwritten.record)) << line;
    unwritten.file = entry["template1"].text;
    found.push_back(unwritten);
  }
  return found;
}

class Service : public Collection {
 protected:
  // A file system the test mounted, unmounted once the daemons are stopped.
  void TearDown() override {
    Collection::TearDown();
    if (!mounted_.empty()) Process({"/bin/umount", "-l", mounted_}, "/dev/null").wait();
  }
  std::string mounted_;

  // Lines of agent a's files (those imfile sends: not empty).
  std::size_t linesOf(const Agent& agent) const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(agent.logs)) {
      for (const FileLine& line : linesWithOffsets(entry.path().string())) {
        count += line.text.empty() ? 0 : 1;
      }
    }
    return count;
  }

  // Each line of the agents in `whole` once and in order in its host file.
  void expectWhole(const std::vector<Tally>& tallies, const std::vector<std::size_t>& whole) {
    for (std::size_t a : whole) {
      const Tally& t = tallies.at(a);
      const std::string host = agents_[a].host + " (" + agents_[a].address + ")";
      EXPECT_GT(t.lines, 0u) << host;
      EXPECT_EQ(t.lost, 0u) << host << ": lines without their record:" << firstFew(t.missing);
      EXPECT_TRUE(t.unexpected.empty()) << host << ": " << firstFew(t.unexpected);
      EXPECT_EQ(t.doubled, 0u) << host;
      EXPECT_EQ(t.outOfOrder, 0u) << host;
    }
  }
};

// A name no file can be named by (longer than a file name allows, or of
// characters a host name never has) used to fail the collector's one action
// for every record, so that no host's records were written any more. Such
// records are kept in _refused.json, with the name as sent, the sender's
// address and the reason, while the other hosts' lines all land.
TEST_F(Service, HostNamesNoFileCanBeNamedByAreRefusedWhileTheOtherHostsWrite) {
  Collector& collector = addCollector();
  const std::string tooLong(300, 'h');
  const std::vector<std::pair<std::string, std::string>> refused{
      {tooLong, "host name longer than 240 bytes"},
      {"ctl#07", "host name of characters other than letters, digits, '.', '_' and '-'"},
      {"_refused", "host name of characters other than letters, digits, '.', '_' and '-'"}};
  for (const char* host : {"ctl-01", "ctl-02", "ctl-03"}) addAgent(host, collector);
  for (const auto& [host, reason] : refused) addAgent(host, collector);
  writeRoundsWhile(100, 1, [](std::size_t) {});
  const std::size_t expected = expectedLines();
  ASSERT_TRUE(waitUntil([&] { return recordCount() >= expected; }, kDeliverySeconds))
      << recordCount() << " of " << expected;
  deliverAndStop();
  expectWhole(tally(), {0, 1, 2});

  std::map<std::string, std::size_t> refusedOf;  // by address
  for (const std::string& line : testsupport::fileLines(collector.records + "/_refused.json")) {
    Record record;
    ASSERT_TRUE(parseRecord(line, &record)) << line;
    bool known = false;
    for (std::size_t i = 0; i < refused.size(); ++i) {
      const Agent& agent = agents_[3 + i];
      if (!(record["from"] == text(agent.address))) continue;
      known = true;
      EXPECT_EQ(record["host"], text(refused[i].first));
      EXPECT_EQ(record["refused"], text(refused[i].second));
      EXPECT_TRUE(record.count("message") != 0 || record.count("bytes") != 0) << line;
      ++refusedOf[agent.address];
    }
    EXPECT_TRUE(known) << "a refused record of no refused agent: " << line;
  }
  for (std::size_t i = 0; i < refused.size(); ++i) {
    const Agent& agent = agents_[3 + i];
    EXPECT_EQ(refusedOf[agent.address], linesOf(agent))
        << agent.address << " " << refused[i].second;
  }
  // Nothing but the good hosts' files and the refused one.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(collector.records)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names,
            (std::set<std::string>{"_refused.json", "ctl-01.json", "ctl-02.json", "ctl-03.json"}));
  explainFailure();
}

// A host file that cannot be opened (a folder in its place; a file the
// collector may not write: immutable, which holds for root too) costs that
// host only: its records go to the unwritten file, each with the host file
// it was meant for, and every other host's lines land.
TEST_F(Service, HostFilesThatCannotBeOpenedCostTheirHostsOnly) {
  Collector& collector = addCollector();
  fs::create_directories(collector.records + "/ctl-02.json");
  const std::string immutable = collector.records + "/ctl-03.json";
  writeFile(immutable, "");
  const bool sealed =
      runningAsRoot()
          ? Process({"/usr/bin/chattr", "+i", immutable}, dir_.file("chattr.out")).wait() == 0
          : ::chmod(immutable.c_str(), 0444) == 0;
  for (const char* host : {"ctl-01", "ctl-02", "ctl-03", "ctl-04"}) addAgent(host, collector);
  writeRoundsWhile(100, 1, [](std::size_t) {});
  const std::vector<std::size_t> whole{0, 3};
  ASSERT_TRUE(waitUntil(
      [&] {
        return unwrittenRecords(collector.unwritten).size() +
                   linesWithOffsets(collector.records + "/ctl-01.json").size() +
                   linesWithOffsets(collector.records + "/ctl-04.json").size() >=
               linesOf(agents_[0]) + linesOf(agents_[3]) + linesOf(agents_[1]) +
                   (sealed ? linesOf(agents_[2]) : 0);
      },
      kDeliverySeconds));
  deliverAndStop([] { return true; });
  if (runningAsRoot() && sealed) {
    Process({"/usr/bin/chattr", "-i", immutable}, dir_.file("chattr.out")).wait();
  }
  expectWhole(tally(), whole);

  std::map<std::string, std::size_t> unwrittenOf;  // by host
  for (const Unwritten& entry : unwrittenRecords(collector.unwritten)) {
    const std::string host = entry.record.count("host") ? entry.record.at("host").text : "";
    EXPECT_EQ(entry.file, collector.records + "/" + host + ".json");
    ++unwrittenOf[host];
  }
  EXPECT_EQ(unwrittenOf["ctl-02"], linesOf(agents_[1])) << "the host with a folder in place";
  if (sealed) {
    EXPECT_EQ(unwrittenOf["ctl-03"], linesOf(agents_[2])) << "the host whose file is immutable";
    EXPECT_EQ(testsupport::readFile(immutable), "");
  }
  EXPECT_EQ(unwrittenOf.size(), sealed ? 2u : 1u);
  EXPECT_NE(collector.daemon->said(true).find("Is a directory"), std::string::npos);
  explainFailure();
}

// A collector with too few descriptors for its agents and a file per host:
// an agent it has no descriptor for waits with its lines in its files, and
// a host file it cannot open costs that record its place only (it is in
// the unwritten file), unless no descriptor is left for the unwritten file
// either: that record is lost, and rsyslog says "error opening error file"
// for it (docs/collecting.md: keep the limit above what the fleet needs).
// Started again with descriptors enough, the collector takes the rest:
// every line once in a host file or the unwritten file, or lost and said,
// and in order in its host file. Over plain RELP: over TLS the agents of
// such a collector stall, and take nothing up again once it has
// descriptors enough.
TEST_F(Service, ACollectorShortOfDescriptorsLosesOnlyWhatItSaysItLost) {
  const int hosts = 6;
  Collector& probe = addCollector(0, kPlainRelp);
  ASSERT_TRUE(waitUntil([&] { return !portIsFree(std::stoi(probe.port)); }, kDeliverySeconds));
  const std::size_t own = descriptors(probe.daemon->pid());
  probe.daemon->stop();
  // Room for every agent's connection, two host files and the unwritten file.
  probe.daemon->start(static_cast<int>(own) + hosts + 2 + 1);
  for (int i = 0; i < hosts; ++i) {
    addAgent("ctl-0" + std::to_string(i), probe, true, kPlainRelp);
  }
  writeRoundsWhile(30, 1, [](std::size_t) {});
  const std::size_t expected = expectedLines();
  auto kept = [&] { return recordCount() + unwrittenRecords(probe.unwritten).size(); };
  // Until the short collector takes no more.
  for (std::size_t before = kept();
       waitUntil([&] { return kept() >= expected; }, 3) == false && kept() != before;
       before = kept()) {
  }
  const std::size_t keptShort = kept();
  const std::string saidShort = probe.daemon->said(true);
  probe.daemon->stop();
  probe.daemon->start();
  std::size_t saidLost = 0;
  for (std::size_t at = 0;
       (at = saidShort.find("error opening error file", at)) != std::string::npos; ++at) {
    ++saidLost;
  }
  // An agent that failed often tries again at most 60 s apart.
  EXPECT_TRUE(waitUntil([&] { return kept() + saidLost >= expected; }, 2 * kDeliverySeconds))
      << kept() << " and " << saidLost << " said lost of " << expected;
  deliverAndStop([] { return true; });
  const std::vector<Tally> tallies = tally();
  std::map<std::string, std::size_t> unwrittenOf;  // by address
  for (const Unwritten& entry : unwrittenRecords(probe.unwritten)) {
    ++unwrittenOf[entry.record.count("from") ? entry.record.at("from").text : ""];
  }
  std::size_t unwritten = 0;
  std::size_t lost = 0;
  for (std::size_t a = 0; a < tallies.size(); ++a) {
    const Tally& t = tallies[a];
    const std::string host = agents_[a].host + " (" + agents_[a].address + ")";
    EXPECT_GE(t.lost, unwrittenOf[agents_[a].address]) << host;
    lost += t.lost - std::min(t.lost, unwrittenOf[agents_[a].address]);
    EXPECT_TRUE(t.unexpected.empty()) << host << ": " << firstFew(t.unexpected);
    EXPECT_EQ(t.doubled, 0u) << host;
    EXPECT_EQ(t.outOfOrder, 0u) << host;
    unwritten += unwrittenOf[agents_[a].address];
  }
  EXPECT_LE(lost, saidLost) << "records lost without rsyslog's \"error opening error file\"";
  EXPECT_LT(keptShort, expected) << "the collector was never short of descriptors";
  std::printf(
      "descriptors: %zu of the collector's own; short of descriptors it took %zu of "
      "%zu records, %zu of them into the unwritten file; %zu lost for want of a "
      "descriptor for that file\n",
      own, keptShort, expected, unwritten, lost);
  explainFailure();
}

// The collectors' files rotated by the shipped logrotate file in a root
// where no systemd runs (as here unless /run/systemd/system exists): two
// collectors, as two instances of the unit, each told by its own pid file.
// Each goes on in a new file after the HUP, and every line is once in the
// rotated file or the new one.
TEST_F(Service, EveryCollectorInstanceRotatesByItsPidFileWithoutSystemd) {
  Collector& first = addCollector();
  Collector& second = addCollector();
  addAgent("ctl-01", first);
  addAgent("ctl-02", second);
  writeRoundsWhile(200, 1, [&](std::size_t total) {
    ASSERT_TRUE(waitUntil([&] { return recordCount() >= total / 3; }, kDeliverySeconds));
    rotate("errorlog-collector", {{"/var/log/errorlog/*.json /var/log/errorlog/*/*.json",
                                   first.records + "/*.json " + second.records + "/*.json"},
                                  {"/run/rsyslogd.pid /run/errorlog-collector/*/rsyslogd.pid",
                                   dir_.file("collector0") + "/rsyslogd.pid " +
                                       dir_.file("collector1") + "/rsyslogd.pid"}});
  });
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string host = agents_[c].host;
    const std::string records = collectors_[c].records;
    ASSERT_TRUE(testsupport::fileExists(records + "/" + host + ".json.1")) << records;
    EXPECT_TRUE(waitUntil(
        [&] {
          writer({"rounds", agents_[c].log("C.log"), "C", "9", "1", "0"})->wait();
          return testsupport::fileExists(records + "/" + host + ".json");
        },
        kDeliverySeconds))
        << host << ": nothing written after the HUP";
  }
  expectEveryLineOnceInFileOrder();
}

// The unit's ExecStart= with the instance's name for %i, and its other
// settings by key.
std::map<std::string, std::string> unitSettings(const std::string& unit, const std::string& name) {
  std::map<std::string, std::string> settings;
  for (std::string line : testsupport::fileLines(unit)) {
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    for (std::size_t at; (at = line.find("%i")) != std::string::npos;) line.replace(at, 2, name);
    settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

// The unit template passes systemd-analyze verify, and an instance run as
// the unit runs it (its ExecStart= command line, its descriptor limit, the
// shipped instance file including the shipped collector file) collects:
// its pid file where the logrotate file looks for it, a HUP by that pid
// file closes its files, and two agents' lines all land in its folder.
TEST_F(Service, AnInstanceOfTheUnitTemplateRunsAsTheUnitRunsIt) {
  const std::string unit = kSourceDir + "/contrib/systemd/errorlog-collector@.service";
  const std::string analyze = "/usr/bin/systemd-analyze";
  if (::access(analyze.c_str(), X_OK) == 0) {
    // verify reads an instance's name from the file name.
    const std::string instanceUnit = dir_.file("errorlog-collector@a.service");
    writeFile(instanceUnit, testsupport::readFile(unit));
    Process verify({analyze, "verify", instanceUnit}, dir_.file("verify.out"));
    EXPECT_EQ(verify.wait(), 0) << testsupport::readFile(dir_.file("verify.out"));
    EXPECT_EQ(testsupport::readFile(dir_.file("verify.out")), "");
  } else if (const char* required = std::getenv("ERRORLOG_REQUIRE_COLLECTION");
             required != nullptr && std::string(required) == "1") {
    ADD_FAILURE() << "no " << analyze << " (Debian: systemd)";
  }

  std::map<std::string, std::string> settings = unitSettings(unit, "a");
  std::string command = settings["ExecStart"];
  // The instance's paths in the test's folder.
  const std::string etc = dir_.file("etc");
  const std::string run = dir_.file("run");
  const std::string work = dir_.file("var-lib/a");
  const std::string records = dir_.file("records-a");
  for (const std::string& folder : {etc, run + "/a", work, records}) fs::create_directories(folder);
  auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  command = replaceAll(command, "/etc/errorlog/collector/", etc + "/");
  command = replaceAll(command, "/run/errorlog-collector/", run + "/");
  EXPECT_EQ(settings["RuntimeDirectory"], "errorlog-collector/a");
  EXPECT_EQ(settings["StateDirectory"], "errorlog-collector/a");
  const std::string pidFile = run + "/a/rsyslogd.pid";
  EXPECT_NE(command.find(" -i " + pidFile), std::string::npos) << command;
  const std::string port = std::to_string(freePort());
  writeFile(etc + "/a.conf", withSiteValues(contrib() + "errorlog-collector-instance.conf",
                                            {{"workDirectory=\"/var/lib/errorlog-collector/NAME\")",
                                              "workDirectory=\"" + work +
                                                  "\" processInternalMessages=\"on\")\n"
                                                  "action(type=\"omfile\" file=\"" +
                                                  work + "/rsyslogd.log\")"},
                                             {"\"/etc/errorlog/collector/NAME-collector.conf\"",
                                              "\"" + etc + "/a-collector.conf\""}}));
  const TlsFiles tls = certificate(kCollectorName);
  writeFile(etc + "/a-collector.conf",
            withSiteValues(contrib() + "errorlog-collector.conf",
                           {{"port=\"2514\"", "port=\"" + port + "\""},
                            {"\"/var/log/errorlog/\"", "\"" + records + "/\""},
                            {"\"/var/spool/rsyslog/errorlog-unwritten.json\"",
                             "\"" + work + "/errorlog-unwritten.json\""},
                            {kShippedCa, "\"" + tls.ca + "\""},
                            {kShippedCertificate, "\"" + tls.certificate + "\""},
                            {kShippedKey, "\"" + tls.key + "\""},
                            {kShippedPermittedPeers, "tls.permittedPeer=[\"ctl-*\"]"}}));
  ASSERT_FALSE(HasFailure());
  const std::string limit = settings["LimitNOFILE"];
  EXPECT_EQ(limit, "16384");
  Process instance({"/bin/sh", "-c", "ulimit -n " + limit + " && exec " + command},
                   dir_.file("instance.out"));
  ASSERT_TRUE(waitUntil([&] { return !portIsFree(std::stoi(port)); }, kDeliverySeconds))
      << testsupport::readFile(dir_.file("instance.out"))
      << testsupport::readFile(work + "/rsyslogd.log");
  Collector target;
  target.port = port;
  addAgent("ctl-01", target);
  addAgent("ctl-02", target);
  auto arrived = [&] {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(records)) {
      count += testsupport::fileLines(entry.path().string()).size();
    }
    return count;
  };
  writeRoundsWhile(100, 1, [&](std::size_t total) {
    ASSERT_TRUE(waitUntil([&] { return arrived() >= total / 3; }, kDeliverySeconds));
    // The HUP as the logrotate file sends it: by the pid file.
    fs::rename(records + "/ctl-01.json", records + "/ctl-01.json.1");
    const std::string pid = testsupport::readFile(pidFile);
    ASSERT_FALSE(pid.empty()) << "no pid file at " << pidFile;
    EXPECT_EQ(::kill(std::stoi(pid), SIGHUP), 0);
  });
  const std::size_t expected = expectedLines();
  EXPECT_TRUE(waitUntil([&] { return arrived() >= expected; }, kDeliverySeconds))
      << arrived() << " of " << expected << "\n"
      << testsupport::readFile(work + "/rsyslogd.log");
  for (Agent& agent : agents_) agent.daemon->stop();
  EXPECT_TRUE(instance.stop(SIGTERM));
  std::map<std::string, std::size_t> of;  // by address
  for (const auto& entry : fs::directory_iterator(records)) {
    for (const std::string& line : testsupport::fileLines(entry.path().string())) {
      Record record;
      ASSERT_TRUE(parseRecord(line, &record)) << line;
      ++of[record["from"].text];
    }
  }
  for (const Agent& agent : agents_) EXPECT_EQ(of[agent.address], linesOf(agent)) << agent.host;
  EXPECT_TRUE(testsupport::fileExists(records + "/ctl-01.json")) << "no new file after the HUP";
}

// The health command's verdict: its exit status and what it said.
struct Verdict {
  int status;
  std::string said;
};

// The health command on a running fleet, with the real daemons: a healthy
// fleet exits 0; a host silent for longer than the threshold, records
// refused for their name, a paused collector (as the guard leaves it), a
// collector that is gone with every host silent, and an agent behind its
// file each exit 1 with their flag; --json says the same.
TEST_F(Service, TheHealthCommandFlagsSilentHostsRefusedRecordsAndAStalledCollector) {
  const std::string health = kSourceDir + "/tools/errorlog-collector-health";
  Collector& collector = addCollector();
  const std::string pidFile = dir_.file("collector0") + "/rsyslogd.pid";
  ASSERT_TRUE(waitUntil([&] { return testsupport::fileExists(pidFile); }, kDeliverySeconds));
  int runs = 0;
  auto verdict = [&](std::vector<std::string> options, bool agent = false) {
    std::vector<std::string> argv{"/bin/sh", health};
    if (!agent) {
      options.insert(options.end(), {"--pid-file", pidFile, "--unwritten", collector.unwritten,
                                     "--warn-free", "0", collector.records});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    const std::string out = dir_.file("health" + std::to_string(++runs) + ".out");
    Process run(argv, out);
    const int status = run.wait();
    return Verdict{status, testsupport::readFile(out)};
  };
  addAgent("ctl-01", collector);
  addAgent("ctl-02", collector);
  // ctl-02 writes first and then no more.
  ASSERT_EQ(writer({"rounds", agents_[1].log("A.log"), "W", "1", "10", "0"})->wait(), 0);
  ASSERT_TRUE(waitUntil([&] { return recordCount() >= expectedLines(); }, kDeliverySeconds));
  // Seconds as the command counts them, whole: ctl-02 silent for 4 or
  // more, ctl-01 for less than 2 unless the machine stalls that long.
  std::this_thread::sleep_for(std::chrono::milliseconds(4100));
  ASSERT_EQ(writer({"rounds", agents_[0].log("A.log"), "W", "0", "10", "0"})->wait(), 0);
  ASSERT_TRUE(waitUntil([&] { return recordCount() >= expectedLines(); }, kDeliverySeconds));

  Verdict healthy = verdict({});
  EXPECT_EQ(healthy.status, 0) << healthy.said;
  EXPECT_NE(healthy.said.find("ctl-01\tlast record "), std::string::npos) << healthy.said;
  EXPECT_NE(healthy.said.find(", 61 in the last hour"), std::string::npos) << healthy.said;
  EXPECT_NE(healthy.said.find("healthy"), std::string::npos) << healthy.said;

  Verdict silent = verdict({"--silent-after", "2"});
  EXPECT_EQ(silent.status, 1) << silent.said;
  EXPECT_NE(silent.said.find("LOOK: silent host: " + collector.records + "/ctl-02.json"),
            std::string::npos)
      << silent.said;
  EXPECT_EQ(silent.said.find("LOOK: silent host: " + collector.records + "/ctl-01.json"),
            std::string::npos)
      << silent.said;
  Verdict silentJson = verdict({"--silent-after", "2", "--json"});
  EXPECT_EQ(silentJson.status, 1);
  EXPECT_EQ(silentJson.said.rfind("{\"healthy\":false,\"flags\":[{\"flag\":\"silent host\"", 0), 0u)
      << silentJson.said;
  EXPECT_TRUE(
      std::regex_search(silentJson.said, std::regex("\\{\"host\":\"ctl-02\",[^}]*\"last_hour\":61,"
                                                    "\"silent\":true\\}")))
      << silentJson.said;

  addAgent("bad#name", collector);
  ASSERT_EQ(writer({"rounds", agents_[2].log("A.log"), "W", "2", "1", "0"})->wait(), 0);
  ASSERT_TRUE(
      waitUntil([&] { return linesWithOffsets(collector.records + "/_refused.json").size() >= 7; },
                kDeliverySeconds));
  Verdict refused = verdict({});
  EXPECT_EQ(refused.status, 1) << refused.said;
  EXPECT_NE(refused.said.find("LOOK: refused: " + collector.records + "/_refused.json: 7 records"),
            std::string::npos)
      << refused.said;
  fs::remove(collector.records + "/_refused.json");

  // Paused, as the guard pauses a collector short of space.
  ASSERT_EQ(::kill(collector.daemon->pid(), SIGSTOP), 0);
  Verdict paused = verdict({});
  ::kill(collector.daemon->pid(), SIGCONT);
  EXPECT_EQ(paused.status, 1) << paused.said;
  EXPECT_NE(paused.said.find("LOOK: collector paused: " + pidFile), std::string::npos)
      << paused.said;

  // The agent behind its file: stopped (which saves imfile's position),
  // its host writes on.
  agents_[0].daemon->stop();
  ASSERT_EQ(writer({"rounds", agents_[0].log("A.log"), "W", "0", "10", "0"})->wait(), 0);
  const std::string agentWork = dir_.file("agent0");
  Verdict behind = verdict({"--agent", "--state-dir", agentWork, "--lag-after", "100"}, true);
  EXPECT_EQ(behind.status, 1) << behind.said;
  EXPECT_NE(behind.said.find("LOOK: agent behind: " + agents_[0].log("A.log")), std::string::npos)
      << behind.said;
  Verdict caughtUp = verdict({"--agent", "--state-dir", agentWork, "--lag-after", "1000000"}, true);
  EXPECT_EQ(caughtUp.status, 0) << caughtUp.said;

  // Gone: no rsyslogd with its pid, and every host silent.
  for (Agent& agent : agents_) agent.daemon->stop();
  collector.daemon->kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  Verdict gone = verdict({"--silent-after", "1"});
  EXPECT_EQ(gone.status, 1) << gone.said;
  EXPECT_NE(gone.said.find("LOOK: collector not running: " + pidFile), std::string::npos)
      << gone.said;
  EXPECT_NE(gone.said.find("LOOK: collector stalled: " + collector.records), std::string::npos)
      << gone.said;
  EXPECT_EQ(verdict({"--bogus"}).status, 2);
  explainFailure();
}

// The collector's file system filling up, on a small file system of its
// own (tmpfs, so root only): rsyslog drops a record that a full disk cannot
// take, so the guard keeps the disk from filling. The health command's
// --guard, run every 100 ms (as cron runs it every minute on a file system
// that fills a thousand times slower), pauses the collector while less
// than 30 % of the 4 MiB is free; the agents keep their lines meanwhile.
// Once space is freed it resumes it, and every line arrives: none lost,
// each host's at most a RELP window (128) doubled.
TEST_F(Service, UnderTheGuardAFillingFileSystemPausesTheCollectorAndLosesNothing) {
  if (!runningAsRoot()) GTEST_SKIP() << "mounting a file system of its own needs root";
  const std::string health = kSourceDir + "/tools/errorlog-collector-health";
  Collector& collector = addCollector();
  const std::string pidFile = dir_.file("collector0") + "/rsyslogd.pid";
  ASSERT_EQ(Process({"/bin/mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", collector.records},
                    dir_.file("mount.out"))
                .wait(),
            0)
      << testsupport::readFile(dir_.file("mount.out"));
  mounted_ = collector.records;
  // Half the file system taken by something else.
  const std::string filler = collector.records + "/_filler";
  writeFile(filler, std::string(2 * 1024 * 1024, 'f'));
  for (const char* host : {"ctl-01", "ctl-02"}) addAgent(host, collector);

  std::atomic<bool> guarding{true};
  std::atomic<int> pausedSeen{0};
  std::thread guard([&] {
    for (int run = 0; guarding; ++run) {
      const std::string out = dir_.file("guard.out");
      Process({"/bin/sh", health, "--guard", "30", "--pid-file", pidFile, "--unwritten",
               collector.unwritten, "--warn-free", "0", collector.records},
              out)
          .wait();
      if (testsupport::readFile(out).find("LOOK: collector paused") != std::string::npos) {
        ++pausedSeen;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::size_t heldBack = 0;
  writeRoundsWhile(300, 1, [](std::size_t) {});
  const std::size_t expected = expectedLines();
  const bool paused = waitUntil([&] { return pausedSeen > 0; }, kDeliverySeconds);
  if (paused) {
    // Paused, the collector takes nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    heldBack = expected - std::min(expected, recordCount());
  }
  fs::remove(filler);
  EXPECT_TRUE(waitUntil([&] { return recordCount() >= expected; }, kDeliverySeconds))
      << recordCount() << " of " << expected;
  guarding = false;
  guard.join();
  deliverAndStop([] { return true; });
  EXPECT_TRUE(paused) << "the guard never paused the collector";
  EXPECT_GT(heldBack, 0u) << "the collector took every record before it was paused";
  const std::vector<Tally> tallies = tally();
  report("file system filled under the guard", tallies);
  std::printf("held back while paused: %zu of %zu records\n", heldBack, expected);
  expectNothingLost(tallies, 128);
}

// A fleet of a hundred hosts, each an agent of its own, their lines written
// before the agents start, delivered to one collector with the shipped
// files: every line once and in order, and the records a second beside
// those of six hosts in the same run (docs/collecting.md states both).
TEST_F(Service, AFleetOfAHundredHostsLosesNothing) {
  Collector& collector = addCollector();
  auto deliverFleet = [&](int hosts, int rounds) {
    return Collection::deliverFleet(hosts, rounds, {&collector}, "fleet-", {},
                                    2 * kDeliverySeconds);
  };
  const double six = deliverFleet(6, 2000);
  const double hundred = deliverFleet(100, 200);
  const std::string out = "fleet: " + std::to_string(static_cast<long>(hundred)) +
                          " records/s from 100 hosts, " + std::to_string(static_cast<long>(six)) +
                          " from 6 hosts, to one collector (" +
                          std::to_string(hundred / six).substr(0, 4) + "x)";
  std::printf("%s\n", out.c_str());
  RecordProperty("fleet of a hundred", out);
  expectEveryLineOnceInFileOrder();
}

}  // namespace
