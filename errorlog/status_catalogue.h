// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The catalogue of status codes and firmware messages.
#ifndef ERRORLOG_STATUS_CATALOGUE_H
#define ERRORLOG_STATUS_CATALOGUE_H

#include "errorlog.h"
#include "status_codes.h"
#include "status_tables.h"

namespace errorlog {

// The firmware message for the ASC and ASCQ of a firmware error code, or
// null when the table has none. Common results (ASCQ 0x4F or less) are
// found by the ASCQ alone, whatever the ASC. Reads only bits 8 to 23.
const char* lookupFirmwareMessage(StatusCode code) noexcept;

}  // namespace errorlog

#endif  // ERRORLOG_STATUS_CATALOGUE_H
