// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The modes of errorlog-describe that describe: codes, and the sense data
// of --sense. Each writes to out and returns a problem with its input.
#ifndef ERRORLOG_DESCRIBE_MODES_H
#define ERRORLOG_DESCRIBE_MODES_H

#include "io.h"
#include "options.h"

namespace describe {

// Codes given as arguments are all read before any is described, so that
// a bad one leaves nothing half-described; codes from standard input are
// described as they come, in memory that does not grow with the input.
Problem describeCodes(const Request& request, Output& out);

// The firmware error code of --sense's status and bytes, and what the
// bytes say by the standard.
Problem describeSense(const Request& request, Output& out);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_MODES_H
