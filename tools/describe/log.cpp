#include "log.h"

#include <cstring>
#include <limits>
#include <vector>

#include "codes.h"
#include "json.h"
#include "sense_data.h"
#include "sense_report.h"

namespace describe {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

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
    message->writer = line.substr(kNameStart, static_cast<std::size_t>(rest.data() - line.data()) - kNameStart + tidDigits);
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

bool codeOfErrorText(std::string_view text, StatusCode* code) {
  constexpr std::string_view kOpen = " - (0x";
  const std::size_t open = text.rfind(kOpen);
  if (open == std::string_view::npos) return false;
  std::string_view rest = text.substr(open + kOpen.size());
  StatusCode value = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && digits <= 8 && isLowerHex(rest[digits])) {
    value = value << 4 | static_cast<StatusCode>(rest[digits] <= '9' ? rest[digits] - '0'
                                                                      : rest[digits] - 'a' + 10);
    ++digits;
  }
  if (digits == 0 || digits > 8 || rest.substr(digits, 2) != ") ") return false;
  if (rest.substr(digits + 2) != getErrorDescription(value)) return false;
  *code = value;
  return true;
}

namespace {

int hexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The sense data of a data message that follows an error line with a
// firmware error code: armed by the error line, collecting once the same
// writer's data header follows it, done when its dump lines held all its
// bytes.
class SenseMessage {
 public:
  // Sense data are at most 252 bytes; a longer data message is something
  // else.
  static constexpr std::size_t kMaxSense = 252;

  void messageLine(const MessageLine& message, StatusCode firmwareCode, unsigned long number,
                   std::string_view line) {
    if (message.writer != writer_) {
      if (firmwareCode == 0) return;  // another writer's line between a message and its dump
    } else if (armed_ && !message.error) {
      std::size_t length = 0;
      armed_ = false;
      if (isDataHeader(message.text, &length) && length > 0 && length <= kMaxSense) {
        collecting_ = true;
        expected_ = length;
        bytes_.clear();
        headerNumber_ = number;
        header_ = std::string(line);
        return;
      }
    }
    armed_ = firmwareCode != 0;
    collecting_ = false;
    code_ = firmwareCode;
    writer_ = std::string(message.writer);
  }

  // A dump line; true when it completed sense data, now in sense().
  bool dumpLine(std::string_view line) {
    if (!collecting_) return false;
    const std::size_t colon = line.find(": ");
    std::size_t first = 0;
    for (std::size_t i = 0; i < line.size() && line[i] != '-'; ++i) {
      first = first * 16 + static_cast<std::size_t>(hexValue(line[i]));
      if (first > kMaxSense) break;
    }
    if (first != bytes_.size()) {
      collecting_ = false;
      return false;
    }
    for (std::size_t i = colon + 1; i + 3 <= line.size() && bytes_.size() < expected_; i += 3) {
      bytes_.push_back(static_cast<std::uint8_t>(hexValue(line[i + 1]) * 16 + hexValue(line[i + 2])));
    }
    if (bytes_.size() < expected_) return false;
    collecting_ = false;
    const std::uint8_t responseCode = bytes_[0] & 0x7F;
    return responseCode >= 0x70 && responseCode <= 0x73;
  }

  const std::vector<std::uint8_t>& sense() const { return bytes_; }
  StatusCode code() const { return code_; }
  unsigned long headerNumber() const { return headerNumber_; }
  const std::string& header() const { return header_; }

 private:
  bool armed_ = false;
  bool collecting_ = false;
  StatusCode code_ = 0;
  std::string writer_;
  std::size_t expected_ = 0;
  std::vector<std::uint8_t> bytes_;
  unsigned long headerNumber_ = 0;
  std::string header_;
};

std::string lineJson(unsigned long number, std::string_view line) {
  JsonObject object;
  object.number("line", number).text("log_line", line);
  std::string text = object.str();
  text.pop_back();  // the caller adds members and the brace
  return text;
}

}  // namespace

Problem annotateLog(std::FILE* in, const std::string& inputName, bool errorsOnly, bool json,
                    Output& out) {
  LineReader reader(in, [&out]() { out.flush(); });
  LineReader::Piece piece{};
  // Whether the current line is written; a line that is not a message line
  // continues the message before it and shares its fate. Lines before the
  // first message line are kept: nothing tells what they are.
  bool keepLine = true;
  bool keepMessage = true;
  SenseMessage senseMessage;
  unsigned long number = 0;
  while (out.ok() && reader.next(&piece)) {
    std::string annotation;
    if (piece.startsLine) {
      ++number;
      // A piece that is not a whole line is longer than any log line.
      const bool wholeLine = piece.endsLine || piece.bytes.size() < LineReader::kMaxPiece;
      const std::string_view line = withoutTrailingCr(piece.bytes);
      const std::string end = line.size() < piece.bytes.size() ? "\r\n" : "\n";
      MessageLine message{};
      if (wholeLine && parseMessageLine(line, &message)) {
        keepMessage = message.error || isDataHeader(message.text);
        keepLine = keepMessage;
        StatusCode code = 0;
        if (message.error && codeOfErrorText(message.text, &code) && isVESKErrorCode(code)) {
          if (json) {
            JsonObject object;
            addCodeMembers(&object, code);
            annotation = lineJson(number, line) + "," + object.str().substr(1) + "\n";
          } else {
            annotation = firmwareMeaning(code, end);
          }
        } else {
          code = 0;
        }
        senseMessage.messageLine(message, code, number, line);
      } else if (wholeLine && isDumpLine(line)) {
        // Other writers' lines may stand between a data message and its
        // dump lines, so every dump line is kept.
        keepLine = true;
        if (senseMessage.dumpLine(line)) {
          const SenseData sense = decodeSense(senseMessage.sense());
          if (json) {
            annotation = lineJson(senseMessage.headerNumber(), senseMessage.header()) + ",\"code\":" +
                         jsonString(hex(senseMessage.code())) + ",\"sense\":" +
                         senseJson(sense, senseMessage.code()) + "}\n";
          } else {
            annotation = senseLines(sense, senseMessage.code(), end);
          }
        }
      } else {
        keepLine = keepMessage;
      }
    }
    if (json) {
      out.write(annotation);
      continue;
    }
    if (errorsOnly && !keepLine) continue;
    out.write(piece.bytes);
    if (piece.endsLine) {
      out.write("\n");
    } else if (!annotation.empty()) {
      out.write("\n");  // the input's last line, without a line end of its own
    }
    out.write(annotation);
  }
  if (reader.error() != 0) {
    return "cannot read " + inputName + ": " + std::strerror(reader.error());
  }
  return Problem();
}

}  // namespace describe
