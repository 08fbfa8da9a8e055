// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Formatting of the hex-dump lines that follow a data message.
#ifndef ERRORLOG_HEX_DUMP_H
#define ERRORLOG_HEX_DUMP_H

#include <cstddef>
#include <cstdint>

namespace errorlog {

// Bytes on one full dump line.
constexpr std::uint32_t kDumpBytesPerLine = 16;

// The longest line formatHexDumpLine writes, without its NUL, whatever
// outSize allows: two offsets of eight digits, '-', ':' and the bytes.
constexpr std::size_t kLongestDumpLine = 2 * 8 + 2 + 3 * kDumpBytesPerLine;

// Formats the dump line for the bytes of data from offset on into out:
// "oooo-eeee:" (first and last offset, lower-case hex, at least four digits)
// and " xx" per byte, at most 16 bytes and at most (outSize - 13) / 3 of them.
// Returns the number of bytes covered; 0, with out untouched, when data or
// out is null, length is 0, offset is not below length or outSize is below
// 15. Never writes more than outSize bytes: where wide offsets leave no room
// for all the bytes the line covers fewer, and a line covering none still
// gets its offsets, the last one below the first, cut to fit.
std::uint32_t formatHexDumpLine(const std::uint8_t* data, std::uint32_t length,
                                std::uint32_t offset, char* out, std::uint32_t outSize);

// A full dump line with four-digit offsets and its line end: what
// formatHexDumpLine writes for 16 bytes below offset 0x10000, and '\n'.
constexpr std::size_t kFullDumpLine = 10 + 3 * kDumpBytesPerLine + 1;

// Writes the count full dump lines, each ended by '\n', for the bytes of data
// from offset on, at out: count * kFullDumpLine characters, no NUL. offset
// is a multiple of 16, and offset + 16 * count is at most 0x10000; data holds
// those bytes. The bulk of every dump, written in fixed-size copies.
void putFullDumpLines(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count,
                      char* out);

}  // namespace errorlog

#endif  // ERRORLOG_HEX_DUMP_H
