// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "harness.h"

// Runs real rsyslogd daemons, writer processes and logrotate on the loopback, and compares the
// JSON records that arrive with the log lines that were written. A test adds a collector first and
// then agents that point at its port; both get the shipped configuration with site values replaced
// and certificates made by the commands of the documentation. Writers append to an agent's log
// folder, the agent's daemon sends the lines on, and the collector stores one record per line.
// tally then rebuilds the expected record of every non-empty line with LogFormat and matches it
// against the stored ones. The agents and collectors of the fixture are the shared state, and the
// daemons are stopped before the files are judged.
extern char** environ;

namespace collection {

const std::string kSourceDir = ERRORLOG_SOURCE_DIR;
const std::string kWriter = ERRORLOG_COLLECTION_WRITER;

// Polls every 20 ms. The condition is tested before the clock, so it runs at least once even with
// zero seconds, and once more after the last sleep. The condition may have effects of its own:
// Process passes reap, which collects the child.
bool waitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Starts the program with its input from /dev/null and both outputs in one file. A failed spawn
// leaves pid_ at -1 and does not throw, so callers have to look at started().
Process::Process(const std::vector<std::string>& argv, const std::string& outputPath) {
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn below; posix_spawn does not
  // write to them despite the type.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_APPEND lets several writers share one output file and keeps what a daemon said before it was
  // restarted.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  // File actions run in the order they were added, so descriptor 1 has to be open on the file
  // before it is copied to 2.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // args[0] has to be a path, because posix_spawn, unlike posix_spawnp, does not search PATH.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// A child that still runs is killed and then collected with a blocking wait, so a test that ends
// early leaves neither a process nor a zombie.
Process::~Process() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
}

// Returns true when the process had already ended or ended within kStopSeconds of the signal, and
// false when it took SIGKILL to end it. In both cases the child is collected on return.
bool Process::stop(int signal) {
  if (!running()) return true;
  ::kill(pid_, signal);
  if (waitUntil([this] { return reap(false); }, kStopSeconds)) return true;
  ::kill(pid_, SIGKILL);
  reap(true);
  return false;
}

// Returns the exit status, or -1 for a process that never started or was ended by a signal. One
// that outlasts kDeliverySeconds is killed here, which normally makes it the second case.
int Process::wait() {
  if (!started()) return -1;
  if (!waitUntil([this] { return reap(false); }, kDeliverySeconds)) stop(SIGKILL);
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// Once the child is collected its pid may belong to another process, so reaped_ keeps waitpid from
// being called again and status_ keeps the one result.
bool Process::reap(bool block) {
  if (reaped_) return true;
  // With WNOHANG waitpid returns 0 while the child runs and -1 on an error; neither is the pid, so
  // the child stays uncollected.
  if (::waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

std::string findRsyslogd() {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // The system folders come last, so an rsyslogd on PATH wins, and one is still found when a
  // user's PATH leaves them out.
  path += ":/usr/sbin:/sbin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/rsyslogd";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Tries to bind the port on the loopback without SO_REUSEADDR, so a port still held by a closing
// connection counts as taken. The answer holds only for the moment of the call, since the probe is
// closed again.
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

// Starts at a port derived from the pid, so test processes running side by side tend to look in
// different places. Pid 12345 tries 32345, 32442, 32539 and so on. The start is at most 39999 and
// the search ends below start + 20000, so the result stays under 65536; 0 means none was free.
int freePort() {
  const int first = 20000 + static_cast<int>(::getpid() % 20000);
  for (int port = first; port < first + 20000; port += 97) {
    if (portIsFree(port)) return port;
  }
  return 0;
}

void writeFile(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so a process started next reads
  // the whole text.
  std::ofstream(path, std::ios::binary) << text;
}

// Fills in a shipped configuration by replacing texts, each of which has to occur exactly once; a
// shipped file that no longer fits the tests thus fails them instead of being used half changed.
// The pairs are applied in order to the text as changed so far, so a later pair also sees what
// earlier ones put in.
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

// Prepares a folder that holds all the files of one daemon, so several can run side by side, but
// starts nothing. The shipped text goes into a file of its own, and a small rsyslog.conf around it
// sets the work directory, includes it and sends the daemon's own messages to rsyslogd.log for
// said().
Daemon::Daemon(std::string rsyslogd, std::string folder, const std::string& shippedText,
               const std::string& fileName)
    : rsyslogd_(std::move(rsyslogd)), folder_(std::move(folder)) {
  fs::create_directories(folder_);
  writeFile(folder_ + "/" + fileName, shippedText);
  writeFile(folder_ + "/rsyslog.conf", "global(workDirectory=\"" + folder_ +
                                           "\" processInternalMessages=\"on\")\n"
                                           "include(file=\"" +
                                           folder_ + "/" + fileName +
                                           "\")\n"
                                           "action(type=\"omfile\" file=\"" +
                                           folder_ + "/rsyslogd.log\")\n");
}

// Can be called again after stop() or kill(). The folder is kept in between, so the new process
// finds the state its predecessor left in the work directory. With -n the daemon stays in the
// foreground, so the pid held by Process is the daemon's; -i gives it a pid file of its own.
void Daemon::start(int descriptors) {
  std::vector<std::string> argv{
      rsyslogd_, "-n", "-f", folder_ + "/rsyslog.conf", "-i", folder_ + "/rsyslogd.pid"};
  if (descriptors > 0) {
    const std::string limit = "ulimit -n " + std::to_string(descriptors);
    // The limit has to be set by a shell. The shell receives the rsyslogd path as $0 and its
    // options as "$@", and exec replaces the shell, so the pid stays the same and signals reach
    // rsyslogd itself.
    argv.insert(argv.begin(), {"/bin/sh", "-c", limit + " && exec \"$0\" \"$@\""});
  }
  process_ = std::make_unique<Process>(argv, folder_ + "/rsyslogd.out");
  ASSERT_TRUE(process_->started()) << rsyslogd_;
}

// SIGKILL gives the daemon no chance to save its state, as in a crash. Dropping the process makes
// a later stop() do nothing and leaves start() free to begin anew.
void Daemon::kill() {
  if (process_ == nullptr) return;
  process_->stop(SIGKILL);
  process_.reset();
}

// Does nothing when no process is held, so TearDown may call it after a test has stopped its
// daemons. Having to use SIGKILL counts as a test failure.
void Daemon::stop() {
  if (process_ == nullptr) return;
  EXPECT_TRUE(process_->stop(SIGTERM)) << folder_ << ": rsyslogd did not stop in time";
  process_.reset();
}

// Joins what the process printed with its internal messages. Unless the whole is asked for, only
// the last 4000 bytes are kept, so a failure message stays readable.
std::string Daemon::said(bool whole) const {
  const std::string all = testsupport::readFile(folder_ + "/rsyslogd.out") +
                          testsupport::readFile(folder_ + "/rsyslogd.log");
  return all.size() > 4000 && !whole ? "..." + all.substr(all.size() - 4000) : all;
}

// The kind counts as well as the text: the number 5 and the string "5" differ, so a field stored
// with the wrong JSON type does not match.
bool Value::operator==(const Value& other) const {
  return number == other.number && text == other.text;
}

// GoogleTest finds this function by argument-dependent lookup when it prints a Value in a failed
// comparison.
void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.number ? value.text : "\"" + value.text + "\"");
}

// The result is more than a message: tally uses it as the key under which expected and stored
// records meet. Everything that tells records apart has to show in it, which is why strings are
// quoted and numbers are not, as in {offset=12, text="12"}.
std::string describe(const Record& record) {
  std::string out = "{";
  for (const auto& [key, value] : record) {
    if (out.size() > 1) out += ", ";
    out += key + "=" + (value.number ? value.text : "\"" + value.text + "\"");
  }
  return out + "}";
}

namespace {
// Encodes a code of at most 0xFFFF, which is all that four hex digits can give, in one to three
// bytes. For 0xE9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six 0x80 | 0x29 = 0xA9.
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
}  // namespace

// Reads one flat JSON object of strings and whole numbers. Nested values, true, null, fractions,
// an empty object and text after the closing brace all give false. A failed call may leave the
// members read so far in the record, so clear it before using it again.
bool parseRecord(const std::string& json, Record* record) {
  std::size_t at = 0;
  auto skipSpace = [&] {
    while (at < json.size() && (json[at] == ' ' || json[at] == '\t')) ++at;
  };
  // Expects the position on the opening quote and leaves it just past the closing one. A missing
  // quote at either end, or an escape cut off by the end of the text, gives false.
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
          // The position is on the u, so the four digits are at + 1 to at + 4 and the last of them
          // still has to lie inside the text.
          if (at + 4 >= json.size()) return false;
          appendUtf8(*out, static_cast<unsigned>(std::stoul(json.substr(at + 1, 4), nullptr, 16)));
          at += 4;
          break;
        }
        default: *out += json[at]; break;  // " \ /
      }
    }
    // The loop ends either on the closing quote or at the end of the text; only the first is a
    // complete string, and the increment steps over the quote.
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
      // Numbers stay text and are compared as such. Reading stops at the first other character, so
      // 1.5 ends at the point, which is neither a comma nor a brace, and the record is refused.
      value.number = true;
      while (at < json.size() &&
             (std::isdigit(static_cast<unsigned char>(json[at])) || json[at] == '-')) {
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
    // The brace has to be the very last character, so a record followed by anything else on its
    // line is not taken for a whole one.
    return at < json.size() && json[at] == '}' && at + 1 == json.size();
  }
}

// Takes the expressions from the documentation instead of repeating them, so the tests hold the
// documented format against what is really written. When they are not found nothing is compiled,
// and SetUp fails the test through ok().
LogFormat::LogFormat() {
  const std::string document = testsupport::readFile(kSourceDir + "/docs/log-format.md");
  messageSource_ = testsupport::expressionAfter(document, "regex:message-line");
  dumpSource_ = testsupport::expressionAfter(document, "regex:dump-line");
  if (!ok()) return;
  message_ = std::regex(messageSource_, std::regex::ECMAScript);
  dump_ = std::regex(dumpSource_, std::regex::ECMAScript);
}

// Gives the fields a record of this line should have. The file and offset depend on where the line
// stands, so tally adds them.
Record LogFormat::recordFor(const std::string& line) const {
  // A line led by a tab continues the message before it, whatever follows
  // the tab.
  if (!line.empty() && line[0] == '\t') {
    // Only the first tab is taken off; a line that is nothing but a tab becomes a continuation
    // with empty text.
    return {{"kind", text("continuation")}, {"text", text(line.substr(1))}};
  }
  Record record = recordForLine(line);
  const auto date = record.find("date");
  // Only message lines have a date; dump lines and unparsed lines are returned as they are.
  if (date != record.end()) {
    const std::string& d = date->second.text;
    // Puts the year first and skips the characters between the parts: 03/09/2026 becomes
    // 2026-03-09, followed by T and the time.
    record["logged"] = text(d.substr(6, 4) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2) + "T" +
                            record["time"].text);
  }
  return record;
}

// Tries the dump expression first and then the message expression. The groups of the latter are
// used as 1 date and time, 2 name, 3 pid, 4 tid, 5 the ERR mark and 6 the rest of the line.
Record LogFormat::recordForLine(const std::string& line) const {
  std::smatch m;
  if (std::regex_match(line, m, dump_)) {
    return {{"kind", text("dump line")},
            {"first", text(m[1])},
            {"last", text(m[2])},
            {"bytes", text(m[3])}};
  }
  // A name with ':' is read up to its first ':', which leaves the line
  // unparsed.
  if (!std::regex_match(line, m, message_) || m[2].str().find(':') != std::string::npos) {
    return {{"kind", text("unparsed")}, {"line", text(line)}};
  }
  const std::string stamp = m[1];
  // The date is the first ten characters of the stamp and the time starts after one separating
  // character, at 11.
  Record record{{"date", text(stamp.substr(0, 10))},
                {"time", text(stamp.substr(11))},
                {"name", text(m[2])},
                {"pid", number(m[3])},
                {"tid", number(m[4])}};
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
  // The lookahead before each character keeps the message from running past the first separator:
  // "a - (0x1) b - (0x2) c" gives the message "a", the status 0x1 and the text "b - (0x2) c". The
  // status form is tried first, so it wins when a body fits both. Being static, the expressions
  // are compiled once and not for each line.
  static const ErrorForm errorForms[] = {
      {std::regex("^((?:(?! - \\(0x).)*) - \\((0x[0-9a-f]+)\\) (.*)$"), "error", "status", false,
       "status_text"},
      {std::regex("^((?:(?! - syserr: \\().)*) - syserr: \\(([0-9]+)\\) (.*)$"), "system error",
       "syserr", true, "syserr_text"},
  };
  // The length has to end the line. "x (DATA length 5) y" does not match and stays an information
  // message, and so does a text that holds the separator twice.
  static const std::regex data("^((?:(?! \\(DATA length ).)*) \\(DATA length ([0-9]+)\\)$");
  std::smatch part;
  for (const ErrorForm& form : errorForms) {
    if (m[5] != "ERR" || !std::regex_match(body, part, form.pattern)) continue;
    record["kind"] = text(form.kind);
    record["message"] = text(part[1]);
    // The status keeps its hexadecimal spelling and is therefore a string, while the system error
    // is decimal and becomes a JSON number.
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

std::string findLogrotate() {
  for (const char* path : {"/usr/sbin/logrotate", "/sbin/logrotate", "/usr/bin/logrotate"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// Returns why the collection tests cannot run here, or an empty text when they can. The check
// starts a process, so it runs once per test process and the static keeps its answer.
const std::string& collectionUnavailable() {
  static const std::string reason = [] {
    const std::string rsyslogd = findRsyslogd();
    if (rsyslogd.empty()) return std::string("no rsyslogd on PATH, /usr/sbin or /sbin");
    if (findLogrotate().empty()) return std::string("no logrotate (Debian: logrotate)");
    if (::access("/usr/bin/openssl", X_OK) != 0) {
      return std::string("no /usr/bin/openssl (Debian: openssl)");
    }
    TempDir dir;
    writeFile(dir.file("check.conf"),
              "global(workDirectory=\"" + dir.path() +
                  "\")\n"
                  "module(load=\"imfile\") module(load=\"mmnormalize\") module(load=\"omrelp\")\n"
                  "module(load=\"imrelp\") module(load=\"mmjsonparse\")\n"
                  "input(type=\"imfile\" file=\"" +
                  dir.file("in") +
                  "\" tag=\"check\")\n"
                  "action(type=\"omfile\" file=\"" +
                  dir.file("out") + "\")\n");
    // With -N1 rsyslogd only checks the configuration and exits, which is enough to show whether
    // the modules named in it can be loaded.
    Process check({rsyslogd, "-N1", "-f", dir.file("check.conf")}, dir.file("check.out"));
    if (check.wait() == 0) return std::string();
    return "rsyslogd cannot load the modules (Debian: rsyslog, rsyslog-relp): " +
           testsupport::readFile(dir.file("check.out"));
  }();
  return reason;
}

// The offset is the byte at which a line starts. "ab\n\ncd\nx" gives "ab" at 0, an empty line at 3
// and "cd" at 4; the x has no newline yet and is left out, so a file can be read while it is still
// being written.
std::vector<FileLine> linesWithOffsets(const std::string& path) {
  const std::string content = testsupport::readFile(path);
  std::vector<FileLine> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back({content.substr(start, end - start), start});
  }
  return lines;
}

// One line per writer comes on top of the rounds, and a round has six: information, error, system
// error, data header and two dump lines. Four writers of 300 rounds give 4 * 1801 = 7204.
std::size_t roundsLines(std::size_t writers, int rounds) {
  return writers * (1 + 6 * static_cast<std::size_t>(rounds));
}

void Collection::SetUp() {
  if (!collectionUnavailable().empty()) {
    const char* required = std::getenv("ERRORLOG_REQUIRE_COLLECTION");
    // Without the variable a machine that lacks the tools skips the tests; with it set to 1 the
    // same lack is a failure, so a run that has to cover them cannot pass by skipping.
    if (required != nullptr && std::string(required) == "1") {
      FAIL() << "ERRORLOG_REQUIRE_COLLECTION=1, but " << collectionUnavailable();
    }
    GTEST_SKIP() << collectionUnavailable();
  }
  ASSERT_TRUE(format_.ok()) << "no regular expressions in docs/log-format.md";
}

// Agents stop first, so the collectors are still there to receive while the agents shut down.
void Collection::TearDown() {
  for (Agent& agent : agents_) agent.daemon->stop();
  for (Collector& collector : collectors_) collector.daemon->stop();
}

// Makes the folders, the configuration and the certificates of a collector and starts it. Call it
// before addAgent, which writes the collector's port into the agent's configuration.
Collection::Collector& Collection::addCollector(int descriptors, const SiteValues& site) {
  const std::size_t n = collectors_.size();
  Collector collector;
  // freePort starts from the same port on each call in this process, and an earlier collector may
  // not have bound its port yet. Adding the index keeps them apart: 32345 and then 32346.
  collector.port = std::to_string(freePort() + static_cast<int>(n));
  collector.records = dir_.file("records" + std::to_string(n));
  collector.folder = dir_.file("collector" + std::to_string(n));
  fs::create_directories(collector.records);
  collector.unwritten = collector.folder + "/errorlog-unwritten.json";
  collectors_.push_back(std::move(collector));
  Collector& added = collectors_.back();
  configureCollector(added, site);
  added.daemon->start(descriptors);
  return added;
}

// Writes the configuration and replaces the collector's Daemon but does not start it; that is left
// to the caller.
void Collection::configureCollector(Collector& collector, const SiteValues& site) {
  const TlsFiles tls = certificate(kCollectorName);
  // The first pair replaces a text by itself. It checks that the shipped file holds the address
  // once, and it gives the test's own site values an entry to override.
  SiteValues values{
      {"address=\"127.0.0.1\"", "address=\"127.0.0.1\""},
      {"port=\"2514\"", "port=\"" + collector.port + "\""},
      {"\"/var/log/errorlog/\"", "\"" + collector.records + "/\""},
      {"\"/var/spool/rsyslog/errorlog-unwritten.json\"", "\"" + collector.unwritten + "\""},
      {kShippedCa, "\"" + tls.ca + "\""},
      {kShippedCertificate, "\"" + tls.certificate + "\""},
      {kShippedKey, "\"" + tls.key + "\""},
      {kShippedPermittedPeers, "tls.permittedPeer=[\"ctl-*\"]"}};
  if (!runningAsRoot()) {
    // Only root gives files to the adm group.
    const std::string group = "\"" + std::to_string(::getegid()) + "\"";
    values.push_back({"fileGroup=\"adm\"", "fileGroup=" + group});
    values.push_back({"dirGroup=\"adm\"", "dirGroup=" + group});
  }
  collector.daemon = std::make_unique<Daemon>(
      rsyslogd(), collector.folder,
      withSiteValues(contrib() + "errorlog-collector.conf", overriddenBy(values, site)),
      "errorlog-collector.conf");
}

// Adds an agent with a log folder, an address and a daemon of its own. With start false the daemon
// is only prepared, so lines can be written before anything reads them.
Collection::Agent& Collection::addAgent(const std::string& host, const Collector& collector,
                                        bool start, const SiteValues& site) {
  const std::size_t n = agents_.size();
  Agent agent;
  agent.host = host;
  agent.address = "127.0.0." + std::to_string(11 + n);
  agent.logs = dir_.file("logs" + std::to_string(n));
  fs::create_directories(agent.logs);
  // Each agent shows a certificate of its host's name, or of a name of its
  // own where the test gives it a name no certificate names; the
  // collector's permitted peers ("ctl-*") take them all.
  static const std::regex certificateName("ctl-[A-Za-z0-9.-]{1,56}");
  const TlsFiles tls =
      certificate(std::regex_match(host, certificateName) ? host : "ctl-agent" + std::to_string(n));
  // The replacement for the port also adds localClientIp, so the connection comes from the agent's
  // own address. The host name is fixed as a constant, because all agents run on one machine and
  // would otherwise report the same name.
  const SiteValues values{
      {"\"/var/log/storage-suite/*.log\"", "\"" + agent.logs + "/*.log\""},
      {"\"/etc/rsyslog.d/errorlog.rb\"", "\"" + contrib() + "errorlog.rb\""},
      {"target=\"collector.example\"", "target=\"127.0.0.1\""},
      {"port=\"2514\"", "port=\"" + collector.port + "\" localClientIp=\"" + agent.address + "\""},
      {"$$myhostname", "\"" + host + "\""},
      {kShippedCa, "\"" + tls.ca + "\""},
      {kShippedCertificate, "\"" + tls.certificate + "\""},
      {kShippedKey, "\"" + tls.key + "\""}};
  agent.daemon = std::make_unique<Daemon>(
      rsyslogd(), dir_.file("agent" + std::to_string(n)),
      withSiteValues(contrib() + "errorlog-agent.conf", overriddenBy(values, site)),
      "errorlog-agent.conf");
  agents_.push_back(std::move(agent));
  if (start) agents_.back().daemon->start();
  return agents_.back();
}

// A site value for a text that already has an entry takes that entry's place. Appending it would
// not work, since the first replacement normally uses up the text and withSiteValues would no
// longer find it. Other values go to the end.
Collection::SiteValues Collection::overriddenBy(SiteValues values, const SiteValues& site) {
  for (const auto& [from, to] : site) {
    const auto same = std::find_if(values.begin(), values.end(),
                                   [&](const auto& value) { return value.first == from; });
    if (same != values.end()) {
      same->second = to;
    } else {
      values.push_back({from, to});
    }
  }
  return values;
}

// Runs a shell block of docs/collecting.md as a reader would, so the documented commands are
// tested too. The changes apply to the block only and not to the variables set before it; each has
// to find its text exactly once.
bool runDocumentCommands(const std::string& marker, const std::string& folder,
                         const std::string& variables, const SiteValuesList& changes) {
  const std::vector<std::string> block =
      testsupport::fencedBlock(testsupport::readFile(kSourceDir + "/docs/collecting.md"), marker);
  EXPECT_FALSE(block.empty()) << "docs/collecting.md has no block after <!-- " << marker << " -->";
  std::string script;
  for (const std::string& line : block) script += line + "\n";
  for (const auto& [from, to] : changes) {
    const std::size_t at = script.find(from);
    EXPECT_TRUE(at != std::string::npos && script.find(from, at + 1) == std::string::npos)
        << marker << " does not hold " << from << " exactly once";
    if (at != std::string::npos) script.replace(at, from.size(), to);
  }
  fs::create_directories(folder);
  // The folder is passed as $0 and not written into the script, so its characters need no quoting.
  // With -e the first failing command ends the script and its status becomes the result.
  Process shell({"/bin/sh", "-ec", "cd \"$0\"\n" + variables + script, folder},
                folder + "/commands.out");
  const bool ran = shell.wait() == 0;
  EXPECT_TRUE(ran) << marker << ":\n" << script << testsupport::readFile(folder + "/commands.out");
  return ran;
}

// Makes the authority and the certificate on first use and returns the existing files afterwards,
// so the changes have no effect for a name that already has one. The authority is also the folder
// name, which keeps the files of different authorities apart.
TlsFiles Collection::certificate(const std::string& name, const std::string& authority,
                                 const SiteValuesList& changes) {
  const std::string folder = dir_.file(authority);
  if (!testsupport::fileExists(folder + "/ca.pem")) runDocumentCommands("tls:make-ca", folder);
  const TlsFiles files{folder + "/ca.pem", folder + "/" + name + ".pem",
                       folder + "/" + name + ".key"};
  if (!testsupport::fileExists(files.certificate)) {
    // The name is set between single quotes in the script, so it must not hold one itself.
    runDocumentCommands("tls:make-certificate", folder, "HOST='" + name + "'\n", changes);
  }
  return files;
}

// The collector is an argument and so is set up first; the agent's configuration needs its port.
void Collection::startOneOfEach() { addAgent("ctl-07", addCollector()); }

// Returns the delivery rate in lines per second. All writers finish before the first agent starts,
// so the time covers the start of the agents and the delivery but not the writing.
double Collection::deliverFleet(int hosts, int rounds, const std::vector<Collector*>& to,
                                const std::string& namePrefix, const SiteValues& site,
                                double seconds) {
  const std::size_t first = agents_.size();
  std::vector<std::unique_ptr<Process>> writers;
  for (int i = 0; i < hosts; ++i) {
    // Hosts are numbered on from the agents that already exist and dealt out to the collectors in
    // turn: with two collectors the first and third host go to the first one. The list of
    // collectors must not be empty.
    Agent& agent = addAgent(namePrefix + std::to_string(first + static_cast<std::size_t>(i)),
                            *to[static_cast<std::size_t>(i) % to.size()], false, site);
    writers.push_back(
        writer({"rounds", agent.log("A.log"), "W", "0", std::to_string(rounds), "0"}));
  }
  for (auto& process : writers) EXPECT_EQ(process->wait(), 0) << "a writer failed";
  // Records stored by earlier deliveries are counted first, so that only new ones can meet the
  // target.
  const std::size_t before = recordCount();
  const std::size_t lines = roundsLines(static_cast<std::size_t>(hosts), rounds);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t a = first; a < agents_.size(); ++a) agents_[a].daemon->start();
  EXPECT_TRUE(waitUntil([&] { return recordCount() >= before + lines; }, seconds))
      << recordCount() - before << " of " << lines;
  const double taken =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(lines) / taken;
}

// Starts a writer and returns without waiting. The caller has to keep the result and wait for it,
// because destroying a running Process kills it.
std::unique_ptr<Process> Collection::writer(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kWriter};
  argv.insert(argv.end(), args.begin(), args.end());
  auto process = std::make_unique<Process>(argv, dir_.file("writers.out"));
  EXPECT_TRUE(process->started());
  return process;
}

// Counts complete lines, empty ones included, whereas expectedLines leaves those out. It can be
// called while writers are at work.
std::size_t Collection::linesWritten(const Agent& agent) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(agent.logs)) {
    count += linesWithOffsets(entry.path().string()).size();
  }
  return count;
}

std::size_t Collection::linesWritten() const {
  std::size_t count = 0;
  for (const Agent& agent : agents_) count += linesWritten(agent);
  return count;
}

std::vector<std::string> Collection::recordFiles() const {
  std::vector<std::pair<std::pair<std::string, long>, std::string>> files;
  for (const Collector& collector : collectors_) {
    for (const auto& entry : fs::directory_iterator(collector.records)) {
      const std::string path = entry.path().string();
      const std::size_t json = path.rfind(".json");
      // Five characters are ".json" and a sixth is the point after it, so the number starts at
      // json + 6. A name that ends in ".json" counts as 0.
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

// Counts newlines without parsing, so it is cheap enough to poll and leaves out a record that is
// still being written.
std::size_t Collection::recordCount() const {
  std::size_t count = 0;
  for (const std::string& file : recordFiles()) {
    const std::string content = testsupport::readFile(file);
    count += static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
  }
  return count;
}

std::vector<std::string> Collection::recordLines() const {
  std::vector<std::string> lines;
  for (const std::string& file : recordFiles()) {
    for (std::string& line : testsupport::fileLines(file)) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<Record> Collection::storedRecords() const {
  std::vector<Record> stored;
  for (const std::string& line : recordLines()) {
    Record record;
    // Lines that are not a whole record are passed over here; tally is the place that reports
    // them.
    if (parseRecord(line, &record)) stored.push_back(record);
  }
  return stored;
}

std::size_t Collection::recordsOf(const std::string& file) const {
  std::size_t count = 0;
  for (const Record& record : storedRecords()) {
    const auto it = record.find("file");
    if (it != record.end() && it->second == text(file)) ++count;
  }
  return count;
}

// Waits for the given condition, or without one until there are as many records as non-empty
// lines. The daemons are stopped even when the wait failed, and the result is checked only then,
// so the files no longer change when they are counted and compared.
void Collection::deliverAndStop(const std::function<bool()>& delivered) {
  const bool arrived = waitUntil(
      [&] { return delivered ? delivered() : recordCount() >= expectedLines(); }, kDeliverySeconds);
  for (Agent& agent : agents_) agent.daemon->stop();
  for (Collector& collector : collectors_) collector.daemon->stop();
  EXPECT_TRUE(arrived) << recordLines().size() << " of " << expectedLines() << " records arrived";
}

std::size_t Collection::expectedLines() const {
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

// Compares in two passes: the first files every non-empty log line under the text of its expected
// record, the second looks up each stored record there. followedAs maps the present name of a file
// to the name it was followed under, such as A.log.1 to A.log after a rotation. byTextOnly leaves
// the offset out of the comparison. The results are in the order of the agents.
std::vector<Tally> Collection::tally(const std::map<std::string, std::string>& followedAs,
                                     bool byTextOnly) const {
  struct Expected {
    // The path on disk, not the name it was followed under, so the order is checked within one
    // real file.
    std::string file;
    std::size_t index;
    int seen = 0;
  };
  std::vector<Tally> tallies(agents_.size());
  std::map<std::string, std::size_t> agentAt;  // by address
  std::vector<std::map<std::string, std::deque<Expected*>>> expected(agents_.size());
  // Owns the entries that the maps point to. A deque keeps its elements in place when it grows at
  // the end; in a vector the pointers would dangle.
  std::deque<Expected> all;
  for (std::size_t a = 0; a < agents_.size(); ++a) {
    agentAt[agents_[a].address] = a;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(agents_[a].logs)) {
      files.push_back(entry.path().string());
    }
    // Directories are listed in no particular order; sorting fixes which of several identical
    // lines is matched first.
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
  // Asks for six digits of a second and a numeric zone such as +02:00; a time that ends in Z is
  // refused.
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
        // The failed attempt may have left members behind, which would mix with those of the
        // record that follows.
        record.clear();
        parsed = parseRecord(line.substr(at), &record);
        // Such a line is counted on its own and not as unexpected, since the record in it is
        // judged like any other.
        if (parsed) ++torn_;
      }
      const auto from = parsed ? record.find("from") : record.end();
      const auto at = from != record.end() ? agentAt.find(from->second.text) : agentAt.end();
      if (at == agentAt.end()) {
        // Without a known sender address the record belongs to no agent, so it is charged to the
        // first one; this needs at least one agent.
        tallies[0].unexpected.push_back("not of an agent: " + line);
        continue;
      }
      Tally& t = tallies[at->second];
      const Agent& agent = agents_[at->second];
      const auto received = record.find("received");
      // The host has to be right both in the record and in the name of its file, so a record
      // stored in another host's file is noticed as well.
      if (!(record["host"] == text(agent.host)) || fileHost != agent.host ||
          received == record.end() || !std::regex_match(received->second.text, rfc3339)) {
        t.unexpected.push_back("without its host, address or time of receipt: " + line);
        continue;
      }
      // These fields come from the transport and cannot be derived from the log line. Having been
      // checked, they have to go before the lookup, or no key would match.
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
        // Every line with this content already has its record. Two identical lines and three such
        // records count as one doubled.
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
        // The index counts from 0 and includes empty lines, so it is the line's true position in
        // the file.
        tallies[a].lostIndexes[line->file].push_back(line->index);
      }
    }
  }
  return tallies;
}

std::string Collection::firstFew(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < 5; ++i) out += "\n  " + items[i];
  return out;
}

// Adds the daemons' own output to a test that has already failed; a passing test returns at once.
// Call it after the expectations it should explain.
void Collection::explainFailure() {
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

// The strict check: each line has exactly one record, and the records keep the order of their
// file. It stops the daemons itself. The writers should have ended before, since lines added later
// would change what is expected.
void Collection::expectEveryLineOnceInFileOrder(
    const std::map<std::string, std::string>& followedAs) {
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

// Starts perFile writers on each of two files of every agent and runs the given function in this
// thread while they write, passing it the number of lines they will write in all. The tag goes on
// counting across agents, so up to 256 writers have dump lines unlike each other's.
void Collection::writeRoundsWhile(int rounds, int perFile,
                                  const std::function<void(std::size_t total)>& meanwhile,
                                  int pauseMs) {
  std::vector<std::unique_ptr<Process>> writers;
  int tag = 0;
  for (const Agent& agent : agents_) {
    for (const char* file : {"A.log", "B.log"}) {
      for (int i = 0; i < perFile; ++i, ++tag) {
        writers.push_back(
            writer({"rounds", agent.log(file), "W" + std::to_string(tag % 100),
                    std::to_string(tag % 256), std::to_string(rounds), std::to_string(pauseMs)}));
      }
    }
  }
  meanwhile(roundsLines(writers.size(), rounds));
  for (auto& process : writers) EXPECT_EQ(process->wait(), 0) << "a writer failed";
}

// Stops the daemon after a quarter of the lines and starts it again after three fifths. With one
// agent that is 1801 and 4322 of 7204 lines, so a good part is written while the daemon is down. A
// failed ASSERT leaves only the inner function; the writers are still waited for.
void Collection::stopAndStartMidRun(Daemon& daemon) {
  writeRoundsWhile(300, 2, [&](std::size_t total) {
    ASSERT_TRUE(waitUntil([&] { return linesWritten() >= total / 4; }, kDeliverySeconds));
    daemon.stop();
    ASSERT_TRUE(waitUntil([&] { return linesWritten() >= total * 3 / 5; }, kDeliverySeconds));
    daemon.start();
  });
}

// Runs the shipped logrotate configuration on the test's paths. -f rotates at once whatever the
// schedule says, and the state file in the test's folder keeps the system's own out of it.
void Collection::rotate(const std::string& shipped,
                        const std::vector<std::pair<std::string, std::string>>& values) {
  const std::string config = dir_.file("logrotate-" + shipped);
  writeFile(config, withSiteValues(kSourceDir + "/contrib/logrotate/" + shipped, values));
  Process logrotate({findLogrotate(), "-f", "-s", dir_.file("logrotate.state"), config},
                    dir_.file("logrotate.out"));
  EXPECT_EQ(logrotate.wait(), 0) << testsupport::readFile(dir_.file("logrotate.out"));
}

void Collection::rotateLogs(bool copytruncate) {
  std::vector<std::pair<std::string, std::string>> values{
      {"/var/log/storage-suite/*.log", agents_.at(0).logs + "/*.log"}};
  // Tab and newline are part of the text, so a whole directive line is exchanged.
  if (copytruncate) values.push_back({"\tnocopytruncate\n", "\tcopytruncate\n"});
  rotate("errorlog", values);
}

// Works on the first collector only. The pid file is the one Daemon::start names with -i, so the
// collector has to be running to get the signal.
void Collection::rotateRecords() {
  // The HUP by the collector's pid file, as without systemd; Debian's
  // rsyslog-rotate runs as shipped.
  rotate("errorlog-collector", {{"/var/log/errorlog/*.json /var/log/errorlog/*/*.json",
                                 collectors_.at(0).records + "/*.json"},
                                {"/run/rsyslogd.pid /run/errorlog-collector/*/rsyslogd.pid",
                                 dir_.file("collector0") + "/rsyslogd.pid"}});
}

// Counts the open descriptors of a process through /proc. Errors end the loop instead of throwing,
// so a process that is gone gives 0.
std::size_t Collection::descriptors(pid_t pid) {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

// Prints the figures and also records them as a test property, which puts them into GoogleTest's
// XML report.
void Collection::report(const std::string& what, const std::vector<Tally>& tallies) const {
  std::string out = what + ":";
  for (std::size_t a = 0; a < tallies.size(); ++a) {
    out += " " + agents_[a].address + " " + std::to_string(tallies[a].lines) + " lines, lost " +
           std::to_string(tallies[a].lost) + ", doubled " + std::to_string(tallies[a].doubled) +
           ";";
  }
  std::printf("%s\n", out.c_str());
  ::testing::Test::RecordProperty(what, out);
}

// The looser check, for runs in which records may be sent twice: up to the given number of doubles
// is accepted per agent, while losses and wrong order still fail. It judges tallies made before
// and stops no daemon.
void Collection::expectNothingLost(const std::vector<Tally>& tallies, std::size_t doubles) {
  for (std::size_t a = 0; a < tallies.size(); ++a) {
    const Tally& t = tallies[a];
    const std::string host = agents_[a].host + " (" + agents_[a].address + ")";
    // An agent without any lines would meet all the other expectations, so an empty run has to
    // fail here.
    EXPECT_GT(t.lines, 0u) << host;
    EXPECT_EQ(t.lost, 0u) << host << ": lines without their record:" << firstFew(t.missing);
    EXPECT_TRUE(t.unexpected.empty()) << host << ": " << t.unexpected.size()
                                      << " records not of a line:" << firstFew(t.unexpected);
    EXPECT_LE(t.doubled, doubles) << host << ": records doubled";
    EXPECT_EQ(t.outOfOrder, 0u) << host << ": records out of the order of their file";
  }
  explainFailure();
}

}  // namespace collection
