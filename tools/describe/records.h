// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The records of the collector's host files (docs/collecting.md): one JSON
// object a line, with the fields of the log line it was made of, and the
// log line rebuilt from them so that both kinds of input are read alike.
#ifndef ERRORLOG_DESCRIBE_RECORDS_H
#define ERRORLOG_DESCRIBE_RECORDS_H

#include <string>
#include <string_view>
#include <vector>

namespace describe {

// A record's members whose values are strings, numbers, true, false or
// null: strings decoded, the others as written. Members holding objects or
// arrays are skipped.
class Record {
 public:
  // The value of a member; null when the record has none of that name.
  const std::string* get(std::string_view name) const;
  std::string value(std::string_view name) const {
    const std::string* found = get(name);
    return found != nullptr ? *found : std::string();
  }
  // Whether the member's value was a JSON string.
  bool isText(std::string_view name) const;

  struct Member {
    std::string name;
    std::string value;
    bool text;
  };
  std::vector<Member> members;
};

// A line of a host file: a JSON object with a string member "kind". False
// for anything else, a raw log line among them.
bool parseRecord(std::string_view line, Record* record);

// The log line a record was made of, as far as its fields tell: for the
// kinds of message the line as the library writes it, for a dump line its
// offsets and bytes, for a continuation line its text after a tab, for an
// unparsed record or one of a kind it does not know its "line" (empty
// where it has none).
std::string rebuiltLogLine(const Record& record);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_RECORDS_H
