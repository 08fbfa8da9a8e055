// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// JSON objects as errorlog-describe writes them, one a line.
#ifndef ERRORLOG_DESCRIBE_JSON_H
#define ERRORLOG_DESCRIBE_JSON_H

#include <cstdint>
#include <string>
#include <string_view>

#include "errorlog.h"

namespace describe {

// A JSON string of text: quotes, backslashes and control characters
// escaped, and any byte that is not part of valid UTF-8 replaced by U+FFFD,
// so that a log's bytes always make valid JSON.
std::string jsonString(std::string_view text);

// Members of one object, written in the order added.
class JsonObject {
 public:
  // value is JSON already: a number, true, false, null, an object, an
  // array, or a jsonString.
  JsonObject& raw(std::string_view name, std::string_view value);
  JsonObject& text(std::string_view name, std::string_view value) {
    return raw(name, jsonString(value));
  }
  JsonObject& flag(std::string_view name, bool value) {
    return raw(name, value ? "true" : "false");
  }
  JsonObject& number(std::string_view name, std::uint64_t value) {
    return raw(name, std::to_string(value));
  }
  std::string str() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

// The meaning of an ASC/ASCQ pair as JSON: null where this build lacks the
// standard texts.
std::string ascTextJson(std::uint8_t asc, std::uint8_t ascq);

// The members of a status code: "code", "text", and for a firmware error
// code "firmware": true, "status", "status_name", "sense_key",
// "sense_key_name", "asc", "ascq", "asc_text" (null without the standard
// texts), and "warning" where the text line shows one.
void addCodeMembers(JsonObject* object, StatusCode code);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_JSON_H
