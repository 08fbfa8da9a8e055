#include "standard_texts.h"

namespace describe {

std::string standardAscText(std::uint8_t, std::uint8_t) { return std::string(); }

std::string standardTextsSource() { return std::string(); }

}  // namespace describe
