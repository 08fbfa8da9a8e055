// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The documentation's relative links must reach a file of the tree, and a
// link's #anchor a heading (or an explicit anchor) of the page it names:
// pages move and headings change, and a broken link is found here rather
// than by a reader. Links inside code (fenced, indented or inline) are not
// links and are not checked; links with a scheme (https:, mailto:) are left
// to their sites.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A page's prose lines, numbered from 1, with its code taken out: fenced
// and indented blocks become empty lines, inline code spans vanish.
std::vector<std::string> proseLines(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  std::string line;
  std::string fence;  // the open fence's marker, empty outside a fenced block
  bool previousBlankOrCode = true;
  static const std::regex fenceLine(R"re(^ {0,3}(`{3,}|~{3,}).*)re");
  static const std::regex codeSpan(R"re((`+)[^`]*?\1)re");
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch match;
    if (fence.empty() && std::regex_match(line, match, fenceLine)) {
      fence = match[1].str().substr(0, 3);
      lines.emplace_back();
      continue;
    }
    if (!fence.empty()) {
      if (line.find_first_not_of(' ') != std::string::npos &&
          line.compare(line.find_first_not_of(' '), 3, fence) == 0) {
        fence.clear();
        previousBlankOrCode = true;
      }
      lines.emplace_back();
      continue;
    }
    const bool blank = line.find_first_not_of(" \t") == std::string::npos;
    const bool indentedCode =
        !blank && previousBlankOrCode && (line.rfind("    ", 0) == 0 || line.rfind('\t', 0) == 0);
    previousBlankOrCode = blank || indentedCode;
    lines.push_back(indentedCode ? std::string() : std::regex_replace(line, codeSpan, ""));
  }
  return lines;
}

// The anchor a heading gets where the pages are read (GitHub's rule): the
// text in lower case, links reduced to their text, every character but
// letters, digits, spaces, '-' and '_' dropped, spaces made '-'. A repeated
// heading gets -1, -2, ... after it.
std::set<std::string> anchors(const std::vector<std::string>& lines) {
  static const std::regex heading(R"re(^ {0,3}#{1,6}[ \t]+(.*?)[ \t#]*$)re");
  static const std::regex linkInHeading(R"re(\[([^\]]*)\]\([^)]*\))re");
  static const std::regex explicitAnchor(R"re(<a\s+(?:id|name)="([^"]+)")re");
  std::set<std::string> found;
  std::map<std::string, int> seen;
  for (const std::string& line : lines) {
    for (std::sregex_iterator it(line.begin(), line.end(), explicitAnchor), end; it != end; ++it)
      found.insert((*it)[1].str());
    std::smatch match;
    if (!std::regex_match(line, match, heading)) continue;
    const std::string text = std::regex_replace(match[1].str(), linkInHeading, "$1");
    std::string slug;
    for (const unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_') {
        slug += static_cast<char>(std::tolower(c));
      } else if (c == ' ') {
        slug += '-';
      }
    }
    const int repeats = seen[slug]++;
    found.insert(repeats == 0 ? slug : slug + "-" + std::to_string(repeats));
  }
  return found;
}

// Every relative link of the page at path that reaches no file, or no
// anchor of its page, as "path:line: target".
std::vector<std::string> brokenLinks(const fs::path& path) {
  const std::vector<std::string> lines = proseLines(testsupport::readFile(path.string()));
  // [text](target "title"), ![alt](target) and [label]: target.
  static const std::regex inlineLink(R"re(\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\))re");
  static const std::regex referenceLink(R"re(^ {0,3}\[[^\]]+\]:\s*<?([^\s>]+)>?)re");
  static const std::regex scheme(R"re(^[A-Za-z][A-Za-z0-9+.-]*:)re");
  std::vector<std::string> broken;
  for (std::size_t number = 0; number < lines.size(); ++number) {
    const std::string& line = lines[number];
    std::vector<std::string> targets;
    for (std::sregex_iterator it(line.begin(), line.end(), inlineLink), end; it != end; ++it)
      targets.push_back((*it)[1].str());
    std::smatch reference;
    if (std::regex_search(line, reference, referenceLink)) targets.push_back(reference[1].str());
    for (const std::string& target : targets) {
      if (target.empty() || std::regex_search(target, scheme)) continue;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path reached = file.empty() ? path : path.parent_path() / file;
      bool ok = fs::exists(reached);
      if (ok && hash != std::string::npos && reached.extension() == ".md" &&
          fs::is_regular_file(reached)) {
        const std::set<std::string> known =
            anchors(proseLines(testsupport::readFile(reached.string())));
        ok = known.count(target.substr(hash + 1)) != 0;
      }
      if (!ok) broken.push_back(path.string() + ":" + std::to_string(number + 1) + ": " + target);
    }
  }
  return broken;
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + "\n";
  return text;
}

TEST(DocLinks, EveryRelativeLinkReachesItsTarget) {
  const fs::path source = ERRORLOG_SOURCE_DIR;
  std::vector<fs::path> pages = {source / "README.md", source / "CHANGELOG.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(source / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  ASSERT_GT(pages.size(), 2u) << "no page in " << (source / "docs");
  std::vector<std::string> broken;
  for (const fs::path& page : pages) {
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    for (const std::string& link : brokenLinks(page)) broken.push_back(link);
  }
  EXPECT_TRUE(broken.empty()) << "links that reach nothing:\n" << joined(broken);
}

// The checker itself, on pages written for it: what it must report and what
// it must leave alone.
TEST(DocLinks, CheckerReportsExactlyTheBrokenLinks) {
  const testsupport::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "docs");
  writeFile(root / "docs" / "other.md",
            "# Other page\n\n## The C++ layer\n\n## Twice\n\n## Twice\n\n"
            "<a id=\"kept\"></a>\n");
  writeFile(
      root / "page.md",
      "# Page\n"
      "[fine](docs/other.md) [fine](docs/other.md#the-c-layer) [fine](docs/other.md#twice-1)\n"
      "[fine](docs/other.md#kept) [fine](#page) [fine](docs) [web](https://example.org/x.md)\n"
      "[gone](docs/missing.md)\n"
      "[bad anchor](docs/other.md#the-c++-layer)\n"
      "[bad self](#nowhere) ![image](img/none.png)\n"
      "[ref]: docs/none.md\n"
      "`[in code](docs/missing.md)`\n"
      "```\n[fenced](docs/missing.md)\n```\n"
      "\n    [indented](docs/missing.md)\n");
  const std::vector<std::string> expected = {
      (root / "page.md").string() + ":4: docs/missing.md",
      (root / "page.md").string() + ":5: docs/other.md#the-c++-layer",
      (root / "page.md").string() + ":6: #nowhere",
      (root / "page.md").string() + ":6: img/none.png",
      (root / "page.md").string() + ":7: docs/none.md",
  };
  EXPECT_EQ(joined(brokenLinks(root / "page.md")), joined(expected));
}

}  // namespace
