// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The public header compiled as C++17 with every warning an error.
#include "errorlog.h"

#include <type_traits>

static_assert(std::is_same<StatusCode, uint32_t>::value, "status codes are 32-bit");
static_assert(sizeof(ErrorHandlerConfig) == (sizeof(void*) == 8 ? 40 : 24),
              "configuration layout: 6 bytes, 16-bit, 32-bit, pointer, 32-bit, pointer");

int errorlogHeaderCompilesAsCxx() {
  ErrorHandler* handle = nullptr;
  return static_cast<int>(createErrorHandler(&handle, nullptr) + destroyErrorHandler(&handle));
}
