// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "data_message.h"

#include <cstring>

#include "hex_dump.h"
#include "line_output.h"

namespace errorlog {

bool LogBlock::add(const char* text, std::size_t length) {
  if (length + 1 > kCapacity - length_) return false;
  std::memcpy(text_ + length_, text, length);
  length_ += length;
  text_[length_++] = '\n';
  return true;
}

char* LogBlock::lineSpace(std::size_t longest) {
  return kCapacity - length_ >= longest + 1 ? text_ + length_ : nullptr;
}

void LogBlock::commit(std::size_t length) {
  ERRORLOG_ASSERT(length < room());
  length_ += length;
  text_[length_++] = '\n';
}

void LogBlock::emit(const ErrorHandler& handle) {
  if (length_ > 0) lostChannels_ |= emitLines(handle, text_, length_, lostChannels_);
  length_ = 0;
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void writeDataMessage(const ErrorHandler& handle, const LogLine& header, const std::uint8_t* data,
                      std::uint32_t length) {
  LogBlock block;
  (void)block.add(header.text(), header.length());
  std::uint32_t offset = 0;
  while (offset < length) {
    // The bulk of a dump, full lines with four-digit offsets, as many as the
    // block has room for, goes straight into it.
    if (data != nullptr && offset % kDumpBytesPerLine == 0 && offset < 0x10000) {
      std::uint32_t full = (length - offset) / kDumpBytesPerLine;
      const std::uint32_t belowWideOffsets = (0x10000 - offset) / kDumpBytesPerLine;
      const std::size_t fitting = block.room() / kFullDumpLine;
      if (full > belowWideOffsets) full = belowWideOffsets;
      if (full > fitting) full = static_cast<std::uint32_t>(fitting);
      if (full > 0) {
        putFullDumpLines(data, offset, full, block.end());
        block.fill(full * kFullDumpLine);
        offset += full * kDumpBytesPerLine;
        continue;
      }
    }
    // A line is formatted in place while the block surely has room for it;
    // the last line or two of a block that may still fit go through a line
    // of their own first.
    char* const space = block.lineSpace(kLongestDumpLine);
    char scratch[kLongestDumpLine + 1];
    char* const line = space != nullptr ? space : scratch;
    const std::uint32_t covered = formatHexDumpLine(data, length, offset, line, kLineCapacity);
    if (covered == 0) break;
    const std::size_t lineLength = std::strlen(line);
    if (space != nullptr) {
      block.commit(lineLength);
    } else if (!block.add(scratch, lineLength)) {
      block.emit(handle);
      (void)block.add(scratch, lineLength);
    }
    offset += covered;
  }
  block.emit(handle);
}

}  // namespace errorlog
