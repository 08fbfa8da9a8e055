// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// POSIX (Linux) implementation of the platform layer: the time-zone setting
// and local time.
#include <unistd.h>

#include <ctime>

#include "platform.h"

namespace errorlog {
namespace platform {

const char* timeZoneSetting() {
  // The environment as it is at this call, however the program changed it:
  // through setenv, putenv or unsetenv, by rewriting a buffer it gave
  // putenv, or by writing into environ itself. Only a scan of the whole
  // environment sees every one of those. It finds what getenv("TZ")
  // finds, the first entry named TZ, for less than getenv costs: most
  // entries are told apart by their first character alone
  // (docs/performance.md has the figures).
  char** entry = environ;
  if (entry == nullptr) return nullptr;
  for (const char* text; (text = *entry) != nullptr; ++entry) {
    if (text[0] == 'T' && text[1] == 'Z' && text[2] == '=') return text + 3;
  }
  return nullptr;
}

bool localTime(std::int64_t t, std::tm* out) {
  const std::time_t converted = static_cast<std::time_t>(t);
  if (static_cast<std::int64_t>(converted) != t) return false;
  // localtime() takes up a changed TZ at every call, localtime_r() only
  // after tzset(): so that a program sees the zone it set at once, however
  // it set it, the setting is read again first.
  ::tzset();
  return ::localtime_r(&converted, out) != nullptr;
}

}  // namespace platform
}  // namespace errorlog
