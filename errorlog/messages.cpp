// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The logging calls: informational, error, system-error and data messages.
#include <cstdarg>
#include <cstring>

#include "data_message.h"
#include "errorlog.h"
#include "fixed_text.h"
#include "handle.h"
#include "log_line.h"
#include "platform.h"
#include "status_codes.h"

using namespace errorlog;

namespace {

constexpr char kErrorMark[] = "ERR ";
constexpr std::size_t kErrorMarkLength = sizeof kErrorMark - 1;

// The common gate of every message kind, taken before anything is formatted
// or read; level is the least handle level (ERRORLOG_LEVEL_*) that writes
// the kind. Returns false when the call is over; *result then holds its
// status. A handle with only the channels that write nothing passes the gate
// but has no line to build.
bool admit(const ErrorHandler* handle, std::uint8_t level, const char* format, StatusCode* result) {
  *result = kStatusOk;
  if (handle == nullptr) {
    *result = kStatusInvalidParameter;
    return false;
  }
  if (handle->channels == 0 || handle->logLevel < level) return false;
  if (format == nullptr) {
    *result = kStatusInvalidParameter;
    return false;
  }
  return hasOutput(*handle);
}

// The pieces that follow a message: the status code and its text, the
// error number and the system's text, the data length.
using Suffix = FixedText<kLineCapacity>;

// " (DATA length 4294967295)" at the most: what a data message's frame
// holds, beside its header line, while the block below it is written.
using DataSuffix = FixedText<32>;

// Builds "<head><message><suffix>" in line. The caller's message is what
// gets cut when the line is too long, so the suffix with the status code,
// error number or data length always survives.
template <class SuffixText>
void buildMessage(LogLine& line, const char* head, std::size_t headLength, const SuffixText* suffix,
                  const char* format, std::va_list args) {
  if (headLength > 0) line.append(head, headLength);
  const std::size_t keep = suffix != nullptr ? suffix->length() : 0;
  line.appendMessage(keep, format, args);
  if (suffix != nullptr) line.append(suffix->text(), suffix->length());
}

// The system's text for error, without the line break the system may end
// it with (Windows ends its texts with CR LF): the line's own end follows.
// A line break inside it starts a continuation line, as in a message.
void appendSystemText(Suffix& suffix, int error) {
  char* const text = suffix.end();
  std::size_t length = platform::errorText(error, text, suffix.room() + 1);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  if (std::memchr(text, '\n', length) != nullptr) {
    length = markContinuationLines(text, length, suffix.room());
    if (length > suffix.room()) {
      // Cut at the suffix's end; a newline there would end in an empty line.
      length = suffix.room();
      if (text[length - 1] == '\n') --length;
    }
  }
  suffix.grow(length);
}

void writeMessage(const ErrorHandler& handle, const char* head, std::size_t headLength,
                  const Suffix* suffix, const char* format, std::va_list args) {
  LogLine line(handle);
  buildMessage(line, head, headLength, suffix, format, args);
  emitLogLine(handle, line);
}

}  // namespace

extern "C" {

ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logInfoMsg(const ErrorHandler* handle, const char* format,
                                                    ...) {
  StatusCode result;
  if (!admit(handle, ERRORLOG_LEVEL_INFO, format, &result)) return result;
  platform::PreservedErrors preserved;
  std::va_list args;
  va_start(args, format);
  writeMessage(*handle, "", 0, nullptr, format, args);
  va_end(args);
  return kStatusOk;
}

ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logErrMsg(const ErrorHandler* handle, StatusCode code,
                                                   const char* format, ...) {
  StatusCode result;
  if (!admit(handle, ERRORLOG_LEVEL_ERROR, format, &result)) return result;
  platform::PreservedErrors preserved;
  Suffix suffix;
  suffix.append(" - (0x");
  suffix.appendUnsigned(code, 16);
  suffix.append(") ");
  suffix.append(getErrorDescription(code));
  std::va_list args;
  va_start(args, format);
  writeMessage(*handle, kErrorMark, kErrorMarkLength, &suffix, format, args);
  va_end(args);
  return kStatusOk;
}

ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logSysErrMsg(const ErrorHandler* handle,
                                                      const char* format, ...) {
  StatusCode result;
  if (!admit(handle, ERRORLOG_LEVEL_ERROR, format, &result)) return result;
  // Read before anything else of this call can change it.
  const int error = platform::lastError();
  platform::PreservedErrors preserved;
  Suffix suffix;
  suffix.append(" - syserr: (");
  suffix.appendSigned(error);
  suffix.append(") ");
  appendSystemText(suffix, error);
  std::va_list args;
  va_start(args, format);
  writeMessage(*handle, kErrorMark, kErrorMarkLength, &suffix, format, args);
  va_end(args);
  return kStatusOk;
}

ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logDataMsg(const ErrorHandler* handle, const uint8_t* data,
                                                    uint32_t length, const char* format, ...) {
  StatusCode result;
  if (!admit(handle, ERRORLOG_LEVEL_DATA, format, &result)) return result;
  platform::PreservedErrors preserved;
  DataSuffix suffix;
  suffix.append(" (DATA length ");
  suffix.appendUnsigned(length);
  suffix.append(")");
  LogLine header(*handle);
  std::va_list args;
  va_start(args, format);
  buildMessage(header, "", 0, &suffix, format, args);
  va_end(args);
  writeDataMessage(*handle, header, data, length);
  return kStatusOk;
}

}  // extern "C"
