// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// errorlog.hpp: a header-only C++17 layer over errorlog.h, in namespace
// errorlog. It adds nothing to what the library exports.
//
//  - errorlog::Handler owns one log handle, destroys it, and moves but does
//    not copy. It is made from an ErrorHandlerConfig or from
//    errorlog::Settings; each constructor either throws std::system_error or
//    reports through a std::error_code& and leaves the Handler empty.
//  - Messages are text, never formats: info, error, systemError and data
//    write their text as it stands, '%' included, up to its first NUL. The
//    printf-style C functions take get().
//  - Status codes become std::error_codes of errorlog::status_category(),
//    whose message() is getErrorDescription's text. errorlog::Status, the
//    codes the library returns, is an error condition: a code compares
//    equal to it, and to make_error_condition(code), whichever module of
//    the program made the code.
//  - Logging never throws, nor do the constructors that take a
//    std::error_code&; those without one throw std::system_error.
//  - A thread cancelled while a call blocks (pthread_cancel) unwinds through
//    the Handler's functions, as through the C functions: none of those that
//    reach a blocking call is noexcept, since the C library's unwind ends the
//    process where it meets a noexcept function. A constructor cancelled in
//    the start line's write destroys the handle it was given.
#ifndef ERRORLOG_HPP
#define ERRORLOG_HPP

// Below C++17 the header stops here, before the first line a C++14
// compiler would fail on. MSVC keeps __cplusplus at 199711L unless
// /Zc:__cplusplus is given; _MSVC_LANG is its real standard.
#if defined(_MSVC_LANG) ? _MSVC_LANG < 201703L : __cplusplus < 201703L
#error \
    "errorlog.hpp needs C++17 or later: link errorlog::cxx (CMake), or compile with -std=c++17 (MSVC: /std:c++17)"
#else

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "errorlog.h"

namespace errorlog {

// The status codes the library's own functions return, as error conditions
// (failure == Status::pathTooLong); make_error_code(Status) gives the code.
enum class Status : StatusCode {
  ok = ERRORLOG_OK,
  outOfMemory = ERRORLOG_OUT_OF_MEMORY,
  operationFailed = ERRORLOG_OPERATION_FAILED,
  bufferTooSmall = ERRORLOG_BUFFER_TOO_SMALL,
  notImplemented = ERRORLOG_NOT_IMPLEMENTED,
  pathTooLong = ERRORLOG_PATH_TOO_LONG,
  invalidParameter = ERRORLOG_INVALID_PARAMETER,
};

// Which messages a handle writes: each level also those of the levels below.
enum class Level : std::uint8_t {
  none = ERRORLOG_LEVEL_NONE,
  error = ERRORLOG_LEVEL_ERROR,  // error and systemError
  info = ERRORLOG_LEVEL_INFO,    // and info
  data = ERRORLOG_LEVEL_DATA,    // and data
};

namespace detail {

// A std::error_code holds an int. Codes from 2^31 on (pending requests) are
// kept as the negative int of the same 32 bits, so that converting the
// value back to StatusCode gives the code again.
constexpr int errorValue(StatusCode code) noexcept {
  return code <= static_cast<StatusCode>(INT_MAX) ? static_cast<int>(code)
                                                  : -static_cast<int>(~code) - 1;
}

inline constexpr std::string_view categoryName = "errorlog";

// Every shared object or DLL that includes this header has a category object
// of its own (inline objects are not shared across hidden visibility or
// DLL boundaries), and std::error_code's operator== compares categories by
// address. Codes and conditions are therefore matched by the category's
// name, which is the same in every module.
inline bool isStatusCategory(const std::error_category& category) noexcept {
  return category.name() == categoryName;
}

class StatusCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return categoryName.data(); }
  std::string message(int value) const override {
    return getErrorDescription(static_cast<StatusCode>(value));
  }
  // A code of this category, made in any module, and a condition.
  bool equivalent(int value, const std::error_condition& condition) const noexcept override {
    return condition.value() == value && isStatusCategory(condition.category());
  }
  // A condition of this category and a code made in any module.
  bool equivalent(const std::error_code& code, int value) const noexcept override {
    return code.value() == value && isStatusCategory(code.category());
  }
};

// "%.*s" takes an int for the length; a line holds 255 characters anyway.
inline int textLength(std::string_view text) noexcept {
  return text.size() < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(text.size()) : INT_MAX;
}
inline const char* textChars(std::string_view text) noexcept {
  return text.data() != nullptr ? text.data() : "";
}

// The handle a Handler owns, destroyed with it. A member of its own because
// createErrorHandler stores the handle before it writes the start line: a
// thread cancelled in that write unwinds out of the Handler's constructor,
// which runs no Handler destructor, only those of the members made.
struct OwnedHandle {
  ErrorHandler* handle = nullptr;

  OwnedHandle() noexcept = default;
  OwnedHandle(OwnedHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    ErrorHandler* const taken = std::exchange(other.handle, nullptr);
    destroyErrorHandler(&handle);
    handle = taken;
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { destroyErrorHandler(&handle); }
};

}  // namespace detail

// Never destroyed: error codes made or described by destructors of other
// static objects, which may run after this one would be, keep a live
// category.
inline const std::error_category& status_category() noexcept {
  alignas(detail::StatusCategory) static unsigned char storage[sizeof(detail::StatusCategory)];
  static const detail::StatusCategory* const category = new (storage) detail::StatusCategory();
  return *category;
}

// Any StatusCode; 0 gives a code that tests false. The StatusCode is
// static_cast<StatusCode>(code.value()).
//
// Two std::error_codes compare their categories by address, and modules
// that do not share this header's objects (hidden visibility, DLLs) have
// categories of their own: to ask which code one is, compare it with a
// condition, errorlog::Status or make_error_condition(code).
inline std::error_code make_error_code(StatusCode code) noexcept {
  return std::error_code(detail::errorValue(code), status_category());
}
inline std::error_code make_error_code(Status status) noexcept {
  return make_error_code(static_cast<StatusCode>(status));
}

// Equal to every code of the same StatusCode, whichever module made either.
inline std::error_condition make_error_condition(StatusCode code) noexcept {
  return std::error_condition(detail::errorValue(code), status_category());
}
inline std::error_condition make_error_condition(Status status) noexcept {
  return make_error_condition(static_cast<StatusCode>(status));
}

// What a Handler is made from, by name; the texts need no NUL of their own.
struct Settings {
  std::string name;      // shown in every line, cut to 8 characters; empty gives "NONAME"
  bool console = false;  // lines go to standard output
  std::string filePath;  // lines are appended to this file; empty: to no file
  Level level = Level::error;
};

class Handler {
 public:
  // Owns no handle: its messages are refused with Status::invalidParameter.
  Handler() noexcept = default;

  // Throw std::system_error with the code of createErrorHandler's failure.
  explicit Handler(const ErrorHandlerConfig& config) {
    throwOnFailure(createErrorHandler(&handle_.handle, &config));
  }
  explicit Handler(const Settings& settings) { throwOnFailure(create(settings)); }

  // Set failure to createErrorHandler's result; the Handler is empty when
  // it is not Status::ok. They never throw; they are not noexcept because
  // the start line's output may block, and a thread cancelled there must
  // unwind through them.
  Handler(const ErrorHandlerConfig& config, std::error_code& failure) {
    failure = make_error_code(createErrorHandler(&handle_.handle, &config));
  }
  Handler(const Settings& settings, std::error_code& failure) {
    failure = make_error_code(create(settings));
  }

  Handler(Handler&& other) noexcept = default;
  Handler& operator=(Handler&& other) noexcept = default;
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;
  ~Handler() = default;

  // The handle, for the C functions; null when empty. It stays this
  // Handler's: do not destroy it.
  ErrorHandler* get() const noexcept { return handle_.handle; }
  explicit operator bool() const noexcept { return handle_.handle != nullptr; }

  // The C functions' results: Status::ok also when the level or the
  // channels drop the message, Status::invalidParameter when empty.
  //
  // They never throw. They are not noexcept because their output may block
  // (a console pipe nobody reads, a FIFO as the log file), and a thread
  // cancelled there must unwind through them.
  std::error_code info(std::string_view text) const {
    return make_error_code(
        logInfoMsg(handle_.handle, "%.*s", detail::textLength(text), detail::textChars(text)));
  }
  std::error_code error(StatusCode code, std::string_view text) const {
    return make_error_code(
        logErrMsg(handle_.handle, code, "%.*s", detail::textLength(text), detail::textChars(text)));
  }
  // Reports the calling thread's last OS error: call it right after the
  // failing system call.
  std::error_code systemError(std::string_view text) const {
    return make_error_code(
        logSysErrMsg(handle_.handle, "%.*s", detail::textLength(text), detail::textChars(text)));
  }
  // length bytes at bytes as a hex dump after the text; a null bytes writes
  // the text's line only. A length beyond 32 bits is refused with
  // Status::invalidParameter and writes nothing.
  std::error_code data(const void* bytes, std::size_t length, std::string_view text) const {
    if (length > std::size_t{std::numeric_limits<std::uint32_t>::max()}) {
      return make_error_code(Status::invalidParameter);
    }
    // The mask narrows without a cast, which would be useless where size_t
    // is 32 bits wide.
    return make_error_code(logDataMsg(handle_.handle, static_cast<const std::uint8_t*>(bytes),
                                      length & 0xFFFFFFFFu, "%.*s", detail::textLength(text),
                                      detail::textChars(text)));
  }

 private:
  // The C interface reads texts up to a NUL: one inside a name or path would
  // silently give another name or another file, so it is refused. Never
  // throws; not noexcept for the reason the constructors give.
  StatusCode create(const Settings& settings) {
    if (settings.name.find('\0') != std::string::npos ||
        settings.filePath.find('\0') != std::string::npos) {
      return ERRORLOG_INVALID_PARAMETER;
    }
    ErrorHandlerConfig config{};
    config.logToConsole = settings.console ? 1 : 0;
    config.logToFile = settings.filePath.empty() ? 0 : 1;
    config.logFilePath = settings.filePath.empty() ? nullptr : settings.filePath.c_str();
    config.logLevel = static_cast<std::uint8_t>(settings.level);
    config.handlerName = settings.name.empty() ? nullptr : settings.name.c_str();
    return createErrorHandler(&handle_.handle, &config);
  }
  static void throwOnFailure(StatusCode status) {
    if (status != ERRORLOG_OK) {
      throw std::system_error(make_error_code(status), "createErrorHandler");
    }
  }

  detail::OwnedHandle handle_;
};

}  // namespace errorlog

namespace std {
template <>
struct is_error_condition_enum<errorlog::Status> : true_type {};
}  // namespace std

#endif  // C++17 or later
#endif  // ERRORLOG_HPP
