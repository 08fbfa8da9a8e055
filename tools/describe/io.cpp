// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "describe_platform.h"

namespace describe {

// Does the checked writing and the line reading of the tool. Output keeps the errno value of its
// first failure, and from then on write and flush do nothing, so problem reports the original
// cause. LineReader fills a fixed buffer through readSome and assembles pieces from it; readLines
// strips their CRs, hands them to a callback and turns a refusal into a message with the line
// number. The two meet in the beforeWait callback, which flushes the output before the reader asks
// for more input.
void Output::fail() {
  if (!failed_) {
    failed_ = true;
    error_ = errno;
    // Asked at once, since the Windows version looks at GetLastError, which a later system call
    // could change.
    readerGone_ = writeFoundReaderGone(error_);
  }
}

void Output::write(std::string_view text) {
  if (failed_ || text.empty()) return;
  // Cleared so that a failure that sets no errno leaves 0, for which problem gives no reason,
  // rather than a stale value.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) fail();
}

std::string quote(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown = "'";
  const std::string_view cut = text.substr(0, kShownBytes);
  for (const char character : cut) {
    const auto c = static_cast<unsigned char>(character);
    switch (c) {
      case '\0': shown += "\\0"; break;
      case '\t': shown += "\\t"; break;
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\\': shown += "\\\\"; break;
      default:
        // Bytes from 0x80 up pass unchanged; a control byte such as 0x1b becomes \x1b.
        if (c < 0x20 || c == 0x7F) {
          shown += "\\x";
          shown += kDigits[c >> 4];
          shown += kDigits[c & 0x0F];
        } else {
          shown += character;
        }
    }
  }
  shown += "'";
  if (cut.size() < text.size()) {
    shown += "... (" + std::to_string(text.size()) + " bytes, the first " +
             std::to_string(kShownBytes) + " shown)";
  }
  return shown;
}

void Output::flush() {
  if (failed_) return;
  errno = 0;
  if (std::fflush(stream_) != 0) fail();
}

bool Output::readerGone() const { return readerGone_; }

bool Output::finish() {
  if (!failed_) {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail();
  }
  return !failed_;
}

std::string Output::problem() const {
  std::string text = std::string("cannot write to ") + name_;
  if (error_ != 0) text += std::string(": ") + std::strerror(error_);
  return text;
}

bool LineReader::next(Piece* piece) {
  piece_.clear();
  piece->startsLine = !midLine_;
  for (;;) {
    if (begin_ == end_) {
      // Once the end was seen the stream is not read again; a terminal could otherwise ask for a
      // second end of input.
      if (inputEnded_) break;
      if (beforeWait_) beforeWait_();
      const std::size_t got = readSome(stream_, buffer_, sizeof buffer_, &error_);
      if (got == 0) {
        inputEnded_ = true;
        break;
      }
      begin_ = 0;
      end_ = got;
    }
    const char* const start = buffer_ + begin_;
    // With 60000 bytes held and 16384 buffered, only 5536 are taken, so a piece stops exactly at
    // kMaxPiece and the rest waits in the buffer for the next call.
    const std::size_t take = std::min(end_ - begin_, kMaxPiece - piece_.size());
    const void* const newline = std::memchr(start, '\n', take);
    if (newline != nullptr) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      piece_.append(start, length);
      begin_ += length + 1;
      midLine_ = false;
      // A view of piece_, valid until the next call, which clears it.
      piece->bytes = piece_;
      piece->endsLine = true;
      return true;
    }
    piece_.append(start, take);
    begin_ += take;
    if (piece_.size() == kMaxPiece) {
      midLine_ = true;
      piece->bytes = piece_;
      piece->endsLine = false;
      return true;
    }
  }
  // The input ended: what is left is a last line without its '\n'.
  if (piece_.empty() || error_ != 0) return false;
  midLine_ = false;
  piece->bytes = piece_;
  piece->endsLine = false;
  return true;
}

Problem readLines(std::FILE* stream, const std::string& name, Output* out,
                  const std::function<Problem(std::string_view)>& addLine) {
  LineReader reader(stream, [out]() {
    if (out != nullptr) out->flush();
  });
  LineReader::Piece piece{};
  unsigned long lineNumber = 0;
  // A failed out ends the loop without a problem being returned for it; the caller learns of it
  // from out itself.
  while ((out == nullptr || out->ok()) && reader.next(&piece)) {
    ++lineNumber;
    const std::string where = name + ", line " + std::to_string(lineNumber) + ": ";
    if (!piece.endsLine && piece.bytes.size() == LineReader::kMaxPiece) {
      return where + "longer than " + std::to_string(LineReader::kMaxPiece) + " bytes";
    }
    const Problem problem = addLine(withoutTrailingCr(piece.bytes));
    if (!problem.empty()) return where + problem;
  }
  if (reader.error() != 0) return "cannot read " + name + ": " + std::strerror(reader.error());
  return Problem();
}

std::string_view withoutTrailingCr(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace describe
