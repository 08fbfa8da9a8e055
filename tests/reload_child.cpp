// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// A program that loads the library at run time, unloads it and loads it
// again, in itself and in a forked child made while the library was
// unloaded; every line it writes must show the ids of the process and
// thread that wrote it. Linked without the library, so that unloading
// really unloads it.
//
//   errorlog_reload_child LIBRARY LOGFILE
//
// Exits 0 when every line shows its own ids; otherwise prints the line.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "errorlog.h"

namespace {

using Create = StatusCode (*)(ErrorHandler**, const ErrorHandlerConfig*);
using Destroy = StatusCode (*)(ErrorHandler**);
using LogInfo = StatusCode (*)(const ErrorHandler*, const char*, ...);

// Loads the library, writes one line "<who> <pid> <tid>" with the ids the
// system gives, unloads it. False when the library is missing.
bool logOnceThroughAFreshLoad(const char* library, const char* path, const char* who) {
  void* loaded = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (loaded == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
    return false;
  }
  auto create = reinterpret_cast<Create>(::dlsym(loaded, "createErrorHandler"));
  auto destroy = reinterpret_cast<Destroy>(::dlsym(loaded, "destroyErrorHandler"));
  auto logInfo = reinterpret_cast<LogInfo>(::dlsym(loaded, "logInfoMsg"));
  bool ok = create != nullptr && destroy != nullptr && logInfo != nullptr;
  if (ok) {
    ErrorHandlerConfig config{};
    config.logToFile = 1;
    config.logFilePath = path;
    config.logLevel = 2;
    config.handlerName = "RELOAD";
    ErrorHandler* handle = nullptr;
    ok = create(&handle, &config) == 0 &&
         logInfo(handle, "%s %ld %ld", who, static_cast<long>(::getpid()),
                 static_cast<long>(::syscall(SYS_gettid))) == 0;
    destroy(&handle);
  }
  ::dlclose(loaded);
  return ok;
}

// Every "<who> <pid> <tid>" line shows that pid and tid in its prefix.
int checkLines(const char* path, int expected) {
  std::ifstream file(path);
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    if (line.find("Error Log started") != std::string::npos) continue;
    const std::size_t open = line.find(" [RELOAD:");
    const std::size_t close = line.find("] ", open);
    if (open == std::string::npos || close == std::string::npos) {
      std::printf("not a line of the library: %s\n", line.c_str());
      return 1;
    }
    const std::string ids = line.substr(open + 9, close - open - 9);  // pid:tid
    const std::string text = line.substr(close + 2);
    const std::size_t space = text.find(' ');
    std::string shown = text.substr(space + 1);
    shown[shown.find(' ')] = ':';
    if (ids != shown) {
      std::printf("line with another process's or thread's ids: %s\n", line.c_str());
      return 1;
    }
    ++checked;
  }
  if (checked != expected) {
    std::printf("%d lines, expected %d\n", checked, expected);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: errorlog_reload_child LIBRARY LOGFILE\n");
    return 2;
  }
  const char* library = argv[1];
  const char* path = argv[2];
  std::remove(path);
  if (!logOnceThroughAFreshLoad(library, path, "parent")) return 3;
  if (!logOnceThroughAFreshLoad(library, path, "parent")) return 3;
  if (::dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
    std::printf("the library stayed loaded after dlclose\n");
    return 4;
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(logOnceThroughAFreshLoad(library, path, "child") ? 0 : 3);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return 5;
  }
  if (!logOnceThroughAFreshLoad(library, path, "parent")) return 3;
  return checkLines(path, 4);
}
