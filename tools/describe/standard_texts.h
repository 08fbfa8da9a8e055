// The standard texts of ASC/ASCQ pairs: SPC's list as libsgutils2 keeps it
// (standard_texts_sgutils.cpp), or no list at all in a build without the
// library (standard_texts_none.cpp), as the Windows build is.
#ifndef ERRORLOG_DESCRIBE_STANDARD_TEXTS_H
#define ERRORLOG_DESCRIBE_STANDARD_TEXTS_H

#include <cstdint>
#include <string>

namespace describe {

// The standard text of the pair ("Unrecovered read error"); empty when this
// build has no list.
std::string standardAscText(std::uint8_t asc, std::uint8_t ascq);

// Where the texts come from, for --version ("libsgutils2 2.79 20210304");
// empty when this build has no list.
std::string standardTextsSource();

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_STANDARD_TEXTS_H
