#include "log_line.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform.h"

namespace errorlog {
namespace {

constexpr char kUnconvertibleTimeStamp[] = "00/00/0000 00:00:00";
static_assert(sizeof kUnconvertibleTimeStamp - 1 == kTimeStampLength, "stamp width");

void putTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

// Writes value in decimal at out; returns the number of digits.
std::size_t putDecimal(char* out, std::uint32_t value) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

// Converting to local time takes a process-wide lock in the C library, so
// each thread keeps the text of the last second it stamped. A second is the
// stamp's resolution, and zone and daylight-saving changes fall on whole
// seconds, so the cached text is exactly what a fresh conversion would give.
struct TimeStampCache {
  bool valid;
  std::int64_t second;
  char text[kTimeStampLength];
};
thread_local TimeStampCache timeStampCache;

void writeCurrentTimeStamp(char* out) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  TimeStampCache& cache = timeStampCache;
  if (!cache.valid || cache.second != now) {
    formatTimeStamp(now, cache.text);
    cache.second = now;
    cache.valid = true;
  }
  std::memcpy(out, cache.text, kTimeStampLength);
}

}  // namespace

void formatTimeStamp(std::int64_t t, char* out) {
  std::tm local{};
  const bool converted = platform::localTime(t, &local);
  const long long year = static_cast<long long>(local.tm_year) + 1900;
  if (!converted || year < 0 || year > 9999) {
    std::memcpy(out, kUnconvertibleTimeStamp, kTimeStampLength);
    return;
  }
  putTwoDigits(out, local.tm_mon + 1);
  out[2] = '/';
  putTwoDigits(out + 3, local.tm_mday);
  out[5] = '/';
  putTwoDigits(out + 6, static_cast<int>(year / 100));
  putTwoDigits(out + 8, static_cast<int>(year % 100));
  out[10] = ' ';
  putTwoDigits(out + 11, local.tm_hour);
  out[13] = ':';
  putTwoDigits(out + 14, local.tm_min);
  out[16] = ':';
  // tm_sec reaches 60 on a leap second; two digits still hold it.
  putTwoDigits(out + 17, local.tm_sec);
}

LogLine::LogLine(const ErrorHandler& handle) {
  // The longest prefix is 19 + 2 + 8 + 1 + 10 + 1 + 10 + 2 = 53 characters,
  // which leaves at least 202 for the message.
  char* out = text_;
  writeCurrentTimeStamp(out);
  out += kTimeStampLength;
  *out++ = ' ';
  *out++ = '[';
  std::memcpy(out, handle.handlerName, handle.nameLength);
  out += handle.nameLength;
  *out++ = ':';
  out += putDecimal(out, platform::processId());
  *out++ = ':';
  out += putDecimal(out, platform::threadId());
  *out++ = ']';
  *out++ = ' ';
  length_ = static_cast<std::size_t>(out - text_);
  text_[length_] = '\0';
}

void LogLine::append(const char* text, std::size_t length) {
  if (length > room()) length = room();
  std::memcpy(text_ + length_, text, length);
  length_ += length;
  text_[length_] = '\0';
}

void LogLine::appendMessage(std::size_t keep, const char* format, std::va_list args) {
  const std::size_t space = keep < room() ? room() - keep : 0;
  char* const start = text_ + length_;
  const int wanted = std::vsnprintf(start, space + 1, format, args);
  if (wanted < 0) {
    // An encoding error leaves no usable text.
    *start = '\0';
    return;
  }
  const std::size_t written = static_cast<std::size_t>(wanted) < space
                                  ? static_cast<std::size_t>(wanted)
                                  : space;
  const std::size_t visible = ::strnlen(start, written);
  length_ += visible;
  if (static_cast<std::size_t>(wanted) > space && visible == space) {
    constexpr char kCutMark[] = "...";
    const std::size_t markLength = space < 3 ? space : 3;
    std::memcpy(text_ + length_ - markLength, kCutMark, markLength);
  }
  text_[length_] = '\0';
}

void LogLine::emit(const ErrorHandler& handle) { emitLogLine(handle, text_, length_); }

StatusCode assembleLogLine(const ErrorHandler* handle, const char* text) {
  if (handle == nullptr) return kStatusInvalidParameter;
  if (!hasOutput(*handle)) return kStatusOk;
  LogLine line(*handle);
  line.append(text, std::strlen(text));
  line.emit(*handle);
  return kStatusOk;
}

void emitLogLine(const ErrorHandler& handle, char* line, std::size_t length) {
  line[length] = '\n';
  line[length + 1] = '\0';
  if (handle.channels & kChannelConsole) {
    // One locked write per line keeps lines of different threads apart.
    std::fwrite(line, 1, length + 1, stdout);
    std::fflush(stdout);
  }
  if (handle.channels & kChannelFile) {
    (void)platform::appendToFile(handle.logFilePath, line, length + 1);
  }
  line[length] = '\0';
}

}  // namespace errorlog
