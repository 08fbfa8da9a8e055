// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The formatting of a caller's printf-style message into a line.
#ifndef ERRORLOG_MESSAGE_FORMAT_H
#define ERRORLOG_MESSAGE_FORMAT_H

#include <cstdarg>
#include <cstddef>

namespace errorlog {

// vsnprintf(out, size, format, args), exactly: the same text, the same NUL,
// the same result. The plain conversions (%d %i %u %x %X %c %s %% with no
// flag, width or precision and at most an hh, h, l, ll or z modifier) are
// formatted here, faster than the C library does; every other form goes to
// the platform's vsnprintf. A null "%s" gives "(null)" on every platform.
// visible receives the number of characters written before the first NUL
// (a "%c" of 0 ends the text a reader sees early).
int formatMessage(char* out, std::size_t size, const char* format, std::va_list args,
                  std::size_t* visible);

}  // namespace errorlog

#endif  // ERRORLOG_MESSAGE_FORMAT_H
