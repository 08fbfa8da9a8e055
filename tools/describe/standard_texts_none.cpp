// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "standard_texts.h"

namespace describe {

std::string standardAscText(std::uint8_t, std::uint8_t) { return std::string(); }

void forEachStandardText(
    const std::function<void(std::uint8_t, std::uint8_t, std::uint8_t, const std::string&)>&) {}

std::string standardTextsSource() { return std::string(); }

}  // namespace describe
