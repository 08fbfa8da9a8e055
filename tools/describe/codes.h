// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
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

// The number itself, without what a log line puts around it: "(0x45845e02)"
// and "0x45845e02)," give 0x45845e02.
std::string_view withoutPasteMarks(std::string_view text);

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

// The warning where the catalogue's text is the firmware's common result
// for the ASCQ while the ASC is a standard one; empty where there is none.
std::string commonResultWarning(StatusCode code);

// The meaning of an ASC/ASCQ pair: the standard's text, or for a vendor
// ASC (0x80 and above) "vendor specific", with a pointer to the firmware's
// text when firmwareText says a line above shows it.
std::string ascMeaning(std::uint8_t asc, std::uint8_t ascq, bool firmwareText);

// "    sense key 0x5: ILLEGAL REQUEST" and "    asc 0x24 ascq 0x00: ...",
// each ended by lineEnd.
std::string senseKeyLine(std::uint8_t key, std::string_view lineEnd);
std::string ascLine(std::uint8_t asc, std::uint8_t ascq, bool firmwareText,
                    std::string_view lineEnd);

// Lower-case hexadecimal with 0x and at least digits digits: 0x5e.
std::string hex(std::uint64_t value, int digits = 1);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_CODES_H
