// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The standard texts of ASC/ASCQ pairs from a table that
// standard_texts_generate made at build time of the build machine's
// libsgutils2, for a build that cannot link the library (Windows): the
// same answers as standard_texts_sgutils.cpp gives on that machine.
#include <cstdint>

#include "standard_texts.h"

namespace describe {
namespace {

struct ListedText {
  std::uint8_t asc;
  std::uint8_t firstAscq;
  std::uint8_t lastAscq;
  const char* text;
};

#include "standard_texts_table.inc"

}  // namespace

std::string standardAscText(std::uint8_t asc, std::uint8_t ascq) {
  // The table holds the standard ASCs, below 0x80; the caller describes
  // the vendor's.
  if (asc >= sizeof kAnswers / sizeof kAnswers[0]) return std::string();
  return kTexts[kAnswers[asc][ascq]];
}

void forEachStandardText(
    const std::function<void(std::uint8_t, std::uint8_t, std::uint8_t, const std::string&)>& take) {
  for (const ListedText& listed : kListed)
    take(listed.asc, listed.firstAscq, listed.lastAscq, listed.text);
}

std::string standardTextsSource() {
  return std::string(kSource) + " (a table made of it at build time)";
}

}  // namespace describe
