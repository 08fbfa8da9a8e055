// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// RELP over TLS as the shipped files set it up, with a CA and certificates
// made by the commands of docs/collecting.md: who the collector refuses
// (and that nothing of theirs reaches a host file), the collector an agent
// refuses, what the certificates cannot bind, and what TLS costs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "harness.h"

namespace {

using namespace collection;

// The agents' lines, written by one writer a file.
constexpr int kRounds = 40;

class Tls : public Collection {
 protected:
  // Site values that give an agent the certificate of name by authority in
  // place of its host's own.
  SiteValues showing(const std::string& host, const TlsFiles& shown) {
    const TlsFiles own = certificate(host);
    return {{kShippedCertificate, "\"" + shown.certificate + "\""},
            {kShippedKey, "\"" + shown.key + "\""},
            {kShippedCa, "\"" + own.ca + "\""}};
  }

  // The host files of every collector, by name.
  std::vector<std::string> hostFiles() const {
    std::vector<std::string> names;
    for (const std::string& file : recordFiles()) {
      names.push_back(fs::path(file).filename().string());
    }
    return names;
  }

  // Every record came from the agent at index.
  std::size_t recordsNotFrom(std::size_t index) const {
    std::size_t count = 0;
    for (const Record& record : storedRecords()) {
      const auto from = record.find("from");
      if (from == record.end() || !(from->second == text(agents_.at(index).address))) ++count;
    }
    return count;
  }

  // Lines of the agent at index so far.
  std::size_t linesOf(std::size_t index) const { return linesWritten(agents_.at(index)); }
};

TEST_F(Tls, RecordsFlowOverTlsWithTheCertificatesOfTheDocumentsCommands) {
  startOneOfEach();
  writeRoundsWhile(kRounds, 1, [](std::size_t) {});
  expectEveryLineOnceInFileOrder();
  // The shipped files run TLS; keys are root's alone, certificates public.
  for (const char* file : {"errorlog-collector.conf", "errorlog-agent.conf"}) {
    EXPECT_NE(testsupport::readFile(contrib() + file).find("tls=\"on\""), std::string::npos)
        << file;
  }
  const TlsFiles files = certificate("ctl-07");
  for (const auto& [path, mode] : {std::pair<std::string, unsigned>{files.key, 0600},
                                   {files.certificate, 0644},
                                   {files.ca, 0644}}) {
    struct stat made {};
    ASSERT_EQ(::stat(path.c_str(), &made), 0) << path;
    EXPECT_EQ(made.st_mode & 0777, mode) << path;
  }
  const std::string caKey = fs::path(files.ca).parent_path().string() + "/ca.key";
  struct stat made {};
  ASSERT_EQ(::stat(caKey.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0600u) << caKey;
}

// An agent the collector must refuse, and what the collector says then.
struct Refused {
  const char* agent;
  const char* collectorSays;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.agent; }

class RefusedAgent : public Tls, public ::testing::WithParamInterface<Refused> {
 protected:
  // The site values of the refused agent of host.
  SiteValues refusedAgent(const std::string& host) {
    const std::string agent = GetParam().agent;
    const TlsFiles own = certificate(host);
    if (agent == "without a certificate") {
      return {{"tls.myCert=\"" + own.certificate + "\"", ""},
              {"tls.myPrivKey=\"" + own.key + "\"", ""}};
    }
    if (agent == "with a certificate of another CA") {
      return showing(host, certificate(host, "other-ca"));
    }
    if (agent == "with an expired certificate") {
      const TlsFiles expired =
          certificate(host + "-expired", "fleet-ca", {{"-days 825", "-days 0"}});
      // Valid until the second it was made.
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      return showing(host, expired);
    }
    if (agent == "of plain RELP") return kPlainRelp;
    return showing(host, certificate("srv-09"));  // of a name that is not permitted
  }
};

// Beside a permitted host, whose records all arrive, the refused agent's
// lines are written while the collector refuses it, again at every try:
// none of them reaches a host file.
TEST_P(RefusedAgent, NothingOfItReachesAHostFileAndTheCollectorSaysWhy) {
  Collector& collector = addCollector();
  addAgent("ctl-01", collector);
  addAgent("ctl-02", collector, true, refusedAgent("ctl-02"));
  writeRoundsWhile(kRounds, 1, [](std::size_t) {});
  deliverAndStop([&] {
    const std::string said = collector.daemon->said(true);
    return recordsOf(agents_[0].log("A.log")) + recordsOf(agents_[0].log("B.log")) >= linesOf(0) &&
           said.find(GetParam().collectorSays) != std::string::npos;
  });
  EXPECT_NE(collector.daemon->said(true).find(GetParam().collectorSays), std::string::npos)
      << "the collector did not say \"" << GetParam().collectorSays << "\"";
  EXPECT_EQ(hostFiles(), std::vector<std::string>{"ctl-01.json"});
  EXPECT_EQ(recordsNotFrom(0), 0u) << "records not of the permitted host";
  EXPECT_EQ(recordCount(), linesOf(0));
  EXPECT_GT(linesOf(1), 0u);
  explainFailure();
}

INSTANTIATE_TEST_SUITE_P(
    Tls, RefusedAgent,
    ::testing::Values(Refused{"without a certificate", "peer did not return a certificate"},
                      Refused{"with a certificate of another CA", "certificate verify failed"},
                      Refused{"with an expired certificate", "certificate has expired"},
                      Refused{"of a name that is not permitted", "no permited name found"},
                      Refused{"of plain RELP", "wrong version number"}),
    [](const ::testing::TestParamInfo<Refused>& info) {
      std::string name;
      bool upper = true;
      for (const char* at = info.param.agent; *at != '\0'; ++at) {
        if (*at == ' ') {
          upper = true;
          continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*at))) : *at;
        upper = false;
      }
      return name;
    });

// The agent sends nothing to a collector whose certificate names another
// host. rsyslog's omrelp disables itself then and never connects again,
// even once the collector shows the right certificate, and no longer ends
// on SIGTERM: once the certificate is right, the agent is killed and
// started again, and every line arrives, once.
TEST_F(Tls, AnAgentRefusesACollectorWhoseCertificateNamesAnotherHost) {
  const TlsFiles other = certificate("other.example");
  Collector& collector = addCollector(0, {{kShippedCertificate, "\"" + other.certificate + "\""},
                                          {kShippedKey, "\"" + other.key + "\""}});
  Agent& agent = addAgent("ctl-07", collector);
  writeRoundsWhile(kRounds, 1, [](std::size_t) {});
  EXPECT_TRUE(waitUntil(
      [&] {
        return agent.daemon->said(true).find("'DNSname: other.example; ' - DISABLING action") !=
               std::string::npos;
      },
      kDeliverySeconds))
      << agent.daemon->said();
  EXPECT_TRUE(hostFiles().empty());
  collector.daemon->stop();
  configureCollector(collector, {});
  collector.daemon->start();
  agent.daemon->kill();
  agent.daemon->start();
  expectEveryLineOnceInFileOrder();
}

// What the certificates cannot bind: a host with a valid certificate of its
// own sends the name of another, and its records land in that host's file.
// The address they came from tells them apart.
TEST_F(Tls, AHostOfTheFleetCanSendAnothersNameAndFromTellsIt) {
  Collector& collector = addCollector();
  addAgent("ctl-01", collector);
  addAgent("ctl-01", collector, true, showing("ctl-01", certificate("ctl-02")));
  writeRoundsWhile(kRounds, 1, [](std::size_t) {});
  expectEveryLineOnceInFileOrder();
  EXPECT_EQ(hostFiles(), std::vector<std::string>{"ctl-01.json"});
  EXPECT_GT(recordsNotFrom(0), 0u) << "no record of the host that sent another's name";
}

// Hosts whose lines are all written before their agents start, sent over
// TLS and over plain RELP, twice each in turns: the records a second of
// each, for docs/collecting.md. Every line arrives once either way.
TEST_F(Tls, ThroughputOverTlsAgainstPlainRelp) {
  const int hosts = 6;
  const int rounds = 2000;
  auto deliverFleet = [&](bool tls) {
    const SiteValues site = tls ? SiteValues{} : kPlainRelp;
    return Collection::deliverFleet(hosts, rounds, {&addCollector(0, site)}, "ctl-", site);
  };
  std::string out = "fleet of " + std::to_string(hosts) + " hosts, records/s:";
  for (int turn = 0; turn < 2; ++turn) {
    const double overTls = deliverFleet(true);
    const double plain = deliverFleet(false);
    out += " TLS " + std::to_string(static_cast<long>(overTls)) + ", plain RELP " +
           std::to_string(static_cast<long>(plain)) + " (TLS " +
           std::to_string(overTls / plain).substr(0, 4) + "x);";
  }
  std::printf("%s\n", out.c_str());
  RecordProperty("tls", out);
  expectEveryLineOnceInFileOrder();
}

}  // namespace
