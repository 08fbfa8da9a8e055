// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The assembly of a log line: its prefix, the caller's message with its
// continuation marks and its cut, and the finished line handed to the
// output (line_output.h). The prefix is line_prefix.h's, the data
// message's block data_message.h's.
#ifndef ERRORLOG_LOG_LINE_H
#define ERRORLOG_LOG_LINE_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "fixed_text.h"
#include "handle.h"
#include "line_prefix.h"

namespace errorlog {

// Characters in a line, without its newline and NUL.
constexpr std::size_t kLineCapacity = 255;

// What starts every continuation line of a message: the rest of a message
// after a newline in it follows that newline only after this mark, which no
// message line (a digit) or dump line (a hex digit) starts with. So a
// newline in any text a message carries never starts a line a reader could
// take for a line of its own, and every byte of the text is kept.
constexpr char kContinuationMark = '\t';

// Puts kContinuationMark after each newline of the length characters at
// text, in place, writing no more than capacity characters (what would
// follow is left out); text holds at least capacity characters. Returns the
// length of the whole marked text, which is more than capacity when some
// was left out.
std::size_t markContinuationLines(char* text, std::size_t length, std::size_t capacity);

// A line under construction: "MM/DD/YYYY HH:MM:SS [name:pid:tid] " followed by
// the message, never longer than kLineCapacity characters and always
// NUL-terminated. Every newline of the message is followed by
// kContinuationMark, which counts towards the line's characters.
class LogLine {
 public:
  explicit LogLine(const ErrorHandler& handle);

  // Appends text, cutting it at the end of the line.
  void append(const char* text, std::size_t length);

  // Formats the caller's message so that `keep` characters stay free after
  // it for what must follow, with its continuation lines marked. A message
  // that does not fit is cut and its end replaced by "..." so a reader sees
  // the cut. The message ends at its first NUL, as any C string does.
  void appendMessage(std::size_t keep, const char* format, std::va_list args);

  const char* text() const { return text_.text(); }
  std::size_t length() const { return text_.length(); }
  std::size_t room() const { return text_.room(); }

 private:
  friend void emitLogLine(const ErrorHandler& handle, LogLine& line);
  void terminate() { *text_.end() = '\0'; }

  // Two spare bytes: the message formatter's character past the edge with
  // its NUL, and the newline that output adds with its NUL.
  FixedText<kLineCapacity, 2> text_;
};

// Puts time, name, process and thread in front of text and writes the line;
// whatever becomes of the output, nothing is reported.
void assembleLogLine(const ErrorHandler& handle, const char* text);

// Writes the line with a newline to the console, flushing it, and then
// appends it to the log file. Failures are not reported: a lost file line is
// simply tried again with the next line.
void emitLogLine(const ErrorHandler& handle, LogLine& line);

}  // namespace errorlog

#endif  // ERRORLOG_LOG_LINE_H
