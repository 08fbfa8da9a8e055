// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include <cstring>
#include <string>
#include <string_view>

#include "codes.h"
#include "json.h"
#include "modes.h"

namespace describe {
namespace {

// A code whose text equals that of code 1 counts as unknown, unless its top bit is set or it is a
// firmware code.
bool known(StatusCode code) {
  return (code & 0x80000000u) != 0 || isVESKErrorCode(code) != 0 ||
         std::strcmp(getErrorDescription(code), getErrorDescription(1)) != 0;
}

// For a number written in decimal that the catalogue lacks, while its
// digits read as hexadecimal give a code it has: which was taken, and how
// to write the other.
std::string baseNote(std::string_view given, StatusCode code) {
  const std::string_view token = withoutPasteMarks(given);
  // Only a number of up to 8 digits, all decimal, reads in both bases.
  if (token.empty() || token.size() > 8) return std::string();
  StatusCode other = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::string();
    other = other << 4 | static_cast<StatusCode>(c - '0');
  }
  if (known(code) || !known(other)) return std::string();
  return "read as decimal " + std::string(token) + "; as hexadecimal, " + hex(other) + " is \"" +
         getErrorDescription(other) + "\": write " + hex(other) + " for that";
}

std::string describeToken(std::string_view token, StatusCode code, bool json) {
  const std::string note = baseNote(token, code);
  if (json) {
    JsonObject object;
    addCodeMembers(&object, code);
    if (!note.empty()) object.text("note", note);
    return object.str() + "\n";
  }
  std::string lines = describeCode(code, "\n");
  // Puts the note under the heading line, above the firmware lines; this relies on describeCode
  // ending its first line with a newline.
  if (!note.empty()) lines.insert(lines.find('\n') + 1, "    note: " + note + "\n");
  return lines;
}

}  // namespace

Problem describeCodes(const Request& request, Output& out) {
  std::vector<StatusCode> codes;
  bool readInput = false;
  for (const std::string& operand : request.operands) {
    if (operand == "-") {
      // The first - reads the input to its end, which leaves nothing for a second.
      if (readInput) return "- (standard input) can be given once";
      readInput = true;
      continue;
    }
    StatusCode code = 0;
    const Problem problem = parseCode(operand, &code);
    if (!problem.empty()) return problem;
  }
  const auto describeLine = [&](std::string_view line) {
    return forEachToken(line, " \t", [&](std::string_view token) {
      StatusCode code = 0;
      Problem problem = parseCode(token, &code);
      if (problem.empty()) out.write(describeToken(token, code, request.json));
      return problem;
    });
  };
  if (request.operands.empty()) return readLines(stdin, "standard input", &out, describeLine);
  for (const std::string& operand : request.operands) {
    if (operand == "-") {
      const Problem problem = readLines(stdin, "standard input", &out, describeLine);
      if (!problem.empty()) return problem;
      continue;
    }
    // The first pass has already accepted this operand, so the result needs no check.
    StatusCode code = 0;
    (void)parseCode(operand, &code);
    out.write(describeToken(operand, code, request.json));
  }
  return Problem();
}

}  // namespace describe
