// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Writes the standard ASC/ASCQ texts of libsgutils2 as a table for a build
// that has not the library (the Windows one), built and run on the build
// machine:
//   standard_texts_generate <table.inc> <answers.txt>
// table.inc: what standard_texts_table.cpp includes: the answer to every
// pair of a standard ASC, the list for --search, and the library's version.
// answers.txt: the meaning line of every such pair as the tool writes it
// with libsgutils2 itself, which the tool built with the table must write
// too (tests/describe_standard_texts.cmake).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "standard_texts.h"

namespace {

// A C++ string literal of text: printable ASCII as it is, everything else
// as an octal escape, so that the table reads the same in any compiler.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (const char character : text) {
    const auto c = static_cast<unsigned char>(character);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += character;
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += character;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: standard_texts_generate TABLE.inc ANSWERS.txt\n");
    return 2;
  }
  std::FILE* const table = std::fopen(argv[1], "w");
  std::FILE* const answers = std::fopen(argv[2], "w");
  if (table == nullptr || answers == nullptr) {
    std::perror("standard_texts_generate");
    return 1;
  }
  constexpr int kStandardAscs = 0x80;
  std::vector<std::string> texts;
  std::map<std::string, std::size_t> numbers;
  std::vector<std::size_t> answer;
  for (int asc = 0; asc < kStandardAscs; ++asc) {
    for (int ascq = 0; ascq <= 0xFF; ++ascq) {
      const std::string text = describe::standardAscText(static_cast<std::uint8_t>(asc),
                                                         static_cast<std::uint8_t>(ascq));
      const auto found = numbers.emplace(text, texts.size());
      if (found.second) texts.push_back(text);
      answer.push_back(found.first->second);
      std::fprintf(answers, "    asc 0x%02x ascq 0x%02x: %s\n", asc, ascq, text.c_str());
    }
  }
  std::fprintf(table, "// Made by standard_texts_generate from %s: do not edit.\n",
               describe::standardTextsSource().c_str());
  std::fprintf(table, "constexpr char kSource[] = %s;\n",
               literal(describe::standardTextsSource()).c_str());
  std::fprintf(table, "constexpr const char* kTexts[] = {\n");
  for (const std::string& text : texts) std::fprintf(table, "    %s,\n", literal(text).c_str());
  std::fprintf(table, "};\n");
  std::fprintf(table, "constexpr std::uint16_t kAnswers[%d][256] = {\n", kStandardAscs);
  for (int asc = 0; asc < kStandardAscs; ++asc) {
    std::fprintf(table, "    {");
    for (int ascq = 0; ascq <= 0xFF; ++ascq) {
      std::fprintf(table, "%s%zu", ascq == 0 ? "" : ",",
                   answer[static_cast<std::size_t>(asc * 256 + ascq)]);
    }
    std::fprintf(table, "},\n");
  }
  std::fprintf(table, "};\n");
  std::fprintf(table, "constexpr ListedText kListed[] = {\n");
  describe::forEachStandardText(
      [table](std::uint8_t asc, std::uint8_t first, std::uint8_t last, const std::string& text) {
        std::fprintf(table, "    {0x%02x, 0x%02x, 0x%02x, %s},\n", asc, first, last,
                     literal(text).c_str());
      });
  std::fprintf(table, "};\n");
  const bool written = std::fclose(table) == 0 && std::fclose(answers) == 0;
  if (!written || texts.size() > 0xFFFF) {
    std::fprintf(stderr, "standard_texts_generate: cannot write the table\n");
    return 1;
  }
  return 0;
}
