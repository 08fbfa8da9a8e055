// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The data message's output: its header line and the hex dump of its data
// below it, in blocks of whole lines.
#ifndef ERRORLOG_DATA_MESSAGE_H
#define ERRORLOG_DATA_MESSAGE_H

#include <cstddef>
#include <cstdint>

#include "errorlog_assert.h"
#include "handle.h"
#include "log_line.h"
#include "platform.h"

namespace errorlog {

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

// The header line and its dump lines go out as one block, so no line of
// another writer falls between them and a reader knows which bytes belong
// to which header. A dump too long for one block goes on in further blocks,
// each holding as many whole lines as fit. Kept out of line, so that the
// block is on the stack only after the message was formatted, not during.
void writeDataMessage(const ErrorHandler& handle, const LogLine& header, const std::uint8_t* data,
                      std::uint32_t length);

}  // namespace errorlog

#endif  // ERRORLOG_DATA_MESSAGE_H
