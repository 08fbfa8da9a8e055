// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Log files as errorlog writes them (docs/log-format.md), and the host
// files of the collector (docs/collecting.md), annotated or summed up for
// whoever reads them.
#ifndef ERRORLOG_DESCRIBE_LOG_H
#define ERRORLOG_DESCRIBE_LOG_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "errorlog.h"
#include "io.h"
#include "log_scanner.h"

namespace describe {

// Copies the log in to out, each line unchanged, and after every error line
// with a status code whose text is not this build's, or with a firmware
// error code, writes what the code means, indented, with the line end of
// that line: after the message's last line, its continuation lines
// included. A data message of sense data gets their meaning after its last
// dump line: one that its writer logs right after such an error line is
// read with that line's code, any other is said to be unattached. A record
// of a host file is read as the log line it was made of. errorsOnly keeps
// only error messages, data messages with their dump lines, and the lines
// that continue a kept message. json writes instead one JSON object a line
// for each meaning, with the line's number and text (and a record's host,
// address, file and offset). Returns a problem naming the input when it
// cannot be read; output failures are out's.
Problem annotateLog(std::FILE* in, const std::string& inputName, bool errorsOnly, bool json,
                    Output& out);

// What failed in one or more logs or host files: each status code of an
// error line, and each system error, with how often, when first and last
// (the lines' own time stamps), and which writers logged it (names, and
// hosts of records).
class LogSummary {
 public:
  // Reads one input; a problem names it when it cannot be read.
  Problem add(std::FILE* in, const std::string& inputName, Output* out);
  // The most frequent first, one entry a block of lines or a JSON object.
  void write(bool json, Output& out) const;

 private:
  struct Entry {
    bool systemError = false;
    StatusCode code = 0;
    std::string syserr;  // the error number, as logged
    std::string text;    // the catalogue's, or the system text as logged
    unsigned long count = 0;
    unsigned long order = 0;  // when first seen, to keep ties in the input's order
    std::string first;        // time stamps, "MM/DD/YYYY HH:MM:SS"
    std::string last;
    std::map<std::string, unsigned long> writers;      // name, or name and host
    std::map<std::string, unsigned long> loggedTexts;  // error texts other than the catalogue's
  };
  void count(const LogMessage& message);
  std::map<std::string, Entry> entries_;
  unsigned long order_ = 0;
};

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_LOG_H
