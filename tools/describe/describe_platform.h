// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The platform layer of errorlog-describe: what the tool asks of the system
// beyond standard C++, implemented once for POSIX (describe_posix.cpp) and
// once for Windows (describe_win.cpp); the build picks one.
#ifndef ERRORLOG_DESCRIBE_PLATFORM_H
#define ERRORLOG_DESCRIBE_PLATFORM_H

#include <cstddef>
#include <cstdio>

namespace describe {

// Whether standard input is a terminal, where a user types the input.
bool standardInputIsTerminal();
// Standard input and output as bytes, with no line-end translation, for
// input that is written out unchanged.
void useBinaryStandardStreams();
// Standard input as bytes, for raw sense data.
void useBinaryStandardInput();
// A write into a pipe whose reader has gone fails (EPIPE) rather than ending
// the process by a signal, so that the tool ends on its own terms.
void failWritesToBrokenPipes();
// Whether the write that just failed with errno value error found its pipe
// closed by the reader: EPIPE on POSIX; on Windows the system's own error,
// which the runtime turns into EINVAL.
bool writeFoundReaderGone(int error);
// Whether a read of the stream would wait for input now: a pipe or a
// terminal that has nothing yet; never a file, whose end is its end.
bool inputWouldWait(std::FILE* stream);
// The keys that end input typed on a terminal, as the user is told them:
// "Ctrl-D" on POSIX, "Ctrl-Z, then Enter" on Windows.
const char* endOfInputKeys();
// Where the manual of the tool is, as --help tells it: the manual page, or
// the text of it that the Windows archive holds.
const char* manualPlace();
// Reads what the stream has, up to size bytes, waiting only while it has
// nothing; 0 at its end or on an error (then *error is the errno value).
std::size_t readSome(std::FILE* stream, char* buffer, std::size_t size, int* error);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_PLATFORM_H
