// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Standard streams and input lines for errorlog-describe.
#ifndef ERRORLOG_DESCRIBE_IO_H
#define ERRORLOG_DESCRIBE_IO_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace describe {

// Why an input was refused, as the user is told; empty when it was not.
using Problem = std::string;

// Input as an error message shows it, in single quotes: control
// characters, backslashes and NULs escaped ("\x1b", "\0"), and cut after
// kShownBytes bytes with the whole length said, so that no input can hide
// the message or fill a terminal.
constexpr std::size_t kShownBytes = 160;
std::string quote(std::string_view text);

// A stream the tool writes to. Every write is checked and the first failure
// kept, so that the tool can say why and exit with status 1; after a failure
// nothing more is written. A reader that has gone (a closed pipe, as after
// head) is no failure to report: it only ends the output.
class Output {
 public:
  Output(std::FILE* stream, const char* name) : stream_(stream), name_(name) {}
  void write(std::string_view text);
  bool ok() const { return !failed_; }
  // Pushes out what is buffered, for a reader that waits on it.
  void flush();
  // Flushes the stream; true when everything written reached it.
  bool finish();
  // The failure was a closed pipe.
  bool readerGone() const;
  // "cannot write to standard output: No space left on device"
  std::string problem() const;

 private:
  void fail();

  std::FILE* stream_;
  const char* name_;
  bool failed_ = false;
  bool readerGone_ = false;
  int error_ = 0;
};

// Reads a stream as lines of bytes, exactly as they are (CR, NUL and any
// other byte included); '\n' ends a line and is not part of it. A line longer
// than kMaxPiece comes in pieces of kMaxPiece bytes, so that no input can
// make the tool hold more than that.
class LineReader {
 public:
  static constexpr std::size_t kMaxPiece = 64 * 1024;

  struct Piece {
    std::string_view bytes;
    bool startsLine;  // the first piece of its line
    bool endsLine;    // a '\n' followed it (else more of the line follows, or the input ended)
  };

  // beforeWait, when given, runs each time the reader is about to wait for
  // more input, so that output of what came so far is not held back.
  explicit LineReader(std::FILE* stream, std::function<void()> beforeWait = {})
      : stream_(stream), beforeWait_(std::move(beforeWait)) {}
  // The next piece; false at the end of the input or after a read error.
  bool next(Piece* piece);
  // The errno value of a read error; 0 when there was none.
  int error() const { return error_; }

 private:
  std::FILE* stream_;
  std::function<void()> beforeWait_;
  char buffer_[16 * 1024];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool inputEnded_ = false;
  bool midLine_ = false;
  int error_ = 0;
  std::string piece_;
};

// Reads stream line by line, each without the CRs that end it, into
// addLine(line), and stops at the first problem it returns, prefixed with
// where it was found ("standard input, line 3: "). A line longer than
// LineReader::kMaxPiece is a problem. Output written to out (when given)
// goes out before the reader waits for more input, and a failed out ends
// the reading.
Problem readLines(std::FILE* stream, const std::string& name, Output* out,
                  const std::function<Problem(std::string_view)>& addLine);

// A line without the CRs that end it (a Windows line end read as bytes).
std::string_view withoutTrailingCr(std::string_view line);

// Calls take(token) on each run of text between separators, in order, and
// stops at the first problem it returns.
template <typename Take>
Problem forEachToken(std::string_view text, std::string_view separators, Take take) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = text.find_first_not_of(separators, position);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    Problem problem = take(text.substr(start, end - start));
    if (!problem.empty()) return problem;
    position = end;
  }
  return Problem();
}

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_IO_H
