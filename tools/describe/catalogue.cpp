// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "catalogue.h"

#include <string>

#include "codes.h"
#include "standard_texts.h"
#include "status_tables.h"

namespace describe {
namespace {

// Searches the two errorlog tables and, on request, the sense keys and the standard texts, through
// one filter. listEntries hands each row's text and its finished output line to a local lambda,
// which writes the line when containsIgnoringCase finds the wanted string and notes that something
// matched. Case folding covers A to Z only, so other bytes have to match exactly.
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool containsIgnoringCase(std::string_view text, std::string_view wanted) {
  if (wanted.size() > text.size()) return false;
  // An empty wanted matches here at start 0, even in an empty text, as 0 + 0 <= 0 holds.
  for (std::size_t start = 0; start + wanted.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < wanted.size() && lowerCase(text[start + i]) == lowerCase(wanted[i])) ++i;
    if (i == wanted.size()) return true;
  }
  return false;
}

}  // namespace

bool listEntries(std::string_view wanted, bool standard, Output& out) {
  bool found = false;
  const auto entry = [&](std::string_view text, const std::string& line) {
    if (!containsIgnoringCase(text, wanted)) return;
    found = true;
    out.write(line);
  };
  for (const errorlog::StatusCodeEntry& e : errorlog::kStatusCodes) {
    entry(e.text, "status\t" + hex(e.code) + "\t" + e.text + "\n");
  }
  for (const errorlog::FirmwareMessageEntry& e : errorlog::kFirmwareMessages) {
    entry(e.text, "firmware\t" + hex(e.asc, 2) + "\t" + hex(e.ascq, 2) + "\t" + e.text + "\n");
  }
  if (!standard) return found;
  for (std::uint8_t key = 0; key < 16; ++key) {
    const std::string_view name = senseKeyName(key);
    entry(name, "sense-key\t" + hex(key) + "\t" + std::string(name) + "\n");
  }
  forEachStandardText([&](std::uint8_t asc, std::uint8_t first, std::uint8_t last,
                          const std::string& text) {
    // A single ASCQ prints as 0x05, a span from 0x10 to 0x1f as 0x10-0x1f.
    const std::string ascqs = first == last ? hex(first, 2) : hex(first, 2) + "-" + hex(last, 2);
    entry(text, "standard\t" + hex(asc, 2) + "\t" + ascqs + "\t" + text + "\n");
  });
  return found;
}

}  // namespace describe
