// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Numbers written as text by hand: the line path avoids printf for the
// prefix, the suffixes and the dump lines.
#ifndef ERRORLOG_DIGITS_H
#define ERRORLOG_DIGITS_H

#include <cstddef>

#include "errorlog_assert.h"

namespace errorlog {

// Room for any unsigned long long in any base from 10 up.
constexpr std::size_t kMaxDigits = 20;

// The number of decimal digits of value, and of hex digits.
inline std::size_t decimalLength(unsigned long long value) {
  std::size_t length = 1;
  while (value >= 100) {
    value /= 100;
    length += 2;
  }
  return value >= 10 ? length + 1 : length;
}
inline std::size_t hexLength(unsigned long long value) {
  std::size_t length = 1;
  while (length < 16 && (value >> (4 * length)) != 0) ++length;
  return length;
}

// "00" to "99", two characters a pair.
struct DigitPairs {
  char text[200];
};
constexpr DigitPairs makeDigitPairs() {
  DigitPairs pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs.text[2 * i] = static_cast<char>('0' + i / 10);
    pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
inline constexpr DigitPairs kDigitPairs = makeDigitPairs();

// Writes the length digits of value (length from decimalLength or
// hexLength) at out, without a NUL.
inline void writeDecimal(char* out, std::size_t length, unsigned long long value) {
  ERRORLOG_ASSERT(length == decimalLength(value));
  char* end = out + length;
  while (value >= 100) {
    const std::size_t pair = static_cast<std::size_t>(value % 100);
    value /= 100;
    end -= 2;
    end[0] = kDigitPairs.text[2 * pair];
    end[1] = kDigitPairs.text[2 * pair + 1];
  }
  if (value >= 10) {
    end[-2] = kDigitPairs.text[2 * value];
    end[-1] = kDigitPairs.text[2 * value + 1];
  } else {
    end[-1] = static_cast<char>('0' + value);
  }
}
inline void writeHex(char* out, std::size_t length, unsigned long long value, bool upper) {
  ERRORLOG_ASSERT(length == hexLength(value));
  const char* const digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* end = out + length;
  do {
    *--end = digitSet[value & 0xF];
    value >>= 4;
  } while (value != 0);
}

// Writes value in base 10 or 16 at out, in upper-case hex when upper is
// set, without a NUL; returns the number of digits, at most kMaxDigits.
inline std::size_t putUnsigned(char* out, unsigned long long value, unsigned base = 10,
                               bool upper = false) {
  ERRORLOG_ASSERT(base == 10 || base == 16);
  if (base == 16) {
    const std::size_t length = hexLength(value);
    writeHex(out, length, value, upper);
    return length;
  }
  const std::size_t length = decimalLength(value);
  writeDecimal(out, length, value);
  return length;
}

}  // namespace errorlog

#endif  // ERRORLOG_DIGITS_H
