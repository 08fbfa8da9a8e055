// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The output of whole lines to a handle's channels: the console, in pieces
// a pipe keeps whole, and the log file (platform.h's appendToFile).
#ifndef ERRORLOG_LINE_OUTPUT_H
#define ERRORLOG_LINE_OUTPUT_H

#include <cstddef>
#include <cstdint>

#include "handle.h"

namespace errorlog {

// Writes size bytes (1 to kLargestOutput) of whole lines, each already ended
// by its newline, to the console (in one write, or in pieces of whole lines
// of at most kLargestPipeWrite bytes where standard output is a pipe, all
// under its lock) and then to the log file (in one piece, or in such pieces
// where it is a FIFO), leaving out the channels in skip. Returns the
// channels that did not take all of it.
std::uint8_t emitLines(const ErrorHandler& handle, const char* lines, std::size_t size,
                       std::uint8_t skip);

}  // namespace errorlog

#endif  // ERRORLOG_LINE_OUTPUT_H
