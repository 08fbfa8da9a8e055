#include "log_line.h"

#include <cstring>
#include <ctime>

#include "digits.h"
#include "line_pieces.h"
#include "message_format.h"
#include "platform.h"

namespace errorlog {
namespace {

constexpr char kUnconvertibleTimeStamp[] = "00/00/0000 00:00:00";
static_assert(sizeof kUnconvertibleTimeStamp - 1 == kTimeStampLength, "stamp width");

void putTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

// Converting to local time takes a process-wide lock in the C library, so
// each thread keeps the text of the last second it stamped, together with
// the time-zone setting it was converted in. A second is the stamp's
// resolution, and zone and daylight-saving changes fall on whole seconds,
// so while the setting stays the same the cached text is exactly what a
// fresh conversion would give; a program that sets another zone sees it in
// its next line.
//
// Another thread may change the setting while a line converts its stamp:
// the conversion then sees either text, so the setting is read again after
// it, and the stamp is kept only when both reads agree. The stamp itself is
// one conversion, in one zone, whichever it was. What stays open is a
// setting changed and changed back within one conversion (the stamp of the
// zone in between is then kept for the rest of the second), and a change
// that races the read itself, which POSIX leaves undefined for setenv and
// getenv anyway.
struct TimeStampCache {
  bool valid;
  std::int64_t second;
  bool zoneSet;
  // The setting's text, room for any setting in use (a rule or a zone
  // file's path); a longer one fills it without its end and never matches,
  // so it is converted every time.
  char zone[256];
  char text[kTimeStampLength];

  bool holds(std::int64_t now, const char* setting) const {
    return valid && second == now && isZone(setting);
  }

  bool isZone(const char* setting) const {
    if (setting == nullptr) return !zoneSet;
    if (!zoneSet) return false;
    for (std::size_t i = 0; i < sizeof zone; ++i) {
      if (zone[i] != setting[i]) return false;
      if (setting[i] == '\0') return true;
    }
    return false;
  }

  // Takes the setting's text before the conversion, which may see another
  // one; confirm() then keeps the stamp if the setting is still that text.
  void begin(std::int64_t now, const char* setting) {
    valid = false;
    second = now;
    zoneSet = setting != nullptr;
    if (zoneSet) {
      const std::size_t length = ::strnlen(setting, sizeof zone);
      std::memcpy(zone, setting, length);
      if (length < sizeof zone) zone[length] = '\0';
    }
  }
  void confirm(const char* settingAfter) { valid = isZone(settingAfter); }
};
// The ids change only with fork() (a new process id) and never within a
// thread, yet writing them out in decimal is the dearest part of the prefix.
// Each thread keeps the text ":pid:tid] " of the last pair it wrote, checked
// against the ids of this very line, so a changed id is never shown stale.
struct IdTextCache {
  bool valid;
  platform::ProcessThreadIds ids;
  std::uint8_t length;
  char text[24];  // ':' + 10 digits + ':' + 10 digits + "] "
};

// One per thread, reached once per line: each thread-local object of a
// shared library costs a lookup of its own.
struct PrefixCache {
  TimeStampCache stamp;
  IdTextCache ids;
};
thread_local PrefixCache prefixCache;

void writeCurrentTimeStamp(TimeStampCache& cache, char* out) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const char* const zone = platform::timeZoneSetting();
  if (!cache.holds(now, zone)) {
    // The conversion may look for a zone file and set errno (a rule such as
    // IST-5:30 is first tried as a file name), which the caller's message
    // may still show through %m.
    const platform::SavedErrors callers = platform::saveErrors();
    cache.begin(now, zone);
    formatTimeStamp(now, cache.text);
    cache.confirm(platform::timeZoneSetting());
    platform::restoreErrors(callers);
  }
  std::memcpy(out, cache.text, kTimeStampLength);
}

// Writes ":pid:tid] " at out; returns its length.
std::size_t writeIds(IdTextCache& cache, char* out) {
  const platform::ProcessThreadIds ids = platform::currentIds();
  if (!cache.valid || cache.ids.processId != ids.processId || cache.ids.threadId != ids.threadId) {
    char* text = cache.text;
    *text++ = ':';
    text += putUnsigned(text, ids.processId);
    *text++ = ':';
    text += putUnsigned(text, ids.threadId);
    *text++ = ']';
    *text++ = ' ';
    cache.length = static_cast<std::uint8_t>(text - cache.text);
    cache.ids = ids;
    cache.valid = true;
  }
  // The whole array, a copy of fixed size, of which only length counts.
  std::memcpy(out, cache.text, sizeof cache.text);
  return cache.length;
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
  // which leaves at least 202 for the message. The name and the ids are
  // copied in pieces of fixed size (the name's whole field, the ids' whole
  // text), which the buffer always has room for; what lies past their
  // lengths is overwritten by what follows.
  static_assert(kTimeStampLength + 2 + sizeof ErrorHandler::handlerName +
                        sizeof IdTextCache::text <= decltype(text_)::kStorage,
                "room for the prefix's fixed-size copies");
  PrefixCache& cache = prefixCache;
  char* const start = text_.end();
  char* out = start;
  writeCurrentTimeStamp(cache.stamp, out);
  out += kTimeStampLength;
  *out++ = ' ';
  *out++ = '[';
  std::memcpy(out, handle.handlerName, sizeof ErrorHandler::handlerName);
  out += handle.nameLength;
  out += writeIds(cache.ids, out);
  text_.grow(static_cast<std::size_t>(out - start));
  terminate();
}

void LogLine::append(const char* text, std::size_t length) {
  text_.append(text, length);
  terminate();
}

void LogLine::appendMessage(std::size_t keep, const char* format, std::va_list args) {
  const std::size_t space = keep < room() ? room() - keep : 0;
  char* const start = text_.end();
  // One character more than the room is formatted (into the spare bytes),
  // so a message that ends exactly at the edge of the room, and may go on
  // behind a NUL, is told apart from one that goes on: only the second is
  // cut.
  static_assert(decltype(text_)::kStorage >= kLineCapacity + 2,
                "room for the character past the edge");
  std::size_t visible = 0;
  if (formatMessage(start, space + 2, format, args, &visible) < 0) {
    // An encoding error leaves no usable text.
    terminate();
    return;
  }
  // The formatted characters at start; any beyond them are cut anyway.
  const std::size_t formatted = visible <= space + 1 ? visible : space + 1;
  std::size_t length = visible;
  if (std::memchr(start, '\n', formatted) != nullptr) {
    length = markContinuationLines(start, formatted, space + 1) + (visible - formatted);
  }
  if (length <= space) {
    text_.grow(length);
  } else {
    // The mark takes the place of a newline whose continuation mark it
    // would cover, so the line after it still starts with one.
    std::size_t cut = space;
    const std::size_t markLength = space < 3 ? space : 3;
    if (cut > markLength && start[cut - markLength - 1] == '\n') --cut;
    text_.grow(cut);
    constexpr char kCutMark[] = "...";
    std::memcpy(text_.end() - markLength, kCutMark, markLength);
  }
  terminate();
}

std::size_t markContinuationLines(char* text, std::size_t length, std::size_t capacity) {
  std::size_t newlines = 0;
  for (std::size_t i = 0; i < length; ++i) newlines += text[i] == '\n' ? 1 : 0;
  const std::size_t marked = length + newlines;
  // From the end back: each character moves up by the marks before it, so
  // none is overwritten before it is read, and once no mark is left before
  // a character the rest stands where it belongs.
  std::size_t to = marked;
  for (std::size_t from = length; to > from;) {
    --from;
    if (text[from] == '\n' && --to < capacity) text[to] = kContinuationMark;
    if (--to < capacity) text[to] = text[from];
  }
  return marked;
}

void assembleLogLine(const ErrorHandler& handle, const char* text) {
  if (!hasOutput(handle)) return;
  LogLine line(handle);
  line.append(text, std::strlen(text));
  emitLogLine(handle, line);
}

void emitLogLine(const ErrorHandler& handle, LogLine& line) {
  // The newline goes into the first spare byte for the write, where the
  // line's NUL stood.
  char* const end = line.text_.end();
  *end = '\n';
  (void)emitLines(handle, line.text(), line.length() + 1, 0);
  *end = '\0';
}

namespace {

// Writes whole lines to the console in one write, or, where standard
// output is a pipe that would let another process's bytes into a longer
// write, in pieces the pipe keeps whole, each ending at a line end. The
// console stays this thread's for all pieces, so only another process can
// fall between them. False, with the rest left out, once a write is not
// taken whole. A line, or a block a pipe keeps whole anyway, needs no lock
// of its own and no question about standard output.
bool writeConsoleLines(const char* lines, std::size_t size) {
  if (size <= platform::kLargestPipeWrite) return platform::writeStandardOutput(lines, size);
  const platform::StandardOutputLock console;
  const std::size_t largest =
      platform::standardOutputIsPipe() ? platform::kLargestPipeWrite : size;
  while (size > 0) {
    const std::size_t piece = wholeLinesWithin(lines, size, largest);
    if (!platform::writeStandardOutput(lines, piece)) return false;
    lines += piece;
    size -= piece;
  }
  return true;
}

}  // namespace

std::uint8_t emitLines(const ErrorHandler& handle, const char* lines, std::size_t size,
                       std::uint8_t skip) {
  ERRORLOG_ASSERT(size > 0 && size <= platform::kLargestOutput);
  ERRORLOG_ASSERT(lines[size - 1] == '\n');
  const std::uint8_t channels = handle.channels & ~skip;
  std::uint8_t lost = 0;
  if ((channels & kChannelConsole) && !writeConsoleLines(lines, size)) {
    lost |= kChannelConsole;
  }
  if ((channels & kChannelFile) && platform::appendToFile(handle.logFilePath, lines, size) != 0) {
    lost |= kChannelFile;
  }
  return lost;
}

bool LogBlock::add(const char* text, std::size_t length) {
  if (length + 1 > kCapacity - length_) return false;
  std::memcpy(text_ + length_, text, length);
  length_ += length;
  text_[length_++] = '\n';
  return true;
}

char* LogBlock::lineSpace(std::size_t longest) {
  return kCapacity - length_ >= longest + 1 ? text_ + length_ : nullptr;
}

void LogBlock::commit(std::size_t length) {
  ERRORLOG_ASSERT(length < room());
  length_ += length;
  text_[length_++] = '\n';
}

void LogBlock::emit(const ErrorHandler& handle) {
  if (length_ > 0) lostChannels_ |= emitLines(handle, text_, length_, lostChannels_);
  length_ = 0;
}

}  // namespace errorlog
