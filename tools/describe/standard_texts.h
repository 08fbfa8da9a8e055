// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The standard texts of ASC/ASCQ pairs: SPC's list as libsgutils2 keeps it
// (standard_texts_sgutils.cpp), or no list at all in a build without the
// library (standard_texts_none.cpp), as the Windows build is.
#ifndef ERRORLOG_DESCRIBE_STANDARD_TEXTS_H
#define ERRORLOG_DESCRIBE_STANDARD_TEXTS_H

#include <cstdint>
#include <functional>
#include <string>

namespace describe {

// The standard text of the pair ("Unrecovered read error"); for a pair the
// list lacks, "not in the standard's table" and the family of its ASC where
// the list has other pairs of it; empty when this build has no list.
std::string standardAscText(std::uint8_t asc, std::uint8_t ascq);

// Every text of the list in its order, with its ASC and the first and last
// ASCQ it stands for (a range's text shows "<ascq>" where the ASCQ goes);
// nothing when this build has no list.
void forEachStandardText(
    const std::function<void(std::uint8_t asc, std::uint8_t firstAscq, std::uint8_t lastAscq,
                             const std::string& text)>& take);

// Where the texts come from, for --version ("libsgutils2 2.79 20210304");
// empty when this build has no list.
std::string standardTextsSource();

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_STANDARD_TEXTS_H
