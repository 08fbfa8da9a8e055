// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The version and the named constants of the public header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

namespace {

// ERRORLOG_VERSION_NUMBER serves in #if.
#if !defined(ERRORLOG_VERSION_NUMBER) || ERRORLOG_VERSION_NUMBER < 1000000
#error "ERRORLOG_VERSION_NUMBER is missing or not usable in #if"
#endif

// The build passes the version that CMake's project() declares.
TEST(PublicHeader, VersionMacrosAreTheProjectVersion) {
  const std::string header = std::to_string(ERRORLOG_VERSION_MAJOR) + "." +
                             std::to_string(ERRORLOG_VERSION_MINOR) + "." +
                             std::to_string(ERRORLOG_VERSION_PATCH);
  EXPECT_EQ(header, ERRORLOG_PROJECT_VERSION);
  const long number = ERRORLOG_VERSION_NUMBER;
  EXPECT_EQ(std::to_string(number / 1000000) + "." + std::to_string(number / 1000 % 1000) + "." +
                std::to_string(number % 1000),
            ERRORLOG_PROJECT_VERSION);
}

// The named bits against what the functions do with them.
TEST(PublicHeader, NamedBitsAreThoseTheFunctionsTest) {
  struct Case {
    StatusCode code;
    bool firmware;  // isVESKErrorCode
  };
  const Case cases[] = {
      {ERRORLOG_FIRMWARE_BIT, true},
      {ERRORLOG_FIRMWARE_BIT | 0x0FFFFFFFu, true},
      {ERRORLOG_FIRMWARE_BIT | ERRORLOG_PENDING_BIT, false},
      {ERRORLOG_FIRMWARE_BIT | 0x10000000u, false},
      {0x0FFFFFFFu, false},
      {ERRORLOG_PENDING_BIT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(isVESKErrorCode(c.code) == 1, c.firmware);
    EXPECT_EQ((c.code & ERRORLOG_FIRMWARE_MASK) == ERRORLOG_FIRMWARE_BIT, c.firmware);
    char buffer[ERRORLOG_VESK_DESCRIPTION_SIZE];
    EXPECT_EQ(getVESKErrorDescription(c.code, buffer, sizeof buffer),
              (c.code & ERRORLOG_FIRMWARE_BIT) != 0 ? ERRORLOG_OK : ERRORLOG_INVALID_PARAMETER);
  }
  EXPECT_EQ(formVESKErrorCode(0x02, nullptr, 0) & ERRORLOG_FIRMWARE_MASK, ERRORLOG_FIRMWARE_BIT);
  EXPECT_STREQ(getErrorDescription(ERRORLOG_PENDING_BIT | 0x0402u), "request is pending");
}

// ERRORLOG_VESK_DESCRIPTION_SIZE is exactly what the text takes.
TEST(PublicHeader, DescriptionSizeIsTheTextAndItsNul) {
  char buffer[ERRORLOG_VESK_DESCRIPTION_SIZE + 1];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(getVESKErrorDescription(0x45845e02, buffer, ERRORLOG_VESK_DESCRIPTION_SIZE - 1),
            ERRORLOG_BUFFER_TOO_SMALL);
  ASSERT_EQ(getVESKErrorDescription(0x45845e02, buffer, ERRORLOG_VESK_DESCRIPTION_SIZE),
            ERRORLOG_OK);
  EXPECT_EQ(std::strlen(buffer) + 1, std::size_t{ERRORLOG_VESK_DESCRIPTION_SIZE});
  EXPECT_EQ(buffer[ERRORLOG_VESK_DESCRIPTION_SIZE], '#');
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
