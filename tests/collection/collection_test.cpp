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

extern char** environ;

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

const std::string kSourceDir = ERRORLOG_SOURCE_DIR;
const std::string kWriter = ERRORLOG_COLLECTION_WRITER;

// Every wait of these tests is bounded: a daemon that does not stop, or a
// record that never arrives, fails the test instead of hanging it.
constexpr double kStopSeconds = 30;
constexpr double kDeliverySeconds = 60;

bool waitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A child process: argv[0] run with standard input from /dev/null and
// standard output and error appended to outputPath. Killed and reaped with
// the object if still running.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::string& outputPath) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      reap(true);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() { return started() && !reap(false); }
  pid_t pid() const { return pid_; }

  // Sends signal and waits for the end; false when it did not end in time
  // (it is killed then).
  bool stop(int signal) {
    if (!running()) return true;
    ::kill(pid_, signal);
    if (waitUntil([this] { return reap(false); }, kStopSeconds)) return true;
    ::kill(pid_, SIGKILL);
    reap(true);
    return false;
  }

  // The exit status once it ends by itself; -1 when it did not end
  // normally or not in time.
  int wait() {
    if (!started()) return -1;
    if (!waitUntil([this] { return reap(false); }, kDeliverySeconds)) stop(SIGKILL);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  bool reap(bool block) {
    if (reaped_) return true;
    if (::waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }

  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

std::string findRsyslogd() {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/rsyslogd";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool portIsFree(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return free;
}

// A TCP port on 127.0.0.1 that nothing listens on just now. The search
// starts at a port of this process's own, so that test processes running at
// the same time do not pick the same one between probing it and rsyslogd
// binding it.
int freePort() {
  const int first = 20000 + static_cast<int>(::getpid() % 20000);
  for (int port = first; port < first + 20000; port += 97) {
    if (portIsFree(port)) return port;
  }
  return 0;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The shipped configuration text with each of its site values replaced;
// every value must occur exactly once, so a changed file cannot leave the
// test running on the wrong paths or port.
std::string withSiteValues(const std::string& file,
                           const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = testsupport::readFile(file);
  EXPECT_FALSE(text.empty()) << file;
  for (const auto& [from, to] : values) {
    const std::size_t at = text.find(from);
    EXPECT_TRUE(at != std::string::npos && text.find(from, at + 1) == std::string::npos)
        << file << " does not hold " << from << " exactly once";
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// One rsyslogd of the set-up: the shipped file included by a main
// configuration that gives it a work folder of its own and keeps rsyslogd's
// own messages in that folder, away from the machine's syslog.
class Daemon {
 public:
  Daemon(std::string rsyslogd, std::string folder, const std::string& shippedText,
         const std::string& fileName)
      : rsyslogd_(std::move(rsyslogd)), folder_(std::move(folder)) {
    fs::create_directories(folder_);
    writeFile(folder_ + "/" + fileName, shippedText);
    writeFile(folder_ + "/rsyslog.conf",
              "global(workDirectory=\"" + folder_ + "\" processInternalMessages=\"on\")\n"
              "include(file=\"" + folder_ + "/" + fileName + "\")\n"
              "action(type=\"omfile\" file=\"" + folder_ + "/rsyslogd.log\")\n");
  }

  // With descriptors, rsyslogd runs with that limit on open files.
  void start(int descriptors = 0) {
    std::vector<std::string> argv{rsyslogd_, "-n", "-f", folder_ + "/rsyslog.conf", "-i",
                                  folder_ + "/rsyslogd.pid"};
    if (descriptors > 0) {
      const std::string limit = "ulimit -n " + std::to_string(descriptors);
      argv.insert(argv.begin(), {"/bin/sh", "-c", limit + " && exec \"$0\" \"$@\""});
    }
    process_ = std::make_unique<Process>(argv, folder_ + "/rsyslogd.out");
    ASSERT_TRUE(process_->started()) << rsyslogd_;
  }
  // SIGKILL: a crash, nothing saved.
  void kill() {
    if (process_ == nullptr) return;
    process_->stop(SIGKILL);
    process_.reset();
  }
  pid_t pid() const { return process_ != nullptr ? process_->pid() : -1; }
  // SIGTERM: rsyslogd's orderly shutdown.
  void stop() {
    if (process_ == nullptr) return;
    EXPECT_TRUE(process_->stop(SIGTERM)) << folder_ << ": rsyslogd did not stop in time";
    process_.reset();
  }
  bool running() const { return process_ != nullptr && process_->running(); }

  // What rsyslogd said; its end only, for the message of a failed test.
  std::string said(bool whole = false) const {
    const std::string all = testsupport::readFile(folder_ + "/rsyslogd.out") +
                            testsupport::readFile(folder_ + "/rsyslogd.log");
    return all.size() > 4000 && !whole ? "..." + all.substr(all.size() - 4000) : all;
  }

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
  bool operator==(const Value& other) const {
    return number == other.number && text == other.text;
  }
};
using Record = std::map<std::string, Value>;

void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.number ? value.text : "\"" + value.text + "\"");
}

Value text(std::string value) { return {false, std::move(value)}; }
Value number(std::string digits) { return {true, std::move(digits)}; }

std::string describe(const Record& record) {
  std::string out = "{";
  for (const auto& [key, value] : record) {
    if (out.size() > 1) out += ", ";
    out += key + "=" + (value.number ? value.text : "\"" + value.text + "\"");
  }
  return out + "}";
}

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A flat JSON object of strings and integers, as the collector writes a
// record; false for anything else.
bool parseRecord(const std::string& json, Record* record) {
  std::size_t at = 0;
  auto skipSpace = [&] {
    while (at < json.size() && (json[at] == ' ' || json[at] == '\t')) ++at;
  };
  auto parseString = [&](std::string* out) {
    if (at >= json.size() || json[at] != '"') return false;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
      if (json[at] != '\\') {
        *out += json[at];
        continue;
      }
      if (++at >= json.size()) return false;
      switch (json[at]) {
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          if (at + 4 >= json.size()) return false;
          appendUtf8(*out, static_cast<unsigned>(std::stoul(json.substr(at + 1, 4), nullptr, 16)));
          at += 4;
          break;
        }
        default: *out += json[at]; break;  // " \ /
      }
    }
    return at++ < json.size();
  };
  skipSpace();
  if (at >= json.size() || json[at++] != '{') return false;
  for (;;) {
    skipSpace();
    std::string key;
    if (!parseString(&key)) return false;
    skipSpace();
    if (at >= json.size() || json[at++] != ':') return false;
    skipSpace();
    Value value;
    if (at < json.size() && json[at] == '"') {
      if (!parseString(&value.text)) return false;
    } else {
      value.number = true;
      while (at < json.size() && (std::isdigit(static_cast<unsigned char>(json[at])) ||
                                  json[at] == '-')) {
        value.text += json[at++];
      }
      if (value.text.empty()) return false;
    }
    (*record)[key] = value;
    skipSpace();
    if (at < json.size() && json[at] == ',') {
      ++at;
      continue;
    }
    return at < json.size() && json[at] == '}' && at + 1 == json.size();
  }
}

// The record of a line by the facts of docs/log-format.md: its two regular
// expressions, read from the document, and the forms of the message texts.
// Where the format leaves a choice, the choices docs/collecting.md states.
class LogFormat {
 public:
  LogFormat() {
    const std::string document = testsupport::readFile(kSourceDir + "/docs/log-format.md");
    messageSource_ = testsupport::expressionAfter(document, "regex:message-line");
    dumpSource_ = testsupport::expressionAfter(document, "regex:dump-line");
    if (!ok()) return;
    message_ = std::regex(messageSource_, std::regex::ECMAScript);
    dump_ = std::regex(dumpSource_, std::regex::ECMAScript);
  }
  bool ok() const { return !messageSource_.empty() && !dumpSource_.empty(); }

  Record recordFor(const std::string& line) const {
    std::smatch m;
    if (std::regex_match(line, m, dump_)) {
      return {{"kind", text("dump line")}, {"first", text(m[1])}, {"last", text(m[2])},
              {"bytes", text(m[3])}};
    }
    // A name with ':' is read up to its first ':', which leaves the line
    // unparsed.
    if (!std::regex_match(line, m, message_) || m[2].str().find(':') != std::string::npos) {
      return {{"kind", text("unparsed")}, {"line", text(line)}};
    }
    const std::string stamp = m[1];
    Record record{{"date", text(stamp.substr(0, 10))}, {"time", text(stamp.substr(11))},
                  {"name", text(m[2])}, {"pid", number(m[3])}, {"tid", number(m[4])}};
    const std::string body = m[6];
    // The two error forms: the caller's message ends at the first
    // occurrence of the separator; then the code or number, then its text.
    struct ErrorForm {
      std::regex pattern;
      const char* kind;
      const char* code;
      bool codeIsNumber;
      const char* codeText;
    };
    static const ErrorForm errorForms[] = {
        {std::regex("^((?:(?! - \\(0x).)*) - \\((0x[0-9a-f]+)\\) (.*)$"), "error", "status", false,
         "status_text"},
        {std::regex("^((?:(?! - syserr: \\().)*) - syserr: \\(([0-9]+)\\) (.*)$"), "system error",
         "syserr", true, "syserr_text"},
    };
    static const std::regex data("^((?:(?! \\(DATA length ).)*) \\(DATA length ([0-9]+)\\)$");
    std::smatch part;
    for (const ErrorForm& form : errorForms) {
      if (m[5] != "ERR" || !std::regex_match(body, part, form.pattern)) continue;
      record["kind"] = text(form.kind);
      record["message"] = text(part[1]);
      record[form.code] = form.codeIsNumber ? number(part[2]) : text(part[2]);
      record[form.codeText] = text(part[3]);
      return record;
    }
    // Without its error form, a text that starts with "ERR " is an
    // information message (or a data header) of that text.
    const std::string whole = m[5] == "ERR" ? "ERR " + body : body;
    if (std::regex_match(whole, part, data)) {
      record["kind"] = text("data header");
      record["message"] = text(part[1]);
      record["data_length"] = number(part[2]);
      return record;
    }
    record["kind"] = text("information");
    record["message"] = text(whole);
    return record;
  }

 private:
  std::string messageSource_;
  std::string dumpSource_;
  std::regex message_;
  std::regex dump_;
};

std::string findLogrotate() {
  for (const char* path : {"/usr/sbin/logrotate", "/sbin/logrotate", "/usr/bin/logrotate"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// What rsyslogd needs for the set-up, found or not: empty when it is all
// there, otherwise why not. Checked once: rsyslogd loads every module the
// configurations use, in a validation run that starts nothing.
const std::string& collectionUnavailable() {
  static const std::string reason = [] {
    const std::string rsyslogd = findRsyslogd();
    if (rsyslogd.empty()) return std::string("no rsyslogd on PATH, /usr/sbin or /sbin");
    if (findLogrotate().empty()) return std::string("no logrotate (Debian: logrotate)");
    TempDir dir;
    writeFile(dir.file("check.conf"),
              "global(workDirectory=\"" + dir.path() + "\")\n"
              "module(load=\"imfile\") module(load=\"mmnormalize\") module(load=\"omrelp\")\n"
              "module(load=\"imrelp\") module(load=\"mmjsonparse\")\n"
              "input(type=\"imfile\" file=\"" + dir.file("in") + "\" tag=\"check\")\n"
              "action(type=\"omfile\" file=\"" + dir.file("out") + "\")\n");
    Process check({rsyslogd, "-N1", "-f", dir.file("check.conf")}, dir.file("check.out"));
    if (check.wait() == 0) return std::string();
    return "rsyslogd cannot load the modules (Debian: rsyslog, rsyslog-relp): " +
           testsupport::readFile(dir.file("check.out"));
  }();
  return reason;
}

// A line of a log file and where it starts.
struct FileLine {
  std::string text;
  std::size_t offset;
};

std::vector<FileLine> linesWithOffsets(const std::string& path) {
  const std::string content = testsupport::readFile(path);
  std::vector<FileLine> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back({content.substr(start, end - start), start});
  }
  return lines;
}

bool runningAsRoot() { return ::geteuid() == 0; }

// Lines written by collection_writer's "rounds": every writer's lines are
// unlike every other's, so the lines in neither a rotated copy nor the live
// file are those lost before any agent could read them.
std::size_t roundsLines(std::size_t writers, int rounds) {
  return writers * (1 + 6 * static_cast<std::size_t>(rounds));
}

// What the collector holds of one agent's lines.
struct Tally {
  std::size_t lines = 0;       // lines in the agent's files
  std::size_t lost = 0;        // lines without a record
  std::size_t doubled = 0;     // records beyond a line's first
  std::size_t outOfOrder = 0;  // first records before a line earlier in their file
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
    std::unique_ptr<Daemon> daemon;
  };

  void SetUp() override {
    if (!collectionUnavailable().empty()) {
      const char* required = std::getenv("ERRORLOG_REQUIRE_COLLECTION");
      if (required != nullptr && std::string(required) == "1") {
        FAIL() << "ERRORLOG_REQUIRE_COLLECTION=1, but " << collectionUnavailable();
      }
      GTEST_SKIP() << collectionUnavailable();
    }
    ASSERT_TRUE(format_.ok()) << "no regular expressions in docs/log-format.md";
  }

  void TearDown() override {
    for (Agent& agent : agents_) agent.daemon->stop();
    for (Collector& collector : collectors_) collector.daemon->stop();
  }

  // A collector with the shipped file, its port and folder of records its
  // own; started at once unless told otherwise.
  Collector& addCollector(int descriptors = 0) {
    const std::size_t n = collectors_.size();
    Collector collector;
    collector.port = std::to_string(freePort() + static_cast<int>(n));
    collector.records = dir_.file("records" + std::to_string(n));
    fs::create_directories(collector.records);
    std::vector<std::pair<std::string, std::string>> values{
        {"address=\"127.0.0.1\"", "address=\"127.0.0.1\""},
        {"port=\"2514\"", "port=\"" + collector.port + "\""},
        {"\"/var/log/errorlog/\"", "\"" + collector.records + "/\""}};
    if (!runningAsRoot()) {
      // Only root gives files to the adm group.
      const std::string group = "\"" + std::to_string(::getegid()) + "\"";
      values.push_back({"fileGroup=\"adm\"", "fileGroup=" + group});
      values.push_back({"dirGroup=\"adm\"", "dirGroup=" + group});
    }
    collector.daemon = std::make_unique<Daemon>(
        rsyslogd(), dir_.file("collector" + std::to_string(n)),
        withSiteValues(contrib() + "errorlog-collector.conf", values), "errorlog-collector.conf");
    collectors_.push_back(std::move(collector));
    collectors_.back().daemon->start(descriptors);
    return collectors_.back();
  }

  // An agent on 127.0.0.(11 + its number) sending to collector as host;
  // started at once unless told otherwise.
  Agent& addAgent(const std::string& host, const Collector& collector, bool start = true) {
    const std::size_t n = agents_.size();
    Agent agent;
    agent.host = host;
    agent.address = "127.0.0." + std::to_string(11 + n);
    agent.logs = dir_.file("logs" + std::to_string(n));
    fs::create_directories(agent.logs);
    agent.daemon = std::make_unique<Daemon>(
        rsyslogd(), dir_.file("agent" + std::to_string(n)),
        withSiteValues(contrib() + "errorlog-agent.conf",
                       {{"\"/var/log/storage-suite/*.log\"", "\"" + agent.logs + "/*.log\""},
                        {"\"/etc/rsyslog.d/errorlog.rb\"", "\"" + contrib() + "errorlog.rb\""},
                        {"\"collector.example\"", "\"127.0.0.1\""},
                        {"port=\"2514\"", "port=\"" + collector.port + "\" localClientIp=\"" +
                                              agent.address + "\""},
                        {"$$myhostname", "\"" + host + "\""}}),
        "errorlog-agent.conf");
    agents_.push_back(std::move(agent));
    if (start) agents_.back().daemon->start();
    return agents_.back();
  }

  // The set-up of most tests: one collector, one agent.
  void startOneOfEach() {
    addAgent("ctl-07", addCollector());
  }

  static std::string rsyslogd() { return findRsyslogd(); }
  static std::string contrib() { return kSourceDir + "/contrib/rsyslog/"; }
  std::string log(const std::string& name) const { return agents_.at(0).log(name); }

  std::unique_ptr<Process> writer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kWriter};
    argv.insert(argv.end(), args.begin(), args.end());
    auto process = std::make_unique<Process>(argv, dir_.file("writers.out"));
    EXPECT_TRUE(process->started());
    return process;
  }

  // Lines written so far to an agent's log files (the renamed ones too).
  static std::size_t linesWritten(const Agent& agent) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(agent.logs)) {
      count += linesWithOffsets(entry.path().string()).size();
    }
    return count;
  }
  std::size_t linesWritten() const {
    std::size_t count = 0;
    for (const Agent& agent : agents_) count += linesWritten(agent);
    return count;
  }

  // The record files of every collector, a host's rotated ones (".json.N")
  // before its live one and the oldest first: in the order written.
  std::vector<std::string> recordFiles() const {
    std::vector<std::pair<std::pair<std::string, long>, std::string>> files;
    for (const Collector& collector : collectors_) {
      for (const auto& entry : fs::directory_iterator(collector.records)) {
        const std::string path = entry.path().string();
        const std::size_t json = path.rfind(".json");
        const long rotated = json != std::string::npos && json + 5 < path.size()
                                 ? std::atol(path.c_str() + json + 6)
                                 : 0;
        files.push_back({{path.substr(0, json), -rotated}, path});
      }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    for (auto& file : files) paths.push_back(std::move(file.second));
    return paths;
  }

  // How many records the collectors hold: their files' lines, counted.
  std::size_t recordCount() const {
    std::size_t count = 0;
    for (const std::string& file : recordFiles()) {
      const std::string content = testsupport::readFile(file);
      count += static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    }
    return count;
  }

  std::vector<std::string> recordLines() const {
    std::vector<std::string> lines;
    for (const std::string& file : recordFiles()) {
      for (std::string& line : testsupport::fileLines(file)) lines.push_back(std::move(line));
    }
    return lines;
  }

  // The records as the collectors stored them, for checks by field.
  std::vector<Record> storedRecords() const {
    std::vector<Record> stored;
    for (const std::string& line : recordLines()) {
      Record record;
      if (parseRecord(line, &record)) stored.push_back(record);
    }
    return stored;
  }

  // How many records of the file the collectors hold so far.
  std::size_t recordsOf(const std::string& file) const {
    std::size_t count = 0;
    for (const Record& record : storedRecords()) {
      const auto it = record.find("file");
      if (it != record.end() && it->second == text(file)) ++count;
    }
    return count;
  }

  // Waits until the collectors hold at least a record for every line of the
  // agents' files (or until delivered() says so), then stops every daemon.
  void deliverAndStop(const std::function<bool()>& delivered = {}) {
    const bool arrived = waitUntil(
        [&] { return delivered ? delivered() : recordCount() >= expectedLines(); },
        kDeliverySeconds);
    for (Agent& agent : agents_) agent.daemon->stop();
    for (Collector& collector : collectors_) collector.daemon->stop();
    EXPECT_TRUE(arrived) << recordLines().size() << " of " << expectedLines()
                         << " records arrived";
  }

  std::size_t expectedLines() const {
    std::size_t count = 0;
    for (const Agent& agent : agents_) {
      for (const auto& entry : fs::directory_iterator(agent.logs)) {
        for (const FileLine& line : linesWithOffsets(entry.path().string())) {
          count += line.text.empty() ? 0 : 1;  // imfile skips empty lines
        }
      }
    }
    return count;
  }

  // Matches the records against the lines of every agent's files: each
  // record must be the record of LogFormat for a line of its sender's files,
  // with the name the agent follows the file by (followedAs maps a renamed
  // file to that name), its offset, the sender's host name and address and
  // a time of receipt. One tally per agent, in the order of agents_.
  std::vector<Tally> tally(const std::map<std::string, std::string>& followedAs = {},
                           bool byTextOnly = false) const {
    struct Expected {
      std::string file;
      std::size_t index;
      int seen = 0;
    };
    std::vector<Tally> tallies(agents_.size());
    std::map<std::string, std::size_t> agentAt;  // by address
    std::vector<std::map<std::string, std::deque<Expected*>>> expected(agents_.size());
    std::deque<Expected> all;
    for (std::size_t a = 0; a < agents_.size(); ++a) {
      agentAt[agents_[a].address] = a;
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(agents_[a].logs)) {
        files.push_back(entry.path().string());
      }
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) {
        const auto renamed = followedAs.find(fs::path(file).filename().string());
        const std::string followed =
            renamed != followedAs.end() ? agents_[a].log(renamed->second) : file;
        const std::vector<FileLine> lines = linesWithOffsets(file);
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (lines[i].text.empty()) continue;
          Record record = format_.recordFor(lines[i].text);
          record["file"] = text(followed);
          if (!byTextOnly) record["offset"] = number(std::to_string(lines[i].offset));
          all.push_back({file, i});
          expected[a][describe(record)].push_back(&all.back());
          ++tallies[a].lines;
        }
      }
    }
    static const std::regex rfc3339(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}[+-][0-9]{2}:[0-9]{2}$");
    std::vector<std::map<std::string, std::size_t>> lastIndex(agents_.size());
    for (const std::string& file : recordFiles()) {
      // A host's file is named by its host name; rotated copies add ".N".
      const std::string fileHost = fs::path(file).filename().string().substr(
          0, fs::path(file).filename().string().find(".json"));
      for (const std::string& line : testsupport::fileLines(file)) {
        Record record;
        bool parsed = parseRecord(line, &record);
        // A collector killed in the middle of a write leaves the start of a
        // record (never confirmed); the record sent again follows it on the
        // same line.
        for (std::size_t at = line.find("{\"", 1); !parsed && at != std::string::npos;
             at = line.find("{\"", at + 1)) {
          record.clear();
          parsed = parseRecord(line.substr(at), &record);
          if (parsed) ++torn_;
        }
        const auto from = parsed ? record.find("from") : record.end();
        const auto at = from != record.end() ? agentAt.find(from->second.text) : agentAt.end();
        if (at == agentAt.end()) {
          tallies[0].unexpected.push_back("not of an agent: " + line);
          continue;
        }
        Tally& t = tallies[at->second];
        const Agent& agent = agents_[at->second];
        const auto received = record.find("received");
        if (!(record["host"] == text(agent.host)) || fileHost != agent.host ||
            received == record.end() || !std::regex_match(received->second.text, rfc3339)) {
          t.unexpected.push_back("without its host, address or time of receipt: " + line);
          continue;
        }
        record.erase("host");
        record.erase("from");
        record.erase("received");
        if (byTextOnly) record.erase("offset");
        const auto match = expected[at->second].find(describe(record));
        if (match == expected[at->second].end()) {
          t.unexpected.push_back(describe(record));
          continue;
        }
        // Identical lines are taken in file order.
        Expected* found = nullptr;
        for (Expected* candidate : match->second) {
          if (candidate->seen == 0) {
            found = candidate;
            break;
          }
        }
        if (found == nullptr) {
          ++t.doubled;
          continue;
        }
        found->seen = 1;
        const auto last = lastIndex[at->second].find(found->file);
        if (last != lastIndex[at->second].end() && found->index < last->second) ++t.outOfOrder;
        lastIndex[at->second][found->file] = found->index;
      }
    }
    for (std::size_t a = 0; a < agents_.size(); ++a) {
      for (const auto& [record, where] : expected[a]) {
        for (const Expected* line : where) {
          if (line->seen != 0) continue;
          ++tallies[a].lost;
          tallies[a].missing.push_back(record);
          tallies[a].lostIndexes[line->file].push_back(line->index);
        }
      }
    }
    return tallies;
  }

  static std::string firstFew(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < 5; ++i) out += "\n  " + items[i];
    return out;
  }

  // What the daemons said, for the message of a failed test.
  void explainFailure() {
    if (!HasFailure()) return;
    std::string said;
    for (const Agent& agent : agents_) {
      said += "agent " + agent.host + " said:\n" + agent.daemon->said();
    }
    for (const Collector& collector : collectors_) {
      said += "collector said:\n" + collector.daemon->said();
    }
    ADD_FAILURE() << said;
  }

  // Delivers, stops, and expects each line of every agent's files exactly
  // once, in the order of its file.
  void expectEveryLineOnceInFileOrder(const std::map<std::string, std::string>& followedAs = {}) {
    deliverAndStop();
    const std::vector<Tally> tallies = tally(followedAs);
    for (std::size_t a = 0; a < tallies.size(); ++a) {
      const Tally& t = tallies[a];
      const std::string host = agents_[a].host + " (" + agents_[a].address + ")";
      EXPECT_EQ(t.lost, 0u) << host << ": lines without their record:" << firstFew(t.missing);
      EXPECT_TRUE(t.unexpected.empty()) << host << ": " << t.unexpected.size()
                                        << " records not of a line:" << firstFew(t.unexpected);
      EXPECT_EQ(t.doubled, 0u) << host << ": records doubled";
      EXPECT_EQ(t.outOfOrder, 0u) << host << ": records out of the order of their file";
    }
    explainFailure();
  }

  // Starts `perFile` writers on A.log and on B.log of every agent, each
  // `rounds` rounds with a pause of pauseMs; runs meanwhile with the number of
  // lines they will have written, then waits for them.
  void writeRoundsWhile(int rounds, int perFile,
                        const std::function<void(std::size_t total)>& meanwhile,
                        int pauseMs = 5) {
    std::vector<std::unique_ptr<Process>> writers;
    int tag = 0;
    for (const Agent& agent : agents_) {
      for (const char* file : {"A.log", "B.log"}) {
        for (int i = 0; i < perFile; ++i, ++tag) {
          writers.push_back(writer({"rounds", agent.log(file), "W" + std::to_string(tag % 100),
                                    std::to_string(tag % 256), std::to_string(rounds),
                                    std::to_string(pauseMs)}));
        }
      }
    }
    meanwhile(roundsLines(writers.size(), rounds));
    for (auto& process : writers) EXPECT_EQ(process->wait(), 0) << "a writer failed";
  }

  // While writers write, daemon is stopped after a quarter of their lines
  // and started again after three fifths.
  void stopAndStartMidRun(Daemon& daemon) {
    writeRoundsWhile(300, 2, [&](std::size_t total) {
      ASSERT_TRUE(waitUntil([&] { return linesWritten() >= total / 4; }, kDeliverySeconds));
      daemon.stop();
      ASSERT_TRUE(waitUntil([&] { return linesWritten() >= total * 3 / 5; }, kDeliverySeconds));
      daemon.start();
    });
  }


  // logrotate run once, forced, on a shipped file of contrib/logrotate with
  // its site values replaced; its state in the test's folder.
  void rotate(const std::string& shipped,
              const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string config = dir_.file("logrotate-" + shipped);
    writeFile(config, withSiteValues(kSourceDir + "/contrib/logrotate/" + shipped, values));
    Process logrotate({findLogrotate(), "-f", "-s", dir_.file("logrotate.state"), config},
                      dir_.file("logrotate.out"));
    EXPECT_EQ(logrotate.wait(), 0) << testsupport::readFile(dir_.file("logrotate.out"));
  }
  // The agents' log files rotated by the shipped contrib/logrotate/errorlog,
  // with copytruncate in place of its rename when asked.
  void rotateLogs(bool copytruncate) {
    std::vector<std::pair<std::string, std::string>> values{
        {"/var/log/storage-suite/*.log", agents_.at(0).logs + "/*.log"}};
    if (copytruncate) values.push_back({"\tnocopytruncate\n", "\tcopytruncate\n"});
    rotate("errorlog", values);
  }
  // The collector's files rotated by contrib/logrotate/errorlog-collector,
  // its HUP sent to the test's collector.
  void rotateRecords() {
    rotate("errorlog-collector",
           {{"/var/log/errorlog/*.json", collectors_.at(0).records + "/*.json"},
            {"/usr/lib/rsyslog/rsyslog-rotate",
             "kill -HUP " + std::to_string(collectors_.at(0).daemon->pid())}});
  }

  // Open descriptors of a process.
  static std::size_t descriptors(pid_t pid) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
      ++count;
    }
    return count;
  }

  // Lost and doubled per host, for the test's output (the figures
  // docs/collecting.md states).
  void report(const std::string& what, const std::vector<Tally>& tallies) const {
    std::string out = what + ":";
    for (std::size_t a = 0; a < tallies.size(); ++a) {
      out += " " + agents_[a].address + " " + std::to_string(tallies[a].lines) + " lines, lost " +
             std::to_string(tallies[a].lost) + ", doubled " + std::to_string(tallies[a].doubled) +
             ";";
    }
    std::printf("%s\n", out.c_str());
    ::testing::Test::RecordProperty(what, out);
  }

  // Nothing lost, nothing foreign, first records in file order, and at most
  // `doubles` records again, for every host.
  void expectNothingLost(const std::vector<Tally>& tallies, std::size_t doubles) {
    for (std::size_t a = 0; a < tallies.size(); ++a) {
      const Tally& t = tallies[a];
      const std::string host = agents_[a].host + " (" + agents_[a].address + ")";
      EXPECT_GT(t.lines, 0u) << host;
      EXPECT_EQ(t.lost, 0u) << host << ": lines without their record:" << firstFew(t.missing);
      EXPECT_TRUE(t.unexpected.empty()) << host << ": " << t.unexpected.size()
                                        << " records not of a line:" << firstFew(t.unexpected);
      EXPECT_LE(t.doubled, doubles) << host << ": records doubled";
      EXPECT_EQ(t.outOfOrder, 0u) << host << ": records out of the order of their file";
    }
    explainFailure();
  }

  TempDir dir_;
  LogFormat format_;
  mutable std::size_t torn_ = 0;  // records after a torn one, found by tally()
  std::deque<Collector> collectors_;
  std::deque<Agent> agents_;
};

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
  for (const char* line : {"stray text written by another program", "second part",
                           "0000-000f: not bytes"}) {
    EXPECT_EQ(field(with("line", text(line)), "kind"), text("unparsed")) << line;
  }
  const Record colon = recordWhere(
      "line", [](const Value& line) { return line.text.find(" [a:b:") != std::string::npos; });
  EXPECT_EQ(field(colon, "kind"), text("unparsed"));

  // The host's file as Debian's logs: root:adm 0640.
  const group* adm = ::getgrnam("adm");
  struct stat file{};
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

TEST_F(Collection, CollectorStoppedAndStartedMidRunLosesAndDoublesNothing) {
  startOneOfEach();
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
  struct stat made{};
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
    writers.push_back(writer({"rounds", log(tag < 2 ? "A.log" : "B.log"),
                              "W" + std::to_string(tag), std::to_string(tag),
                              std::to_string(rounds), "5", gate}));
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
  const std::string out = "copytruncate: " + std::to_string(written) + " lines written, " +
                          std::to_string(dropped) + " in neither file (" +
                          std::to_string(t.unexpected.size()) + " of them read by the agent), " +
                          std::to_string(unreadInCopies) + " more lost by the agent, " +
                          std::to_string(changedAfterTruncation) +
                          " written after the truncation arrived changed";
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
  writeRoundsWhile(rounds, 1, [](std::size_t) {}, 0);
  for (int k = 1; k <= kills; ++k) {
    ASSERT_TRUE(waitUntil([&] { return recordCount() >= total * k / (kills + 2); },
                          kDeliverySeconds));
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
    const bool reread = agents_[a].daemon->said(true).find("error reading state file") !=
                        std::string::npos;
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

// A collector with too few descriptors for a file per host waits until it
// can write; it confirms nothing it did not write.
TEST_F(Collection, ACollectorShortOfDescriptorsConfirmsNothingItCannotWrite) {
  const int hosts = 6;
  Collector& probe = addCollector();
  ASSERT_TRUE(waitUntil([&] { return !portIsFree(std::stoi(probe.port)); }, kDeliverySeconds));
  const std::size_t own = descriptors(probe.daemon->pid());
  probe.daemon->stop();
  // Room for every agent's connection and two host files.
  probe.daemon->start(static_cast<int>(own) + hosts + 2);
  for (int i = 0; i < hosts; ++i) addAgent("ctl-0" + std::to_string(i), probe);
  writeRoundsWhile(30, 1, [](std::size_t) {});
  ASSERT_TRUE(
      waitUntil([&] { return recordCount() >= expectedLines(); }, 2 * kDeliverySeconds));
  expectEveryLineOnceInFileOrder();
  EXPECT_NE(probe.daemon->said(true).find("Too many open files"), std::string::npos)
      << "the collector was never short of descriptors";
  std::printf("descriptors: %zu of the collector's own\n", own);
}

// The fleet's throughput: hosts whose lines are all written before their
// agents start, sent to one collector, then as many hosts split between
// two collectors. One collector writes with one thread, whatever the number
// of hosts; a second collector is the way past that. Each host's lines
// arrive once and in order either way.
TEST_F(Collection, AFleetSentToOneCollectorAndSplitBetweenTwo) {
  const int hosts = 6;
  const int rounds = 2000;
  auto deliverFleet = [&](const std::vector<Collector*>& to) {
    const std::size_t first = agents_.size();
    for (int i = 0; i < hosts; ++i) {
      addAgent("ctl-" + std::to_string(first + static_cast<std::size_t>(i)),
               *to[static_cast<std::size_t>(i) % to.size()], false);
    }
    std::vector<std::unique_ptr<Process>> writers;
    for (std::size_t a = first; a < agents_.size(); ++a) {
      writers.push_back(writer({"rounds", agents_[a].log("A.log"), "W", "0",
                                std::to_string(rounds), "0"}));
    }
    for (auto& process : writers) EXPECT_EQ(process->wait(), 0) << "a writer failed";
    const std::size_t before = recordCount();
    const std::size_t lines = roundsLines(hosts, rounds);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t a = first; a < agents_.size(); ++a) agents_[a].daemon->start();
    EXPECT_TRUE(waitUntil([&] { return recordCount() >= before + lines; },
                          kDeliverySeconds));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(lines) / seconds;
  };
  Collector& one = addCollector();
  const double onOne = deliverFleet({&one});
  Collector& second = addCollector();
  Collector& third = addCollector();
  const double onTwo = deliverFleet({&second, &third});
  const std::string out = "fleet of " + std::to_string(hosts) + " hosts: " +
                          std::to_string(static_cast<long>(onOne)) +
                          " records/s to one collector, " +
                          std::to_string(static_cast<long>(onTwo)) + " split between two (" +
                          std::to_string(onTwo / onOne).substr(0, 4) + "x)";
  std::printf("%s\n", out.c_str());
  RecordProperty("fleet", out);
  expectEveryLineOnceInFileOrder();
}

}  // namespace
