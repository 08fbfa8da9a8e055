// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "log_scanner.h"

#include <algorithm>
#include <limits>

#include "io.h"
#include "records.h"

namespace describe {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The count of digits at the start of text.
std::size_t leadingDigits(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && isDigit(text[count])) ++count;
  return count;
}

// "MM/DD/YYYY HH:MM:SS": digits and separators in their places.
bool isTimeStamp(std::string_view text) {
  static constexpr char kShape[] = "00/00/0000 00:00:00";
  if (text.size() < sizeof kShape - 1) return false;
  for (std::size_t i = 0; i + 1 < sizeof kShape; ++i) {
    if (kShape[i] == '0' ? !isDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  return true;
}

// Sense data are at most 252 bytes; a longer data message is something
// else.
constexpr std::size_t kMaxSense = 252;

// A message held for its continuation lines is passed on once it holds
// this much, whatever follows: no input makes the tool hold more.
constexpr std::size_t kMaxHeld = 64 * 1024;

// Writers with an error line waiting for its data message; beyond this
// many, the one that waits longest is forgotten, so that a log of many
// short-lived processes does not make the tool grow.
constexpr std::size_t kMaxArmed = 4096;

// Whether the bytes of a data message that no error line comes right
// before read as sense data: a response code of SPC, and as many bytes as
// the additional length says.
bool plausibleSense(const std::vector<std::uint8_t>& bytes) {
  const unsigned responseCode = bytes[0] & 0x7Fu;
  return responseCode >= 0x70 && responseCode <= 0x73 && bytes.size() >= 8 &&
         bytes[7] + 8u <= bytes.size();
}

std::string streamOf(const LineSource& source) {
  if (!source.record) return std::string();
  return source.host + '\0' + source.from + '\0' + source.file;
}

}  // namespace

bool parseMessageLine(std::string_view line, MessageLine* message) {
  // "MM/DD/YYYY HH:MM:SS [": 21 characters, then the name.
  constexpr std::size_t kNameStart = 21;
  constexpr std::size_t kMaxName = 8;
  if (!isTimeStamp(line) || line.size() < kNameStart || line.substr(19, 2) != " [") return false;
  // The name may hold ':' and ']' itself, so every length is tried, the
  // longest first, as the documented expression's greedy .{0,8} does.
  for (std::size_t nameLength = kMaxName + 1; nameLength-- > 0;) {
    std::string_view rest = line.substr(std::min(line.size(), kNameStart + nameLength));
    if (rest.size() < 1 || rest[0] != ':') continue;
    rest.remove_prefix(1);
    const std::size_t pidDigits = leadingDigits(rest);
    if (pidDigits == 0 || rest.size() <= pidDigits || rest[pidDigits] != ':') continue;
    rest.remove_prefix(pidDigits + 1);
    const std::size_t tidDigits = leadingDigits(rest);
    if (tidDigits == 0 || rest.substr(tidDigits, 2) != "] ") continue;
    message->writer = line.substr(
        kNameStart, static_cast<std::size_t>(rest.data() - line.data()) - kNameStart + tidDigits);
    message->name = line.substr(kNameStart, nameLength);
    rest.remove_prefix(tidDigits + 2);
    message->error = rest.substr(0, 4) == "ERR ";
    message->text = message->error ? rest.substr(4) : rest;
    return true;
  }
  return false;
}

bool isDumpLine(std::string_view line) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  const std::size_t dash = line.find('-');
  if (dash == std::string_view::npos || dash > colon || dash < 4 || colon - dash - 1 < 4) {
    return false;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    if (i != dash && !isLowerHex(line[i])) return false;
  }
  // " xx" after the colon, one or more times, and nothing else.
  const std::string_view bytes = line.substr(colon + 1);
  if (bytes.empty() || bytes.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    if (bytes[i] != ' ' || !isLowerHex(bytes[i + 1]) || !isLowerHex(bytes[i + 2])) return false;
  }
  return true;
}

bool isDataHeader(std::string_view text, std::size_t* length) {
  constexpr std::string_view kOpen = " (DATA length ";
  if (text.empty() || text.back() != ')') return false;
  const std::size_t open = text.rfind(kOpen);
  if (open == std::string_view::npos) return false;
  const std::string_view number = text.substr(open + kOpen.size());
  if (number.size() <= 1 || leadingDigits(number) != number.size() - 1) return false;
  if (length != nullptr) {
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
    std::size_t value = 0;
    for (std::size_t i = 0; i + 1 < number.size(); ++i) {
      const auto digit = static_cast<std::size_t>(number[i] - '0');
      value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    *length = value;
  }
  return true;
}

bool codeOfErrorText(std::string_view text, StatusCode* code, std::string_view* logged) {
  constexpr std::string_view kOpen = " - (0x";
  const std::size_t open = text.rfind(kOpen);
  if (open == std::string_view::npos) return false;
  // A system error's part, after it, makes the line a system error line.
  if (text.find(" - syserr: (", open) != std::string_view::npos) return false;
  std::string_view rest = text.substr(open + kOpen.size());
  StatusCode value = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && digits <= 8 && isLowerHex(rest[digits])) {
    value = value << 4 | static_cast<StatusCode>(hexValue(rest[digits]));
    ++digits;
  }
  if (digits == 0 || digits > 8 || rest.substr(digits, 1) != ")") return false;
  rest.remove_prefix(digits + 1);
  // The description follows after a space; an empty one may have lost it.
  if (!rest.empty() && rest[0] != ' ') return false;
  if (!rest.empty()) rest.remove_prefix(1);
  *code = value;
  if (logged != nullptr) *logged = rest;
  return true;
}

// A data message being read: its header's facts and the bytes so far.
struct LogScanner::Collection {
  LogSense sense;
  std::size_t expected = 0;
};

LogScanner::LogScanner(Handlers handlers) : handlers_(std::move(handlers)) {}
LogScanner::~LogScanner() = default;

void LogScanner::arm(const std::string& key, StatusCode code) {
  if (armed_.size() >= kMaxArmed && armed_.find(key) == armed_.end()) {
    const auto oldest = std::min_element(
        armed_.begin(), armed_.end(),
        [](const auto& a, const auto& b) { return a.second.number < b.second.number; });
    armed_.erase(oldest);
  }
  armed_[key] = Pending{code, number_};
}

void LogScanner::piece(std::string_view bytes, bool startsLine, bool endsLine) {
  if (!startsLine) {
    handlers_.line(bytes, endsLine, pieceKept_);
    return;
  }
  ++number_;
  // A piece that is not a whole line is longer than any log line.
  const bool whole = endsLine || bytes.size() < 64 * 1024;
  const std::string_view shown = withoutTrailingCr(bytes);
  const std::string lineEnd = shown.size() < bytes.size() ? "\r\n" : "\n";
  LineSource source;
  Record record;
  std::string rebuilt;
  std::string_view text = shown;
  if (whole && parseRecord(shown, &record)) {
    source.record = true;
    source.host = record.value("host");
    source.from = record.value("from");
    source.file = record.value("file");
    source.offset = record.value("offset");
    rebuilt = rebuiltLogLine(record);
    text = rebuilt;
  }
  const std::string stream = streamOf(source);
  // A line that starts with a tab continues the message before it.
  if (whole && message_ != nullptr && !text.empty() && text[0] == '\t' &&
      messageStream_ == stream && message_->held.size() < kMaxHeld) {
    message_->held.append(bytes);
    if (endsLine) message_->held += '\n';
    message_->endsLine = endsLine;
    message_->shown += '\n';
    message_->shown.append(shown);
    message_->text += '\n';
    message_->text.append(text);
    return;
  }
  finishMessage();
  MessageLine line{};
  if (whole && parseMessageLine(text, &line)) {
    message_ = std::make_unique<LogMessage>();
    LogMessage& m = *message_;
    m.number = number_;
    m.held.assign(bytes);
    if (endsLine) m.held += '\n';
    m.endsLine = endsLine;
    m.lineEnd = lineEnd;
    m.shown.assign(shown);
    m.source = source;
    m.writer.assign(line.writer);
    m.name.assign(line.name);
    m.stamp.assign(text.substr(0, 19));
    m.error = line.error;
    m.text.assign(line.text);
    messageStream_ = stream;
    return;
  }
  pieceKept_ = lastKept_;
  if (whole && isDumpLine(text)) {
    // Other writers' lines may stand between the blocks of a data message,
    // so every dump line is kept.
    pieceKept_ = true;
    handlers_.line(bytes, endsLine, true);
    dumpLine(text, stream, lineEnd, endsLine);
    return;
  }
  handlers_.line(bytes, endsLine, pieceKept_);
}

void LogScanner::dumpLine(std::string_view text, const std::string& stream,
                          const std::string& lineEnd, bool endsLine) {
  const auto found = collections_.find(stream);
  if (found == collections_.end()) return;
  Collection& c = found->second;
  std::size_t first = 0;
  for (std::size_t i = 0; i < text.size() && text[i] != '-'; ++i) {
    first = first * 16 + static_cast<std::size_t>(hexValue(text[i]));
    if (first > kMaxSense) break;
  }
  std::vector<std::uint8_t>& bytes = c.sense.bytes;
  if (first != bytes.size()) {
    collections_.erase(found);
    return;
  }
  for (std::size_t i = text.find(": ") + 1; i + 3 <= text.size() && bytes.size() < c.expected;
       i += 3) {
    bytes.push_back(static_cast<std::uint8_t>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
  }
  if (bytes.size() < c.expected) return;
  LogSense sense = std::move(c.sense);
  collections_.erase(found);
  const unsigned responseCode = sense.bytes[0] & 0x7Fu;
  const bool senseData =
      sense.attached ? responseCode >= 0x70 && responseCode <= 0x73 : plausibleSense(sense.bytes);
  if (!senseData) return;
  sense.lineEnd = lineEnd;
  sense.endsLine = endsLine;
  handlers_.sense(sense);
}

void LogScanner::finishMessage() {
  if (message_ == nullptr) return;
  const std::unique_ptr<LogMessage> finished = std::move(message_);
  LogMessage& m = *finished;
  std::size_t length = 0;
  if (m.error) {
    std::string_view logged;
    m.hasCode = codeOfErrorText(m.text, &m.code, &logged);
    if (m.hasCode) m.loggedText.assign(logged);
    constexpr std::string_view kSyserr = " - syserr: (";
    const std::size_t at = m.text.rfind(kSyserr);
    if (!m.hasCode && at != std::string::npos) {
      const std::string_view rest = std::string_view(m.text).substr(at + kSyserr.size());
      const std::size_t close = rest.find(") ");
      if (close != std::string_view::npos && close > 0) {
        m.systemError = true;
        m.syserr.assign(rest.substr(0, close));
        m.syserrText.assign(rest.substr(close + 2));
      }
    }
  } else {
    m.dataHeader = isDataHeader(m.text, &length);
  }
  lastKept_ = m.error || m.dataHeader;
  pieceKept_ = lastKept_;

  const std::string stream = streamOf(m.source);
  const std::string key = stream + '\0' + m.writer;
  const auto armed = armed_.find(key);
  // A writer's message ends the data message it was logging: its dump
  // lines come with its header.
  const auto collection = collections_.find(stream);
  if (collection != collections_.end() && collection->second.sense.writer == m.writer) {
    collections_.erase(collection);
  }
  if (m.dataHeader) {
    if (length > 0 && length <= kMaxSense) {
      Collection& c = collections_[stream];
      c = Collection{};
      c.expected = length;
      c.sense.headerNumber = m.number;
      c.sense.header = m.shown;
      c.sense.source = m.source;
      c.sense.writer = m.writer;
      c.sense.attached = armed != armed_.end();
      if (c.sense.attached) c.sense.code = armed->second.code;
    } else {
      collections_.erase(stream);
    }
  }
  if (armed != armed_.end()) armed_.erase(armed);
  if (m.hasCode && isVESKErrorCode(m.code) != 0) arm(key, m.code);
  handlers_.message(m);
}

}  // namespace describe
