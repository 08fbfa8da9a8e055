// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace testsupport {

namespace fs = std::filesystem;

// Test helpers that need no platform calls of their own: scratch directories, file and line
// reading, and the shared ends of running a child and capturing output. File text passes from
// readFile through splitLines and textLines to fileLines. StdoutCapture keeps its text in a file
// in its own TempDir, so the descriptor is restored before that file is read.
TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    fs::path candidate =
        fs::temp_directory_path() / ("errorlog-test-" + std::to_string(osProcessId()) + "-" +
                                     std::to_string(stamp) + "-" + std::to_string(counter++));
    std::error_code error;
    // False also means that the directory exists already; the next round tries a name with a new
    // counter value.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

std::string TempDir::file(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

// Binary mode keeps any CR; a file that cannot be opened reads as empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// A final "\n" opens no further line: "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines = splitLines(text);
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

std::vector<std::string> fileLines(const std::string& path) { return textLines(readFile(path)); }

int runChild(const std::vector<std::string>& args, const std::string& stdoutPath) {
  ChildProcess child(args, stdoutPath);
  return child.wait();
}

std::string StdoutCapture::text() {
  // Restoring flushes stdout into the file first.
  restore();
  return readFile(dir_.file("stdout.txt"));
}

StdoutCapture::~StdoutCapture() { restore(); }

}  // namespace testsupport
