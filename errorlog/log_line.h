// Assembly of a log line and its output to the handle's channels.
#ifndef ERRORLOG_LOG_LINE_H
#define ERRORLOG_LOG_LINE_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "errorlog_assert.h"
#include "fixed_text.h"
#include "handle.h"
#include "platform.h"

namespace errorlog {

// Characters in a line, without its newline and NUL.
constexpr std::size_t kLineCapacity = 255;

// Length of "MM/DD/YYYY HH:MM:SS".
constexpr std::size_t kTimeStampLength = 19;

// Writes the local time t as "MM/DD/YYYY HH:MM:SS" into out (exactly
// kTimeStampLength characters, no NUL). A time that cannot be converted, or
// whose year has more than four digits, is written as "00/00/0000 00:00:00".
void formatTimeStamp(std::int64_t t, char* out);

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

// Whole lines that reach the log file as one piece, one append, so no line
// of another writer falls between them; a console or a log file that is a
// pipe gets them in pieces of whole lines that it keeps whole. Lives on the stack of the call that
// fills it, which kCapacity keeps small enough for the least stack a thread
// may have.
//
// The blocks of one message go out in order, and once a channel has lost a
// block (a file that cannot take it, a console that fails), no later block
// is written there: its lines would read as the rest of whatever message
// came before.
class LogBlock {
 public:
  static constexpr std::size_t kCapacity = platform::kLargestOutput;

  // Appends the length characters at text and a newline; false, with
  // nothing appended, when the block has no room for them.
  bool add(const char* text, std::size_t length);

  // Room for a line of at most longest characters and its NUL, or null when
  // the block has less; commit() then takes the line written there (length
  // characters) with its newline.
  char* lineSpace(std::size_t longest);
  void commit(std::size_t length);

  // The room left, and where whole lines may be written straight in;
  // fill() then takes the size characters written there, line ends
  // included.
  std::size_t room() const { return kCapacity - length_; }
  char* end() { return text_ + length_; }
  void fill(std::size_t size) {
    ERRORLOG_ASSERT(size <= room());
    ERRORLOG_ASSERT(size == 0 || text_[length_ + size - 1] == '\n');
    length_ += size;
  }

  // Writes the block's lines to the handle's channels that have lost none
  // of this block's predecessors, and empties it.
  void emit(const ErrorHandler& handle);

 private:
  char text_[kCapacity];
  std::size_t length_ = 0;
  std::uint8_t lostChannels_ = 0;
};

// Puts time, name, process and thread in front of text and writes the line;
// whatever becomes of the output, nothing is reported.
void assembleLogLine(const ErrorHandler& handle, const char* text);

// Writes the line with a newline to the console, flushing it, and then
// appends it to the log file. Failures are not reported: a lost file line is
// simply tried again with the next line.
void emitLogLine(const ErrorHandler& handle, LogLine& line);

// Writes size bytes (1 to kLargestOutput) of whole lines, each already ended
// by its newline, to the console (in one write, or in pieces of whole lines
// of at most kLargestPipeWrite bytes where standard output is a pipe, all
// under its lock) and then to the log file (in one piece, or in such pieces
// where it is a FIFO), leaving out the channels in skip. Returns the
// channels that did not take all of it.
std::uint8_t emitLines(const ErrorHandler& handle, const char* lines, std::size_t size,
                       std::uint8_t skip);

}  // namespace errorlog

#endif  // ERRORLOG_LOG_LINE_H
