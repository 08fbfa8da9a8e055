// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// A caller that binds every function of errorlog.dll at run time by its
// plain name, as programs in other languages do: this test does not link the
// import library, so a mangled or decorated export name fails here.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "errorlog.h"
#include "errorlog_testing.h"
#include "test_support.h"

namespace {

// The library's functions as a caller in another language declares them,
// bound by name. The types are written out here, not taken from the header,
// and carry no calling convention: the default, cdecl, in which the caller
// removes the arguments. A DLL whose functions remove their own (stdcall)
// unbalances the stack of these calls, even where the header said stdcall
// too.
struct Exports {
  StatusCode (*createErrorHandler)(ErrorHandler**, const ErrorHandlerConfig*) = nullptr;
  StatusCode (*destroyErrorHandler)(ErrorHandler**) = nullptr;
  StatusCode (*modifyErrorHandler)(ErrorHandler*, const ErrorHandlerConfig*) = nullptr;
  StatusCode (*logInfoMsg)(const ErrorHandler*, const char*, ...) = nullptr;
  StatusCode (*logErrMsg)(const ErrorHandler*, StatusCode, const char*, ...) = nullptr;
  StatusCode (*logSysErrMsg)(const ErrorHandler*, const char*, ...) = nullptr;
  StatusCode (*logDataMsg)(const ErrorHandler*, const std::uint8_t*, std::uint32_t, const char*,
                           ...) = nullptr;
  const char* (*getErrorDescription)(StatusCode) = nullptr;
  StatusCode (*formVESKErrorCode)(std::uint8_t, const std::uint8_t*, std::uint32_t) = nullptr;
  std::uint8_t (*isVESKErrorCode)(StatusCode) = nullptr;
  std::uint8_t (*getVESKErrorAsc)(StatusCode) = nullptr;
  std::uint8_t (*getVESKErrorAscq)(StatusCode) = nullptr;
  std::uint8_t (*getVESKErrorSenseKey)(StatusCode) = nullptr;
  std::uint8_t (*getVESKErrorStatus)(StatusCode) = nullptr;
  StatusCode (*getVESKErrorDescription)(StatusCode, char*, std::uint32_t) = nullptr;
};

// The depth of the stack at a call site: the address of a local of a
// function called through a pointer the compiler cannot see through, so it
// is neither inlined nor folded.
std::uintptr_t stackDepthHere() {
  volatile char marker = 0;
  return reinterpret_cast<std::uintptr_t>(&marker);
}
std::uintptr_t (*volatile const stackDepth)() = stackDepthHere;

// Counts the passes through one call site of pass() that find the stack at
// another depth than the pass before. A site in a loop sees the same depth
// on every pass unless a call in between left the stack pointer moved, as a
// function that removes its own arguments does to a cdecl caller.
class StackBalance {
 public:
  void pass() {
    const std::uintptr_t now = stackDepth();
    if (passes_++ > 0 && now != depth_) ++moves_;
    depth_ = now;
  }
  int moves() const { return moves_; }

 private:
  std::uintptr_t depth_ = 0;
  int passes_ = 0;
  int moves_ = 0;
};

// Calls function(leading..., format, arguments...) rounds times with each
// of the argument lists below in turn: none to ten arguments of 4 and 8
// bytes, so successive calls hand over different amounts of stack. The
// calls are made in this function's own frame, whose stack depth is checked
// after each. Returns what each call's format gives, in call order, and
// counts the calls that did not return 0.
template <class Function, class... Leading>
std::vector<std::string> callWithEveryArgumentList(int rounds, int& failed, StackBalance& balance,
                                                   const std::function<void()>& beforeEach,
                                                   Function function, Leading... leading) {
  constexpr int kArgumentLists = 11;
  std::vector<std::string> texts;
  for (int call = 0; call < rounds * kArgumentLists; ++call) {
    beforeEach();
    StatusCode status = 0;
    switch (call % kArgumentLists) {
      case 0:
        status = function(leading..., "no arguments");
        texts.push_back("no arguments");
        break;
      case 1:
        status = function(leading..., "%d", -1);
        texts.push_back("-1");
        break;
      case 2:
        status = function(leading..., "%lld %c", -4294967296LL, 'b');
        texts.push_back("-4294967296 b");
        break;
      case 3:
        status = function(leading..., "%s %u %llx", "three", 3u, 0x123456789abcULL);
        texts.push_back("three 3 123456789abc");
        break;
      case 4:
        status = function(leading..., "%d %d %d %d", 1, 2, 3, 4);
        texts.push_back("1 2 3 4");
        break;
      case 5:
        status = function(leading..., "%lld %lld %s %x %c", 1LL << 40, -(1LL << 40), "five",
                          0xdeadbeefu, 'z');
        texts.push_back("1099511627776 -1099511627776 five deadbeef z");
        break;
      case 6:
        status = function(leading..., "%u %s %d %lld [%s] %llu", 4294967295u, "six", -6,
                          9223372036854775807LL, "", 18446744073709551615ULL);
        texts.push_back("4294967295 six -6 9223372036854775807 [] 18446744073709551615");
        break;
      case 7:
        status = function(leading..., "%d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7);
        texts.push_back("1 2 3 4 5 6 7");
        break;
      case 8:
        status = function(leading..., "%c%c%c%c %lld %lld %lld %lld", 'a', 'b', 'c', 'd', 1LL, -2LL,
                          3LL, -4LL);
        texts.push_back("abcd 1 -2 3 -4");
        break;
      case 9:
        status = function(leading..., "%s|%s|%s|%s|%s|%s|%s|%s|%s", "1", "2", "3", "4", "5", "6",
                          "7", "8", "9");
        texts.push_back("1|2|3|4|5|6|7|8|9");
        break;
      default:
        status = function(leading..., "%d %lld %d %lld %d %lld %d %lld %d %lld", 0, -1LL, 2, -3LL,
                          4, -5LL, 6, -7LL, 8, -9LL);
        texts.push_back("0 -1 2 -3 4 -5 6 -7 8 -9");
        break;
    }
    if (status != 0) ++failed;
    balance.pass();
  }
  return texts;
}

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

TEST_F(DynamicCaller, VariadicCallsOfEveryArgumentCountKeepTheStackBalanced) {
  constexpr int kRounds = 100;
  ErrorHandlerConfig config = testsupport::makeConfig(3, true, nullptr, "STACK");
  ErrorHandler* handle = nullptr;
  testsupport::captureConsole(
      [&] { ASSERT_EQ(exports_.createErrorHandler(&handle, &config), 0u); });
  ASSERT_NE(handle, nullptr);
  const std::uint8_t data[5] = {0x01, 0xAB, 0xFF, 0x00, 0x7F};
  std::string fileNotFound = testsupport::osErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_GE(fileNotFound.size(), 2u);
  fileNotFound.resize(fileNotFound.size() - 2);  // its CR LF, which the line leaves out

  struct Variadic {
    const char* name;
    std::function<std::vector<std::string>(int&, StackBalance&)> calls;
    std::function<std::vector<std::string>(const std::string&)> linesOf;
  };
  const std::function<void()> nothing = [] {};
  const std::function<void()> fileNotFoundLast = [] { ::SetLastError(ERROR_FILE_NOT_FOUND); };
  const Variadic variadics[] = {
      {"logInfoMsg",
       [&](int& failed, StackBalance& balance) {
         return callWithEveryArgumentList(kRounds, failed, balance, nothing, exports_.logInfoMsg,
                                          handle);
       },
       [](const std::string& text) { return std::vector<std::string>{text}; }},
      {"logErrMsg",
       [&](int& failed, StackBalance& balance) {
         return callWithEveryArgumentList(kRounds, failed, balance, nothing, exports_.logErrMsg,
                                          handle, StatusCode{0x4020});
       },
       [](const std::string& text) {
         return std::vector<std::string>{"ERR " + text + " - (0x4020) physical drive not found"};
       }},
      {"logSysErrMsg",
       [&](int& failed, StackBalance& balance) {
         return callWithEveryArgumentList(kRounds, failed, balance, fileNotFoundLast,
                                          exports_.logSysErrMsg, handle);
       },
       [&](const std::string& text) {
         return std::vector<std::string>{"ERR " + text + " - syserr: (2) " + fileNotFound};
       }},
      {"logDataMsg",
       [&](int& failed, StackBalance& balance) {
         return callWithEveryArgumentList(kRounds, failed, balance, nothing, exports_.logDataMsg,
                                          handle, data, std::uint32_t{sizeof data});
       },
       [](const std::string& text) {
         return std::vector<std::string>{text + " (DATA length 5)",
                                         "<raw> 0000-0004: 01 ab ff 00 7f"};
       }},
  };

  for (const Variadic& variadic : variadics) {
    int failed = 0;
    StackBalance balance;
    std::vector<std::string> texts;
    const std::string console =
        testsupport::captureConsole([&] { texts = variadic.calls(failed, balance); });
    EXPECT_EQ(balance.moves(), 0) << variadic.name << ": calls left the stack pointer moved";
    EXPECT_EQ(failed, 0) << variadic.name;

    // Every argument arrived whole, whatever the calls before it handed over.
    std::vector<std::string> expected;
    for (const std::string& text : texts) {
      for (std::string& line : variadic.linesOf(text)) expected.push_back(std::move(line));
    }
    const std::vector<std::string> lines = testsupport::messageTexts(console);
    EXPECT_EQ(lines.size(), expected.size()) << variadic.name;
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i) {
      ASSERT_EQ(lines[i], expected[i]) << variadic.name << ", line " << i;
    }
  }
  EXPECT_EQ(exports_.destroyErrorHandler(&handle), 0u);
}

TEST_F(DynamicCaller, FixedArgumentCallsKeepTheStackBalanced) {
  std::uint8_t sense[18] = {0x70, 0, 0x05};
  sense[12] = 0x24;
  sense[13] = 0x01;
  char buffer[60];
  StackBalance balance;
  int wrong = 0;
  for (int round = 0; round < 1000; ++round) {
    const StatusCode code = exports_.formVESKErrorCode(0x02, sense, sizeof sense);
    wrong += code != 0x45240102u;
    wrong += exports_.isVESKErrorCode(code) != 1;
    wrong += exports_.getVESKErrorSenseKey(code) != 0x05;
    wrong += exports_.getVESKErrorAsc(code) != 0x24;
    wrong += exports_.getVESKErrorAscq(code) != 0x01;
    wrong += exports_.getVESKErrorStatus(code) != 0x02;
    wrong += exports_.getVESKErrorDescription(code, buffer, sizeof buffer) != 0;
    wrong += std::strcmp(exports_.getErrorDescription(0x4020), "physical drive not found") != 0;
    // A null configuration: no channel, so nothing is written.
    ErrorHandler* handle = nullptr;
    wrong += exports_.createErrorHandler(&handle, nullptr) != 0;
    wrong += exports_.modifyErrorHandler(handle, nullptr) != 0x0109;
    wrong += exports_.destroyErrorHandler(&handle) != 0 || handle != nullptr;
    balance.pass();
  }
  EXPECT_EQ(balance.moves(), 0) << "calls left the stack pointer moved";
  EXPECT_EQ(wrong, 0);
}
