// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Creation and destruction of log handles.
#include <cstdlib>
#include <cstring>

#include "errorlog.h"
#include "fixed_text.h"
#include "handle.h"
#include "log_line.h"
#include "platform.h"
#include "status_codes.h"

using namespace errorlog;

namespace {

constexpr char kDefaultName[] = "NONAME";

// The length leaves out the NUL, so destination needs length + 1 bytes; both callers limit it to
// the capacity their field is sized for.
void copyText(char* destination, const char* source, std::size_t length) {
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}

}  // namespace

extern "C" {

ERRORLOG_EXPORT StatusCode ERRORLOG_CALL createErrorHandler(ErrorHandler** handleOut,
                                                            const ErrorHandlerConfig* config) {
  if (handleOut == nullptr) return kStatusInvalidParameter;
  platform::PreservedErrors preserved;
  const ErrorHandlerConfig settings = config != nullptr ? *config : ErrorHandlerConfig{};

  // The path is checked and test-opened before anything is allocated, so a
  // bad path never costs memory.
  const bool wantsFile = settings.logToFile == 1 && settings.logFilePath != nullptr;
  std::size_t pathLength = 0;
  if (wantsFile) {
    pathLength = ::strnlen(settings.logFilePath, kPathCapacity + 1);
    if (pathLength > kPathCapacity) return kStatusPathTooLong;
    const int openError = platform::appendToFile(settings.logFilePath, nullptr, 0);
    if (openError != 0) {
      // The one text the library prints about itself goes the way its lines
      // go: out at once, after what the program printed before.
      FixedText<48> failure;
      failure.append("createErrorHandler failed - (");
      failure.appendSigned(openError);
      failure.append(")\n");
      (void)platform::writeStandardOutput(failure.text(), failure.length());
      return kStatusSystemError;
    }
  }

  auto* handle = static_cast<ErrorHandler*>(std::calloc(1, sizeof(ErrorHandler)));
  if (handle == nullptr) return kStatusOutOfMemory;

  if (wantsFile) handle->channels |= kChannelFile;
  if (settings.logToConsole == 1) handle->channels |= kChannelConsole;
  if (settings.extraChannel1 == 1) handle->channels |= kChannelExtra1;
  if (settings.extraChannel2 == 1) handle->channels |= kChannelExtra2;
  handle->logLevel = settings.logLevel;

  // A longer name is cut to the field's 8 characters.
  const char* name = settings.handlerName != nullptr ? settings.handlerName : kDefaultName;
  const std::size_t nameLength = ::strnlen(name, kNameCapacity);
  copyText(handle->handlerName, name, nameLength);
  handle->nameLength = static_cast<std::uint8_t>(nameLength);

  if (wantsFile) copyText(handle->logFilePath, settings.logFilePath, pathLength);

  *handleOut = handle;
  assembleLogLine(*handle, "Error Log started");
  return kStatusOk;
}

// A handle that is already null succeeds, as free ignores null, so a second call through the same
// pointer does no harm. Other copies of the pointer dangle afterwards.
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL destroyErrorHandler(ErrorHandler** handleInOut) {
  if (handleInOut == nullptr) return kStatusInvalidParameter;
  ErrorHandler* handle = *handleInOut;
  *handleInOut = nullptr;
  std::free(handle);
  return kStatusOk;
}

// Both arguments are ignored and the handle stays as created.
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL modifyErrorHandler(ErrorHandler*,
                                                            const ErrorHandlerConfig*) {
  return kStatusNotImplemented;
}

}  // extern "C"
