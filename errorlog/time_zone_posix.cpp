// POSIX (Linux) implementation of the platform layer: the time-zone setting
// and local time.
#include <unistd.h>

#include <cstddef>
#include <ctime>

#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

// getenv("TZ") scans the whole environment, as costly as a third of a line,
// yet the environment rarely changes. Each thread remembers where its last
// scan found TZ, or where it found the environment's end without it, and
// scans again only when that place no longer holds what it held then: the
// C library's setenv, putenv and unsetenv all change it (a new or replaced
// entry, a new array, entries moved down over a removed one). The text an
// entry points to is compared by the caller.
struct ZoneLookup {
  char** environment;
  std::size_t index;  // of TZ's entry, or of the terminating null
  const char* entry;  // TZ's entry, null when TZ was not found
  const char* last;   // the entry before the terminating null, if any
};
thread_local ZoneLookup zoneLookup;

}  // namespace

const char* timeZoneSetting() {
  ZoneLookup& lookup = zoneLookup;
  char** const environment = environ;
  if (environment != nullptr && environment == lookup.environment) {
    if (lookup.entry != nullptr) {
      if (environment[lookup.index] == lookup.entry) return lookup.entry + 3;
    } else if (environment[lookup.index] == nullptr &&
               (lookup.index == 0 || environment[lookup.index - 1] == lookup.last)) {
      return nullptr;
    }
  }
  lookup = ZoneLookup{environment, 0, nullptr, nullptr};
  if (environment == nullptr) return nullptr;
  std::size_t index = 0;
  for (; environment[index] != nullptr; ++index) {
    const char* const entry = environment[index];
    if (entry[0] == 'T' && entry[1] == 'Z' && entry[2] == '=') {
      lookup.index = index;
      lookup.entry = entry;
      return entry + 3;
    }
  }
  lookup.index = index;
  lookup.last = index > 0 ? environment[index - 1] : nullptr;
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
