// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "codes.h"
#include "json.h"
#include "log.h"

namespace describe {
namespace {

// "MM/DD/YYYY HH:MM:SS" in an order that sorts by time; empty for the
// stamp of a time the writer could not convert.
std::string sortableStamp(const std::string& stamp) {
  // Only the fixed 19-character layout is cut up. "03/09/2024 14:05:06" becomes
  // "2024030914:05:06": year, month, day, then the time from index 11, so comparing two results as
  // strings compares the times.
  if (stamp.size() != 19 || stamp == "00/00/0000 00:00:00") return std::string();
  return stamp.substr(6, 4) + stamp.substr(0, 2) + stamp.substr(3, 2) + stamp.substr(11);
}

// Counted names, the most frequent first, then in name order.
std::vector<std::pair<std::string, unsigned long>> byCount(
    const std::map<std::string, unsigned long>& counts) {
  // The map hands over its names in order and stable_sort keeps that order among equal counts: {a:
  // 1, b: 3, c: 3} comes out as b, c, a.
  std::vector<std::pair<std::string, unsigned long>> sorted(counts.begin(), counts.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

// A writer's key: its name, and the host of a record after a NUL.
std::string writerKey(const LogMessage& m) {
  // The separator has to be the char '\0'; the string literal "\0" would append nothing. A record
  // with an empty host shares the key of a plain log line of the same name.
  return m.source.record && !m.source.host.empty() ? m.name + '\0' + m.source.host : m.name;
}

std::string writerText(const std::string& key) {
  const std::size_t nul = key.find('\0');
  if (nul == std::string::npos) return key;
  return key.substr(0, nul) + " on " + key.substr(nul + 1);
}

std::string writerJson(const std::string& key, unsigned long count) {
  JsonObject object;
  // Without a NUL, nul is npos and substr(0, npos) is the whole key, so the name is right either
  // way and only the host member needs the test.
  const std::size_t nul = key.find('\0');
  object.text("name", key.substr(0, nul));
  if (nul != std::string::npos) object.text("host", key.substr(nul + 1));
  object.number("count", count);
  return object.str();
}

// A text of a message that went on over more lines, on one: each line
// break and the tab that starts the next line as a space.
std::string oneLine(std::string text) {
  // The break is a space once replaced, so searching again from the same position moves on. A
  // break at the very end has no tab after it and is replaced alone.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos;) {
    const std::size_t length = text.compare(at + 1, 1, "\t") == 0 ? 2 : 1;
    text.replace(at, length, " ");
  }
  return text;
}

// Accepts an optional minus sign and 1 to 18 digits, which a signed 64-bit integer can hold. "-12"
// has two digits and passes; "-" and an empty text have none and fail.
bool isNumber(const std::string& text) {
  const std::size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
  return digits > 0 && digits <= 18 &&
         std::all_of(text.end() - static_cast<std::ptrdiff_t>(digits), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void LogSummary::count(const LogMessage& m) {
  // The prefix keeps codes and system errors apart in the one map. The text of a system error is
  // part of its key, so one number logged with two texts makes two entries.
  std::string key;
  if (m.hasCode) {
    key = "e" + hex(m.code);
  } else if (m.systemError) {
    key = "s" + m.syserr + '\0' + m.syserrText;
  } else {
    return;
  }
  Entry& entry = entries_[key];
  // A count of 0 marks an entry that operator[] has just made. order_ runs on across calls of add,
  // so it ranks entries by first appearance over all inputs.
  if (entry.count == 0) {
    entry.order = order_++;
    entry.systemError = m.systemError;
    entry.code = m.code;
    entry.syserr = m.syserr;
    entry.text = m.hasCode ? getErrorDescription(m.code) : m.syserrText;
  }
  ++entry.count;
  const std::string when = sortableStamp(m.stamp);
  if (!when.empty()) {
    // The stamps are kept as logged and only compared in sortable form, since inputs need not come
    // in order of time.
    if (entry.first.empty() || when < sortableStamp(entry.first)) entry.first = m.stamp;
    if (entry.last.empty() || when > sortableStamp(entry.last)) entry.last = m.stamp;
  }
  ++entry.writers[writerKey(m)];
  if (m.hasCode && m.loggedText != entry.text) ++entry.loggedTexts[m.loggedText];
}

Problem LogSummary::add(std::FILE* in, const std::string& inputName, Output* out) {
  LogScanner::Handlers handlers;
  handlers.message = [this](const LogMessage& m) { count(m); };
  handlers.line = [](std::string_view, bool, bool) {};
  handlers.sense = [](const LogSense&) {};
  LogScanner scanner(std::move(handlers));
  LineReader reader(in, [out]() {
    if (out != nullptr) out->flush();
  });
  LineReader::Piece piece{};
  while ((out == nullptr || out->ok()) && reader.next(&piece)) {
    scanner.piece(piece.bytes, piece.startsLine, piece.endsLine);
  }
  // A message can go on over more lines, so the last one is only known to be complete when the
  // input ends. This runs after a read error too, before the error is returned.
  scanner.finishMessage();
  if (reader.error() != 0) return "cannot read " + inputName + ": " + std::strerror(reader.error());
  return Problem();
}

void LogSummary::write(bool json, Output& out) const {
  std::vector<const Entry*> sorted;
  for (const auto& entry : entries_) sorted.push_back(&entry.second);
  // No two entries share an order, so the comparison never ties and the listing is fully
  // determined.
  std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
    return a->count != b->count ? a->count > b->count : a->order < b->order;
  });
  for (const Entry* e : sorted) {
    const auto writers = byCount(e->writers);
    const auto texts = byCount(e->loggedTexts);
    if (json) {
      JsonObject object;
      if (e->systemError) {
        object.text("kind", "system error");
        object.raw("syserr", isNumber(e->syserr) ? e->syserr : jsonString(e->syserr));
        object.text("text", e->text);
      } else {
        object.text("kind", "error");
        addCodeMembers(&object, e->code);
      }
      object.number("count", e->count);
      object.raw("first", e->first.empty() ? "null" : jsonString(e->first));
      object.raw("last", e->last.empty() ? "null" : jsonString(e->last));
      std::string list;
      for (const auto& w : writers)
        list += (list.empty() ? "" : ",") + writerJson(w.first, w.second);
      object.raw("writers", "[" + list + "]");
      if (!texts.empty()) {
        std::string logged;
        for (const auto& t : texts) {
          JsonObject one;
          one.text("text", t.first).number("count", t.second);
          logged += (logged.empty() ? "" : ",") + one.str();
        }
        object.raw("logged_texts", "[" + logged + "]");
      }
      out.write(object.str() + "\n");
      continue;
    }
    std::string lines = e->systemError ? "syserr " + e->syserr + " " + oneLine(e->text) + "\n"
                                       : describeCode(e->code, "\n");
    lines += "    count " + std::to_string(e->count);
    // count sets first and last from the same stamp the first time, so testing one of them covers
    // both.
    if (!e->first.empty()) lines += ", first " + e->first + ", last " + e->last;
    lines += "\n    writers:";
    bool firstWriter = true;
    for (const auto& w : writers) {
      lines +=
          (firstWriter ? " " : ", ") + writerText(w.first) + " (" + std::to_string(w.second) + ")";
      firstWriter = false;
    }
    lines += "\n";
    for (const auto& t : texts) {
      lines += "    logged as: \"" + oneLine(t.first) + "\" (" + std::to_string(t.second) +
               "): the log may come from another version of the library\n";
    }
    out.write(lines);
  }
}

}  // namespace describe
