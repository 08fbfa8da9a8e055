// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Text built in place in a buffer of fixed size: the message suffixes and
// the log line share it.
#ifndef ERRORLOG_FIXED_TEXT_H
#define ERRORLOG_FIXED_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digits.h"

namespace errorlog {

// At most Capacity characters; an append that does not fit is cut at the
// capacity, so nothing is ever written beyond the buffer. The Spare bytes
// behind the capacity belong to the owner: a NUL, a line end. The text is
// not NUL-terminated by the appends.
template <std::size_t Capacity, std::size_t Spare = 1>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;
  static constexpr std::size_t kStorage = Capacity + Spare;

  void append(const char* text, std::size_t length) {
    if (length > room()) length = room();
    std::memcpy(text_ + length_, text, length);
    length_ += length;
  }
  void append(const char* text) { append(text, std::strlen(text)); }

  void appendUnsigned(std::uint64_t value, unsigned base = 10) {
    char digits[kMaxDigits];
    append(digits, putUnsigned(digits, value, base));
  }
  void appendSigned(std::int64_t value) {
    if (value < 0) append("-", 1);
    appendUnsigned(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                             : static_cast<std::uint64_t>(value));
  }

  // Direct writing at the end: room() characters (and the spare bytes)
  // from end() on may be written, and grow() then takes what was.
  char* end() { return text_ + length_; }
  std::size_t room() const { return Capacity - length_; }
  void grow(std::size_t length) { length_ += length <= room() ? length : room(); }

  const char* text() const { return text_; }
  std::size_t length() const { return length_; }

 private:
  char text_[kStorage];
  std::size_t length_ = 0;
};

}  // namespace errorlog

#endif  // ERRORLOG_FIXED_TEXT_H
