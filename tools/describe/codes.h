// Status codes as errorlog-describe reads and describes them.
#ifndef ERRORLOG_DESCRIBE_CODES_H
#define ERRORLOG_DESCRIBE_CODES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "errorlog.h"
#include "io.h"

namespace describe {

// A status code as a log line or a document writes it: hexadecimal with 0x
// (0x45845e02) or decimal (1166302722), also as pasted from a log line with
// its parentheses and a trailing comma ("(0x45845e02)", "0x107,"). A number
// with a leading zero and no 0x is refused unless it reads the same in both
// bases: 0402 could be 0x402 or 402.
Problem parseCode(std::string_view text, StatusCode* code);

// A completion status byte, read as a code is, at most 0xff.
Problem parseStatusByte(std::string_view text, std::uint8_t* status);

// The name SAM gives a completion status byte ("CHECK CONDITION"), or
// "reserved".
std::string_view statusByteName(std::uint8_t status);

// The name SPC gives a sense key ("ILLEGAL REQUEST"); key holds four bits.
std::string_view senseKeyName(std::uint8_t key);

// What errorlog-describe says about a code, every line ended by lineEnd:
// "0x45845e02 invalid RAID level", and for a firmware error code the
// indented lines of firmwareMeaning.
std::string describeCode(StatusCode code, std::string_view lineEnd);

// The standard meaning of a firmware error code's four fields, indented by
// four spaces: status and sense key names, the standard text of ASC and
// ASCQ for a standard ASC, and a warning where the catalogue's text is the
// firmware's common result for the ASCQ while the ASC is a standard one.
std::string firmwareMeaning(StatusCode code, std::string_view lineEnd);

// Lower-case hexadecimal with 0x and at least digits digits: 0x5e.
std::string hex(std::uint64_t value, int digits = 1);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_CODES_H
