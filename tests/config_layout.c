/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/* The layout of ErrorHandlerConfig that callers built by other compilers,
 * or binding it from other languages, rely on: every field at its natural
 * alignment, pointers 4 bytes wide on 32-bit targets (i686) and 8 on 64-bit
 * ones (x86_64). A field whose type, order or padding changes moves an
 * offset and stops the build for that target. */
#include <stddef.h>
#include <stdint.h>

#include "errorlog.h"

/* C99 has no static assertion: an array of negative size stops the build. */
#define PINNED(field, offset) \
  typedef char pinned_##field[offsetof(ErrorHandlerConfig, field) == (offset) ? 1 : -1]

PINNED(logToConsole, 0);
PINNED(extraChannel1, 1);
PINNED(logToFile, 2);
PINNED(extraChannel2, 3);
PINNED(reserved1, 4);
PINNED(logLevel, 5);
PINNED(logSizeKB, 6);
PINNED(reserved2, 8);

#if UINTPTR_MAX == 0xFFFFFFFFu
PINNED(logFilePath, 12);
PINNED(reserved3, 16);
PINNED(handlerName, 20);
typedef char pinned_size[sizeof(ErrorHandlerConfig) == 24 ? 1 : -1];
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
PINNED(logFilePath, 16);
PINNED(reserved3, 24);
PINNED(handlerName, 32);
typedef char pinned_size[sizeof(ErrorHandlerConfig) == 40 ? 1 : -1];
#else
#error "ErrorHandlerConfig's layout is pinned for 32-bit and 64-bit pointers only"
#endif
