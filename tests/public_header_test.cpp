// The version and the named constants of the public header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

namespace {

// The build passes the version that CMake's project() declares.
TEST(PublicHeader, VersionMacrosAreTheProjectVersion) {
  // The three numbers are joined with dots, so 1, 2 and 3 give "1.2.3". The comparison is of text,
  // so a project version with a suffix or a fourth part fails even when the numbers agree.
  const std::string header = std::to_string(ERRORLOG_VERSION_MAJOR) + "." +
                             std::to_string(ERRORLOG_VERSION_MINOR) + "." +
                             std::to_string(ERRORLOG_VERSION_PATCH);
  EXPECT_EQ(header, ERRORLOG_PROJECT_VERSION);
}

TEST(PublicHeader, NamedStatusCodesCarryTheirCatalogueTexts) {
  struct Case {
    StatusCode code;
    const char* text;
  };
  const Case cases[] = {
      {ERRORLOG_OK, "no error"},
      {ERRORLOG_OUT_OF_MEMORY, "out of memory"},
      {ERRORLOG_OPERATION_FAILED, "operation failed. Usually due to some system error"},
      {ERRORLOG_BUFFER_TOO_SMALL, "buffer is too small"},
      {ERRORLOG_NOT_IMPLEMENTED, "not implemented"},
      {ERRORLOG_PATH_TOO_LONG, "the file path is too long"},
      {ERRORLOG_INVALID_PARAMETER, "invalid parameter"},
  };
  for (const Case& c : cases) EXPECT_STREQ(getErrorDescription(c.code), c.text) << c.code;
}

// Each named level writes its own kind of message and those of the levels
// below it, nothing more.
TEST(PublicHeader, NamedLevelsWriteTheirKindsAndThoseBelow) {
  struct Case {
    std::uint8_t level;
    std::vector<std::string> texts;
  };
  // The texts stand in the order of the calls below, info before error before data, because whole
  // lists are compared.
  const Case cases[] = {
      {ERRORLOG_LEVEL_NONE, {}},
      {ERRORLOG_LEVEL_ERROR, {"ERR error - (0x0) no error"}},
      {ERRORLOG_LEVEL_INFO, {"info", "ERR error - (0x0) no error"}},
      {ERRORLOG_LEVEL_DATA, {"info", "ERR error - (0x0) no error", "data (DATA length 0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    testsupport::TempDir dir;
    const std::string path = dir.file("levels.log");
    ErrorHandlerConfig config = testsupport::makeConfig(c.level, false, &path);
    ErrorHandler* handle = nullptr;
    ASSERT_EQ(createErrorHandler(&handle, &config), ERRORLOG_OK);
    logInfoMsg(handle, "info");
    logErrMsg(handle, ERRORLOG_OK, "error");
    // A null buffer with length 0 is a valid data message here: it yields its heading alone, "data
    // (DATA length 0)", with no lines of bytes.
    logDataMsg(handle, nullptr, 0, "data");
    destroyErrorHandler(&handle);
    std::vector<std::string> texts = testsupport::messageTexts(testsupport::readFile(path));
    // This has to stop the test, because front() and erase(begin()) on an empty vector are
    // undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Error Log started");
    // The start line appears at every level tested, ERRORLOG_LEVEL_NONE included, so it is checked
    // and then dropped before the lists are compared.
    texts.erase(texts.begin());
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
