// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The prefix of every line, "MM/DD/YYYY HH:MM:SS [name:pid:tid] ": the time
// stamp and the ids, each kept as text per thread and made again only when
// it changes.
#ifndef ERRORLOG_LINE_PREFIX_H
#define ERRORLOG_LINE_PREFIX_H

#include <cstddef>
#include <cstdint>

#include "handle.h"

namespace errorlog {

// Length of "MM/DD/YYYY HH:MM:SS".
constexpr std::size_t kTimeStampLength = 19;

// Writes the local time t as "MM/DD/YYYY HH:MM:SS" into out (exactly
// kTimeStampLength characters, no NUL). A time that cannot be converted, or
// whose year has more than four digits, is written as "00/00/0000 00:00:00".
void formatTimeStamp(std::int64_t t, char* out);

// Room for ":pid:tid] ": ':' + 10 digits + ':' + 10 digits + "] ".
constexpr std::size_t kIdTextSpace = 24;

// What writeLinePrefix may write at out: the prefix's parts are copied in
// pieces of fixed size, the name's whole field and the ids' whole text.
constexpr std::size_t kLinePrefixSpace = kTimeStampLength + 2 + (kNameCapacity + 1) + kIdTextSpace;

// Writes the prefix of a line of handle at out, which has room for
// kLinePrefixSpace characters, with the calling thread's time stamp of this
// second and its ids; returns the prefix's length, without a NUL.
std::size_t writeLinePrefix(const ErrorHandler& handle, char* out);

}  // namespace errorlog

#endif  // ERRORLOG_LINE_PREFIX_H
