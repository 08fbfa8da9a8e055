// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "records.h"

#include <cstdint>

namespace describe {
namespace {

// Nesting deeper than this is no record of the collector's.
constexpr int kMaxDepth = 16;

// Reads one JSON object from a text held by view, in a single pass: at_ moves forward over the
// text and never passes its end. The reading methods return false on malformed input and leave at_
// where they stopped, so a reader serves for one call of object() and the text must outlive it.
// Names and values are copied into the record as strings.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Appends members in the order read, duplicates included, so after a false return the record may
  // hold the members before the fault. A comma must be followed by another name: {"a":1,} fails
  // because string() finds no quote.
  bool object(Record* record) {
    skipSpace();
    if (!take('{')) return false;
    skipSpace();
    if (take('}')) return atEnd();
    for (;;) {
      std::string name;
      std::string value;
      bool scalar = false;
      skipSpace();
      if (!string(&name)) return false;
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      // Looked up before anyValue() moves past the value. Without it the string "5" and the number
      // 5 would be stored alike.
      const bool quoted = at_ < text_.size() && text_[at_] == '"';
      if (!anyValue(&value, &scalar, 0)) return false;
      // Objects and arrays have been read through and checked by now, but they leave no member
      // behind.
      if (scalar) record->members.push_back({std::move(name), std::move(value), quoted});
      skipSpace();
      if (take('}')) return atEnd();
      if (!take(',')) return false;
    }
  }

 private:
  // Text after the closing brace makes the whole line no record.
  bool atEnd() {
    skipSpace();
    return at_ == text_.size();
  }
  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(std::uint32_t* value) {
    if (text_.size() - at_ < 4) return false;
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(text_[at_ + static_cast<std::size_t>(i)]);
      if (digit < 0) return false;
      result = result << 4 | static_cast<std::uint32_t>(digit);
    }
    at_ += 4;
    *value = result;
    return true;
  }

  // Writes one to four bytes by the size of the code point: U+00E9 becomes C3 A9. Surrogates must
  // be dealt with before the call, as string() does.
  static void appendUtf8(std::string* out, std::uint32_t point) {
    if (point < 0x80) {
      *out += static_cast<char>(point);
    } else if (point < 0x800) {
      *out += static_cast<char>(0xC0 | point >> 6);
      *out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      *out += static_cast<char>(0xE0 | point >> 12);
      *out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | point >> 18);
      *out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  // A string; bytes that are not UTF-8 pass as they are, as the collector
  // passes them on.
  bool string(std::string* out) {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      // A backslash as the last character of the text has nothing to escape.
      if (at_ >= text_.size()) return false;
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/': *out += escaped; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          std::uint32_t point = 0;
          if (!hex4(&point)) return false;
          if (point >= 0xD800 && point <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const std::size_t before = at_;
            at_ += 2;
            std::uint32_t low = 0;
            if (hex4(&low) && low >= 0xDC00 && low <= 0xDFFF) {
              point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            } else {
              at_ = before;
              point = 0xFFFD;
            }
          } else if (point >= 0xD800 && point <= 0xDFFF) {
            point = 0xFFFD;  // a lone surrogate
          }
          appendUtf8(out, point);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // Reads a value of any kind and tells through scalar whether out holds it. The depth limit
  // bounds the recursion: a value inside 16 nested arrays or objects of a member is read, one
  // inside 17 fails the record.
  bool anyValue(std::string* out, bool* scalar, int depth) {
    if (depth > kMaxDepth || at_ >= text_.size()) return false;
    const char c = text_[at_];
    *scalar = true;
    if (c == '"') return string(out);
    if (c == '{' || c == '[') {
      *scalar = false;
      // Arrays and objects share the loop below; they differ in the closing character and in the
      // name and colon before a value.
      const char close = c == '{' ? '}' : ']';
      ++at_;
      skipSpace();
      if (take(close)) return true;
      for (;;) {
        skipSpace();
        if (c == '{') {
          std::string name;
          if (!string(&name)) return false;
          skipSpace();
          if (!take(':')) return false;
          skipSpace();
        }
        std::string ignored;
        bool inner = false;
        if (!anyValue(&ignored, &inner, depth + 1)) return false;
        skipSpace();
        if (take(close)) return true;
        if (!take(',')) return false;
      }
    }
    // A number, true, false or null, as written.
    const std::size_t start = at_;
    // Numbers stay text and are not converted, so a long one keeps its digits and -1.50 its last
    // zero.
    while (at_ < text_.size()) {
      const char d = text_[at_];
      const bool part = (d >= '0' && d <= '9') || (d >= 'a' && d <= 'z') || d == '-' || d == '+' ||
                        d == '.' || d == 'E';
      if (!part) break;
      ++at_;
    }
    // An empty run means there is no value here, as in {"a":} or after the last comma of [1,].
    if (at_ == start) return false;
    out->assign(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// The first of several members with the same name wins, here and in isText(), so the two speak of
// the same member. The pointer leads into members and holds until that vector changes.
const std::string* Record::get(std::string_view name) const {
  for (const Member& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

bool Record::isText(std::string_view name) const {
  for (const Member& member : members) {
    if (member.name == name) return member.text;
  }
  return false;
}

// The record is assigned only on success; on false the caller's record is as it was.
bool parseRecord(std::string_view line, Record* record) {
  // A line that does not begin with a brace after blanks is turned away before the reader starts.
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] != '{') return false;
  Record parsed;
  if (!JsonReader(line).object(&parsed)) return false;
  // Refuses an object without "kind" as well as one like {"kind":1}, whose value is not a string.
  if (!parsed.isText("kind")) return false;
  *record = std::move(parsed);
  return true;
}

// A field the record lacks comes out as empty text, since value() returns an empty string for it;
// the punctuation around it stays.
std::string rebuiltLogLine(const Record& record) {
  const std::string kind = record.value("kind");
  if (kind == "unparsed") return record.value("line");
  // The collector's rule base reads a line led by a tab on its own; put back
  // as it was, it continues the message before it here too.
  if (kind == "continuation") return "\t" + record.value("text");
  // With first "0000", last "000f" and bytes "70 00" this gives "0000-000f: 70 00", the form
  // SenseParser reads as a dump line.
  if (kind == "dump line") {
    return record.value("first") + "-" + record.value("last") + ": " + record.value("bytes");
  }
  // The prefix shared by the kinds below: name "app", pid 12 and tid 34 end it with "[app:12:34]
  // ".
  std::string line = record.value("date") + " " + record.value("time") + " [" +
                     record.value("name") + ":" + record.value("pid") + ":" + record.value("tid") +
                     "] ";
  const std::string message = record.value("message");
  if (kind == "information") return line + message;
  if (kind == "error") {
    return line + "ERR " + message + " - (" + record.value("status") + ") " +
           record.value("status_text");
  }
  if (kind == "system error") {
    return line + "ERR " + message + " - syserr: (" + record.value("syserr") + ") " +
           record.value("syserr_text");
  }
  if (kind == "data header") {
    return line + message + " (DATA length " + record.value("data_length") + ")";
  }
  // For an unknown kind the prefix built above is dropped.
  return record.value("line");
}

}  // namespace describe
