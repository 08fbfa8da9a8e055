// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Pieces of whole lines, for readers that keep only so many bytes of one
// write whole (a pipe, a FIFO).
#ifndef ERRORLOG_LINE_PIECES_H
#define ERRORLOG_LINE_PIECES_H

#include <cstddef>

#include "errorlog_assert.h"

namespace errorlog {

// The length of the first piece of the size bytes at lines to write where
// no more than largest bytes of a write stay whole: all of them when they
// fit, else as many whole lines as fit in largest bytes. A line longer
// than largest, which the library never makes, is cut at largest. largest
// is not 0, so every piece but that of no bytes at all takes some.
inline std::size_t wholeLinesWithin(const char* lines, std::size_t size, std::size_t largest) {
  ERRORLOG_ASSERT(largest > 0);
  if (size <= largest) return size;
  std::size_t piece = largest;
  while (piece > 0 && lines[piece - 1] != '\n') --piece;
  return piece > 0 ? piece : largest;
}

}  // namespace errorlog

#endif  // ERRORLOG_LINE_PIECES_H
