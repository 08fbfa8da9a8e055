// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "log.h"

#include <cstring>

#include "codes.h"
#include "describe_platform.h"
#include "json.h"
#include "sense_data.h"
#include "sense_report.h"

namespace describe {
namespace {

// Whether an error line's text is not this build's for its code: the log
// may come from another version of the library.
bool textDiffers(const LogMessage& m) {
  return m.hasCode && m.loggedText != getErrorDescription(m.code);
}

bool annotated(const LogMessage& m) {
  return m.hasCode && (isVESKErrorCode(m.code) != 0 || textDiffers(m));
}

// "line" and "log_line", and a record's "host", "from", "file" and
// "offset", without the closing brace: the caller adds members and it.
std::string lineJson(unsigned long number, std::string_view shown, const LineSource& source) {
  JsonObject object;
  object.number("line", number).text("log_line", shown);
  if (source.record) {
    object.text("host", source.host);
    if (!source.from.empty()) object.text("from", source.from);
    if (!source.file.empty()) object.text("file", source.file);
    if (!source.offset.empty()) object.text("offset", source.offset);
  }
  std::string text = object.str();
  text.pop_back();
  return text;
}

std::string messageAnnotation(const LogMessage& m, bool json) {
  if (!annotated(m)) return std::string();
  const bool differs = textDiffers(m);
  if (json) {
    JsonObject object;
    addCodeMembers(&object, m.code);
    if (differs) object.text("logged_text", m.loggedText);
    return lineJson(m.number, m.shown, m.source) + "," + object.str().substr(1) + "\n";
  }
  std::string lines;
  if (differs) {
    const std::string& end = m.lineEnd;
    lines += "    the logged text is not this build's for " + hex(m.code) +
             ": the log may come from another version of the library" + end;
    lines += "    logged: " + m.loggedText + end;
    lines += "    this build: " + std::string(getErrorDescription(m.code)) + end;
  }
  if (isVESKErrorCode(m.code) != 0) lines += firmwareMeaning(m.code, m.lineEnd);
  return lines;
}

std::string senseAnnotation(const LogSense& s, bool json) {
  const SenseData sense = decodeSense(s.bytes);
  const StatusCode code = s.attached ? s.code : 0;
  if (json) {
    std::string text = lineJson(s.headerNumber, s.header, s.source);
    text += std::string(",\"attached\":") + (s.attached ? "true" : "false");
    if (s.attached) text += ",\"code\":" + jsonString(hex(s.code));
    return text + ",\"sense\":" + senseJson(sense, code) + "}\n";
  }
  std::string lines;
  if (!s.attached) {
    lines += "    unattached: no error line with a firmware error code of " + s.writer +
             " comes right before this data message; its bytes read as sense data" + s.lineEnd;
  }
  return lines + senseLines(sense, code, s.lineEnd);
}

}  // namespace

Problem annotateLog(std::FILE* in, const std::string& inputName, bool errorsOnly, bool json,
                    Output& out) {
  // Writes a line, or an annotation after a line that had no line end.
  const auto write = [&out, json, errorsOnly](std::string_view bytes, bool endsLine, bool keep,
                                              const std::string& annotation) {
    if (json) {
      out.write(annotation);
      return;
    }
    if (errorsOnly && !keep) return;
    out.write(bytes);
    if (!endsLine && !annotation.empty()) out.write("\n");
    out.write(annotation);
  };
  LogScanner::Handlers handlers;
  handlers.message = [&](const LogMessage& m) {
    write(m.held, m.endsLine, m.error || m.dataHeader, messageAnnotation(m, json));
  };
  handlers.line = [&](std::string_view bytes, bool endsLine, bool keep) {
    if (json || (errorsOnly && !keep)) return;
    out.write(bytes);
    if (endsLine) out.write("\n");
  };
  handlers.sense = [&](const LogSense& s) {
    write(std::string_view(), s.endsLine, true, senseAnnotation(s, json));
  };
  LogScanner scanner(std::move(handlers));
  // Before the reader waits, a message held for its continuation lines is
  // complete: they come with it, and a log being followed is described
  // as it grows.
  LineReader reader(in, [&]() {
    if (inputWouldWait(in)) scanner.finishMessage();
    out.flush();
  });
  LineReader::Piece piece{};
  while (out.ok() && reader.next(&piece))
    scanner.piece(piece.bytes, piece.startsLine, piece.endsLine);
  scanner.finishMessage();
  if (reader.error() != 0) {
    return "cannot read " + inputName + ": " + std::strerror(reader.error());
  }
  return Problem();
}

}  // namespace describe
