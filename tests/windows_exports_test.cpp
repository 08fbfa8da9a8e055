// A caller that binds every function of errorlog.dll at run time by its
// plain name, as programs in other languages do: this test does not link the
// import library, so a mangled or decorated export name fails here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

namespace {

// The library's functions, bound by name. The types come from the header,
// so a binding with the wrong parameters or calling convention does not
// compile.
struct Exports {
  decltype(&::createErrorHandler) createErrorHandler = nullptr;
  decltype(&::destroyErrorHandler) destroyErrorHandler = nullptr;
  decltype(&::modifyErrorHandler) modifyErrorHandler = nullptr;
  decltype(&::logInfoMsg) logInfoMsg = nullptr;
  decltype(&::logErrMsg) logErrMsg = nullptr;
  decltype(&::logSysErrMsg) logSysErrMsg = nullptr;
  decltype(&::logDataMsg) logDataMsg = nullptr;
  decltype(&::getErrorDescription) getErrorDescription = nullptr;
  decltype(&::formVESKErrorCode) formVESKErrorCode = nullptr;
  decltype(&::isVESKErrorCode) isVESKErrorCode = nullptr;
  decltype(&::getVESKErrorAsc) getVESKErrorAsc = nullptr;
  decltype(&::getVESKErrorAscq) getVESKErrorAscq = nullptr;
  decltype(&::getVESKErrorSenseKey) getVESKErrorSenseKey = nullptr;
  decltype(&::getVESKErrorStatus) getVESKErrorStatus = nullptr;
  decltype(&::getVESKErrorDescription) getVESKErrorDescription = nullptr;
};

class DynamicCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = ::LoadLibraryA("errorlog.dll");
    ASSERT_NE(library_, nullptr) << "LoadLibraryA failed: " << ::GetLastError();
    bool all = true;
    bind(exports_.createErrorHandler, "createErrorHandler", all);
    bind(exports_.destroyErrorHandler, "destroyErrorHandler", all);
    bind(exports_.modifyErrorHandler, "modifyErrorHandler", all);
    bind(exports_.logInfoMsg, "logInfoMsg", all);
    bind(exports_.logErrMsg, "logErrMsg", all);
    bind(exports_.logSysErrMsg, "logSysErrMsg", all);
    bind(exports_.logDataMsg, "logDataMsg", all);
    bind(exports_.getErrorDescription, "getErrorDescription", all);
    bind(exports_.formVESKErrorCode, "formVESKErrorCode", all);
    bind(exports_.isVESKErrorCode, "isVESKErrorCode", all);
    bind(exports_.getVESKErrorAsc, "getVESKErrorAsc", all);
    bind(exports_.getVESKErrorAscq, "getVESKErrorAscq", all);
    bind(exports_.getVESKErrorSenseKey, "getVESKErrorSenseKey", all);
    bind(exports_.getVESKErrorStatus, "getVESKErrorStatus", all);
    bind(exports_.getVESKErrorDescription, "getVESKErrorDescription", all);
    ASSERT_TRUE(all) << "not every function is exported by its plain name";
  }

  void TearDown() override {
    if (library_ != nullptr) ::FreeLibrary(library_);
  }

  template <class Function>
  void bind(Function& function, const char* name, bool& all) {
    const FARPROC address = ::GetProcAddress(library_, name);
    EXPECT_NE(address, nullptr) << name;
    if (address == nullptr) {
      all = false;
      return;
    }
    // The documented way to turn a FARPROC into the function's own type.
    static_assert(sizeof function == sizeof address, "function pointer size");
    std::memcpy(&function, &address, sizeof function);
  }

  HMODULE library_ = nullptr;
  Exports exports_;
};

}  // namespace

TEST_F(DynamicCaller, TheInternalOperationsAreNotExported) {
  for (const char* name : {"assembleLogLine", "emitLogLine", "appendToFile", "DllMain"}) {
    EXPECT_EQ(::GetProcAddress(library_, name), nullptr) << name;
  }
}

TEST_F(DynamicCaller, LogsThroughTheBoundFunctions) {
  testsupport::TempDir dir;
  const std::string path = dir.file("bound.log");
  ErrorHandlerConfig config = testsupport::makeConfig(3, true, &path, "BOUND");
  ErrorHandler* handle = nullptr;
  const std::uint8_t data[3] = {0x01, 0xAB, 0xFF};
  const std::string console = testsupport::captureConsole([&] {
    ASSERT_EQ(exports_.createErrorHandler(&handle, &config), 0u);
    EXPECT_EQ(exports_.logInfoMsg(handle, "%s %d %c", "info", -5, 'z'), 0u);
    EXPECT_EQ(exports_.logErrMsg(handle, 0x4020, "err %u", 7u), 0u);
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(exports_.logSysErrMsg(handle, "sys %x", 255u), 0u);
    EXPECT_EQ(exports_.logDataMsg(handle, data, sizeof data, "data %s", "x"), 0u);
  });
  EXPECT_EQ(exports_.modifyErrorHandler(handle, &config), 0x0109u);
  EXPECT_EQ(exports_.destroyErrorHandler(&handle), 0u);
  EXPECT_EQ(handle, nullptr);

  // Variadic arguments arrive whole through the bound pointers: the caller
  // removes them, as cdecl has it.
  const std::vector<std::string> texts = testsupport::messageTexts(console);
  ASSERT_GE(texts.size(), 5u) << console;
  EXPECT_EQ(texts[0], "Error Log started");
  EXPECT_EQ(texts[1], "info -5 z");
  EXPECT_EQ(texts[2], "ERR err 7 - (0x4020) physical drive not found");
  EXPECT_EQ(texts[3].rfind("ERR sys ff - syserr: (2) ", 0), 0u) << texts[3];
  EXPECT_NE(console.find("data x (DATA length 3)\n"), std::string::npos) << console;
  EXPECT_NE(testsupport::readFile(path).find("info -5 z\r\n"), std::string::npos);
}

TEST_F(DynamicCaller, StatusCodesThroughTheBoundFunctions) {
  EXPECT_STREQ(exports_.getErrorDescription(0x4020), "physical drive not found");
  EXPECT_STREQ(exports_.getErrorDescription(0x0402), "invalid parameter");

  // Fixed-format sense data: key 0x5 at byte 2, ASC 0x24 and ASCQ 0x01 at
  // bytes 12 and 13.
  std::uint8_t sense[18] = {0x70, 0, 0x05};
  sense[12] = 0x24;
  sense[13] = 0x01;
  const StatusCode code = exports_.formVESKErrorCode(0x02, sense, sizeof sense);
  EXPECT_EQ(code, 0x45240102u);
  EXPECT_EQ(exports_.isVESKErrorCode(code), 1);
  EXPECT_EQ(exports_.isVESKErrorCode(0x4020), 0);
  EXPECT_EQ(exports_.getVESKErrorSenseKey(code), 0x05);
  EXPECT_EQ(exports_.getVESKErrorAsc(code), 0x24);
  EXPECT_EQ(exports_.getVESKErrorAscq(code), 0x01);
  EXPECT_EQ(exports_.getVESKErrorStatus(code), 0x02);

  char buffer[60];
  EXPECT_EQ(exports_.getVESKErrorDescription(code, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "completion status: 0x02 sense key: 0x5 asc: 0x24 ascq: 0x01");
  EXPECT_EQ(exports_.getVESKErrorDescription(code, buffer, 59), 0x0107u);
}
