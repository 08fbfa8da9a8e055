// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// What errorlog-describe reads from outside, from arbitrary bytes: codes
// (arguments and lines of standard input), pasted sense data and their
// decoding, and log files.
// The first byte chooses the reader and its flags; the rest is the input:
// byte % 4 is codes, sense lines, sense bytes or a log; for a log, 0x10 is
// --errors, 0x20 --json and 0x40 --summary.
//
// Besides crashes and undefined behaviour it checks what must hold for any
// input: a code read back from the hexadecimal the tool writes is the same
// code; sense data never exceed the parser's limit; a log copied without
// --errors keeps every input byte, in order, annotations only added; a
// summary as JSON is one object a line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "describe/codes.h"
#include "describe/io.h"
#include "describe/json.h"
#include "describe/log.h"
#include "describe/sense.h"
#include "describe/sense_data.h"
#include "describe/sense_report.h"
#include "errorlog.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Calls addLine for every '\n'-ended piece of input and the rest after it.
template <typename AddLine>
void forEachLine(std::string_view input, AddLine addLine) {
  for (;;) {
    const std::size_t newline = input.find('\n');
    addLine(input.substr(0, newline));
    if (newline == std::string_view::npos) return;
    input.remove_prefix(newline + 1);
  }
}

void readCodes(std::string_view input) {
  forEachLine(input, [](std::string_view line) {
    StatusCode code = 0;
    const describe::Problem problem = describe::parseCode(line, &code);
    // A message shows the input escaped: a NUL or a control character in
    // it could cut the message or move a terminal's cursor.
    for (const char c : problem) require(c != '\0' && c != '\n' && c != '\x1b');
    if (problem.empty()) {
      const std::string text = describe::describeCode(code, "\n");
      StatusCode again = 0;
      require(describe::parseCode(text.substr(0, text.find(' ')), &again).empty() && again == code);
    }
    std::uint8_t status = 0;
    (void)describe::parseStatusByte(line, &status);
  });
}

void describeSenseBytes(const std::vector<std::uint8_t>& bytes, StatusCode code);

void readSense(std::string_view input, bool fromArguments) {
  describe::SenseParser parser;
  bool refused = false;
  forEachLine(input, [&](std::string_view line) {
    if (!refused) refused = !parser.addLine(line, fromArguments).empty();
  });
  if (!refused) (void)parser.finish();
  const auto& bytes = parser.bytes();
  require(bytes.size() <= describe::SenseParser::kMaxBytes);
  const StatusCode code = formVESKErrorCode(2, bytes.empty() ? nullptr : bytes.data(),
                                            static_cast<std::uint32_t>(bytes.size()));
  describeSenseBytes(bytes, code);
}

// Any bytes decoded as sense data: every descriptor stays within them, and
// the JSON written of them is a single object.
void describeSenseBytes(const std::vector<std::uint8_t>& bytes, StatusCode code) {
  const describe::SenseData sense = describe::decodeSense(bytes);
  require(sense.usedLength <= bytes.size());
  std::size_t held = 0;
  for (const describe::SenseDescriptor& d : sense.descriptors) held += 2 + d.bytes.size();
  require(held <= bytes.size());
  (void)describe::senseLines(sense, code, "\n");
  const std::string json = describe::senseJson(sense, code);
  require(json.size() >= 2 && json.front() == '{' && json.back() == '}' &&
          json.find('\n') == std::string::npos);
}

// True when every byte of input comes in order in output (a subsequence).
bool keptInOrder(std::string_view input, std::string_view output) {
  std::size_t at = 0;
  for (char c : output) {
    if (at < input.size() && input[at] == c) ++at;
  }
  return at == input.size();
}

void annotate(std::string_view input, bool errorsOnly, bool json) {
  std::string copy(input);
  std::FILE* in = fmemopen(copy.data(), copy.size(), "rb");
  if (in == nullptr) return;  // an empty input: fmemopen refuses size 0
  char* written = nullptr;
  std::size_t writtenSize = 0;
  std::FILE* out = open_memstream(&written, &writtenSize);
  require(out != nullptr);
  {
    describe::Output output(out, "memory");
    (void)describe::annotateLog(in, "input", errorsOnly, json, output);
    require(output.finish());
  }
  std::fclose(in);
  std::fclose(out);
  if (!errorsOnly && !json) require(keptInOrder(input, std::string_view(written, writtenSize)));
  std::free(written);
}

void summarize(std::string_view input, bool json) {
  std::string copy(input);
  std::FILE* in = fmemopen(copy.data(), copy.size(), "rb");
  if (in == nullptr) return;
  char* written = nullptr;
  std::size_t writtenSize = 0;
  std::FILE* out = open_memstream(&written, &writtenSize);
  require(out != nullptr);
  {
    describe::Output output(out, "memory");
    describe::LogSummary summary;
    (void)summary.add(in, "input", nullptr);
    summary.write(json, output);
    require(output.finish());
  }
  std::fclose(in);
  std::fclose(out);
  if (json) {
    forEachLine(std::string_view(written, writtenSize), [](std::string_view line) {
      require(line.empty() || (line.front() == '{' && line.back() == '}'));
    });
  }
  std::free(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (choice % 4) {
    case 0: readCodes(input); break;
    case 1: readSense(input, (choice & 0x10) != 0); break;
    case 2:
      describeSenseBytes(std::vector<std::uint8_t>(data + 1, data + size),
                         formVESKErrorCode(choice, data + 1, static_cast<std::uint32_t>(size - 1)));
      break;
    default:
      if ((choice & 0x40) != 0) {
        summarize(input, (choice & 0x20) != 0);
      } else {
        annotate(input, (choice & 0x10) != 0, (choice & 0x20) != 0);
      }
      break;
  }
  return 0;
}
