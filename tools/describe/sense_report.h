// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Sense data as errorlog-describe shows them beside the firmware error code
// that the library forms of them: text lines, and the same facts as JSON.
#ifndef ERRORLOG_DESCRIBE_SENSE_REPORT_H
#define ERRORLOG_DESCRIBE_SENSE_REPORT_H

#include <string>
#include <string_view>

#include "errorlog.h"
#include "sense_data.h"

namespace describe {

// Where the code's sense key, ASC and ASCQ are not what the sense data say
// by the standard, why; empty where they agree.
std::string libraryDifference(const SenseData& sense, StatusCode code);

// The lines after the code's own: the format, what the code reads
// differently, the standard key and pair where the code does not carry
// them (a code of 0, or a difference), and every field and descriptor;
// each line indented by four spaces and ended by lineEnd. Nothing for no
// bytes.
std::string senseLines(const SenseData& sense, StatusCode code, std::string_view lineEnd);

// The JSON object of the same ("{...}").
std::string senseJson(const SenseData& sense, StatusCode code);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_SENSE_REPORT_H
