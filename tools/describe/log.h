// Log files as errorlog writes them (docs/log-format.md), annotated for
// whoever reads them.
#ifndef ERRORLOG_DESCRIBE_LOG_H
#define ERRORLOG_DESCRIBE_LOG_H

#include <cstdio>
#include <string>
#include <string_view>

#include "errorlog.h"
#include "io.h"

namespace describe {

// A message line: "MM/DD/YYYY HH:MM:SS [name:pid:tid] text", its trailing
// CRs already taken off.
struct MessageLine {
  bool error;               // "ERR " began the text (an error or system error line)
  std::string_view text;    // after "ERR " for an error line
  std::string_view writer;  // "name:pid:tid", the bracket's content
};
bool parseMessageLine(std::string_view line, MessageLine* message);

// A dump line: "oooo-eeee: xx xx ...".
bool isDumpLine(std::string_view line);

// The header line of a data message: its text ends in " (DATA length <n>)";
// *length (when given) receives n, or the largest size_t when n is larger.
bool isDataHeader(std::string_view text, std::size_t* length = nullptr);

// The code of an error line's text, "<message> - (0x<code>) <description>",
// where the description is the catalogue's text for that code.
bool codeOfErrorText(std::string_view text, StatusCode* code);

// Copies the log in to out, each line unchanged, and after every error line
// that carries a firmware error code writes its meaning, indented, with the
// line end of that line. A data message of sense data that the same writer
// logs right after such a line gets their meaning after its last dump
// line. errorsOnly keeps only error lines, data messages with their dump
// lines, and the lines that continue a kept message. json writes instead
// one JSON object a line for each meaning, with the line's number and
// text. Returns a problem naming the input when it cannot be read; output
// failures are out's.
Problem annotateLog(std::FILE* in, const std::string& inputName, bool errorsOnly, bool json,
                    Output& out);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_LOG_H
