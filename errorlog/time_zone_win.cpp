// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Windows implementation of the platform layer: the time-zone setting
// and local time.
#include <cstdlib>
#include <ctime>

#include "platform.h"

namespace errorlog {
namespace platform {

const char* timeZoneSetting() {
  // The runtime's own copy of the environment, which _putenv_s changes and
  // _tzset reads.
  return std::getenv("TZ");
}

bool localTime(std::int64_t t, std::tm* out) {
  // The 64-bit conversion: the runtime's time_t may be 32 bits wide.
  const __time64_t converted = static_cast<__time64_t>(t);
  return ::_localtime64_s(out, &converted) == 0;
}

}  // namespace platform
}  // namespace errorlog
