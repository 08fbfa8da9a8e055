#include <scsi/sg_lib.h>

#include "standard_texts.h"

namespace describe {

std::string standardAscText(std::uint8_t asc, std::uint8_t ascq) {
  // sg_lib's longest text is well below 200 characters; it cuts, never
  // overruns, a buffer too short.
  char text[256] = "";
  sg_get_asc_ascq_str(asc, ascq, static_cast<int>(sizeof text), text);
  std::string result(text);
  // Pairs of the list come as "Additional sense: <text>"; others with their
  // numbers ("ASC=04, ASCQ=50 (hex)"), which say as much as there is.
  constexpr char kListed[] = "Additional sense: ";
  if (result.compare(0, sizeof kListed - 1, kListed) == 0) result.erase(0, sizeof kListed - 1);
  return result;
}

std::string standardTextsSource() { return std::string("libsgutils2 ") + sg_lib_version(); }

}  // namespace describe
