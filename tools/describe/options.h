// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The command line of errorlog-describe.
#ifndef ERRORLOG_DESCRIBE_OPTIONS_H
#define ERRORLOG_DESCRIBE_OPTIONS_H

#include <string>
#include <vector>

#include "io.h"

namespace describe {

enum class Mode { kCodes, kSense, kLog, kSummary, kList, kSearch, kVersion, kHelp };

struct Request {
  Mode mode = Mode::kCodes;
  std::vector<std::string> operands;  // codes, or sense bytes
  std::string status;                 // of --sense
  std::string senseFile;              // of --sense: --file
  std::string binaryFile;             // of --sense: --binary
  std::string file;                   // of --log
  std::vector<std::string> files;     // of --summary
  bool errorsOnly = false;
  bool json = false;
  std::string text;  // of --search
};

// Reads the arguments after the program's name; a problem is a usage
// problem, told with the hint to try --help.
Problem parseArguments(std::vector<std::string> args, Request* request);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_OPTIONS_H
