// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// What SCSI sense data say by SPC (and SBC, SSC, SAT for their
// descriptors), read from the bytes alone: the tool's own decoding, the same
// in every build, so that a build without libsgutils2 shows it too.
#ifndef ERRORLOG_DESCRIBE_SENSE_DATA_H
#define ERRORLOG_DESCRIBE_SENSE_DATA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace describe {

// One fact, as a text line shows it ("information: 0x1234") and as a JSON
// member names it ("information": "0x1234"). JSON gives a number bare, a
// flag as true or false, a text quoted. A fact without a label is for JSON
// only, one without a name for the text only: another fact says it there.
struct SenseFact {
  enum class Kind { kText, kNumber, kFlag };
  std::string name;   // JSON member name
  std::string label;  // text line label
  std::string text;   // as the text line shows it
  Kind kind = Kind::kText;
  std::uint64_t number = 0;  // of a number or a flag (0 or 1)
};

// A descriptor of descriptor-format sense data.
struct SenseDescriptor {
  std::uint8_t type = 0;
  std::string name;                 // "information", "vendor specific", ...
  std::vector<std::uint8_t> bytes;  // after its type and length bytes
  std::vector<SenseFact> facts;     // decoded fields; empty for an undecoded type
  std::string problem;              // "too short for its fields", ...
};

struct SenseData {
  // Why the bytes cannot be read as sense data (empty when they can):
  // "not sense data: ..." and the like; then only size and responseCode
  // are meaningful.
  std::string notSense;
  std::size_t size = 0;
  std::uint8_t responseCode = 0;  // byte 0 without the VALID bit
  bool valid = false;             // the VALID bit: the information field holds an address
  bool descriptorFormat = false;
  bool deferred = false;
  // The bytes that count: the additional length's, cut to those given.
  std::size_t usedLength = 0;
  // Key, ASC and ASCQ where this format places them; absent where the
  // bytes end first.
  std::optional<std::uint8_t> senseKey;
  std::optional<std::uint8_t> asc;
  std::optional<std::uint8_t> ascq;
  // Why ASC or ASCQ is absent: the bytes end, or the additional length
  // ends them, before them.
  std::string ascProblem;
  std::vector<SenseFact> facts;  // of fixed format, and overflow flags
  std::vector<SenseDescriptor> descriptors;
};

SenseData decodeSense(const std::vector<std::uint8_t>& bytes);

// Bytes as two lower-case hex digits each, separated by spaces.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_SENSE_DATA_H
