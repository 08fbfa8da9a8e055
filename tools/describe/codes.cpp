// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "codes.h"

#include <array>

#include "standard_texts.h"
#include "status_tables.h"

namespace describe {
namespace {

// ASCs from here on are vendor specific; below, SPC gives them (0x00 too,
// which the firmware also uses for its common results).
constexpr std::uint8_t kFirstVendorAsc = 0x80;

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An empty text fails, so a bare 0x, which leaves no digits, is refused as not being a number.
bool allOf(std::string_view text, int base) {
  for (char c : text) {
    const int digit = hexDigitValue(c);
    if (digit < 0 || digit >= base) return false;
  }
  return !text.empty();
}

Problem quoted(const char* what, std::string_view text, const std::string& why) {
  return std::string(what) + " " + quote(text) + " " + why;
}

// Strips the paste marks, picks the base by the 0x prefix, checks the digits and then accumulates
// them. *value is set only on success. Messages quote given, the text as the user wrote it, not
// the stripped one.
Problem parseNumber(std::string_view given, std::uint32_t max, const char* what, const char* range,
                    std::uint32_t* value) {
  const std::string_view text = withoutPasteMarks(given);
  const bool hexadecimal = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = hexadecimal ? text.substr(2) : text;
  const int base = hexadecimal ? 16 : 10;
  if (!allOf(digits, base)) {
    // Digits such as 5e that make sense only in hexadecimal get a message with the spelling to
    // use, 0x5e.
    if (!hexadecimal && allOf(digits, 16)) {
      return quoted(what, given,
                    "is not a number: hexadecimal needs 0x: write 0x" + std::string(digits));
    }
    return quoted(what, given, "is not a number: expected hexadecimal with 0x or decimal");
  }
  if (!hexadecimal && digits.size() > 1 && digits[0] == '0') {
    // For a number of zeros alone find_first_not_of gives npos; the min then keeps the last zero,
    // so 000 leaves 0 and passes, while 0402 leaves 402 and is refused.
    const std::string_view significant =
        digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // 007 is 7 in either base; 0402 is 0x402 or 402.
    if (significant.size() > 1) {
      return quoted(what, given,
                    "is ambiguous: write 0x" + std::string(digits) + ", or " +
                        std::string(significant) + " for decimal");
    }
  }
  // The check in the loop keeps result at or below max, which fits 32 bits, before each
  // multiplication, so the 64-bit sum cannot overflow however many digits follow. With max 0xff,
  // 256 goes 2, 25, 256 and is refused at the last digit.
  std::uint64_t result = 0;
  for (char c : digits) {
    result =
        result * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(hexDigitValue(c));
    if (result > max) return quoted(what, given, range);
  }
  *value = static_cast<std::uint32_t>(result);
  return Problem();
}

// The firmware's common result for an ASCQ, or null when it has none.
const char* commonResult(std::uint8_t ascq) {
  if (ascq > errorlog::kLastCommonAscq) return nullptr;
  for (const errorlog::FirmwareMessageEntry& entry : errorlog::kFirmwareMessages) {
    if (entry.asc == 0 && entry.ascq == ascq) return entry.text;
  }
  return nullptr;
}

}  // namespace

std::string_view withoutPasteMarks(std::string_view text) {
  // One opening parenthesis goes, but any run of closing ones and commas: "0x107)," loses the
  // comma first, then the parenthesis. The result views the caller's bytes and must not outlive
  // them.
  if (!text.empty() && text.front() == '(') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ')' || text.back() == ',')) text.remove_suffix(1);
  return text;
}

Problem parseCode(std::string_view text, StatusCode* code) {
  return parseNumber(text, 0xFFFFFFFFu, "status code",
                     "is out of range: a status code has 32 bits (at most 0xffffffff)", code);
}

// Parsed in 32 bits and narrowed only once the range check has passed, so 0x100 is refused rather
// than cut to 0x00, and *status stays as it was on a problem.
Problem parseStatusByte(std::string_view text, std::uint8_t* status) {
  std::uint32_t value = 0;
  Problem problem =
      parseNumber(text, 0xFFu, "completion status",
                  "is out of range: a completion status has 8 bits (at most 0xff)", &value);
  if (problem.empty()) *status = static_cast<std::uint8_t>(value);
  return problem;
}

std::string_view statusByteName(std::uint8_t status) {
  switch (status) {
    case 0x00: return "GOOD";
    case 0x02: return "CHECK CONDITION";
    case 0x04: return "CONDITION MET";
    case 0x08: return "BUSY";
    case 0x10: return "INTERMEDIATE";
    case 0x14: return "INTERMEDIATE-CONDITION MET";
    case 0x18: return "RESERVATION CONFLICT";
    case 0x28: return "TASK SET FULL";
    case 0x30: return "ACA ACTIVE";
    case 0x40: return "TASK ABORTED";
    default: return "reserved";
  }
}

std::string_view senseKeyName(std::uint8_t key) {
  static constexpr std::array<std::string_view, 16> kNames = {
      "NO SENSE",         "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
      "HARDWARE ERROR",   "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
      "BLANK CHECK",      "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
      "EQUAL (obsolete)", "VOLUME OVERFLOW", "MISCOMPARE",     "COMPLETED"};
  // The mask keeps the index inside the 16 names whatever the caller passes: 0x15 reads as 0x5.
  return kNames[key & 0x0F];
}

std::string hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // The body runs at least once, so 0 gives 0x0. digits is a minimum, not a limit: 5 with digits 2
  // gives 0x05, and 0x123 with digits 2 stays 0x123. The low digit comes first, hence the
  // insertion at the front.
  do {
    text.insert(text.begin(), kDigits[value & 0x0F]);
    value >>= 4;
    --digits;
  } while (value != 0 || digits > 0);
  return "0x" + text;
}

std::string commonResultWarning(StatusCode code) {
  const std::uint8_t asc = getVESKErrorAsc(code);
  const std::uint8_t ascq = getVESKErrorAscq(code);
  // The catalogue finds an ASCQ up to 0x4f alone, whatever the ASC: right
  // for this firmware's own results, wrong for a standard ASC such as the
  // 0x11 of an unrecovered read error, whose ASCQ 0x00 reads as "success".
  const char* const common = commonResult(ascq);
  // There is no warning without a common result, for ASC 0, where such a result is the firmware's
  // own, or for a vendor ASC, where no standard text competes.
  if (common == nullptr || asc == 0 || asc >= kFirstVendorAsc) return std::string();
  return "\"" + std::string(common) + "\" is the firmware's common result for ascq " +
         hex(ascq, 2) + " and may not describe this error: asc " + hex(asc, 2) +
         " is a standard one";
}

std::string ascMeaning(std::uint8_t asc, std::uint8_t ascq, bool firmwareText) {
  if (asc >= kFirstVendorAsc) {
    return firmwareText ? "vendor specific, described by the firmware's text above"
                        : "vendor specific";
  }
  const std::string standard = standardAscText(asc, ascq);
  return standard.empty() ? "the standard text needs libsgutils2, which this build lacks"
                          : standard;
}

std::string senseKeyLine(std::uint8_t key, std::string_view lineEnd) {
  return "    sense key " + hex(key) + ": " + std::string(senseKeyName(key)) + std::string(lineEnd);
}

std::string ascLine(std::uint8_t asc, std::uint8_t ascq, bool firmwareText,
                    std::string_view lineEnd) {
  return "    asc " + hex(asc, 2) + " ascq " + hex(ascq, 2) + ": " +
         ascMeaning(asc, ascq, firmwareText) + std::string(lineEnd);
}

// Meant for codes that isVESKErrorCode accepts, which describeCode checks first. The warning
// leads, so that it stands right under the catalogue text it qualifies.
std::string firmwareMeaning(StatusCode code, std::string_view lineEnd) {
  const std::uint8_t status = getVESKErrorStatus(code);
  const std::string end(lineEnd);
  std::string lines;
  const std::string warning = commonResultWarning(code);
  if (!warning.empty()) lines += "    warning: " + warning + end;
  lines +=
      "    completion status " + hex(status, 2) + ": " + std::string(statusByteName(status)) + end;
  lines += senseKeyLine(getVESKErrorSenseKey(code), lineEnd);
  lines += ascLine(getVESKErrorAsc(code), getVESKErrorAscq(code), true, lineEnd);
  return lines;
}

// describeToken puts its note after the first '\n', so the code and its text have to stay the
// first line.
std::string describeCode(StatusCode code, std::string_view lineEnd) {
  std::string lines = hex(code) + " " + getErrorDescription(code) + std::string(lineEnd);
  if (isVESKErrorCode(code) != 0) lines += firmwareMeaning(code, lineEnd);
  return lines;
}

}  // namespace describe
