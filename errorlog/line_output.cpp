// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "line_output.h"

#include "errorlog_assert.h"
#include "line_pieces.h"
#include "platform.h"

namespace errorlog {

namespace {

// Writes whole lines to the console in one write, or, where standard
// output is a pipe that would let another process's bytes into a longer
// write, in pieces the pipe keeps whole, each ending at a line end. The
// console stays this thread's for all pieces, so only another process can
// fall between them. False, with the rest left out, once a write is not
// taken whole. A line, or a block a pipe keeps whole anyway, needs no lock
// of its own and no question about standard output.
bool writeConsoleLines(const char* lines, std::size_t size) {
  if (size <= platform::kLargestPipeWrite) return platform::writeStandardOutput(lines, size);
  const platform::StandardOutputLock console;
  const std::size_t largest = platform::standardOutputIsPipe() ? platform::kLargestPipeWrite : size;
  while (size > 0) {
    const std::size_t piece = wholeLinesWithin(lines, size, largest);
    if (!platform::writeStandardOutput(lines, piece)) return false;
    lines += piece;
    size -= piece;
  }
  return true;
}

}  // namespace

std::uint8_t emitLines(const ErrorHandler& handle, const char* lines, std::size_t size,
                       std::uint8_t skip) {
  ERRORLOG_ASSERT(size > 0 && size <= platform::kLargestOutput);
  ERRORLOG_ASSERT(lines[size - 1] == '\n');
  const std::uint8_t channels = handle.channels & ~skip;
  std::uint8_t lost = 0;
  if ((channels & kChannelConsole) && !writeConsoleLines(lines, size)) {
    lost |= kChannelConsole;
  }
  if ((channels & kChannelFile) && platform::appendToFile(handle.logFilePath, lines, size) != 0) {
    lost |= kChannelFile;
  }
  return lost;
}

}  // namespace errorlog
