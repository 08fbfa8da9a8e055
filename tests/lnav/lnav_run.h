// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Runs the real lnav headless for the tests of the lnav formats of
// contrib/lnav: with a HOME of its own (where `lnav -i` installs a format),
// standard input from /dev/null, and its CSV output read back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace lnavtest {

constexpr int kLnavSeconds = 120;

inline std::string lnavProgram() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/lnav";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

struct LnavRun {
  int status = -1;  // the exit status; -1 when it did not end by itself in time
  std::string out;
  std::string err;
};

// lnav run with HOME set to home, its standard input from /dev/null; killed
// when it has not ended after kLnavSeconds.
inline LnavRun runLnav(const std::string& home, const std::vector<std::string>& arguments) {
  static int runs = 0;
  const std::string tag = home + "/run" + std::to_string(++runs);
  std::vector<std::string> argv{lnavProgram()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> environment{"HOME=" + home, "TERM=dumb", "PATH=/usr/bin:/bin"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("TZ=", 0) == 0) environment.emplace_back(*entry);
  }
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (tag + ".out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (tag + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  LnavRun run;
  if (spawned != 0) return run;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLnavSeconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = testsupport::readFile(tag + ".out");
  run.err = testsupport::readFile(tag + ".err");
  return run;
}

// The records of lnav's CSV output (:write-csv-to -), each a list of fields.
inline std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\n') {
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !record.empty()) {
    record.push_back(field);
    records.push_back(record);
  }
  return records;
}

}  // namespace lnavtest
