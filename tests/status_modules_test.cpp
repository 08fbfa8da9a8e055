// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Status codes made in one module of a program and compared in another:
// this program and shared objects (DLLs) built with hidden visibility, each
// with a category object of its own, linked or loaded at run time.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "errorlog.hpp"
#include "errorlog_testing.h"
#include "test_support.h"

extern "C" {
void moduleCreationFailure(const char* path, std::error_code* failure);
void moduleCode(StatusCode code, std::error_code* made);
bool moduleCodeIs(const std::error_code* code, StatusCode expected);
}

namespace {

using errorlog::Status;

struct Module {
  std::string what;
  decltype(&moduleCreationFailure) creationFailure;
  decltype(&moduleCode) code;
  decltype(&moduleCodeIs) codeIs;
};

Module loadModule(const std::string& what, const std::string& path) {
  const auto find = [&](const char* name) { return testsupport::loadedFunction(path, name); };
  return {what + " (" + path + ")",
          reinterpret_cast<decltype(&moduleCreationFailure)>(find("moduleCreationFailure")),
          reinterpret_cast<decltype(&moduleCode)>(find("moduleCode")),
          reinterpret_cast<decltype(&moduleCodeIs)>(find("moduleCodeIs"))};
}

// The modules: linked, loaded at run time, and loaded having been built by
// another compiler where the build has one.
std::vector<Module> modules() {
  std::vector<Module> all = {
      {"linked", &moduleCreationFailure, &moduleCode, &moduleCodeIs},
      loadModule("loaded", testsupport::besideTestProgram(STATUS_MODULE_LOADED)),
  };
  if (*STATUS_MODULE_OTHER_COMPILER != '\0') {
    all.push_back(loadModule("loaded, built by another compiler", STATUS_MODULE_OTHER_COMPILER));
  }
  return all;
}

TEST(StatusAcrossModules, ACodeMadeInAnotherModuleIsTheSameError) {
  testsupport::TempDir dir;
  for (const Module& module : modules()) {
    SCOPED_TRACE(module.what);
    ASSERT_TRUE(module.creationFailure != nullptr && module.code != nullptr &&
                module.codeIs != nullptr);

    std::error_code failure;
    testsupport::captureConsole(
        [&] { module.creationFailure(dir.file("missing/x.log").c_str(), &failure); });
    EXPECT_EQ(failure, Status::operationFailed);
    EXPECT_EQ(failure, errorlog::make_error_condition(ERRORLOG_OPERATION_FAILED));
    EXPECT_NE(failure, Status::pathTooLong);
    EXPECT_EQ(failure.message(), getErrorDescription(ERRORLOG_OPERATION_FAILED));

    // Codes of either sign as an int, compared here and in the module.
    const StatusCode codes[] = {0x0000, 0x0402, 0x45845e02, 0x80000005};
    for (const StatusCode code : codes) {
      SCOPED_TRACE(code);
      std::error_code made;
      module.code(code, &made);
      EXPECT_STREQ(made.category().name(), "errorlog");
      EXPECT_EQ(static_cast<StatusCode>(made.value()), code);
      EXPECT_EQ(made, errorlog::make_error_condition(code));
      EXPECT_NE(made, errorlog::make_error_condition(code + 1));
      EXPECT_EQ(static_cast<bool>(made), code != 0);

      const std::error_code here = errorlog::make_error_code(code);
      EXPECT_TRUE(module.codeIs(&here, code));
      EXPECT_FALSE(module.codeIs(&here, code + 1));
    }
    std::error_code ok;
    module.code(ERRORLOG_OK, &ok);
    EXPECT_EQ(ok, Status::ok);
    EXPECT_NE(ok, Status::invalidParameter);

    // Only the category's name makes a code one of errorlog's.
    const std::error_code generic(ERRORLOG_OPERATION_FAILED, std::generic_category());
    EXPECT_FALSE(module.codeIs(&generic, ERRORLOG_OPERATION_FAILED));
  }
}

}  // namespace
