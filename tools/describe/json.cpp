// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "json.h"

#include "codes.h"
#include "standard_texts.h"

namespace describe {
namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t utf8Length(std::string_view text) {
  // char may be signed, and then a byte such as 0xC3 would be negative and fail the range checks
  // below.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  // Bounds for the second byte alone, narrowed below for the first bytes E0, ED, F0 and F4; later
  // bytes take the full 80 to BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;   // no overlong forms
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, and the check keeps the reads
  // below in bounds.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string jsonString(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8Length(text.substr(i));
      if (length == 0) {
        out += "\\ufffd";
        // Only one byte is skipped, so what follows is tried afresh: E2 82 41 gives two
        // replacement characters and then A, which a skip of three would lose.
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kDigits[c >> 4];
          out += kDigits[c & 0x0F];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Escapes the name but copies value as it is, so the caller has to pass finished JSON, such as
// null or the result of jsonString. Returns the object so that calls can be chained.
JsonObject& JsonObject::raw(std::string_view name, std::string_view value) {
  if (!members_.empty()) members_ += ",";
  members_ += jsonString(name);
  members_ += ":";
  members_.append(value);
  return *this;
}

// A standard ASC without a text gives null, so that a program need not recognise the sentence
// ascMeaning has for people. The false keeps out the pointer to a line above, which JSON output
// does not have.
std::string ascTextJson(std::uint8_t asc, std::uint8_t ascq) {
  if (asc < 0x80 && standardAscText(asc, ascq).empty()) return "null";
  return jsonString(ascMeaning(asc, ascq, false));
}

void addCodeMembers(JsonObject* object, StatusCode code) {
  object->text("code", hex(code)).text("text", getErrorDescription(code));
  object->flag("firmware", isVESKErrorCode(code) != 0);
  // Other codes end here with three members, so a consumer has to look at firmware before it
  // expects the sense fields.
  if (isVESKErrorCode(code) == 0) return;
  const std::uint8_t status = getVESKErrorStatus(code);
  const std::uint8_t key = getVESKErrorSenseKey(code);
  const std::uint8_t asc = getVESKErrorAsc(code);
  const std::uint8_t ascq = getVESKErrorAscq(code);
  object->text("status", hex(status, 2)).text("status_name", statusByteName(status));
  object->text("sense_key", hex(key)).text("sense_key_name", senseKeyName(key));
  object->text("asc", hex(asc, 2)).text("ascq", hex(ascq, 2));
  object->raw("asc_text", ascTextJson(asc, ascq));
  const std::string warning = commonResultWarning(code);
  if (!warning.empty()) object->text("warning", warning);
}

}  // namespace describe
