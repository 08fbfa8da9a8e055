// Numbers written as text by hand: the line path avoids printf for the
// prefix, the suffixes and the dump lines.
#ifndef ERRORLOG_DIGITS_H
#define ERRORLOG_DIGITS_H

#include <cstddef>

namespace errorlog {

// Room for any unsigned long long in any base from 10 up.
constexpr std::size_t kMaxDigits = 20;

// Writes value in base 10 or 16 at out, with at least minDigits digits
// (leading zeros), in upper-case hex when upper is set; returns the number
// of digits written, at most max(kMaxDigits, minDigits).
inline std::size_t putUnsigned(char* out, unsigned long long value, unsigned base = 10,
                               bool upper = false, std::size_t minDigits = 1) {
  const char* const digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[kMaxDigits];
  std::size_t count = 0;
  do {
    reversed[count++] = digitSet[value % base];
    value /= base;
  } while (value != 0);
  std::size_t length = 0;
  while (length + count < minDigits) out[length++] = '0';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

}  // namespace errorlog

#endif  // ERRORLOG_DIGITS_H
