// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "describe_platform.h"
#include "json.h"
#include "modes.h"
#include "sense.h"
#include "sense_data.h"
#include "sense_report.h"

namespace describe {
namespace {

// A status that reads as the first byte of sense data: the status was
// left out, and every byte would be read one place off.
bool looksLikeResponseCode(std::string_view status) {
  // The prefix goes first, so that "0x70" and "70" both reach the length test as two digits.
  if (status.size() >= 2 && status[0] == '0' && (status[1] == 'x' || status[1] == 'X')) {
    status.remove_prefix(2);
  }
  if (status.size() != 2) return false;
  // Setting bit 0x20 turns 'F' into 'f' and leaves '7' as it is. What matches is 70 to 73 and,
  // with the VALID bit on top, f0 to f3.
  const char high = static_cast<char>(status[0] | 0x20);
  const char low = status[1];
  return (high == '7' || high == 'f') && low >= '0' && low <= '3';
}

// Appends to bytes chunk by chunk until the input ends, fails or grows too long. After a problem
// the vector may hold part of the input, so the caller has to look at the returned text first.
Problem readBinary(const std::string& name, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = stdin;
  if (name == "-") {
    useBinaryStandardInput();
  } else {
    file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return "cannot open " + quote(name) + ": " + std::strerror(errno);
  }
  char buffer[4096];
  int error = 0;
  Problem problem;
  for (;;) {
    const std::size_t got = readSome(file, buffer, sizeof buffer, &error);
    if (got == 0) break;
    // Tested before the chunk goes in, so the vector stays within kMaxBytes; an input of exactly
    // that many bytes passes.
    if (bytes->size() + got > SenseParser::kMaxBytes) {
      problem = "more than " + std::to_string(SenseParser::kMaxBytes) + " sense bytes";
      break;
    }
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  // A failed read ends the loop as the end of the input does, and only error tells them apart. An
  // input already found too long keeps that message.
  if (problem.empty() && error != 0) {
    problem = "cannot read " + (name == "-" ? std::string("standard input") : quote(name)) + ": " +
              std::strerror(error);
  }
  if (file != stdin) std::fclose(file);
  return problem;
}

// Reads a named file, else standard input when there are no operands, else the operands in their
// order. A senseFile of "-" skips the first branch and reaches standard input through the empty
// operand list. The lines only feed the parser: the caller still has to call finish().
Problem readSenseText(const Request& request, SenseParser* parser) {
  bool readInput = false;
  const auto fromInput = [parser](std::string_view line) { return parser->addLine(line, false); };
  if (!request.senseFile.empty() && request.senseFile != "-") {
    std::FILE* const file = std::fopen(request.senseFile.c_str(), "rb");
    const std::string name = "file " + quote(request.senseFile);
    if (file == nullptr) return "cannot open " + name + ": " + std::strerror(errno);
    const Problem problem = readLines(file, name, nullptr, fromInput);
    std::fclose(file);
    return problem;
  }
  if (request.operands.empty()) {
    if (standardInputIsTerminal()) {
      std::fprintf(stderr, "errorlog-describe: paste the sense bytes, then %s\n", endOfInputKeys());
    }
    return readLines(stdin, "standard input", nullptr, fromInput);
  }
  for (const std::string& operand : request.operands) {
    Problem problem;
    if (operand == "-") {
      // The first "-" reads standard input to its end, so a second one would find nothing left.
      if (readInput) return "- (standard input) can be given once";
      readInput = true;
      problem = readLines(stdin, "standard input", nullptr, fromInput);
    } else {
      // An argument may hold several lines, as pasted.
      std::string_view lines = operand;
      // "70 00\n05" goes to the parser as "70 00" and then "05". Without a newline substr takes
      // the whole rest and the loop ends after it; a refused line ends it early.
      while (problem.empty()) {
        const std::size_t newline = lines.find('\n');
        problem = parser->addLine(lines.substr(0, newline), true);
        if (newline == std::string_view::npos) break;
        lines.remove_prefix(newline + 1);
      }
    }
    if (!problem.empty()) return problem;
  }
  return Problem();
}

// Where --sense took its bytes from, as the user gave it.
std::string bytesSource(const Request& request) {
  if (!request.binaryFile.empty()) {
    return request.binaryFile == "-" ? "standard input" : "file " + quote(request.binaryFile);
  }
  if (!request.senseFile.empty()) {
    return request.senseFile == "-" ? "standard input" : "file " + quote(request.senseFile);
  }
  // No operands means standard input, as in readSenseText; otherwise one "-" among them is enough
  // to name both sources.
  bool input = request.operands.empty();
  for (const std::string& operand : request.operands) input = input || operand == "-";
  return input ? (request.operands.empty() ? "standard input" : "the arguments and standard input")
               : "the arguments";
}

}  // namespace

// Nothing goes to out before the status and the bytes have passed their checks, so a returned
// problem comes without half a report.
Problem describeSense(const Request& request, Output& out) {
  if (looksLikeResponseCode(request.status)) {
    return "completion status " + quote(request.status) +
           " looks like the first byte of sense data (a response code): give the completion "
           "status first, as in --sense 0x02 " +
           request.status + " 00 ...";
  }
  std::uint8_t status = 0;
  Problem problem = parseStatusByte(request.status, &status);
  if (!problem.empty()) return problem;
  SenseParser parser;
  std::vector<std::uint8_t> sense;
  if (!request.binaryFile.empty()) {
    problem = readBinary(request.binaryFile, &sense);
  } else {
    // finish() runs only once the lines were all accepted. The bytes are copied even after a
    // problem, but the return below drops them.
    problem = readSenseText(request, &parser);
    if (problem.empty()) problem = parser.finish();
    sense = parser.bytes();
  }
  if (!problem.empty()) return problem;
  // A CHECK CONDITION comes with sense data: none at all is a paste or a
  // file that went wrong, which NO SENSE would hide.
  constexpr std::uint8_t kCheckCondition = 0x02;
  if (sense.empty() && status == kCheckCondition) {
    return "no sense bytes were given (" + bytesSource(request) +
           " held none), while a CHECK CONDITION comes with sense data";
  }
  // Sense data may still be empty here for a status other than CHECK CONDITION; the call then gets
  // a null pointer and a length of 0.
  const StatusCode code = formVESKErrorCode(status, sense.empty() ? nullptr : sense.data(),
                                            static_cast<std::uint32_t>(sense.size()));
  const SenseData data = decodeSense(sense);
  const std::string good =
      "a completion status of 0x00 (GOOD) is no error: the firmware error "
      "code is 0, whatever the sense data say";
  if (request.json) {
    JsonObject object;
    addCodeMembers(&object, code);
    if (code == 0) object.text("status", hex(status, 2)).text("note", good);
    // Added raw because senseJson returns a finished object, which quoting would turn into a
    // string.
    object.raw("sense", senseJson(data, code));
    out.write(object.str() + "\n");
    return Problem();
  }
  std::string lines = describeCode(code, "\n");
  if (code == 0) lines += "    " + good + "\n    completion status 0x00: GOOD\n";
  out.write(lines + senseLines(data, code, "\n"));
  return Problem();
}

}  // namespace describe
