// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The version information that Windows shows for errorlog.dll and
// errorlog-describe.exe (the file's properties, installers comparing
// versions), read back as Windows reads it, against the project's version
// and LICENSE's copyright line.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The project's version as four numbers, a missing one counting as 0.
std::string fourPartVersion(const std::string& version) {
  unsigned parts[4] = {0, 0, 0, 0};
  std::istringstream text(version);
  for (unsigned& part : parts) {
    if (!(text >> part)) break;
    if (text.peek() == '.') text.get();
  }
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

std::string fourPartVersion(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// The folder of this test program, where the DLL and the tool lie too.
std::string programFolder() {
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// A file's version resource, as GetFileVersionInfoA hands it over.
class VersionInfo {
 public:
  explicit VersionInfo(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!::GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) data_.clear();
  }

  bool present() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* fixed() const {
    void* value = nullptr;
    UINT size = 0;
    if (!::VerQueryValueA(data_.data(), "\\", &value, &size) || size < sizeof(VS_FIXEDFILEINFO)) {
      return nullptr;
    }
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // The language and code page of the first translation, as the key of its
  // string table ("040904b0"); empty when there is none.
  std::string firstTranslation() const {
    void* value = nullptr;
    UINT size = 0;
    if (!::VerQueryValueA(data_.data(), "\\VarFileInfo\\Translation", &value, &size) ||
        size < 2 * sizeof(WORD)) {
      return "";
    }
    const WORD* pair = static_cast<const WORD*>(value);
    char key[9];
    std::snprintf(key, sizeof key, "%04x%04x", pair[0], pair[1]);
    return key;
  }

  // A text of the string table of translation; "<missing>" when absent.
  std::string text(const std::string& translation, const std::string& name) const {
    const std::string path = "\\StringFileInfo\\" + translation + "\\" + name;
    void* value = nullptr;
    UINT size = 0;
    if (!::VerQueryValueA(data_.data(), path.c_str(), &value, &size)) return "<missing>";
    const char* chars = static_cast<const char*>(value);
    std::string result(chars, size);
    // The size may count the terminating NUL.
    while (!result.empty() && result.back() == '\0') result.pop_back();
    return result;
  }

 private:
  std::vector<char> data_;
};

// Checks the version resource of the file beside this program.
void expectProjectVersion(const char* file, DWORD fileType) {
  const std::string version = ERRORLOG_PROJECT_VERSION;
  const VersionInfo info(programFolder() + file);
  ASSERT_TRUE(info.present()) << "no version resource, error " << ::GetLastError();

  const VS_FIXEDFILEINFO* fixed = info.fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fourPartVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS),
            fourPartVersion(version));
  EXPECT_EQ(fourPartVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS),
            fourPartVersion(version));
  EXPECT_EQ(fixed->dwFileType, fileType);
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";

  // U.S. English texts, in Unicode.
  const std::string translation = info.firstTranslation();
  EXPECT_EQ(translation, "040904b0");
  EXPECT_EQ(info.text(translation, "FileVersion"), version);
  EXPECT_EQ(info.text(translation, "ProductVersion"), version);
  EXPECT_EQ(info.text(translation, "ProductName"), "errorlog");
  EXPECT_EQ(info.text(translation, "CompanyName"), ERRORLOG_COMPANY);
  EXPECT_EQ(info.text(translation, "LegalCopyright"), ERRORLOG_LEGAL_COPYRIGHT);
  EXPECT_EQ(info.text(translation, "OriginalFilename"), file);
  const std::string description = info.text(translation, "FileDescription");
  EXPECT_NE(description, "<missing>");
  EXPECT_FALSE(description.empty());
}

}  // namespace

TEST(WindowsVersionInfo, TheDllCarriesTheProjectVersion) {
  expectProjectVersion("errorlog.dll", VFT_DLL);
}

TEST(WindowsVersionInfo, TheToolCarriesTheProjectVersion) {
  if (!ERRORLOG_TOOLS_BUILT)
    GTEST_SKIP() << "errorlog-describe is not built (ERRORLOG_BUILD_TOOLS)";
  expectProjectVersion("errorlog-describe.exe", VFT_APP);
}
