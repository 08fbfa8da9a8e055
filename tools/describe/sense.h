// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Sense data bytes as a support engineer pastes them.
#ifndef ERRORLOG_DESCRIBE_SENSE_H
#define ERRORLOG_DESCRIBE_SENSE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "io.h"

namespace describe {

// Collects sense bytes from pasted lines, each an argument, a line of one,
// or a line of standard input. A line may hold
//   bytes as pairs of hex digits, alone or run together, with or without
//     0x, separated by spaces, tabs, commas or colons:
//     "70 00 05", "700005", "0x70,0x00", "70:00:05";
//   this library's dump lines, "0000-000f: 70 00 05 ...", whose offsets may
//     also stand between the bytes of one line or argument;
//   xxd lines, "00000000: 7000 0500 ...  p.......", and hexdump -C lines,
//     "00000000  70 00 05 ...  |p.......|", their text column skipped, the
//     line "*" of a run of repeated lines, and hexdump's closing offset.
// Offsets count from the first byte, and each must follow on the bytes
// before it, so a lost or doubled line is reported rather than read as
// other bytes.
class SenseParser {
 public:
  // Sense data are at most 252 bytes; this leaves room for whole buffers
  // and keeps repeated lines ('*') from growing without bound.
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  // fromArgument: the line came as an argument, so a refused text column
  // gets the hint to quote pasted lines.
  Problem addLine(std::string_view line, bool fromArgument);
  // Checks what only the end of the input can tell.
  Problem finish();
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  Problem addBytes(std::string_view area, bool dumpOffsetsAllowed);
  Problem addToken(std::string_view token);
  Problem startSegment(std::string_view token);
  Problem closeSegment();
  Problem atOffset(std::uint64_t offset);

  bool fromArgument_ = false;
  std::vector<std::uint8_t> bytes_;
  // The bytes of the last xxd or hexdump line, for a '*' after it.
  std::size_t repeatableStart_ = 0;
  std::size_t repeatableSize_ = 0;
  bool repeatPending_ = false;
  bool inHexdump_ = false;
  // The open segment of a dump line: its offsets and where its bytes start.
  bool segmentOpen_ = false;
  std::string segmentOffsets_;
  std::uint64_t segmentLength_ = 0;
  std::size_t segmentStart_ = 0;
};

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_SENSE_H
