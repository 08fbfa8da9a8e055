// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include <scsi/sg_lib.h>
#include <scsi/sg_lib_data.h>

#include "standard_texts.h"

namespace describe {
namespace {

// The text of the pair the ASC's family goes by: its ASCQ 0x00 where the
// table has one, else its first listed pair; empty for an ASC the table
// does not know.
std::string familyText(std::uint8_t asc) {
  const char* first = nullptr;
  for (const sg_lib_asc_ascq_t* entry = sg_lib_asc_ascq; entry->text != nullptr; ++entry) {
    if (entry->asc != asc) continue;
    if (entry->ascq == 0) return entry->text;
    if (first == nullptr) first = entry->text;
  }
  return first != nullptr ? first : std::string();
}

}  // namespace

std::string standardAscText(std::uint8_t asc, std::uint8_t ascq) {
  // sg_lib's longest text is well below 200 characters; it cuts, never
  // overruns, a buffer too short.
  char text[256] = "";
  sg_get_asc_ascq_str(asc, ascq, static_cast<int>(sizeof text), text);
  std::string result(text);
  // Pairs of the list come as "Additional sense: <text>"; others with their
  // numbers only ("ASC=24, ASCQ=5e (hex)"), which tell a reader nothing.
  constexpr char kListed[] = "Additional sense: ";
  if (result.compare(0, sizeof kListed - 1, kListed) == 0)
    return result.erase(0, sizeof kListed - 1);
  // SPC-4 leaves every ASCQ from 0x80 on to the vendor, whatever the ASC.
  const std::string vendor = ascq >= 0x80 ? "a vendor-specific qualifier, " : "";
  const std::string family = familyText(asc);
  if (family.empty()) return vendor + "not in the standard's table";
  return vendor + "not in the standard's table; its asc is the family of \"" + family + "\"";
}

void forEachStandardText(
    const std::function<void(std::uint8_t, std::uint8_t, std::uint8_t, const std::string&)>& take) {
  for (const sg_lib_asc_ascq_t* entry = sg_lib_asc_ascq; entry->text != nullptr; ++entry) {
    take(entry->asc, entry->ascq, entry->ascq, entry->text);
  }
  // A range's text holds a conversion for its ASCQ ("[0x%x]").
  for (const sg_lib_asc_ascq_range_t* range = sg_lib_asc_ascq_range; range->text != nullptr;
       ++range) {
    std::string text = range->text;
    for (const char* conversion : {"0x%x", "%x", "%d"}) {
      const std::size_t at = text.find(conversion);
      if (at != std::string::npos) {
        text.replace(at, std::char_traits<char>::length(conversion), "<ascq>");
        break;
      }
    }
    take(range->asc, range->ascq_min, range->ascq_max, text);
  }
}

std::string standardTextsSource() { return std::string("libsgutils2 ") + sg_lib_version(); }

}  // namespace describe
