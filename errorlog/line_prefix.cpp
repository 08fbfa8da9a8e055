// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "line_prefix.h"

#include <cstring>
#include <ctime>

#include "digits.h"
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
  char text[kIdTextSpace];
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

std::size_t writeLinePrefix(const ErrorHandler& handle, char* out) {
  // The longest prefix is 19 + 2 + 8 + 1 + 10 + 1 + 10 + 2 = 53 characters,
  // which leaves at least 202 for the message. The name and the ids are
  // copied in pieces of fixed size (the name's whole field, the ids' whole
  // text), which kLinePrefixSpace makes room for; what lies past their
  // lengths is overwritten by what follows.
  static_assert(
      kTimeStampLength + 2 + sizeof ErrorHandler::handlerName + sizeof IdTextCache::text <=
          kLinePrefixSpace,
      "room for the prefix's fixed-size copies");
  PrefixCache& cache = prefixCache;
  char* const start = out;
  writeCurrentTimeStamp(cache.stamp, out);
  out += kTimeStampLength;
  *out++ = ' ';
  *out++ = '[';
  std::memcpy(out, handle.handlerName, sizeof ErrorHandler::handlerName);
  out += handle.nameLength;
  out += writeIds(cache.ids, out);
  return static_cast<std::size_t>(out - start);
}

}  // namespace errorlog
