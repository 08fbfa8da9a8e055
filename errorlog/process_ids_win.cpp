// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Windows implementation of the platform layer's ids: the system answers
// them from the thread's own environment block, with no system call, so
// nothing is kept here.
#include <windows.h>

#include <cstdint>

#include "platform.h"

namespace errorlog {
namespace platform {

ProcessThreadIds currentIds() {
  return ProcessThreadIds{static_cast<std::uint32_t>(::GetCurrentProcessId()),
                          static_cast<std::uint32_t>(::GetCurrentThreadId())};
}

}  // namespace platform
}  // namespace errorlog
