// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "sense.h"

#include <string>

#include "codes.h"

namespace describe {
namespace {

// The -1 for other characters is what allHex() tests; the other callers convert digits that have
// already passed it.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty text is not hex, which keeps a lone ":" from being taken for an offset.
bool allHex(std::string_view text) {
  for (char c : text) {
    if (hexDigitValue(c) < 0) return false;
  }
  return !text.empty();
}

// An offset of at most 16 hex digits; false for anything else.
bool readOffset(std::string_view text, std::uint64_t* offset) {
  // Sixteen digits fill the 64 bits; a seventeenth would push the first one out unnoticed.
  if (!allHex(text) || text.size() > 16) return false;
  std::uint64_t value = 0;
  for (char c : text) value = value << 4 | static_cast<std::uint64_t>(hexDigitValue(c));
  *offset = value;
  return true;
}

// The '\r' is included so that lines with CRLF ends read like the others.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "0000-000f", the offsets of a dump line: at least four digits each.
bool isDumpOffsets(std::string_view token) {
  // In "0000-000f" the dash is at 4 and 9 - 4 - 1 = 4 digits follow. A second dash fails allHex().
  // Length has no upper limit here; startSegment() reports offsets that are too long.
  const std::size_t dash = token.find('-');
  return dash != std::string_view::npos && dash >= 4 && token.size() - dash - 1 >= 4 &&
         allHex(token.substr(0, dash)) && allHex(token.substr(dash + 1));
}

Problem quoted(const char* what, std::string_view text, const std::string& why) {
  return std::string(what) + " " + quote(text) + " " + why;
}

}  // namespace

// Tries the forms from the most to the least specific: '*', xxd, hexdump -C, then plain bytes and
// this library's dump lines. An empty Problem means success. State carries over between calls, so
// lines must come in their order, with finish() after the last.
Problem SenseParser::addLine(std::string_view given, bool fromArgument) {
  fromArgument_ = fromArgument;
  const std::string_view line = trimmed(given);
  // Blank lines change nothing, so one may stand between '*' and the line after it.
  if (line.empty()) return Problem();
  if (line == "*") {
    if (repeatableSize_ == 0) {
      return "'*' stands for repeats of the xxd or hexdump line before it, and there is none";
    }
    // How many repeats are meant is known only from the next offset, so atOffset() adds the bytes.
    repeatPending_ = true;
    return Problem();
  }
  const std::size_t firstEnd = line.find_first_of(" \t");
  const std::string_view first = line.substr(0, firstEnd);
  const std::string_view rest =
      firstEnd == std::string_view::npos ? std::string_view() : line.substr(firstEnd);
  std::uint64_t offset = 0;

  // xxd: "00000000: 7000 0500 ...  p......."; two spaces end the bytes.
  if (first.size() >= 5 && first.back() == ':' &&
      readOffset(first.substr(0, first.size() - 1), &offset)) {
    std::string_view area = rest.empty() ? rest : rest.substr(1);
    // The text column has to go before the tokens are read, since its characters could pass for
    // hex digits.
    area = area.substr(0, area.find("  "));
    // The open dump line is checked against its own offsets first, so a short one is named itself
    // rather than showing up as a wrong offset here.
    Problem problem = closeSegment();
    if (problem.empty()) problem = atOffset(offset);
    // Taken after atOffset(), which may have appended repeats: a following '*' must repeat this
    // line's bytes alone.
    const std::size_t start = bytes_.size();
    if (problem.empty()) problem = addBytes(area, false);
    repeatableStart_ = start;
    repeatableSize_ = bytes_.size() - start;
    return problem;
  }
  // hexdump -C: "00000000  70 00 05 ...  |p.......|", and its closing
  // offset alone on the last line.
  if (first.size() >= 8 && readOffset(first, &offset)) {
    const std::size_t bar = rest.find('|');
    // Eight hex digits in front may also be plain bytes. A '|' or two blanks mark a hexdump line;
    // "70000500 0000000a", with one blank, goes on to be read as bytes.
    if (bar != std::string_view::npos || rest.substr(0, 2) == "  ") {
      inHexdump_ = true;
      Problem problem = closeSegment();
      if (problem.empty()) problem = atOffset(offset);
      const std::size_t start = bytes_.size();
      if (problem.empty()) problem = addBytes(rest.substr(0, bar), false);
      repeatableStart_ = start;
      repeatableSize_ = bytes_.size() - start;
      return problem;
    }
    // "00000010" alone could be four bytes, so it counts as a closing offset only once a hexdump
    // line has been seen.
    if (rest.empty() && inHexdump_) {
      Problem problem = closeSegment();
      if (problem.empty()) problem = atOffset(offset);
      repeatableSize_ = 0;
      return problem;
    }
  }
  // A line without an xxd or hexdump offset cannot tell how many repeats the '*' stood for.
  if (repeatPending_) {
    return "'*' must be followed by a dump line with its offset, as hexdump -C and xxd -a write it";
  }
  // Plain bytes and this library's dump lines cannot be repeated by '*'.
  repeatableSize_ = 0;
  return addBytes(line, true);
}

// The colon is a separator, so "0000-000f:" arrives without it and "70:00:05" as three tokens.
Problem SenseParser::addBytes(std::string_view area, bool dumpOffsetsAllowed) {
  return forEachToken(area, " \t\r,:", [this, dumpOffsetsAllowed](std::string_view token) {
    return dumpOffsetsAllowed && isDumpOffsets(token) ? startSegment(token) : addToken(token);
  });
}

Problem SenseParser::addToken(std::string_view token) {
  const std::size_t first =
      token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X') ? 2 : 0;
  const std::string_view digits = token.substr(first);
  if (digits.empty()) return quoted("sense byte", token, "has no hex digits");
  if (!allHex(digits)) {
    std::string why = "is not hexadecimal";
    if (fromArgument_ && token.find_first_of("|.") != std::string_view::npos) {
      why +=
          " (the text column of an xxd or hexdump line?): quote each pasted line, or give - "
          "and paste the lines on standard input";
    }
    return quoted("sense byte", token, why);
  }
  if (digits.size() % 2 != 0) {
    return quoted("sense byte", token,
                  "has an odd number of hex digits: each byte is two digits, as in 05");
  }
  // Tested before the bytes are added, so bytes_ never grows past the limit here.
  if (bytes_.size() + digits.size() / 2 > kMaxBytes) {
    return "more than " + std::to_string(kMaxBytes) + " sense bytes";
  }
  // Two digits make a byte: "700005" adds 0x70, 0x00 and 0x05.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes_.push_back(
        static_cast<std::uint8_t>(hexDigitValue(digits[i]) * 16 + hexDigitValue(digits[i + 1])));
  }
  return Problem();
}

Problem SenseParser::startSegment(std::string_view token) {
  Problem problem = closeSegment();
  if (!problem.empty()) return problem;
  const std::size_t dash = token.find('-');
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (!readOffset(token.substr(0, dash), &first) || !readOffset(token.substr(dash + 1), &last)) {
    return quoted("dump line offsets", token, "are too large");
  }
  if (last < first) return quoted("dump line offsets", token, "end before they start");
  // The segment must start where the bytes so far end.
  problem = atOffset(first);
  if (!problem.empty()) return problem;
  segmentOpen_ = true;
  segmentOffsets_ = std::string(token);
  // The last offset is inclusive: 0000-000f is 15 - 0 + 1 = 16 bytes.
  segmentLength_ = last - first + 1;
  segmentStart_ = bytes_.size();
  return Problem();
}

// Compares the bytes added since startSegment() with the length its offsets gave. The segment is
// marked closed before the test, so a mismatch is reported once.
Problem SenseParser::closeSegment() {
  if (!segmentOpen_) return Problem();
  segmentOpen_ = false;
  const std::size_t held = bytes_.size() - segmentStart_;
  if (held != segmentLength_) {
    return quoted("dump line", segmentOffsets_ + ":",
                  "holds " + std::to_string(held) + " bytes, its offsets say " +
                      std::to_string(segmentLength_));
  }
  return Problem();
}

// Checks that a line's offset equals the number of bytes held, after filling in the repeats of a
// pending '*'. With a 16-byte line at 0, '*' and then offset 0x40, the gap is 64 - 16 = 48, which
// makes three copies.
Problem SenseParser::atOffset(std::uint64_t offset) {
  std::uint64_t expected = bytes_.size();
  if (repeatPending_) {
    repeatPending_ = false;
    // The comparison keeps the unsigned subtraction from wrapping when the offset lies behind the
    // bytes held.
    const std::uint64_t gap = offset > expected ? offset - expected : 0;
    if (gap == 0 || repeatableSize_ == 0 || gap % repeatableSize_ != 0) {
      return "'*' before offset " + hex(offset) + " does not stand for whole repeats of the " +
             std::to_string(repeatableSize_) + " bytes of the line before it, which end at " +
             hex(expected);
    }
    // Must come before the copying, or a huge offset would fill memory.
    if (offset > kMaxBytes) return "more than " + std::to_string(kMaxBytes) + " sense bytes";
    // A copy, because inserting a vector's own elements into it by iterator is not allowed:
    // growing it invalidates them.
    const std::vector<std::uint8_t> line(
        bytes_.begin() + static_cast<std::ptrdiff_t>(repeatableStart_),
        bytes_.begin() + static_cast<std::ptrdiff_t>(repeatableStart_ + repeatableSize_));
    for (std::uint64_t copies = gap / repeatableSize_; copies > 0; --copies) {
      bytes_.insert(bytes_.end(), line.begin(), line.end());
    }
    expected = offset;
  }
  if (offset != expected) {
    return "offset " + hex(offset) + " where " + hex(expected) +
           " was expected: a line is missing, doubled or out of order";
  }
  return Problem();
}

// The last dump line has no following offset to close it, so its length is checked here, as is a
// '*' that nothing followed.
Problem SenseParser::finish() {
  Problem problem = closeSegment();
  if (problem.empty() && repeatPending_) {
    problem =
        "'*' must be followed by the offset of the line after the repeats, as hexdump -C "
        "and xxd -a write it";
  }
  return problem;
}

}  // namespace describe
