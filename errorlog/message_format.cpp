// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "message_format.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "digits.h"

namespace errorlog {
namespace {

// The C library's vsnprintf costs as much for a short message as all the
// rest of a line (docs/performance.md). Most messages use only plain
// conversions: %d %i %u %x %X %c %s %% with no flag, width or precision and
// at most a length modifier of hh, h, l, ll or z. Those are formatted here,
// exactly as the C standard defines them, with "(null)" for a null "%s" as
// the library promises everywhere; the first conversion of any other form
// hands the whole message to vsnprintf instead, so every other form keeps
// the platform's own printf conventions. (A program that gives these letters
// conversions of its own, through glibc's register_printf_specifier, would
// not see them in log messages.)
class BoundedText {
 public:
  BoundedText(char* out, std::size_t size)
      : out_(out), cursor_(out), limit_(out + (size > 0 ? size - 1 : 0)) {}

  void put(const char* text, std::size_t length) {
    const std::size_t fits = room();
    if (length <= fits) {
      std::memcpy(cursor_, text, length);
      cursor_ += length;
    } else {
      std::memcpy(cursor_, text, fits);
      cursor_ = limit_;
      beyond_ += length - fits;
    }
  }
  void put(char c) {
    if (cursor_ < limit_) {
      if (c == '\0' && firstNul_ == nullptr) firstNul_ = cursor_;
      *cursor_++ = c;
    } else {
      ++beyond_;
    }
  }

  // A number in base 10 or 16, written in place where the longest one fits,
  // and through a copy only near the end of the room.
  void putNumber(unsigned long long value, unsigned base, bool upper) {
    if (room() >= kMaxDigits) {
      cursor_ += putUnsigned(cursor_, value, base, upper);
    } else {
      char digits[kMaxDigits];
      put(digits, putUnsigned(digits, value, base, upper));
    }
  }

  // The characters written before the first NUL: what a reader sees.
  std::size_t visible() const {
    return static_cast<std::size_t>((firstNul_ != nullptr ? firstNul_ : cursor_) - out_);
  }

  // Ends the text with a NUL as vsnprintf does; the full length, or -1 when
  // it is beyond what vsnprintf can return.
  int finish(bool hasRoom) {
    if (hasRoom) *cursor_ = '\0';
    const std::size_t length = static_cast<std::size_t>(cursor_ - out_) + beyond_;
    return length <= static_cast<std::size_t>(INT_MAX) ? static_cast<int>(length) : -1;
  }

 private:
  std::size_t room() const { return static_cast<std::size_t>(limit_ - cursor_); }

  char* const out_;
  char* cursor_;
  char* const limit_;
  std::size_t beyond_ = 0;  // characters that did not fit
  // Only a %c conversion can write a NUL: the other texts end at theirs.
  char* firstNul_ = nullptr;
};

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize };

// What formatPlain returns for a format it does not cover.
constexpr int kNotCovered = -2;

// Formats like vsnprintf(out, size, format, args); returns kNotCovered when
// the format uses a form this does not cover (args is then partly consumed
// and out holds nothing of use).
int formatPlain(char* out, std::size_t size, const char* format, std::va_list args,
                std::size_t* visible) {
  BoundedText text(out, size);
  const char* p = format;
  for (;;) {
    const char* const percent = std::strchr(p, '%');
    if (percent == nullptr) {
      text.put(p, std::strlen(p));
      break;
    }
    text.put(p, static_cast<std::size_t>(percent - p));
    p = percent + 1;
    Length length = Length::kNone;
    if (*p == 'h') {
      ++p;
      length = Length::kShort;
      if (*p == 'h') {
        ++p;
        length = Length::kChar;
      }
    } else if (*p == 'l') {
      ++p;
      length = Length::kLong;
      if (*p == 'l') {
        ++p;
        length = Length::kLongLong;
      }
    } else if (*p == 'z') {
      ++p;
      length = Length::kSize;
    }
    const char conversion = *p++;
    switch (conversion) {
      case 'd':
      case 'i': {
        long long value;
        switch (length) {
          case Length::kNone: value = va_arg(args, int); break;
          case Length::kChar: value = static_cast<signed char>(va_arg(args, int)); break;
          case Length::kShort: value = static_cast<short>(va_arg(args, int)); break;
          case Length::kLong: value = va_arg(args, long); break;
          case Length::kLongLong: value = va_arg(args, long long); break;
          case Length::kSize:
          default: value = va_arg(args, std::make_signed_t<std::size_t>); break;
        }
        if (value < 0) text.put('-');
        text.putNumber(value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                 : static_cast<unsigned long long>(value),
                       10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long long value;
        switch (length) {
          case Length::kNone: value = va_arg(args, unsigned); break;
          case Length::kChar: value = static_cast<unsigned char>(va_arg(args, unsigned)); break;
          case Length::kShort: value = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          case Length::kLong: value = va_arg(args, unsigned long); break;
          case Length::kLongLong: value = va_arg(args, unsigned long long); break;
          case Length::kSize:
          default: value = va_arg(args, std::size_t); break;
        }
        text.putNumber(value, conversion == 'u' ? 10 : 16, conversion == 'X');
        break;
      }
      case 's': {
        if (length != Length::kNone) return kNotCovered;
        const char* const string = va_arg(args, const char*);
        if (string == nullptr) {
          text.put("(null)", 6);
        } else {
          text.put(string, std::strlen(string));
        }
        break;
      }
      case 'c':
        if (length != Length::kNone) return kNotCovered;
        text.put(static_cast<char>(static_cast<unsigned char>(va_arg(args, int))));
        break;
      case '%':
        if (length != Length::kNone) return kNotCovered;
        text.put('%');
        break;
      default:
        // Flags, widths, precisions, other conversions, positional
        // arguments, and a '%' that ends the format.
        return kNotCovered;
    }
  }
  *visible = text.visible();
  return text.finish(size > 0);
}

}  // namespace

int formatMessage(char* out, std::size_t size, const char* format, std::va_list args,
                  std::size_t* visible) {
  std::va_list copy;
  va_copy(copy, args);
  const int plain = formatPlain(out, size, format, copy, visible);
  va_end(copy);
  if (plain != kNotCovered) return plain;
  const int result = std::vsnprintf(out, size, format, args);
  std::size_t written = 0;
  if (result > 0 && size > 0) {
    written = static_cast<std::size_t>(result) < size ? static_cast<std::size_t>(result) : size - 1;
  }
  *visible = ::strnlen(out, written);
  return result;
}

}  // namespace errorlog
