// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The tables errorlog-describe lists and searches: the library's
// catalogue, and the standard's sense keys and ASC/ASCQ texts.
#ifndef ERRORLOG_DESCRIBE_CATALOGUE_H
#define ERRORLOG_DESCRIBE_CATALOGUE_H

#include <string_view>

#include "io.h"

namespace describe {

// The entries whose text contains wanted in any case (every entry when it
// is empty), one a line, tab-separated, the table's name first: "status"
// and "firmware" for the catalogue's two tables and, when standard is set,
// "sense-key" and "standard" (the ASC/ASCQ texts of this build). False
// when none was found.
bool listEntries(std::string_view wanted, bool standard, Output& out);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_CATALOGUE_H
