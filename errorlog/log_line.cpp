// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "log_line.h"

#include <cstring>

#include "line_output.h"
#include "message_format.h"

namespace errorlog {

LogLine::LogLine(const ErrorHandler& handle) {
  static_assert(kLinePrefixSpace <= decltype(text_)::kStorage,
                "room for the prefix's fixed-size copies");
  text_.grow(writeLinePrefix(handle, text_.end()));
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

}  // namespace errorlog
